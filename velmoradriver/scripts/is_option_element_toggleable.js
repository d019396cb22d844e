function(element) {
  // @include atom_base.js

  // Whether clicking the option toggles it: it does in a multiple select.
  function isOptionElementToggleable(element) {
    if (!isElement(element, 'OPTION')) throw new Error('element is not an option');
    const select = ancestorWithTag(element, 'SELECT');
    if (!select) throw new Error('option element is not in a select');
    return select.multiple;
  }

  return isOptionElementToggleable.apply(null, arguments);
}
