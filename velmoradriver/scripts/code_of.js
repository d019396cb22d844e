// The driver's status code that a thrown `error` carries, else `fallback`.
// Only a driver code counts: 0 would read as success, and a DOMException's
// code means something else.
function codeOf(error, fallback) {
  const isDomException = Object.prototype.toString.call(error) === '[object DOMException]';
  const code = error && !isDomException ? error.code : undefined;
  return Number.isInteger(code) && code > 0 ? code : fallback;
}
