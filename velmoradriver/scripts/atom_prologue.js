function() {
  // The rules of the pieces run with the page's navigator and document in
  // scope; the entry function takes the atom's arguments.
  return (function(scope, args) {
    'use strict';
    const navigator = scope.navigator;
    const document = scope.document;
