// @include atom_base.js
// @include atom_style.js
// @include atom_box.js
// @include atom_overflow.js
// Whether a user could see the element.

function isHiddenByOverflow(element) {
  if (overflowState(element) !== 'hidden') return false;
  for (const child of element.children) {
    if (hasPositiveSize(child) && !isHiddenByOverflow(child)) return false;
  }
  return true;
}

// The element and its ancestors in the flattened tree are rendered; a closed
// details element renders only its summary.
function isDisplayedUpward(element) {
  for (let node = element; node; node = composedParent(node)) {
    if (node.nodeType === DOCUMENT_NODE || node.nodeType === DOCUMENT_FRAGMENT_NODE) return true;
    if (!isElement(node)) continue;
    if (styleOf(node, 'display') === 'none') return false;
    const parent = node.parentNode;
    if (isElement(parent, 'DETAILS') && !parent.open && node !== summaryOf(parent)) return false;
  }
  return true;
}

function summaryOf(details) {
  for (const child of details.children) {
    if (tagOf(child) === 'SUMMARY') return child;
  }
  return null;
}

function opacityProduct(element) {
  let product = 1;
  for (let node = element; isElement(node); node = composedParentElement(node)) {
    const opacity = parseFloat(styleOf(node, 'opacity'));
    if (!isNaN(opacity)) product *= opacity;
  }
  return product;
}

function isShown(element, ignoreOpacity) {
  if (!isElement(element)) throw new Error('Argument to isShown must be of type Element');
  const tag = tagOf(element);
  if (tag === 'BODY') return true;
  if (tag === 'OPTION' || tag === 'OPTGROUP') {
    const select = ancestorWithTag(element, 'SELECT');
    return !!select && isShown(select, true);
  }
  if (tag === 'MAP' || (tag === 'AREA' && ancestorWithTag(element, 'MAP'))) {
    const map = tag === 'MAP' ? element : ancestorWithTag(element, 'MAP');
    const image = imageOfMap(map);
    const box = mapBox(element);
    return !!image && !!box && box.width > 0 && box.height > 0 && isShown(image, ignoreOpacity);
  }
  if ((tag === 'INPUT' && String(element.type).toLowerCase() === 'hidden') || tag === 'NOSCRIPT') return false;
  const visibility = styleOf(element, 'visibility');
  if (visibility === 'hidden' || visibility === 'collapse') return false;
  if (!isDisplayedUpward(element)) return false;
  if (!ignoreOpacity && opacityProduct(element) === 0) return false;
  if (!hasPositiveSize(element)) return false;
  return !isHiddenByOverflow(element);
}
