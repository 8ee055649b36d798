#pragma once
// Small value types shared by the widgets.
#include <initializer_list>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

// An axis-aligned rectangle; (x, y) is its lower-left corner. Interface
// space has its origin at the lower left with y up, like pointer positions.
struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr UiRect() = default;
  constexpr UiRect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static UiRect MinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool empty() const { return width <= 0 || height <= 0; }

  // Edges count as inside, so a point on the border of two touching
  // widgets hits the one drawn on top.
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  UiRect Intersect(const UiRect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  UiRect Scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
  bool operator==(const UiRect&) const = default;
};

}  // namespace fl
