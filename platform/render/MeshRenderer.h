#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Matrix4.h"

namespace fl {

// Unit-sized shapes, centred on their origin: Box 1x1x1; Sphere of diameter 1;
// Capsule and Cylinder of diameter 1 and height 2 along Y; Plane 10x10 on XZ
// facing +Y; Quad 1x1 on XY facing -Z (towards a camera that looks along +Z).
enum class MeshPrimitive { Box, Sphere, Capsule, Cylinder, Plane, Quad };
FL_NAMED_ENUM_CODEC(MeshPrimitive, "Box", "Sphere", "Capsule", "Cylinder", "Plane", "Quad")

// Draws one primitive in a flat colour on its object. Models (soldiers,
// planes, buildings) are objects with a renderer on each part.
class MeshRenderer : public Component {
 public:
  MeshPrimitive mesh = MeshPrimitive::Box;
  Color color = Color::White();
  // Lit by the sun, the ambient and point lights; unlit draws the colour as
  // it stands (flashes, glowing things). Alpha below 1 blends.
  bool unlit = false;
  // Placement of the shape inside its object, so a part needs no object of its own.
  Vector3 offset{};
  Vector3 size{1, 1, 1};
  Vector3 rotationOffset{};  // Euler degrees
  bool visible = true;

  static void Reflect(Reflector<MeshRenderer>& r);

  void SetColor(Color c) { color = c; }
  // Everything the renderer needs to draw it this frame.
  bool ShouldDraw() const { return visible && isActiveAndEnabled(); }

  // Where the shape lies in the world: its matrix and a sphere round it.
  struct Placement {
    Matrix4 world;
    Vector3 centre;
    float radius = 0;
  };
  // Worked out again only when the object or one of its parents has moved,
  // or the shape's own placement fields changed, since it was last read:
  // most of a battlefield stands still, and its placements are read once.
  const Placement& WorldPlacement();

 private:
  bool PlacementStale() const;
  Placement placement_;
  uint64_t placedAt_ = 0;  // the transforms' change clock when it was worked out
  bool placed_ = false;
  MeshPrimitive placedMesh_ = MeshPrimitive::Box;
  Vector3 placedOffset_{}, placedSize_{}, placedRotation_{};
};

}  // namespace fl
