#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class Camera;
class InputLocks;
class PlayerCharacter;

// First-person look. It sits on the view object (the eye, where the camera
// is) under the player's body: the accumulated yaw `rotationX` turns the
// body about the vertical axis, the pitch `rotationY` tilts the view object.
// Everything that aims (the weapons' shots, the route mover's turns) works
// from myTransform, so the view and the shots always agree.
//
// Look input comes from the player's InputLocks in drag pixels; one pixel
// turns the view by degreesPerPixel × sensitivity degrees (less while
// zoomed, in proportion to the narrower field of view).
class AimLook : public Component {
 public:
  // ---- scene values ----
  // The aim sensitivity for touch drags (the player's setting);
  // InitSensi() makes it the sensitivity in use.
  float touchSensitivity = 1.0f;
  // The sensitivity in use.
  float sensitivity = 1.0f;
  float degreesPerPixel = 0.15f;
  // Pitch limits in degrees (positive looks up).
  float minimumY = -60.0f;
  float maximumY = 60.0f;
  // Smooth towards the look rotation (true) or apply it at once every frame.
  bool shouldSlerp = true;
  // How quickly smoothing catches up: each frame it covers 1 - e^(-speed × dt)
  // of the remaining turn.
  float smoothSpeed = 25.0f;
  // Field of view in degrees: normal, and how fast zooming changes it.
  float normalFieldOfView = 60.0f;
  float zoomSpeed = 240.0f;  // degrees per second

  // ---- look state ----
  // Accumulated yaw in degrees, applied to the body; not wrapped.
  float rotationX = 0.0f;
  // Pitch in degrees within [minimumY, maximumY].
  float rotationY = 0.0f;
  // The view transform that the look turns; its position is the eye.
  Ref<Transform> myTransform;
  // The body that takes the yaw (the player's root).
  Ref<Transform> body;
  // The current field of view (also written to a camera on this object).
  float fieldOfView = 60.0f;

  static void Reflect(Reflector<AimLook>& r);

  void InitSensi();
  // Applies the current look rotation at once, without smoothing.
  void Snap();
  // The field of view the look is heading for (normal, or the weapon's zoom).
  float TargetFieldOfView() const;

 protected:
  void onCreate() override;
  void onUpdate() override;
  void onLateUpdate() override;

 private:
  void ApplyFieldOfView();
  Ref<PlayerCharacter> player_;
  Ref<InputLocks> input_;
  Ref<Camera> camera_;
  // The body's turn and the view's tilt of the last angles asked for: while
  // the view holds still they are the same rotations frame after frame.
  struct Facing {
    bool known = false;
    float angle = 0;
    Quaternion rotation;
    Quaternion For(float degrees, bool pitch);
  };
  Facing yaw_, pitch_;
};

}  // namespace fl
