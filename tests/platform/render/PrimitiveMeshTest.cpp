/*
 * Checks the meshes built for six primitive shapes at three levels of detail. The first test goes
 * over the vertices to collect bounds and check normals, then over the triangles to check that
 * their winding faces outwards; the second compares the farthest vertex with the radius given for
 * the shape.
 */
#include <gtest/gtest.h>

#include "platform/render/PrimitiveMesh.h"

namespace fl {
namespace {

// Starts inside out, so the first vertex replaces both corners; a mesh without vertices would keep
// these values and fail the size checks.
struct Bounds {
  Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

TEST(PrimitiveMesh, ShapesHaveTheirDocumentedSizesAndFaceOutwards) {
  // At both levels of detail; the low one has far fewer vertices.
  EXPECT_LT(BuildPrimitiveMesh(MeshPrimitive::Sphere, MeshDetail::Low).vertices.size() * 2,
            BuildPrimitiveMesh(MeshPrimitive::Sphere, MeshDetail::Medium).vertices.size());
  EXPECT_LT(BuildPrimitiveMesh(MeshPrimitive::Sphere, MeshDetail::Medium).vertices.size() * 2,
            BuildPrimitiveMesh(MeshPrimitive::Sphere, MeshDetail::High).vertices.size());
  struct Case {
    MeshPrimitive primitive;
    Vector3 min, max;
  };
  const Case cases[] = {
      {MeshPrimitive::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshPrimitive::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshPrimitive::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {MeshPrimitive::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {MeshPrimitive::Plane, {-5, 0, -5}, {5, 0, 5}},
      {MeshPrimitive::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
  };
  for (MeshDetail detail : {MeshDetail::High, MeshDetail::Medium, MeshDetail::Low})
  for (const Case& c : cases) {
    // Tens give the shape and units the detail, so a trace of 12 means shape 1 at detail 2.
    SCOPED_TRACE(static_cast<int>(c.primitive) * 10 + static_cast<int>(detail));
    MeshData m = BuildPrimitiveMesh(c.primitive, detail);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Bounds b;
    for (const MeshVertex& v : m.vertices) {
      EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-4f);
      for (int k = 0; k < 3; ++k) {
        (&b.min.x)[k] = std::min((&b.min.x)[k], (&v.position.x)[k]);
        (&b.max.x)[k] = std::max((&b.max.x)[k], (&v.position.x)[k]);
      }
    }
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR((&b.min.x)[k], (&c.min.x)[k], 1e-3f);
      EXPECT_NEAR((&b.max.x)[k], (&c.max.x)[k], 1e-3f);
    }
    Vector3 centre = (b.min + b.max) * 0.5f;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      const Vector3 a = m.vertices[m.indices[i]].position, p = m.vertices[m.indices[i + 1]].position,
                    q = m.vertices[m.indices[i + 2]].position;
      // The cross product follows the order of the corners, so swapping two of them turns it round
      // and fails the check below. Its length is twice the triangle's area: the limit of 1e-12 on
      // the square drops areas under 5e-7.
      Vector3 face = Vector3::Cross(p - a, q - a);
      if (face.SqrMagnitude() < 1e-12f) continue;  // the poles' slivers
      // Closed shapes face away from their centre; the flat ones along their normal.
      Vector3 out = c.primitive == MeshPrimitive::Plane   ? Vector3{0, 1, 0}
                    : c.primitive == MeshPrimitive::Quad ? Vector3{0, 0, -1}
                                                         : (a + p + q) * (1.0f / 3) - centre;
      EXPECT_GT(Vector3::Dot(face, out), 0) << "triangle " << i / 3;
    }
  }
}

}  // namespace
}  // namespace fl

namespace fl {
namespace {

TEST(PrimitiveMesh, BoundingRadiusHoldsEveryVertex) {
  // One counter covers 6 shapes times 3 details: k = 13 is shape 1 at detail 2.
  for (int k = 0; k < 18; ++k) {
    auto p = static_cast<MeshPrimitive>(k % 6);
    float far = 0;
    for (const MeshVertex& v : BuildPrimitiveMesh(p, static_cast<MeshDetail>(k / 6)).vertices)
      far = std::max(far, v.position.Magnitude());
    EXPECT_LE(far, PrimitiveBoundingRadius(p)) << k;
    // Distances are from the origin. A box reaching 0.5 on each axis has corners at 0.866, so its
    // radius must lie between that and about 0.875.
    EXPECT_GT(far, PrimitiveBoundingRadius(p) * 0.99f) << k;  // and is not loose
  }
}

}  // namespace
}  // namespace fl
