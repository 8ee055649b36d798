#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class SoldierBrain;

// Keeps a soldier on the spot where the level placed it: a sniper on its
// height, a machine gunner in its nest. Once the soldier has been ordered
// to fight (its brain's attackRange is no longer 0), the post's own ranges
// replace the ones its wave handed out, and every order to go elsewhere —
// the wave's charge at the player, a walk towards a noise — turns into the
// way back to the post.
//
// shootRange is kept beyond the range at which the brain gives a target up,
// so a soldier at its post never closes in on a target: it fires or waits.
class SoldierPost : public Component {
 public:
  float shootRange = 0.0f;   // 0: the wave's
  float attackRange = 0.0f;  // 0: the wave's
  // Farther than this from the post (on the ground plane) walks it back.
  float returnDistance = 0.6f;

  static void Reflect(Reflector<SoldierPost>& r);

  Vector3 post() const { return post_; }

 protected:
  void onCreate() override;
  void onUpdate() override;

 private:
  Ref<SoldierBrain> brain_;
  Vector3 post_{};
};

}  // namespace fl
