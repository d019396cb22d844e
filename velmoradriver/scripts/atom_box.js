// @include atom_base.js
// @include atom_style.js
// @include atom_area.js
// Boxes of elements, image maps included.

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
  let box;
  try {
    box = areaShapeBox(element);
  } catch (error) {
    return {left: imageBox.left, top: imageBox.top, width: 0, height: 0};
  }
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
