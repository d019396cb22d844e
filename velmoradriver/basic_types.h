#ifndef VELMORADRIVER_BASIC_TYPES_H_
#define VELMORADRIVER_BASIC_TYPES_H_

#include <cstdint>

// Geometry in whole CSS pixels. No normalisation and no overflow checks: the
// values are carried between commands and the browser as they are.
struct Point {
  Point() = default;
  Point(int32_t x, int32_t y) : x(x), y(y) {}

  void Offset(int32_t dx, int32_t dy) {
    x += dx;
    y += dy;
  }

  int32_t x = 0;
  int32_t y = 0;
};

struct Size {
  Size() = default;
  Size(int32_t width, int32_t height) : width(width), height(height) {}

  int32_t width = 0;
  int32_t height = 0;
};

struct Rect {
  Rect() = default;
  Rect(int32_t x, int32_t y, int32_t width, int32_t height) : origin(x, y), size(width, height) {}
  Rect(const Point& origin, const Size& size) : origin(origin), size(size) {}

  int32_t X() const { return origin.x; }
  int32_t Y() const { return origin.y; }
  int32_t Width() const { return size.width; }
  int32_t Height() const { return size.height; }

  Point origin;
  Size size;
};

#endif  // VELMORADRIVER_BASIC_TYPES_H_
