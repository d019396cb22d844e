function(script, args) {
  // @include builtins.js
  try {
    const AsyncFunction = Object.getPrototypeOf(async function() {}).constructor;
    return new AsyncFunction(script).apply(null, args);
  } catch (error) {
    return PromiseType.reject(error);
  }
}
