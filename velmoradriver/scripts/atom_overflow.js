// @include atom_base.js
// @include atom_style.js
// @include atom_box.js
// Whether an element lies where its containers' overflow hides it ("hidden"),
// where scrolling reaches it ("scroll"), or neither ("none").

function isInlineLike(display) {
  return display.indexOf('inline') === 0 || display === 'contents';
}

// The element whose box contains the element's box; null above the document
// element.
function containingBlock(element) {
  const doc = element.ownerDocument;
  if (element === doc.documentElement) return null;
  const position = styleOf(element, 'position');
  if (position === 'fixed') return doc.documentElement;
  for (let parent = composedParentElement(element); parent; parent = composedParentElement(parent)) {
    if (parent === doc.documentElement) return parent;
    if (isInlineLike(styleOf(parent, 'display'))) continue;
    if (position === 'absolute' && styleOf(parent, 'position') === 'static') continue;
    return parent;
  }
  return null;
}

// The container's overflow in each axis, with the document element's rules:
// its "visible" counts as "auto", and the body's overflow stands for a
// "visible" document element, the body then counting as "visible".
function overflowOf(container) {
  const doc = container.ownerDocument;
  const html = doc.documentElement;
  const htmlVisible = styleOf(html, 'overflow-x') === 'visible' && styleOf(html, 'overflow-y') === 'visible';
  if (container === html) {
    const source = htmlVisible && doc.body ? doc.body : html;
    const auto = value => value === 'visible' ? 'auto' : value;
    return {x: auto(styleOf(source, 'overflow-x')), y: auto(styleOf(source, 'overflow-y'))};
  }
  if (container === doc.body && htmlVisible) return {x: 'visible', y: 'visible'};
  return {x: styleOf(container, 'overflow-x'), y: styleOf(container, 'overflow-y')};
}

function overflowState(element) {
  const box = elementBox(element);
  const right = box.left + box.width;
  const bottom = box.top + box.height;
  const fixed = styleOf(element, 'position') === 'fixed';
  const doc = element.ownerDocument;
  for (let container = containingBlock(element); container; container = containingBlock(container)) {
    const overflow = overflowOf(container);
    if (overflow.x === 'visible' && overflow.y === 'visible') continue;
    const rect = elementBox(container);
    if (rect.width === 0 || rect.height === 0) return 'hidden';
    // What scrolling could still show takes the container's own state.
    const scrollable = () => overflowState(container) === 'hidden' ? 'hidden' : 'scroll';

    const beforeX = right < rect.left;
    const beforeY = bottom < rect.top;
    if ((beforeX && overflow.x === 'hidden') || (beforeY && overflow.y === 'hidden')) return 'hidden';
    if ((beforeX && overflow.x !== 'visible') || (beforeY && overflow.y !== 'visible')) {
      const beforeOriginX = beforeX && right < rect.left - container.scrollLeft;
      const beforeOriginY = beforeY && bottom < rect.top - container.scrollTop;
      return beforeOriginX || beforeOriginY ? 'hidden' : scrollable();
    }

    const beyondX = box.left >= rect.left + rect.width;
    const beyondY = box.top >= rect.top + rect.height;
    if ((beyondX && overflow.x === 'hidden') || (beyondY && overflow.y === 'hidden')) return 'hidden';
    if ((beyondX && overflow.x !== 'visible') || (beyondY && overflow.y !== 'visible')) {
      if (fixed) {
        const html = doc.documentElement;
        if ((beyondX && box.left >= html.scrollWidth) || (beyondY && box.top >= html.scrollHeight)) return 'hidden';
      }
      return scrollable();
    }
  }
  return 'none';
}
