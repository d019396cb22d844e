function(script, args, isUserSupplied) {
  const PromiseType = window.vqc_ltWmekrubh31zsyHNxbpgu_Promise || Promise;
  const INFO_KEY = '$halvex_asyncScriptInfo';
  const UNKNOWN_ERROR = 13;
  const JAVASCRIPT_ERROR = 17;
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

  // Only a driver code counts: 0 would read as success, and a DOMException's
  // code means something else.
  function codeOf(error) {
    const isDomException = Object.prototype.toString.call(error) === '[object DOMException]';
    const code = error && !isDomException ? error.code : undefined;
    return Number.isInteger(code) && code > 0 ? code : UNKNOWN_ERROR;
  }

  function describe(error) {
    const message = error && error.message !== undefined ? error.message : error;
    return error && error.stack ? message + '\nJavaScript stack:\n' + error.stack : message;
  }

  new PromiseType((resolve, reject) => {
    args.push(resolve);
    if (!isUserSupplied) args.push(reject);
    const returned = new Function(script).apply(null, args);
    if (isThenable(returned)) {
      returned.then(value => {
        if (!isUserSupplied || isThenable(value)) resolve(value);
      }, reject);
    }
  }).then(value => report(0, value), error => report(isUserSupplied ? JAVASCRIPT_ERROR : codeOf(error), describe(error)));
}
