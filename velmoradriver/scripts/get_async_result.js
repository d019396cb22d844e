// Not plain JavaScript: a format whose placeholders the driver fills in.
// clang-format off
function() {
  const info = document['$halvex_asyncScriptInfo'];
  // A replaced page has lost the info.
  if (!info) return {status: %d, value: %s};
  const result = info.result;
  if (!result) return {status: 0};
  delete info.result;
  return result;
}
