// @include atom_base.js
// Whether a form control may be used.

const DISABLEABLE_TAGS = ['BUTTON', 'INPUT', 'OPTGROUP', 'OPTION', 'SELECT', 'TEXTAREA'];

function firstLegendOf(fieldset) {
  for (const child of fieldset.children) {
    if (tagOf(child) === 'LEGEND') return child;
  }
  return null;
}

function isInDisabledFieldset(element) {
  for (let node = element; isElement(node); node = node.parentNode) {
    const parent = node.parentNode;
    if (isElement(parent, 'FIELDSET') && parent.disabled && node !== firstLegendOf(parent)) return true;
  }
  return false;
}

function isEnabled(element) {
  const tag = tagOf(element);
  if (!listHas(DISABLEABLE_TAGS, tag)) return true;
  if (element.disabled) return false;
  if ((tag === 'OPTION' || tag === 'OPTGROUP') && isElement(element.parentNode)) {
    return isEnabled(element.parentNode);
  }
  return !isInDisabledFieldset(element);
}
