#ifndef VELMORADRIVER_SCRIPTS_INJECTED_SCRIPTS_H_
#define VELMORADRIVER_SCRIPTS_INJECTED_SCRIPTS_H_

// The JavaScript the driver runs in pages, embedded from the .js files beside
// this header. Each is the text of a function expression.

// (func, args, w3c, unwrappedReturn): turns element references in args into
// nodes, calls func, and answers a promise of {status, value} with nodes in the
// outcome turned into element references (or, with unwrappedReturn, of func's
// outcome itself).
extern const char kCallFunctionScript[];

// (script, args, isUserSupplied): starts a script that answers through a
// callback and records its outcome in the document for the result poll.
extern const char kExecuteAsyncScript[];

// (script, args): runs a user's script as the body of an async function and
// answers its promise.
extern const char kExecuteScriptFunction[];

// A printf format of the poll of an asynchronous script's outcome, to be
// filled with the status (%d) and the JSON string (%s) that mean the document
// was replaced meanwhile.
extern const char kGetAsyncResultFormat[];

// Answers its one argument.
extern const char kIdentityFunction[];

// (element): the part of the element to bring into view, {left, top, width,
// height} relative to its bounding client rectangle; an area's box from its
// coordinates.
extern const char kGetElementRegionScript[];

// (element, center): the middle, or with center false the top-left, {x, y} of
// the element's visible part in the viewport, scrolled into view first when
// it is not in view.
extern const char kGetElementLocationScript[];

// (option element): whether the option's select takes several choices.
extern const char kIsOptionElementToggleableScript[];

// (area element): the image that uses the area's map.
extern const char kFindImageOfAreaScript[];

#endif  // VELMORADRIVER_SCRIPTS_INJECTED_SCRIPTS_H_
