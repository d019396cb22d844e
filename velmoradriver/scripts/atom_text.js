// @include atom_base.js
// @include atom_style.js
// @include atom_box.js
// @include atom_overflow.js
// @include atom_shown.js
// The text a user sees in an element, built line by line.

const NON_BLOCK_DISPLAYS =
    ['inline', 'inline-block', 'inline-table', 'none', 'table-cell', 'table-column', 'table-column-group'];

// Blank other than a no-break space, which survives until the end.
function endsWithBlank(text) {
  return /[^\S\xa0]$/.test(text);
}

function isBlankLine(line) {
  return /^[^\S\xa0]*$/.test(line);
}

function lastLine(lines) {
  return lines[lines.length - 1];
}

// The nodes in the element's place in the flattened tree: a shadow root's
// content first, with slots replaced by what is assigned to them, then the
// children that no slot takes.
function renderedChildren(element) {
  const nodes = new ArrayType();
  const addChildren = parent => {
    for (const child of parent.childNodes) {
      if (isElement(child, 'SLOT') && child.getRootNode().host) {
        const assigned = child.assignedNodes();
        if (assigned.length) {
          for (let i = 0; i < assigned.length; i++) append(nodes, assigned[i]);
        } else {
          addChildren(child);
        }
      } else {
        append(nodes, child);
      }
    }
  };
  if (element.shadowRoot) {
    addChildren(element.shadowRoot);
    for (const child of element.childNodes) {
      if (!child.assignedSlot) append(nodes, child);
    }
  } else {
    addChildren(element);
  }
  return nodes;
}

function transformText(text, transform) {
  if (transform === 'uppercase') return text.toUpperCase();
  if (transform === 'lowercase') return text.toLowerCase();
  if (transform === 'capitalize') {
    return text.replace(/(^|[^\p{L}\p{N}_])(\p{L})/gu, (match, before, letter) => before + letter.toUpperCase());
  }
  return text;
}

// A text node in a slot counts by the element it is a child of.
function appendText(textNode, lines) {
  const parent = isElement(textNode.parentNode) ? textNode.parentNode : composedParentElement(textNode);
  if (!parent || !isShown(parent)) return;
  const whiteSpace = styleOf(parent, 'white-space');
  let text = textNode.nodeValue.replace(/[\u200b\u200e\u200f]/g, '').replace(/\r\n|\r/g, '\n');
  if (whiteSpace === 'normal' || whiteSpace === 'nowrap') text = text.replace(/\n/g, ' ');
  if (whiteSpace === 'pre' || whiteSpace === 'pre-wrap') {
    text = text.replace(/[ \f\t\v\u2028\u2029]/g, '\xa0');
  } else {
    text = text.replace(/[ \f\t\v\u2028\u2029]+/g, ' ');
  }
  text = transformText(text, styleOf(parent, 'text-transform'));
  const line = lastLine(lines);
  if (text.charAt(0) === ' ' && endsWithBlank(line)) text = text.substring(1);
  lines[lines.length - 1] = line + text;
}

function appendElementText(element, lines) {
  if (tagOf(element) === 'BR') {
    append(lines, '');
    return;
  }
  const isCell = tagOf(element) === 'TD';
  const display = styleOf(element, 'display');
  const isBlock = !isCell && !listHas(NON_BLOCK_DISPLAYS, display);
  const previous = element.previousElementSibling;
  const runsIn = !!previous && styleOf(previous, 'display') === 'run-in' && styleOf(element, 'float') === 'none';
  if (isBlock && !runsIn && !isBlankLine(lastLine(lines))) append(lines, '');

  const children = renderedChildren(element);
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    if (child.nodeType === TEXT_NODE) {
      appendText(child, lines);
    } else if (isElement(child)) {
      appendElementText(child, lines);
    }
  }

  const line = lastLine(lines);
  if ((isCell || display === 'table-cell') && line && !endsWithBlank(line)) lines[lines.length - 1] = line + ' ';
  if (isBlock && display !== 'run-in' && !isBlankLine(line)) append(lines, '');
}

function getVisibleText(element) {
  const lines = [''];
  appendElementText(element, lines);
  const trim = text => text.replace(/^[^\S\xa0]+|[^\S\xa0]+$/g, '');
  return trim(listJoin(listMap(lines, trim), '\n')).replace(/\xa0/g, ' ');
}
