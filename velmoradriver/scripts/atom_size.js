// @include atom_base.js
// @include atom_style.js
// The element's size, measured as an inline element while it is not displayed.

function measuredSize(element) {
  const width = element.offsetWidth;
  const height = element.offsetHeight;
  if (typeof width === 'number' && typeof height === 'number' && (width || height)) {
    return {width: width, height: height};
  }
  const rect = element.getBoundingClientRect();
  return {width: rect.width, height: rect.height};
}

function getSize(element) {
  if (styleOf(element, 'display') !== 'none') return measuredSize(element);
  const original = element.getAttribute('style');
  element.style.visibility = 'hidden';
  element.style.position = 'absolute';
  element.style.display = 'inline';
  try {
    return measuredSize(element);
  } finally {
    if (original === null) {
      // Reading the attribute settles the changes to the style first, which
      // the browser would otherwise write back after the removal.
      element.getAttribute('style');
      element.removeAttribute('style');
    } else {
      element.setAttribute('style', original);
    }
  }
}
