// Needs atom_base.js and atom_style.js. Boxes of elements, image maps
// included.

// The first image of the document that uses the map.
function imageOfMap(map) {
  const name = map.getAttribute('name');
  if (name === null) return null;
  const doc = map.ownerDocument;
  const images = doc.evaluate('descendant::*[@usemap]', doc, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
  for (let i = 0; i < images.snapshotLength; i++) {
    if (images.snapshotItem(i).getAttribute('usemap') === '#' + name) return images.snapshotItem(i);
  }
  return null;
}

// The area's box inside its image from its shape and coordinates, or null for
// a shape or coordinates it cannot have. A missing shape is a rectangle.
function areaShapeBox(area) {
  const shape = (area.getAttribute('shape') || 'rect').toLowerCase();
  const coords = (area.getAttribute('coords') || '').split(',').map(text => parseFloat(text));
  if (shape === 'rect' || shape === 'rectangle') {
    if (coords.length !== 4) return null;
    return {left: coords[0], top: coords[1], width: coords[2] - coords[0], height: coords[3] - coords[1]};
  }
  if (shape === 'circle' || shape === 'circ') {
    if (coords.length !== 3) return null;
    const radius = coords[2];
    return {
      left: Math.max(coords[0] - radius, 0),
      top: Math.max(coords[1] - radius, 0),
      width: 2 * radius,
      height: 2 * radius,
    };
  }
  if (shape === 'poly' || shape === 'polygon') {
    if (coords.length < 2) return null;
    let left = coords[0], top = coords[1], right = left, bottom = top;
    for (let i = 2; i + 1 < coords.length; i += 2) {
      left = Math.min(left, coords[i]);
      right = Math.max(right, coords[i]);
      top = Math.min(top, coords[i + 1]);
      bottom = Math.max(bottom, coords[i + 1]);
    }
    return {left: left, top: top, width: right - left, height: bottom - top};
  }
  return null;
}

function clientBox(element) {
  try {
    const rect = element.getBoundingClientRect();
    return {left: rect.left, top: rect.top, width: rect.width, height: rect.height};
  } catch (error) {
    return {left: 0, top: 0, width: 0, height: 0};
  }
}

// The box of a MAP or of an AREA inside one, clipped to the image that uses
// the map; null without such an image.
function mapBox(element) {
  const map = isElement(element, 'MAP') ? element : ancestorWithTag(element, 'MAP');
  const image = map && imageOfMap(map);
  if (!image) return null;
  const imageBox = clientBox(image);
  const shape = (element.getAttribute('shape') || '').toLowerCase();
  if (map === element || shape === 'default') return imageBox;
  const box = areaShapeBox(element) || {left: 0, top: 0, width: 0, height: 0};
  const left = Math.min(Math.max(box.left, 0), imageBox.width);
  const top = Math.min(Math.max(box.top, 0), imageBox.height);
  return {
    left: imageBox.left + left,
    top: imageBox.top + top,
    width: Math.max(Math.min(box.left + box.width, imageBox.width) - left, 0),
    height: Math.max(Math.min(box.top + box.height, imageBox.height) - top, 0),
  };
}

// The size of the viewport of the element's document.
function viewportSize(doc) {
  const element = doc.compatMode === 'CSS1Compat' || !doc.body ? doc.documentElement : doc.body;
  return {width: element.clientWidth, height: element.clientHeight};
}

function elementBox(element) {
  const tag = tagOf(element);
  if (tag === 'MAP' || (tag === 'AREA' && ancestorWithTag(element, 'MAP'))) {
    return mapBox(element) || {left: 0, top: 0, width: 0, height: 0};
  }
  if (tag === 'HTML') {
    const size = viewportSize(element.ownerDocument);
    return {left: 0, top: 0, width: size.width, height: size.height};
  }
  return clientBox(element);
}

function hasPositiveSize(element) {
  const box = elementBox(element);
  if (box.width > 0 && box.height > 0) return true;
  if (tagOf(element) === 'PATH' && (box.width > 0 || box.height > 0)) {
    return parseFloat(styleOf(element, 'stroke-width')) > 0;
  }
  if (styleOf(element, 'overflow') === 'hidden') return false;
  for (const child of element.childNodes) {
    if (child.nodeType === TEXT_NODE || (isElement(child) && hasPositiveSize(child))) return true;
  }
  return false;
}
