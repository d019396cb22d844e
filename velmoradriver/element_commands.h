/*
 * Declares the commands that read or act on one element of a page, together with the name sets
 * that decide how input types and attributes are treated. A command arrives at
 * ExecuteElementCommand, which takes the element id out of the parameters and passes it to the
 * handler given as an ElementCommand. The handlers share that signature, so one wrapper serves
 * them all. A handler reports failure through its Status and hands its result over through
 * `value`, which the caller then owns.
 */
#ifndef VELMORADRIVER_ELEMENT_COMMANDS_H_
#define VELMORADRIVER_ELEMENT_COMMANDS_H_

#include <memory>
#include <set>
#include <string>

#include "ostrel/base/callback.h"
#include "ostrel/base/json/values.h"
#include "velmoradriver/status.h"

// Forward declarations are enough because these types appear here only as pointers; code that uses
// their members has to include their headers.
class Session;
class Timeout;
class WebView;

// Input types and attribute names that the element commands look up,
// exactly and case-sensitively: callers lower-case what they look up.
// Input types whose typed keys are appended to the current value.
const std::set<std::string>& TextInputTypes();
// Input types that Clear accepts as editable.
const std::set<std::string>& EditableInputTypes();
// Input types whose value W3C sessions assign instead of typing.
const std::set<std::string>& ValueSetInputTypes();
// Attributes that a W3C session reads as "true" or null.
const std::set<std::string>& BooleanAttributeNames();

// A command against one element of the current window.
using ElementCommand =
    ostrel::RepeatingCallback<Status(Session* session, WebView* web_view, const std::string& element_id,
                                     const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value)>;

// Takes the element id from the parameter "id" (or "element") and runs
// `command` with it.
Status ExecuteElementCommand(const ElementCommand& command, Session* session, WebView* web_view,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value,
                             Timeout* timeout);

// The handlers.
Status ExecuteGetElementProperty(Session* session, WebView* web_view, const std::string& element_id,
                                 const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Runs the submit atom on the element and answers whatever the page returned.
Status ExecuteSubmitElement(Session* session, WebView* web_view, const std::string& element_id,
                            const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetElementText(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetElementValue(Session* session, WebView* web_view, const std::string& element_id,
                              const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetElementTagName(Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Passes on the selected-state atom's result; in a W3C session a malformed id is refused before
// any script runs.
Status ExecuteIsElementSelected(Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Asks for the document's content type first: in a text/xml document the answer is false and the
// element itself is not queried.
Status ExecuteIsElementEnabled(Session* session, WebView* web_view, const std::string& element_id,
                               const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Answers an empty string when the accessibility node has no name, but fails when the name is
// there without a value.
Status ExecuteGetComputedLabel(Session* session, WebView* web_view, const std::string& element_id,
                               const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetComputedRole(Session* session, WebView* web_view, const std::string& element_id,
                              const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteIsElementDisplayed(Session* session, WebView* web_view, const std::string& element_id,
                                 const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Answers the location atom's result unconverted, unlike ExecuteGetElementRect, which checks each
// number.
Status ExecuteGetElementLocation(Session* session, WebView* web_view, const std::string& element_id,
                                 const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Joins the location and size into one dictionary of doubles; a missing x, y, width or height is
// an error that names it.
Status ExecuteGetElementRect(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetElementLocationInView(Session* session, WebView* web_view, const std::string& element_id,
                                       const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
Status ExecuteGetElementSize(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// The lower-cased name picks the lookup, but the page receives the name in the caller's spelling.
Status ExecuteGetElementAttribute(Session* session, WebView* web_view, const std::string& element_id,
                                  const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Needs "propertyName"; a text/xml document gives an empty string instead of a computed style.
Status ExecuteGetElementCSSProperty(Session* session, WebView* web_view, const std::string& element_id,
                                    const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Compares the id with the parameter "other" as strings, without running a script in the page.
Status ExecuteIsElementEqual(Session* session, WebView* web_view, const std::string& element_id,
                             const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);
// Captures only the element's part of the page, cut at the edge of the viewport.
Status ExecuteElementScreenshot(Session* session, WebView* web_view, const std::string& element_id,
                                const ostrel::DictionaryValue& params, std::unique_ptr<ostrel::Value>* value);

#endif  // VELMORADRIVER_ELEMENT_COMMANDS_H_
