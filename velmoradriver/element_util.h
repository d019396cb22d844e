#ifndef VELMORADRIVER_ELEMENT_UTIL_H_
#define VELMORADRIVER_ELEMENT_UTIL_H_

#include <memory>
#include <string>

#include "ostrel/base/json/values.h"
#include "velmoradriver/basic_types.h"
#include "velmoradriver/status.h"

class Session;
class WebView;

// Element references and the questions commands ask about one element. Every
// helper that hands an element id to the page checks it with CheckElement
// first. Where a helper takes a session, it works in the session's current
// frame; where it takes a frame, in that frame.

// The key of element references in the calling thread's session:
// "element-6066-11e4-a52e-4f735466cecf" in W3C sessions, "ELEMENT" in legacy
// ones and where the thread has no session.
std::string GetElementKey();

// In a W3C session, fails with kNoSuchElement unless `element_id` has the
// form of the ids the page hands out there (a lower-case UUID). Legacy ids
// pass unchecked.
Status CheckElement(const std::string& element_id);

// The element reference {GetElementKey(): element_id}.
std::unique_ptr<ostrel::DictionaryValue> CreateElement(const std::string& element_id);

// {"x": x, "y": y}.
std::unique_ptr<ostrel::DictionaryValue> CreateValueFrom(const Point& point);

// Finds elements by the locator in `params` ("using" and "value") below the
// root element, or in the whole document when `root_element_id` is null,
// trying again every `interval_ms` until the session's implicit wait has
// passed. `value` gets one element reference with `only_one`, else a list of
// them, empty when nothing was found.
Status FindElementsByLocator(int interval_ms, bool only_one, const std::string* root_element_id, Session* session,
                             WebView* web_view, const ostrel::DictionaryValue& params,
                             std::unique_ptr<ostrel::Value>* value);

// The reference of the document's focused element, or of its body.
Status GetActiveElementReference(Session* session, WebView* web_view, std::unique_ptr<ostrel::Value>* value);

// Whether the document of the current frame has the focus.
Status HasFocus(Session* session, WebView* web_view, bool* has_focus);

Status IsElementFocused(Session* session, WebView* web_view, const std::string& element_id, bool* is_focused);

// Whether the current frame's document is served as "text/xml".
Status IsDocumentTypeXml(Session* session, WebView* web_view, bool* is_xml);

// The lower-case tag name.
Status QueryElementTagName(Session* session, WebView* web_view, const std::string& element_id, std::string* name);

// Whether a user could see the element; with `ignore_opacity` a transparent
// element counts as seen.
Status IsElementVisible(Session* session, WebView* web_view, const std::string& element_id, bool ignore_opacity,
                        bool* is_visible);

Status CheckElementEnabled(Session* session, WebView* web_view, const std::string& element_id, bool* is_enabled);

// Whether an option is selected, or a checkbox or radio button checked.
Status IsOptionElementSelected(Session* session, WebView* web_view, const std::string& element_id, bool* is_selected);

// Whether the option's select takes several choices.
Status IsOptionElementTogglable(Session* session, WebView* web_view, const std::string& element_id, bool* is_togglable);

// Clicks the option (or checkbox) so that its selection becomes `selected`.
Status SetOptionElementSelected(Session* session, WebView* web_view, const std::string& element_id, bool selected);

Status ToggleOptionElement(Session* session, WebView* web_view, const std::string& element_id);

// The computed value of a CSS property, colours as rgba().
Status GetElementEffectiveStyle(Session* session, WebView* web_view, const std::string& element_id,
                                const std::string& property_name, std::string* property_value);
Status GetElementEffectiveStyle(const std::string& frame, WebView* web_view, const std::string& element_id,
                                const std::string& property_name, std::string* property_value);

// The attribute's or property's value as a string, or none.
Status GetElementAttributeValue(Session* session, WebView* web_view, const std::string& element_id,
                                const std::string& attribute_name, std::unique_ptr<ostrel::Value>* value);

// Whether the attribute's value, in lower case, is `attribute_value`, which
// callers give in lower case.
Status IsElementAttributeEqualToIgnoreCase(Session* session, WebView* web_view, const std::string& element_id,
                                           const std::string& attribute_name, const std::string& attribute_value,
                                           bool* is_equal);

// The part of the element to bring into view, relative to its bounding
// client rectangle.
Status GetElementRegion(Session* session, WebView* web_view, const std::string& element_id, Rect* region);

// True, with the point, for a dictionary of the numbers "x" and "y"; doubles
// are truncated.
bool ParsePointFromValue(const ostrel::Value& value, Point* point);

// Scrolls `region` of the element into view, in its frame and then in each
// frame around it, and gives the region's top-left in the top-level
// viewport. With a `clickable_element_id` the click at the region's middle
// must reach that element, and the frame elements on the way.
Status ScrollElementRegionIntoView(Session* session, WebView* web_view, const std::string& element_id,
                                   const Rect& region, bool center, const std::string& clickable_element_id,
                                   Point* location);

// Scrolls the element into view and gives its middle in the top-level
// viewport, or its top-left plus `offset` when one is given.
Status ScrollElementIntoView(Session* session, WebView* web_view, const std::string& element_id, const Point* offset,
                             Point* location);

// Where a click reaches the element, in the top-level viewport, once it is
// shown (waiting up to the implicit wait) and scrolled into view; fails when
// another element would receive the click.
Status GetElementClickableLocation(Session* session, WebView* web_view, const std::string& element_id, Point* location);

// The centre of the element's visible part in the top-level viewport, after
// scrolling it into view where needed.
Status GetElementLocationInViewCenter(Session* session, WebView* web_view, const std::string& element_id,
                                      Point* location);

// The element's node of the accessibility tree.
Status GetAXNodeByElementId(Session* session, WebView* web_view, const std::string& element_id,
                            std::unique_ptr<ostrel::Value>* axnode);

#endif  // VELMORADRIVER_ELEMENT_UTIL_H_
