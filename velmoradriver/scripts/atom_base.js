// @include status_codes.js
// @include lists.js
// The node tests that every atom uses.
const ELEMENT_NODE = 1;
const TEXT_NODE = 3;
const DOCUMENT_NODE = 9;
const DOCUMENT_FRAGMENT_NODE = 11;

// Also elements of another frame's realm; `tagName` in upper case.
function isElement(node, tagName) {
  return !!node && node.nodeType === ELEMENT_NODE && (!tagName || node.tagName.toUpperCase() === tagName);
}

function tagOf(element) {
  return element.tagName.toUpperCase();
}

// The parent in the flattened tree: the slot of an assigned node, the host of
// a shadow root's child; null above the document.
function composedParent(node) {
  if (node.assignedSlot) return node.assignedSlot;
  const parent = node.parentNode;
  if (parent && parent.nodeType === DOCUMENT_FRAGMENT_NODE && parent.host) return parent.host;
  return parent;
}

function composedParentElement(node) {
  const parent = composedParent(node);
  return isElement(parent) ? parent : null;
}

// The nearest ancestor (or the element itself) with the tag.
function ancestorWithTag(element, tagName, includeSelf) {
  for (let node = includeSelf ? element : element.parentNode; node; node = node.parentNode) {
    if (isElement(node, tagName)) return node;
  }
  return null;
}

function windowOf(element) {
  return (element.ownerDocument || document).defaultView || window;
}

function isCheckable(element) {
  if (tagOf(element) !== 'INPUT') return false;
  const type = String(element.type).toLowerCase();
  return type === 'checkbox' || type === 'radio';
}
