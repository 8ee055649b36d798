#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Matrix4.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

enum class CameraClear { Sky, SolidColor, DepthOnly };
FL_NAMED_ENUM_CODEC(CameraClear, "Sky", "SolidColor", "DepthOnly")

// A view into the scene from its object's placement, looking along +Z. The
// renderer draws through the main camera: among the enabled cameras on
// active objects, the one with the highest `depth` (the first made on a tie).
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees; weapons zoom by lowering it
  float nearClipPlane = 0.1f;
  float farClipPlane = 1000.0f;
  CameraClear clearFlags = CameraClear::Sky;
  Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0.0f;

  static void Reflect(Reflector<Camera>& r);

  // Null when no camera is enabled on an active object.
  static Camera* main();

  // Width over height of the screen the engine reports.
  static float ScreenAspect();
  Matrix4 ProjectionMatrix() const;
  Matrix4 ViewMatrix() const;

  // Screen pixels (origin bottom left) plus distance along the view in z;
  // z < 0 for points behind the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // The world direction through a screen pixel (origin bottom left).
  Vector3 ScreenPointToDirection(Vector2 screen) const;
};

}  // namespace fl
