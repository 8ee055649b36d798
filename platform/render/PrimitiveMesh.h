#pragma once
// The vertices of the primitive shapes, built once and shared by every
// renderer that draws them. Each triangle (a, b, c) has cross(b - a, c - a)
// along its outward normal; seen on screen through the left-handed,
// +Z-forward view such a triangle facing the camera runs clockwise, so the
// GL renderer takes clockwise as the front face.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/MeshRenderer.h"

namespace fl {

struct MeshVertex {
  Vector3 position;
  Vector3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

// Round shapes come in three levels of detail: a software rasteriser spends
// most of a busy frame on vertices, a far soldier needs few of them, and a
// shape that fills much of the screen shows its facets unless it has many.
enum class MeshDetail { High, Medium, Low };

// Sizes as MeshRenderer documents them.
MeshData BuildPrimitiveMesh(MeshPrimitive primitive, MeshDetail detail = MeshDetail::High);

// The radius of a sphere about the origin that holds the whole shape.
float PrimitiveBoundingRadius(MeshPrimitive primitive);

}  // namespace fl
