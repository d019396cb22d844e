// @include atom_base.js
// Whether a click at a point would reach the element.

// The element's outer HTML with its content shortened to "...".
function shortHtml(element) {
  const outer = element.outerHTML;
  const endTag = outer.lastIndexOf('</');
  if (!element.childNodes.length || endTag === -1) return outer;
  return outer.substring(0, endTag - element.innerHTML.length) + '...' + outer.substring(endTag);
}

function isElementClickable(element, point) {
  const at = element.getRootNode().elementFromPoint(point.x, point.y);
  const pointText = '(' + point.x + ', ' + point.y + ')';
  if (at === element) return {clickable: true};
  if (!at) return {clickable: false, message: 'Element is not clickable at point ' + pointText};
  if (element.contains(at)) {
    return {
      clickable: true,
      message: 'Element\'s descendant would receive the click. Consider clicking the descendant instead. ' +
          'Descendant: ' + shortHtml(at),
    };
  }
  return {
    clickable: false,
    message: 'Element ' + shortHtml(element) + ' is not clickable at point ' + pointText +
        '. Other element would receive the click: ' + shortHtml(at),
  };
}
