function(value) { return value; }
