function(area) {
  // @include atom_base.js

  // The image that uses the map of the area.
  function findImageOfArea(area) {
    const map = area.parentNode;
    if (!isElement(map, 'MAP')) throw new Error('the area is not within a map');
    const name = map.getAttribute('name');
    if (name === null) throw new Error('area\'s parent map must have a name');
    const wanted = '#' + name.toLowerCase();
    const image = listFind(area.ownerDocument.getElementsByTagName('img'), img => img.useMap.toLowerCase() === wanted);
    if (!image) throw new Error('no img is found for the area');
    return image;
  }

  return findImageOfArea.apply(null, arguments);
}
