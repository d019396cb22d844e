// The driver's status codes that the scripts raise, and the error that
// carries one; the build checks each code against the driver's own list.
const NO_SUCH_ELEMENT = 7;
const STALE_ELEMENT_REFERENCE = 10;
const ELEMENT_NOT_VISIBLE = 11;
const INVALID_ELEMENT_STATE = 12;
const UNKNOWN_ERROR = 13;
const JAVASCRIPT_ERROR = 17;
const INVALID_SELECTOR = 32;
const ELEMENT_NOT_INTERACTABLE = 60;
const INVALID_ARGUMENT = 61;
// An error that carries the driver's status `code`.
function statusError(code, message) {
  const error = new Error(message);
  error.code = code;
  return error;
}
