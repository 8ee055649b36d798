/*
 * Builds the triangle meshes of the primitive shapes and gives each shape's bounding radius.
 * BuildPrimitiveMesh turns the level of detail into segment and ring counts, runs one builder and
 * passes the result through FixWinding. Flat faces come from AddQuad, round surfaces from Revolve
 * and flat caps from Disc; these append to the mesh they are given and offset their indices by the
 * vertices already there, so a builder may call several in turn. Indices are 16-bit, which limits
 * a mesh to 65536 vertices.
 */
#include "platform/render/PrimitiveMesh.h"

#include <cmath>

namespace fl {
namespace {

// Around, and pole to pole, per level of detail.
struct Tessellation {
  // Capsule gives half the rings to each end, so rings should stay even.
  int segments, rings;
};
// Segment counts divisible by four put vertices on the shapes' extremes.
constexpr Tessellation kHigh{32, 16}, kMedium{12, 8}, kLow{8, 4};

// The corners must follow the outline, since the quad is split along the a-c diagonal. Each quad
// gets four vertices of its own, so neighbouring faces keep separate normals and a hard edge.
void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
  auto base = static_cast<uint16_t>(m.vertices.size());
  for (Vector3 p : {a, b, c, d}) m.vertices.push_back({p, n});
  for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

// Whatever order a shape's builder used, every triangle ends up with its
// cross product along the outward normal.
void FixWinding(MeshData& m) {
  // In Quad's first triangle the cross product is (0, 0, 1) and the normals add up to (0, 0, -3);
  // the dot product is -3, so two indices are swapped. A triangle without area gives 0 and stays
  // as it is.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const MeshVertex& a = m.vertices[m.indices[i]];
    const MeshVertex& b = m.vertices[m.indices[i + 1]];
    const MeshVertex& c = m.vertices[m.indices[i + 2]];
    Vector3 face = Vector3::Cross(b.position - a.position, c.position - a.position);
    Vector3 n = a.normal + b.normal + c.normal;
    if (Vector3::Dot(face, n) < 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

MeshData Box() {
  MeshData m;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1.0f, 1.0f}) {
      // For axis 0 and s = 1 the normal is (1, 0, 0), u is (0, 0.5, 0) and v is (0, 0, 0.5), so
      // the corners are (0.5, +-0.5, +-0.5). Indexing from x needs Vector3 to hold x, y and z as
      // consecutive floats.
      Vector3 n{}, u{}, v{};
      (&n.x)[axis] = s;
      (&u.x)[(axis + 1) % 3] = h;
      (&v.x)[(axis + 2) % 3] = h;
      Vector3 c = n * h;
      AddQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  return m;
}

// A surface of revolution about Y: `profile` gives (radius, y, normal r, normal y)
// for t in 0..1 from bottom to top.
template <class Profile>
void Revolve(MeshData& m, int rows, int segments, Profile profile) {
  auto base = static_cast<uint16_t>(m.vertices.size());
  for (int r = 0; r <= rows; ++r) {
    float t = static_cast<float>(r) / rows;
    float rad, y, nr, ny;
    profile(t, rad, y, nr, ny);
    // The column at s = segments repeats the place of the first, so the last strip closes without
    // its indices wrapping round. Hence the stride of segments + 1: a high-detail sphere has 17 *
    // 33 = 561 vertices.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * Mathf::PI * s / segments;
      float cx = std::cos(a), cz = std::sin(a);
      m.vertices.push_back({{rad * cx, y, rad * cz}, Vector3{nr * cx, ny, nr * cz}.Normalized()});
    }
  }
  const int stride = segments + 1;
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      auto i0 = static_cast<uint16_t>(base + r * stride + s);
      auto i1 = static_cast<uint16_t>(i0 + 1), i2 = static_cast<uint16_t>(i0 + stride),
           i3 = static_cast<uint16_t>(i0 + stride + 1);
      // Two triangles fill the cell between this row and the next. At a pole one edge of the cell
      // shrinks to a point, and one of the two has practically no area.
      for (uint16_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
    }
}

void Disc(MeshData& m, float y, float radius, float ny, int segments) {
  auto centre = static_cast<uint16_t>(m.vertices.size());
  m.vertices.push_back({{0, y, 0}, {0, ny, 0}});
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * Mathf::PI * s / segments;
    m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0}});
  }
  // A fan about the centre; the last step reaches the repeated rim vertex, centre + 1 + segments.
  // Both caps of a cylinder are listed in the same turning direction, so FixWinding has to turn
  // one of them.
  for (int s = 0; s < segments; ++s) {
    m.indices.push_back(centre);
    m.indices.push_back(static_cast<uint16_t>(centre + 1 + s));
    m.indices.push_back(static_cast<uint16_t>(centre + 2 + s));
  }
}

MeshData Sphere(Tessellation t) {
  MeshData m;
  Revolve(m, t.rings, t.segments, [](float u, float& rad, float& y, float& nr, float& ny) {
    // u from 0 to 1 becomes a latitude from -90 to 90 degrees: u = 0.5 gives radius 0.5 at y = 0.
    float phi = Mathf::PI * (u - 0.5f);
    rad = 0.5f * std::cos(phi);
    y = 0.5f * std::sin(phi);
    nr = std::cos(phi);
    ny = std::sin(phi);
  });
  return m;
}

MeshData Capsule(Tessellation t) {
  // Two half spheres of radius 0.5 joined by a 1-unit tube: 2 units tall.
  MeshData m;
  const int half = t.rings / 2;
  Revolve(m, half, t.segments, [](float u, float& rad, float& y, float& nr, float& ny) {
    // The lower cap climbs from the pole at y = -1 to the tube's edge at y = -0.5. There its
    // normals are horizontal like the tube's, so the joint shades smoothly.
    float phi = Mathf::PI * 0.5f * (u - 1.0f);
    rad = 0.5f * std::cos(phi);
    y = -0.5f + 0.5f * std::sin(phi);
    nr = std::cos(phi);
    ny = std::sin(phi);
  });
  Revolve(m, 1, t.segments, [](float u, float& rad, float& y, float& nr, float& ny) {
    rad = 0.5f;
    y = -0.5f + u;
    nr = 1;
    ny = 0;
  });
  Revolve(m, half, t.segments, [](float u, float& rad, float& y, float& nr, float& ny) {
    float phi = Mathf::PI * 0.5f * u;
    rad = 0.5f * std::cos(phi);
    y = 0.5f + 0.5f * std::sin(phi);
    nr = std::cos(phi);
    ny = std::sin(phi);
  });
  return m;
}

MeshData Cylinder(Tessellation t) {
  MeshData m;
  Revolve(m, 1, t.segments, [](float u, float& rad, float& y, float& nr, float& ny) {
    rad = 0.5f;
    y = -1.0f + 2.0f * u;
    nr = 1;
    ny = 0;
  });
  // The caps have their own rim vertices because their normals point along Y while the side's
  // point outwards.
  Disc(m, 1.0f, 0.5f, 1.0f, t.segments);
  Disc(m, -1.0f, 0.5f, -1.0f, t.segments);
  return m;
}

MeshData Plane() {
  MeshData m;
  AddQuad(m, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
  return m;
}

MeshData Quad() {
  MeshData m;
  AddQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return m;
}

}  // namespace

// The values follow the sizes used by the builders above and must change with them. They are
// rounded up so that the sphere still holds the corners: the box needs sqrt(0.75) = 0.86603 and
// gets 0.8661.
float PrimitiveBoundingRadius(MeshPrimitive primitive) {
  switch (primitive) {
    case MeshPrimitive::Box: return 0.8661f;
    case MeshPrimitive::Sphere: return 0.5f;
    case MeshPrimitive::Capsule: return 1.0f;
    case MeshPrimitive::Cylinder: return 1.1181f;
    case MeshPrimitive::Plane: return 7.0711f;
    case MeshPrimitive::Quad: return 0.7072f;
  }
  return 1.0f;
}

// Box, Plane and Quad ignore the detail, having no curves to refine.
MeshData BuildPrimitiveMesh(MeshPrimitive primitive, MeshDetail detail) {
  const Tessellation t = detail == MeshDetail::High ? kHigh : detail == MeshDetail::Medium ? kMedium : kLow;
  MeshData m;
  switch (primitive) {
    case MeshPrimitive::Box: m = Box(); break;
    case MeshPrimitive::Sphere: m = Sphere(t); break;
    case MeshPrimitive::Capsule: m = Capsule(t); break;
    case MeshPrimitive::Cylinder: m = Cylinder(t); break;
    case MeshPrimitive::Plane: m = Plane(); break;
    case MeshPrimitive::Quad: m = Quad(); break;
  }
  FixWinding(m);
  return m;
}

}  // namespace fl
