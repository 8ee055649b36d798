/*
 * Turns a camera's placement and lens fields into matrices, and converts between world positions
 * and screen pixels. WorldToScreenPoint goes through the view and projection matrices, while
 * ScreenPointToDirection rebuilds the ray from the field of view without inverting either. Both
 * read the current screen size, so their results hold only until it changes.
 */
#include "platform/render/Camera.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

void Camera::Reflect(Reflector<Camera>& r) {
  r.Field("fieldOfView", &Camera::fieldOfView);
  r.Field("nearClipPlane", &Camera::nearClipPlane);
  r.Field("farClipPlane", &Camera::farClipPlane);
  r.Field("clearFlags", &Camera::clearFlags);
  r.Field("clearColor", &Camera::clearColor);
  r.Field("depth", &Camera::depth);
}

Camera* Camera::main() {
  Camera* best = nullptr;
  // The strict comparison keeps the earlier camera on equal depth, so the order of Enabled decides
  // ties.
  for (Camera* c : Enabled<Camera>())
    if (!best || c->depth > best->depth) best = c;
  return best;
}

float Camera::ScreenAspect() {
  int w = Input::ScreenWidth(), h = Input::ScreenHeight();
  return h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 16.0f / 9.0f;
}

Matrix4 Camera::ProjectionMatrix() const {
  return Matrix4::Perspective(fieldOfView, ScreenAspect(), nearClipPlane, farClipPlane);
}

Matrix4 Camera::ViewMatrix() const { return Matrix4::InverseRigid(transform().position(), transform().rotation()); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 view = ViewMatrix().MultiplyPoint3x4(world);
  Vector3 ndc = ProjectionMatrix().MultiplyPoint(view);
  float w = static_cast<float>(Input::ScreenWidth()), h = static_cast<float>(Input::ScreenHeight());
  if (view.z < 0) ndc = {-ndc.x, -ndc.y, ndc.z};  // the divide by a negative depth mirrors the point
  return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, view.z};
}

Vector3 Camera::ScreenPointToDirection(Vector2 screen) const {
  float w = static_cast<float>(Input::ScreenWidth()), h = static_cast<float>(Input::ScreenHeight());
  float nx = w > 0 ? screen.x / w * 2.0f - 1.0f : 0.0f;
  float ny = h > 0 ? screen.y / h * 2.0f - 1.0f : 0.0f;
  // Half the view's height at distance 1: at 60 degrees t is about 0.577, so the top centre pixel
  // gives (0, 0.577, 1), 30 degrees above forward.
  float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  Vector3 local{nx * t * ScreenAspect(), ny * t, 1.0f};
  return (transform().rotation() * local).Normalized();
}

FL_REGISTER_COMPONENT(Camera)

}  // namespace fl
