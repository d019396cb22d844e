// @include atom_base.js
// @include atom_style.js
// @include atom_box.js
// @include atom_overflow.js
// @include atom_shown.js
// @include atom_enabled.js
// Empties what a user can edit.

const CLEARABLE_INPUT_TYPES = [
  'text', 'search', 'tel', 'url', 'email', 'password', 'number', 'file', 'range', 'date', 'month', 'week', 'time',
  'datetime-local', 'color'
];

function isContentEditable(element) {
  // A document in design mode is editable as a whole.
  if (element.ownerDocument.designMode === 'on') return true;
  const editable = element.contentEditable;
  if (editable === 'true') return true;
  if (editable !== 'inherit') return false;
  const parent = composedParentElement(element);
  return !!parent && isContentEditable(parent);
}

function isUserEditable(element) {
  const tag = tagOf(element);
  if (tag === 'TEXTAREA') return !element.readOnly;
  if (tag === 'INPUT') {
    return listHas(CLEARABLE_INPUT_TYPES, String(element.type).toLowerCase()) && !element.readOnly;
  }
  return isContentEditable(element);
}

function focusForClear(element) {
  const active = element.ownerDocument.activeElement;
  if (active && active !== element && !isElement(active, 'BODY') && active.blur) active.blur();
  element.focus();
}

// The focus leaves the element for the document's body.
function unfocus(element) {
  if (!element.ownerDocument.body) throw statusError(UNKNOWN_ERROR, 'Cannot unfocus element after clearing.');
  element.blur();
}

function clear(element) {
  const interactable = isShown(element, true) && isEnabled(element) && styleOf(element, 'pointer-events') !== 'none';
  if (!interactable) {
    throw statusError(INVALID_ELEMENT_STATE, 'Element is not currently interactable and may not be manipulated');
  }
  if (!isUserEditable(element)) {
    throw statusError(INVALID_ELEMENT_STATE, 'Element must be user-editable in order to clear it.');
  }
  const view = windowOf(element);
  if (element.value) {
    focusForClear(element);
    element.value = '';
    element.dispatchEvent(new view.Event('change', {bubbles: true, cancelable: false}));
    unfocus(element);
  } else if (tagOf(element) === 'INPUT' && (element.getAttribute('type') || '').toLowerCase() === 'number') {
    focusForClear(element);
    element.value = '';
  } else if (element.validity && element.validity.badInput) {
    // What was typed is not a value yet (a month without its year): the
    // value reads empty, but the browser still shows the typing.
    focusForClear(element);
    element.value = '';
    unfocus(element);
  } else if (isContentEditable(element)) {
    focusForClear(element);
    element.innerHTML = '';
    unfocus(element);
  }
}
