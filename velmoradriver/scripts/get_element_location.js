function(element, center) {
  // The middle (or top-left) of the element's visible part in the viewport,
  // after scrolling it into view when it is not.
  // @include atom_base.js

  function isAttached(element) {
    let root = element.getRootNode();
    while (root.host) root = root.host.getRootNode();
    return root === element.ownerDocument;
  }

  function firstSizedRect(rects) {
    return listFind(rects, rect => rect.width > 0 && rect.height > 0) || rects[0];
  }

  const CLIPPING = ['auto', 'scroll', 'hidden'];

  // The element's first box clipped to the viewport and to every ancestor
  // whose overflow clips it; null without boxes.
  function visibleBox(element) {
    const rects = element.getClientRects();
    if (!rects.length) return null;
    const first = firstSizedRect(rects);
    const box = {
      left: Math.max(first.left, 0),
      top: Math.max(first.top, 0),
      right: Math.min(first.right, window.innerWidth),
      bottom: Math.min(first.bottom, window.innerHeight),
    };
    const body = element.ownerDocument.body;
    for (let node = composedParentElement(element); node && node !== body; node = composedParentElement(node)) {
      const ancestorRects = node.getClientRects();
      if (!ancestorRects.length) break;
      const clip = firstSizedRect(ancestorRects);
      const style = window.getComputedStyle(node);
      const overlaps = clip.left < box.right && clip.right > box.left && clip.top < box.bottom && clip.bottom > box.top;
      const clipsX = (overlaps && listHas(CLIPPING, style.overflow)) || listHas(CLIPPING, style.overflowX);
      const clipsY = (overlaps && listHas(CLIPPING, style.overflow)) || listHas(CLIPPING, style.overflowY);
      if (clipsX) {
        box.left = Math.max(box.left, clip.left);
        box.right = Math.min(box.right, clip.right);
      }
      if (clipsY) {
        box.top = Math.max(box.top, clip.top);
        box.bottom = Math.min(box.bottom, clip.bottom);
      }
    }
    return box;
  }

  function middleOf(box) {
    return {x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2};
  }

  // The element, and each shadow host around it in its own tree, is hit at
  // the point.
  function isInView(element, box) {
    if (!box) return false;
    const point = middleOf(box);
    if (!(point.x > 0 && point.x < window.innerWidth && point.y > 0 && point.y < window.innerHeight)) return false;
    for (let node = element; node; node = node.getRootNode().host) {
      if (!listHas(node.getRootNode().elementsFromPoint(point.x, point.y), node)) return false;
    }
    return true;
  }

  function getElementLocation(element, center) {
    if (!isElement(element)) throw new Error(element + ' is not an element');
    if (!isAttached(element))
      throw statusError(STALE_ELEMENT_REFERENCE, 'element is not attached to the page document');
    let box = visibleBox(element);
    if (!isInView(element, box)) {
      element.scrollIntoView({behavior: 'instant', block: 'end', inline: 'nearest'});
      box = visibleBox(element);
    }
    if (!box) throw statusError(ELEMENT_NOT_INTERACTABLE, element + ' has no size and location');
    return center ? middleOf(box) : {x: box.left, y: box.top};
  }

  return getElementLocation.apply(null, arguments);
}
