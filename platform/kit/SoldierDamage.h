#pragma once
#include <memory>

#include "platform/engine/ReflectionFwd.h"

namespace fl {

class ObjectTemplate;

class SoldierBrain;

// A soldier's hit points. Damage comes from the player's shots (through the
// head zone or the body collider) and from other soldiers' shots.
//
// A headshot kills at once, whatever the hit points: the brain's
// headshotReceived is set first, so the death reports it.
//
// Its dead body is prepared when it is created (behind a level's loading
// cover), so that a death does not build one mid-fight.
//
// On death, exactly once: the brain's Died is raised (sender: the brain),
// the dead-body template is copied at the soldier's placement (same parent,
// same world position and rotation), its death-animation component is told
// whether it was a headshot, and the soldier's object is destroyed (at the
// end of the frame, so handlers of Died still see it).
class SoldierDamage : public Component {
 public:
  float hitPoints = 100.0f;
  std::shared_ptr<ObjectTemplate> deadBodyTemplate;

  void ApplyDamage(float damage, bool headshot, Vector3 hitPoint, Vector3 direction);

  bool dead() const { return dead_; }
  // The copy of the dead-body template made on death (empty before, or
  // when there is no template).
  Ref<SceneObject> deadBody;

  static void Reflect(Reflector<SoldierDamage>& r);

 protected:
  void onCreate() override;

 private:
  void Die(Vector3 direction);
  bool dead_ = false;
};

}  // namespace fl
