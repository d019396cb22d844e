// @include atom_base.js
// Submits the element's form as a user's submission would, with its "submit"
// event first.

function submit(element) {
  const form = ancestorWithTag(element, 'FORM', true);
  if (!form) throw statusError(NO_SUCH_ELEMENT, 'Element was not in a form, so could not submit.');
  const event = new (windowOf(form).Event)('submit', {bubbles: true, cancelable: true});
  if (!form.dispatchEvent(event)) return;
  // A control named "submit" hides the form's own method.
  if (typeof form.submit === 'function') {
    form.submit();
  } else {
    windowOf(form).HTMLFormElement.prototype.submit.call(form);
  }
}
