#pragma once
// What a camera can see, as six planes, for skipping what lies outside.
#include "platform/render/Matrix4.h"

namespace fl {

struct Frustum {
  // a, b, c, d with (a, b, c) of unit length, pointing inwards.
  float planes[6][4] = {};

  static Frustum FromViewProjection(const Matrix4& viewProjection);
  // False only when the whole sphere lies outside.
  bool IntersectsSphere(Vector3 centre, float radius) const;
};

}  // namespace fl
