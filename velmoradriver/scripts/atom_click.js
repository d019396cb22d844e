// @include atom_base.js
// @include atom_style.js
// @include atom_box.js
// @include atom_overflow.js
// @include atom_shown.js
// @include atom_enabled.js
// A simulated left-button click.

function isFocusable(element) {
  return element.hasAttribute('tabindex') || element.tabIndex >= 0;
}

function fireMouseEvent(element, type, position, buttons) {
  const view = windowOf(element);
  return element.dispatchEvent(new view.MouseEvent(type, {
    bubbles: true,
    cancelable: true,
    composed: true,
    view: view,
    detail: type === 'mousemove' || type === 'mouseover' ? 0 : 1,
    clientX: position.x,
    clientY: position.y,
    screenX: position.x + view.screenX,
    screenY: position.y + view.screenY,
    button: 0,
    buttons: buttons,
  }));
}

function focusNearestFocusable(element) {
  for (let node = element; isElement(node); node = composedParentElement(node)) {
    if (isFocusable(node)) {
      node.focus();
      return;
    }
  }
  const active = element.ownerDocument.activeElement;
  if (active && active !== element.ownerDocument.body && active.blur) active.blur();
}

// The browser's major version from the user agent; a large one when none.
function browserMajorVersion() {
  const match = /Halvex\/(\d+)/.exec(navigator.userAgent);
  return match ? Number(match[1]) : Infinity;
}

function toggleOption(option) {
  const select = ancestorWithTag(option, 'SELECT');
  if (!select) return;
  if (select.multiple) {
    option.selected = !option.selected;
    if (browserMajorVersion() < 28) return;
  } else if (option.selected) {
    return;
  } else {
    option.selected = true;
  }
  select.dispatchEvent(new (windowOf(select).Event)('change', {bubbles: true, cancelable: false}));
}

// `point` is relative to the element's top-left; without coordinates the
// middle is taken. The mouse state and force flag of callers are not used.
function click(element, point) {
  if (!isShown(element, true)) {
    throw statusError(ELEMENT_NOT_VISIBLE, 'Element is not currently visible and may not be manipulated');
  }
  if (overflowState(element) === 'scroll') element.scrollIntoView();
  const rect = element.getBoundingClientRect();
  const hasPoint = !!point && typeof point.x === 'number' && typeof point.y === 'number';
  const position = {
    x: rect.left + (hasPoint ? point.x : rect.width / 2),
    y: rect.top + (hasPoint ? point.y : rect.height / 2),
  };
  const tag = tagOf(element);
  fireMouseEvent(element, 'mousemove', position, 0);
  fireMouseEvent(element, 'mouseover', position, 0);
  const pressed = tag === 'OPTION' || tag === 'SELECT' || fireMouseEvent(element, 'mousedown', position, 1);
  if (pressed) focusNearestFocusable(element);
  fireMouseEvent(element, 'mouseup', position, 0);
  const clickable = element.isConnected && isShown(element, true) && isEnabled(element) &&
      styleOf(element, 'pointer-events') !== 'none';
  if (clickable) fireMouseEvent(element, 'click', position, 0);
  // A disabled option, or one in a disabled select or group, keeps its state.
  if (tag === 'OPTION' && isEnabled(element)) toggleOption(element);
}
