#include "platform/kit/BurstFire.h"

#include "platform/engine/Reflection.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {

void BurstFire::Reflect(Reflector<BurstFire>& r) {
  r.Field("burstLength", &BurstFire::burstLength);
  r.Field("burstShotInterval", &BurstFire::burstShotInterval);
  r.Field("burstPause", &BurstFire::burstPause);
}

void BurstFire::onCreate() { brain_ = GetComponent<SoldierBrain>(); }

void BurstFire::onUpdate() {
  SoldierBrain* brain = brain_.get();
  if (!brain || burstLength <= 0) return;
  // The brain reads fireInterval right after a shot to time the next one, so
  // it is set for the shot to come: the last of a burst is followed by the pause.
  const int next = brain->shotsFired() + 1;
  brain->fireInterval = next % burstLength == 0 ? burstPause : burstShotInterval;
}

FL_REGISTER_COMPONENT(BurstFire)

}  // namespace fl
