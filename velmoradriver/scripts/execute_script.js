function(script, args) {
  const PromiseType = window.vqc_ltWmekrubh31zsyHNxbpgu_Promise || Promise;
  try {
    const AsyncFunction = Object.getPrototypeOf(async function() {}).constructor;
    return new AsyncFunction(script).apply(null, args);
  } catch (error) {
    return PromiseType.reject(error);
  }
}
