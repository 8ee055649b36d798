#include "platform/render/MeshRenderer.h"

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

FL_REGISTER_COMPONENT(MeshRenderer)

}  // namespace fl
