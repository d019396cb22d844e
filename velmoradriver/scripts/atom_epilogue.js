    return @ENTRY@.apply(null, args);
  })({navigator: window.navigator, document: window.document}, arguments);
}
