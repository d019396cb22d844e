function(element) {
  // @include atom_base.js
  // @include atom_area.js

  // The part of the element to bring into view, relative to its bounding
  // client rectangle.
  function getElementRegion(element) {
    if (!isElement(element)) throw new Error(element + ' is not an element');
    if (isElement(element, 'AREA')) return areaShapeBox(element);
    const bounds = element.getBoundingClientRect();
    const rects = element.getClientRects();
    let chosen = bounds;
    if (rects.length) {
      chosen = listFind(rects, rect => rect.width > 0 && rect.height > 0) || rects[0];
    }
    let left = chosen.left, top = chosen.top, right = chosen.right, bottom = chosen.bottom;
    // Only the visible part of a rectangle that the viewport cuts.
    const intersects = Math.round(left) < window.innerWidth && Math.round(right) > 0 &&
        Math.round(top) < window.innerHeight && Math.round(bottom) > 0;
    if (intersects) {
      left = Math.max(left, 0);
      top = Math.max(top, 0);
      right = Math.min(right, window.innerWidth);
      bottom = Math.min(bottom, window.innerHeight);
    }
    return {left: left - bounds.left, top: top - bounds.top, width: right - left, height: bottom - top};
  }

  return getElementRegion.apply(null, arguments);
}
