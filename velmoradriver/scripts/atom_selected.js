// @include atom_base.js
// Whether an option is selected or a checkbox or radio button checked.

function isSelected(element) {
  if (tagOf(element) === 'OPTION') return !!element.selected;
  return isCheckable(element) && !!element.checked;
}
