function(func, args, w3c, unwrappedReturn) {
  // @include lists.js
  // @include status_codes.js
  // @include code_of.js
  const CACHE_KEY = '$vqc_pemrtuwoqnhbzgkyXRsdva_';
  const ELEMENT_KEY = w3c ? 'element-6066-11e4-a52e-4f735466cecf' : 'ELEMENT';
  const ELEMENT = 1;
  const DOCUMENT = 9;
  const DOCUMENT_FRAGMENT = 11;
  const hasOwn = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

  function cacheOf(doc) {
    if (!doc[CACHE_KEY]) {
      // `ids` maps each cached node back to its id, so that a node returned
      // again is found without a walk of the whole cache.
      doc[CACHE_KEY] = {nodes: Object.create(null), ids: new WeakMap(), prefix: Math.random(), next: 1};
    }
    return doc[CACHE_KEY];
  }

  function newUuid() {
    const bytes = crypto.getRandomValues(new Uint8Array(16));
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    let text = '';
    for (let i = 0; i < 16; i++) {
      text += (bytes[i] + 0x100).toString(16).slice(1);
      if (i === 3 || i === 5 || i === 7 || i === 9) text += '-';
    }
    return text;
  }

  // The root of a node in a shadow tree is its shadow root; its host leads on.
  function isAttached(node) {
    let root = node.getRootNode();
    while (root.nodeType === DOCUMENT_FRAGMENT && root.host) {
      root = root.host.getRootNode();
    }
    return root === (node.ownerDocument || node);
  }

  // Elements, documents and shadow roots, also those of another frame's realm.
  function isReferable(value) {
    const type = value.nodeType;
    if (type !== ELEMENT && type !== DOCUMENT && type !== DOCUMENT_FRAGMENT) return false;
    const doc = type === DOCUMENT ? value : value.ownerDocument;
    const realm = (doc && doc.defaultView) || window;
    return value instanceof realm.Node && (type !== DOCUMENT_FRAGMENT || !!value.host);
  }

  function referenceTo(node) {
    if (!isAttached(node)) throw statusError(STALE_ELEMENT_REFERENCE, 'stale element not found');
    const cache = cacheOf(node.ownerDocument || node);
    let id = cache.ids.get(node);
    if (id === undefined) {
      id = w3c ? newUuid() : cache.prefix + '-' + cache.next++;
      cache.nodes[id] = node;
      cache.ids.set(node, id);
    }
    return {[ELEMENT_KEY]: id};
  }

  function deserialize(value) {
    const type = typeof value;
    if (value === null || type === 'undefined' || type === 'boolean' || type === 'number' || type === 'string' ||
        type === 'function') {
      return value;
    }
    if (type !== 'object') throw statusError(JAVASCRIPT_ERROR, 'unhandled object');
    if (hasOwn(value, ELEMENT_KEY)) {
      const node = cacheOf(document).nodes[value[ELEMENT_KEY]];
      if (!node || !isAttached(node)) {
        throw statusError(STALE_ELEMENT_REFERENCE, 'element is not attached to the page document');
      }
      return node;
    }
    if (typeof value[SymbolType.iterator] === 'function') {
      const items = new ArrayType();
      for (const item of value) append(items, deserialize(item));
      return items;
    }
    const copy = {};
    for (const key in value) copy[key] = deserialize(value[key]);
    return copy;
  }

  // `ancestors` holds the objects being copied around `value`.
  function serialize(value, ancestors) {
    if (value === undefined || value === null) return null;
    const type = typeof value;
    if (type === 'boolean' || type === 'number' || type === 'string') return value;
    if (type === 'object' && isReferable(value)) return referenceTo(value);
    if (listHas(ancestors, value)) throw statusError(JAVASCRIPT_ERROR, 'circular reference');
    if (typeof value[SymbolType.iterator] === 'function') {
      append(ancestors, value);
      const items = new ArrayType();
      for (const item of value) append(items, serialize(item, ancestors));
      ancestors.length--;
      return items;
    }
    if (type === 'function') return value;
    const prototype = Object.getPrototypeOf(value);
    if (hasOwn(value, 'toJSON') || (prototype && hasOwn(prototype, 'toJSON'))) return value.toJSON();
    append(ancestors, value);
    const copy = {};
    for (const key in value) {
      let item;
      try {
        item = value[key];
      } catch (error) {
        throw statusError(JAVASCRIPT_ERROR, 'error reading property');
      }
      copy[key] = serialize(item, ancestors);
    }
    ancestors.length--;
    return copy;
  }

  function failed(error) {
    const message = error && error.message !== undefined ? error.message : error;
    return {status: codeOf(error, JAVASCRIPT_ERROR), value: message};
  }

  const called = new PromiseType(resolve => {
    cacheOf(document);
    resolve(func.apply(null, deserialize(args)));
  });
  return called.then(value => unwrappedReturn ? value : {status: 0, value: serialize(value, new ArrayType())})
      .catch(failed);
}
