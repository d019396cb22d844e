// @include atom_base.js
// @include atom_style.js
// @include atom_box.js
// Scrolls a region of an element into view in each of its scrolling containers
// and the viewport.

// The scroll that brings the span [start, start + size) of a container's
// client area into it.
function scrollDelta(start, size, containerSize, center) {
  if (size > containerSize) return center ? start + size / 2 - containerSize / 2 : start;
  if (start + size > containerSize) return start + size - containerSize;
  return start < 0 ? start : 0;
}

// `origin` is where the container's client area begins in the viewport.
function scrollRegionIn(container, element, region, center, origin, size) {
  const rect = element.getBoundingClientRect();
  container.scrollLeft += scrollDelta(rect.left + region.left - origin.left, region.width, size.width, center);
  container.scrollTop += scrollDelta(rect.top + region.top - origin.top, region.height, size.height, center);
}

function scrollRegionIntoView(element, region, center) {
  const doc = element.ownerDocument;
  const html = doc.documentElement;
  for (let container = composedParentElement(element); container && container !== doc.body && container !== html;
       container = composedParentElement(container)) {
    const rect = container.getBoundingClientRect();
    const origin = {left: rect.left + container.clientLeft, top: rect.top + container.clientTop};
    scrollRegionIn(
        container, element, region, center, origin, {width: container.clientWidth, height: container.clientHeight});
  }
  const viewport = viewportSize(doc);
  const outermost = [html, doc.body];
  for (let i = 0; i < outermost.length; i++) {
    const container = outermost[i];
    if (container) scrollRegionIn(container, element, region, center, {left: 0, top: 0}, viewport);
  }
}

function getLocationInView(element, center, region) {
  const area = region || {left: 0, top: 0, width: element.offsetWidth, height: element.offsetHeight};
  if (element !== element.ownerDocument.documentElement) scrollRegionIntoView(element, area, !!center);
  const rect = element.getBoundingClientRect();
  return {x: rect.left + area.left, y: rect.top + area.top};
}
