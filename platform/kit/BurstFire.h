#pragma once
#include <cstdint>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class SoldierBrain;

// Turns a soldier's steady fire into bursts: burstLength shots burstShotInterval
// apart, then a pause of burstPause, as a machine gun keeping heads down
// fires. It only sets the brain's fireInterval ahead of each shot; aiming,
// hit chance and damage stay the brain's.
class BurstFire : public Component {
 public:
  int32_t burstLength = 6;
  float burstShotInterval = 0.12f;
  float burstPause = 2.2f;

  static void Reflect(Reflector<BurstFire>& r);

 protected:
  void onCreate() override;
  void onUpdate() override;

 private:
  Ref<SoldierBrain> brain_;
};

}  // namespace fl
