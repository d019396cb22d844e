function(script, args, isUserSupplied) {
  // @include lists.js
  // @include status_codes.js
  // @include code_of.js
  const INFO_KEY = '$halvex_asyncScriptInfo';
  const isThenable = value => !!value && typeof value.then === 'function';
  const info = document[INFO_KEY] || (document[INFO_KEY] = {id: 0});
  const id = ++info.id;
  delete info.result;

  // A script started later has moved the id on; so does the first report.
  function report(status, value) {
    if (info.id !== id) return;
    info.id++;
    info.result = {status: status, value: value === undefined ? null : value};
  }

  // A user's script fails with a script error; the driver's own carry their
  // code.
  function failureCode(error) {
    return isUserSupplied ? JAVASCRIPT_ERROR : codeOf(error, UNKNOWN_ERROR);
  }

  function describe(error) {
    const message = error && error.message !== undefined ? error.message : error;
    return error && error.stack ? message + '\nJavaScript stack:\n' + error.stack : message;
  }

  new PromiseType((resolve, reject) => {
    append(args, resolve);
    if (!isUserSupplied) append(args, reject);
    const returned = new Function(script).apply(null, args);
    if (isThenable(returned)) {
      returned.then(value => {
        if (!isUserSupplied || isThenable(value)) resolve(value);
      }, reject);
    }
  }).then(value => report(0, value), error => report(failureCode(error), describe(error)));
}
