// @include atom_base.js
// The style an element ends up with.

function styleName(property) {
  if (property === 'float' || property === 'cssFloat' || property === 'styleFloat') return 'cssFloat';
  return property.replace(/-([a-z])/g, (match, letter) => letter.toUpperCase());
}

// The inline style entry, where "inherit" moves on to the parent element;
// null when there is none.
function cascadedStyle(element, name) {
  const value = element.style ? element.style[name] : undefined;
  if (value === 'inherit') {
    const parent = composedParentElement(element);
    return parent ? cascadedStyle(parent, name) : null;
  }
  return value === undefined || value === null ? null : value;
}

function getEffectiveStyle(element, property) {
  const name = styleName(property);
  const computed = windowOf(element).getComputedStyle(element, null);
  let value = '';
  if (computed) {
    value = computed[name];
    if (value === undefined || value === null) value = computed.getPropertyValue(name);
    if (value === undefined || value === null) value = '';
  }
  return value === '' ? cascadedStyle(element, name) : value;
}

// The style as a string, '' where there is none.
function styleOf(element, property) {
  return getEffectiveStyle(element, property) || '';
}
