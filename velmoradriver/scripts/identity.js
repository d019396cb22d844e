function(value) {
  return value;
}
