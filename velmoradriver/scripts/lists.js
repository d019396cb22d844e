// @include builtins.js
// Work on lists without the methods of Array.prototype, which a page may
// redefine even on the original Array.

// A new list of the items of an array or array-like (a NodeList, a
// collection).
function listOf(items) {
  const list = new ArrayType();
  for (let i = 0; i < items.length; i++) list[i] = items[i];
  return list;
}

function append(list, item) {
  list[list.length] = item;
}

function listMap(items, transform) {
  const list = new ArrayType();
  for (let i = 0; i < items.length; i++) list[i] = transform(items[i], i);
  return list;
}

function listFilter(items, test) {
  const list = new ArrayType();
  for (let i = 0; i < items.length; i++) {
    if (test(items[i], i)) append(list, items[i]);
  }
  return list;
}

// The first item that passes `test`, or undefined.
function listFind(items, test) {
  for (let i = 0; i < items.length; i++) {
    if (test(items[i])) return items[i];
  }
  return undefined;
}

function listHas(items, item) {
  for (let i = 0; i < items.length; i++) {
    if (items[i] === item) return true;
  }
  return false;
}

function listJoin(items, separator) {
  let text = '';
  for (let i = 0; i < items.length; i++) text += (i ? separator : '') + items[i];
  return text;
}
