#include <gtest/gtest.h>

#include "platform/render/Frustum.h"

namespace fl {
namespace {

TEST(Frustum, KeepsWhatTheCameraSeesAndDropsWhatItCannot) {
  // At (0, 0, -10) looking along +Z, 90 degrees up and down, square screen, 1..100.
  Matrix4 vp = Matrix4::Perspective(90, 1, 1, 100) * Matrix4::InverseRigid({0, 0, -10}, Quaternion::Identity());
  Frustum f = Frustum::FromViewProjection(vp);
  struct Case {
    Vector3 centre;
    float radius;
    bool seen;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0.1f, true},        // ahead
      {{0, 0, -20}, 1, false},        // behind
      {{0, 0, -9.5f}, 0.1f, false},   // nearer than the near plane
      {{0, 0, -9.5f}, 1, true},       // ... but reaching past it
      {{0, 0, 95}, 1, false},         // beyond the far plane
      {{9, 0, 0}, 0.1f, true},        // inside the 45-degree side
      {{12, 0, 0}, 0.1f, false},      // outside it
      {{12, 0, 0}, 2, true},          // a big one that reaches in
      {{0, -12, 0}, 0.1f, false},     // below
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.IntersectsSphere(c.centre, c.radius), c.seen) << c.centre.x << "," << c.centre.y << "," << c.centre.z;
}

}  // namespace
}  // namespace fl
