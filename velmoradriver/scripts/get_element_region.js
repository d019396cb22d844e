function(element) {
  // The part of the element to bring into view, relative to its bounding
  // client rectangle.
  function getElementRegion(element) {
    if (!element || element.nodeType !== 1) throw new Error(element + ' is not an element');
    if (element.tagName.toUpperCase() === 'AREA') return areaRegion(element);
    const bounds = element.getBoundingClientRect();
    const rects = element.getClientRects();
    let chosen = bounds;
    if (rects.length) {
      chosen = Array.prototype.find.call(rects, rect => rect.width > 0 && rect.height > 0) || rects[0];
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

  // The area's box from its shape and coordinates; a missing shape is a
  // rectangle.
  function areaRegion(area) {
    const shape = (area.getAttribute('shape') || 'rect').toLowerCase();
    const coords = (area.getAttribute('coords') || '').split(',').map(text => parseFloat(text));
    const wrongCount = () => new Error('failed to detect the region of the area');
    if (shape === 'rect') {
      if (coords.length !== 4) throw wrongCount();
      return {left: coords[0], top: coords[1], width: coords[2] - coords[0], height: coords[3] - coords[1]};
    }
    if (shape === 'circle') {
      if (coords.length !== 3) throw wrongCount();
      const radius = coords[2];
      return {
        left: Math.max(0, coords[0] - radius),
        top: Math.max(0, coords[1] - radius),
        width: 2 * radius,
        height: 2 * radius,
      };
    }
    if (shape === 'poly') {
      if (coords.length < 2) throw wrongCount();
      const xs = coords.filter((value, index) => index % 2 === 0);
      const ys = coords.filter((value, index) => index % 2 === 1);
      const left = Math.min.apply(null, xs), top = Math.min.apply(null, ys);
      return {left: left, top: top, width: Math.max.apply(null, xs) - left, height: Math.max.apply(null, ys) - top};
    }
    throw new Error('shape=' + shape + ' is not supported');
  }

  return getElementRegion.apply(null, arguments);
}
