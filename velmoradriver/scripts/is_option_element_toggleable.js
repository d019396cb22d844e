function(element) {
  // Whether clicking the option toggles it: it does in a multiple select.
  function isOptionElementToggleable(element) {
    if (!element || element.nodeType !== 1 || element.tagName.toUpperCase() !== 'OPTION') {
      throw new Error('element is not an option');
    }
    for (let node = element.parentNode; node; node = node.parentNode) {
      if (node.nodeType === 1 && node.tagName.toUpperCase() === 'SELECT') return node.multiple;
    }
    throw new Error('option element is not in a select');
  }

  return isOptionElementToggleable.apply(null, arguments);
}
