#ifndef VELMORADRIVER_SCRIPTS_ATOMS_H_
#define VELMORADRIVER_SCRIPTS_ATOMS_H_

#include <string>

// The page scripts that find, read and act on elements. Each is stored as
// pieces ending with a null entry, so that the rules several of them share
// are stored once; JoinAtom gives the text of one, a function expression for
// WebView::CallFunction. Errors they throw carry the driver's status code.

// The text of the atom made of `pieces`.
std::string JoinAtom(const char* const* pieces);

// (locator {strategy: selector}, optional root element): the first match
// below the root or in the document, or null.
extern const char* const kFindElementAtom[];
// (locator, optional root element): every match, in document order.
extern const char* const kFindElementsAtom[];
// (element, name): the attribute's or property's value as a string, or null.
extern const char* const kGetAttributeAtom[];
// (element, CSS property name): the computed value, colours as rgba().
extern const char* const kGetEffectiveStyleAtom[];
// (element): the text a user sees, line by line.
extern const char* const kGetTextAtom[];
// (element): {x, y} in page coordinates.
extern const char* const kGetLocationAtom[];
// (element): {width, height}, also of an element that is not displayed.
extern const char* const kGetSizeAtom[];
// (element, ignore opacity): whether a user could see the element.
extern const char* const kIsDisplayedAtom[];
// (element): false for a disabled form control.
extern const char* const kIsEnabledAtom[];
// (element): whether an option is selected or a checkbox or radio checked.
extern const char* const kIsSelectedAtom[];
// (element, center, optional region {left, top, width, height}): scrolls the
// region into view and gives its top-left {x, y} in the viewport.
extern const char* const kGetLocationInViewAtom[];
// (element, point {x, y}): {clickable, message} for a click at the point.
extern const char* const kIsElementClickableAtom[];
// (element, optional point, optional mouse, optional force): a simulated
// left-button click.
extern const char* const kClickAtom[];
// (element): empties an editable element.
extern const char* const kClearAtom[];
// (element): submits the element's form.
extern const char* const kSubmitAtom[];

#endif  // VELMORADRIVER_SCRIPTS_ATOMS_H_
