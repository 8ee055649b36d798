#include "platform/render/Frustum.h"

#include <cmath>

namespace fl {

Frustum Frustum::FromViewProjection(const Matrix4& m) {
  // Each plane is the last row plus or minus one of the others: a point is
  // inside when -w <= x, y, z <= w in clip space.
  Frustum f;
  for (int i = 0; i < 6; ++i) {
    int row = i / 2;
    float sign = i % 2 == 0 ? 1.0f : -1.0f;
    float len = 0;
    for (int c = 0; c < 4; ++c) {
      f.planes[i][c] = m.At(3, c) + sign * m.At(row, c);
      if (c < 3) len += f.planes[i][c] * f.planes[i][c];
    }
    len = std::sqrt(len);
    if (len > 1e-12f)
      for (float& v : f.planes[i]) v /= len;
  }
  return f;
}

bool Frustum::IntersectsSphere(Vector3 p, float r) const {
  for (const auto& pl : planes)
    if (pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3] < -r) return false;
  return true;
}

}  // namespace fl
