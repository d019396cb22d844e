// @include atom_base.js
// The box of an image map's area inside its image, from its shape and
// coordinates; a missing shape is a rectangle. Throws for a shape it does not
// know or coordinates the shape cannot have.
function areaShapeBox(area) {
  const shape = (area.getAttribute('shape') || 'rect').toLowerCase();
  const coordText = (area.getAttribute('coords') || '').split(',');
  const coords = listMap(coordText, text => parseFloat(text));
  const wrongCount = () => new Error('failed to detect the region of the area');
  if (shape === 'rect') {
    if (coords.length !== 4) throw wrongCount();
    return {left: coords[0], top: coords[1], width: coords[2] - coords[0], height: coords[3] - coords[1]};
  }
  if (shape === 'circle') {
    if (coords.length !== 3) throw wrongCount();
    const radius = coords[2];
    return {
      left: Math.max(0, coords[0] - radius),
      top: Math.max(0, coords[1] - radius),
      width: 2 * radius,
      height: 2 * radius,
    };
  }
  if (shape === 'poly') {
    if (coords.length < 2) throw wrongCount();
    const xs = listFilter(coords, (value, index) => index % 2 === 0);
    const ys = listFilter(coords, (value, index) => index % 2 === 1);
    const left = Math.min.apply(null, xs), top = Math.min.apply(null, ys);
    return {left: left, top: top, width: Math.max.apply(null, xs) - left, height: Math.max.apply(null, ys) - top};
  }
  throw new Error('shape=' + shape + ' is not supported');
}
