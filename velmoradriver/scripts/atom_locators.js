// @include atom_base.js
// @include atom_text.js
// Finding elements below a root by a locator {strategy: selector}.

function allElementsBelow(root) {
  return listOf(root.querySelectorAll('*'));
}

function querySelection(root, selector, one, message) {
  try {
    return one ? root.querySelector(selector) : listOf(root.querySelectorAll(selector));
  } catch (error) {
    throw statusError(INVALID_SELECTOR, message);
  }
}

function byCss(selector, root, one) {
  const trimmed = selector.trim();
  if (!trimmed) throw statusError(INVALID_SELECTOR, 'No selector specified');
  return querySelection(root, trimmed, one, 'An invalid or illegal selector was specified');
}

function byClassName(name, root, one) {
  const trimmed = name.trim();
  if (!trimmed) throw statusError(INVALID_SELECTOR, 'No class name specified');
  if (/\s/.test(trimmed)) throw statusError(INVALID_SELECTOR, 'Compound class names not permitted');
  return querySelection(
      root, '.' + trimmed.replace(/\./g, '\\.'), one, 'An invalid or illegal class name was specified');
}

function byId(id, root, one) {
  const hasId = element => element.getAttribute('id') === id;
  if (!one) return id ? listFilter(allElementsBelow(root), hasId) : new ArrayType();
  const doc = root.ownerDocument || root;
  const candidate = doc.getElementById(id);
  if (candidate && hasId(candidate) && candidate !== root && root.contains(candidate)) return candidate;
  return listFind(allElementsBelow(root), hasId) || null;
}

function byName(name, root) {
  return listFilter(allElementsBelow(root), element => element.getAttribute('name') === name);
}

function byLinkText(text, root, partial) {
  return listFilter(root.querySelectorAll('a'), link => {
    const shown = getVisibleText(link).trim();
    return partial ? shown.indexOf(text) !== -1 : shown === text;
  });
}

function byTagName(name, root) {
  if (!name) throw statusError(INVALID_SELECTOR, 'Unable to locate an element with the tagName ""');
  return listOf(root.getElementsByTagName(name));
}

// Every namespace used in the document by a prefix: its own, else the last
// segment of its URI, else "xhtml".
function namespaceResolver(doc) {
  const namespaces = {};
  for (const element of doc.getElementsByTagName('*')) {
    const uri = element.namespaceURI;
    if (!uri) continue;
    const segments = listFilter(uri.split('/'), segment => segment);
    const prefix = element.prefix || segments[segments.length - 1] || 'xhtml';
    namespaces[prefix] = uri;
  }
  return prefix => namespaces[prefix] || null;
}

function byXPath(expression, root, one) {
  const doc = root.ownerDocument || root;
  const type = one ? XPathResult.FIRST_ORDERED_NODE_TYPE : XPathResult.ORDERED_NODE_SNAPSHOT_TYPE;
  let result;
  try {
    try {
      result = doc.evaluate(expression, root, namespaceResolver(doc), type, null);
    } catch (error) {
      if (error.name !== 'TypeError') throw error;
      result = doc.evaluate(expression, root, doc.createNSResolver(doc.documentElement), type, null);
    }
  } catch (error) {
    throw statusError(
        INVALID_SELECTOR,
        'Unable to locate an element with the xpath expression ' + expression + ' because of the following error:\n' +
            error);
  }
  const checked = node => {
    if (node && !isElement(node)) {
      throw statusError(
          INVALID_SELECTOR,
          'The result of the xpath expression "' + expression + '" is: ' + node + '. It should be an element.');
    }
    return node;
  };
  if (one) return checked(result.singleNodeValue);
  const nodes = new ArrayType();
  for (let i = 0; i < result.snapshotLength; i++) append(nodes, checked(result.snapshotItem(i)));
  return nodes;
}

const RELATIVE_DISTANCE = 50;

// The filters of a relative locator, each keeping the candidates that lie so
// to the anchor element.
const RELATIVE_FILTERS = {
  left: (box, anchor) => box.right <= anchor.left,
  right: (box, anchor) => box.left >= anchor.right,
  above: (box, anchor) => box.bottom <= anchor.top,
  below: (box, anchor) => box.top >= anchor.bottom,
  near: (box, anchor, distance) => {
    const dx = Math.max(anchor.left - box.right, box.left - anchor.right, 0);
    const dy = Math.max(anchor.top - box.bottom, box.top - anchor.bottom, 0);
    return Math.sqrt(dx * dx + dy * dy) <= distance;
  },
};

// {root: locator, filters: [{kind, args: [anchor element or locator,
// distance for "near"]}]}: the root's matches that pass every filter.
function byRelative(target, root) {
  if (!target || typeof target !== 'object' || !target.root) {
    throw statusError(INVALID_ARGUMENT, 'A relative locator needs a root locator');
  }
  let candidates = findWith(target.root, root, false);
  const filters = target.filters || [];
  for (let i = 0; i < filters.length; i++) {
    const filter = filters[i];
    const test = RELATIVE_FILTERS[filter.kind];
    if (!test) throw statusError(INVALID_ARGUMENT, 'Unsupported relative filter: ' + filter.kind);
    const args = filter.args || [];
    const anchor = isElement(args[0]) ? args[0] : args[0] ? findWith(args[0], root, true) : null;
    if (!anchor) return [];
    const distance = typeof args[1] === 'number' ? args[1] : RELATIVE_DISTANCE;
    const anchorBox = anchor.getBoundingClientRect();
    candidates = listFilter(
        candidates, element => element !== anchor && test(element.getBoundingClientRect(), anchorBox, distance));
  }
  return candidates;
}

const STRATEGIES = {
  'css selector': byCss,
  'css': byCss,
  'class name': byClassName,
  'className': byClassName,
  'id': byId,
  'name': (value, root, one) => byName(value, root),
  'link text': (value, root) => byLinkText(value, root, false),
  'linkText': (value, root) => byLinkText(value, root, false),
  'partial link text': (value, root) => byLinkText(value, root, true),
  'partialLinkText': (value, root) => byLinkText(value, root, true),
  'tag name': (value, root) => byTagName(value, root),
  'tagName': (value, root) => byTagName(value, root),
  'xpath': byXPath,
  'relative': (value, root) => byRelative(value, root),
};

// One element or null when `one`, else a list, for the locator's first own key.
function findWith(locator, root, one) {
  const strategy = Object.keys(locator)[0];
  const find = Object.prototype.hasOwnProperty.call(STRATEGIES, strategy) ? STRATEGIES[strategy] : null;
  if (!find) throw statusError(INVALID_ARGUMENT, 'Unsupported locator strategy: ' + strategy);
  const found = find(locator[strategy], root || document, one);
  // A strategy gives one element, null or a list.
  if (found === null || isElement(found)) return one ? found : found ? [found] : [];
  return one ? found[0] || null : found;
}

function isInShadowTree(element) {
  return !!element && !!element.getRootNode().host;
}

function findElement(locator, root) {
  const found = findWith(locator, root, true);
  if (found || !isInShadowTree(root)) return found;
  return findWith(locator, root, false)[0] || null;
}

function findElements(locator, root) {
  return findWith(locator, root, false);
}
