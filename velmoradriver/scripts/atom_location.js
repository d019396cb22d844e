// @include atom_base.js
// Where the element lies on the page.

function getLocation(element) {
  const doc = element.ownerDocument;
  if (element === doc.documentElement) return {x: 0, y: 0};
  const rect = element.getBoundingClientRect();
  const view = doc.defaultView;
  const scrolling = doc.scrollingElement || doc.documentElement;
  const scrollX = view && typeof view.pageXOffset === 'number' ? view.pageXOffset : scrolling.scrollLeft;
  const scrollY = view && typeof view.pageYOffset === 'number' ? view.pageYOffset : scrolling.scrollTop;
  return {x: rect.left + scrollX, y: rect.top + scrollY};
}
