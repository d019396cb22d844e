// Not plain JavaScript: the embedding puts the entry function's name in.
// clang-format off
    return @ENTRY@.apply(null, args);
  })({navigator: window.navigator, document: window.document}, arguments);
}
