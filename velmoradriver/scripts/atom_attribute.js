// @include atom_base.js
// An attribute's value as the user means it: booleans as "true" or null, URLs
// resolved, properties where they say more.

// Packed rather than one name a line.
// clang-format off
const BOOLEAN_ATTRIBUTES = [
  'allowfullscreen', 'allowpaymentrequest', 'allowusermedia', 'async', 'autofocus', 'autoplay', 'checked',
  'compact', 'complete', 'controls', 'declare', 'default', 'defaultchecked', 'defaultselected', 'defer',
  'disabled', 'ended', 'formnovalidate', 'hidden', 'indeterminate', 'iscontenteditable', 'ismap', 'itemscope',
  'loop', 'multiple', 'muted', 'nohref', 'nomodule', 'noresize', 'noshade', 'novalidate', 'nowrap', 'open',
  'paused', 'playsinline', 'pubdate', 'readonly', 'required', 'reversed', 'scoped', 'seamless', 'seeking',
  'selected', 'truespeed', 'typemustmatch', 'willvalidate',
];
// clang-format on

function propertyName(name) {
  const lower = name.toLowerCase();
  if (lower === 'class') return 'className';
  if (lower === 'readonly') return 'readOnly';
  return name;
}

function getAttribute(element, name) {
  const lower = name.toLowerCase();
  const tag = tagOf(element);
  if (lower === 'style') return element.style ? element.style.cssText : null;
  if ((lower === 'selected' || lower === 'checked') && (tag === 'OPTION' || isCheckable(element))) {
    return (tag === 'OPTION' ? element.selected : element.checked) ? 'true' : null;
  }
  if ((lower === 'src' && tag === 'IMG') || (lower === 'href' && tag === 'A')) {
    const value = element.getAttribute(lower);
    return value === null || value === '' ? value : String(element[lower]);
  }
  if (lower === 'spellcheck') {
    const value = element.getAttribute(lower);
    if (value !== null && (value.toLowerCase() === 'true' || value.toLowerCase() === 'false')) {
      return value.toLowerCase();
    }
    return String(element.spellcheck);
  }
  if (listHas(BOOLEAN_ATTRIBUTES, lower)) {
    return element.hasAttribute(lower) || element[propertyName(lower)] === true ? 'true' : null;
  }
  let value = element[propertyName(name)];
  if (value === null || value === undefined || typeof value === 'object') value = element.getAttribute(name);
  return value === null || value === undefined ? null : String(value);
}
