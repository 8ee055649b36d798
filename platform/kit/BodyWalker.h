#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class CapsuleCollider;
class InputLocks;

// Walks the player's body: the movement axes of the player's InputLocks
// (forward moveY, sideways moveX) along the body's facing, at walkSpeed, or
// at sprintSpeed while sprinting; gravity keeps the body on the ground. The
// body is a capsule that slides along level geometry and never passes
// through it, and the trigger volumes it passes through report an entry.
class BodyWalker : public Component {
 public:
  // ---- scene values ----
  float walkSpeed = 3.0f;
  float sprintSpeed = 6.5f;
  bool useGravity = true;
  // The body capsule; the one on this object when left empty.
  Ref<CapsuleCollider> capsule;

  // Sprinting this frame: sprint is held and the body is going forward. The
  // route mover also sets it every frame of a leg.
  bool sprintActive = false;

  // What the last move did.
  bool grounded() const { return grounded_; }
  Vector3 velocity() const { return velocity_; }

  static void Reflect(Reflector<BodyWalker>& r);

 protected:
  void onCreate() override;
  void onUpdate() override;

 private:
  Ref<InputLocks> input_;
  float fallSpeed_ = 0;
  bool grounded_ = false;
  Vector3 velocity_{};
};

}  // namespace fl
