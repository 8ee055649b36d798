/*
 * Caches where a shape lies in the world, so that its matrix and bounding sphere are rebuilt only
 * after a change. WorldPlacement asks PlacementStale, which compares the shape's fields with
 * remembered copies and the transforms' stamps with the clock value saved at the last rebuild. A
 * new field that affects placement must join both the comparison and the copies.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Reflection.h"
#include "platform/render/PrimitiveMesh.h"

namespace fl {

void MeshRenderer::Reflect(Reflector<MeshRenderer>& r) {
  r.Field("mesh", &MeshRenderer::mesh);
  r.Field("color", &MeshRenderer::color);
  r.Field("unlit", &MeshRenderer::unlit);
  r.Field("offset", &MeshRenderer::offset);
  r.Field("size", &MeshRenderer::size);
  r.Field("rotationOffset", &MeshRenderer::rotationOffset);
  r.Field("visible", &MeshRenderer::visible);
}

bool MeshRenderer::PlacementStale() const {
  if (!placed_ || mesh != placedMesh_ || offset != placedOffset_ || size != placedSize_ ||
      rotationOffset != placedRotation_)
    return true;
  // A parent's move shifts this shape too, so stamps are checked up to the root.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (t->changeStamp() > placedAt_) return true;
  return false;
}

const MeshRenderer::Placement& MeshRenderer::WorldPlacement() {
  if (!PlacementStale()) return placement_;
  const Transform& t = transform();
  const Matrix4 m = Matrix4::TRS(t.position(), t.rotation(), t.lossyScale()) *
                    Matrix4::TRS(offset, Quaternion::Euler(rotationOffset), size);
  float scale = 0;
  // Column lengths are the stretch along each shape axis, and the largest scales the radius: size
  // (1, 3, 2) on an unscaled object gives 3.
  for (int c = 0; c < 3; ++c)
    scale = std::max(scale, std::sqrt(m.At(0, c) * m.At(0, c) + m.At(1, c) * m.At(1, c) + m.At(2, c) * m.At(2, c)));
  placement_.world = m;
  placement_.centre = {m.At(0, 3), m.At(1, 3), m.At(2, 3)};
  placement_.radius = scale * PrimitiveBoundingRadius(mesh);
  placedAt_ = Transform::changeClock();
  placed_ = true;
  placedMesh_ = mesh;
  placedOffset_ = offset;
  placedSize_ = size;
  placedRotation_ = rotationOffset;
  return placement_;
}

FL_REGISTER_COMPONENT(MeshRenderer)

}  // namespace fl
