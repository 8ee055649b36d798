#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

// A thrown grenade: it flies in an arc from where it was thrown to where it
// lands, in flightTime seconds of game time, then bursts through the war
// explosions (effect, sound, shake) and hurts everyone of the thrower's
// enemies within blastRadius, the player included, less the farther they
// stand. Cover does not help: it was thrown over it. It removes itself once
// it has burst, so it outlives a thrower shot while it was in the air.
class Grenade : public Component {
 public:
  float blastRadius = 5.0f;
  float blastDamage = 40.0f;  // at the centre, falling to 0 at the radius
  float arcHeight = 4.0f;

  static void Reflect(Reflector<Grenade>& r);

  void Launch(Vector3 from, Vector3 to, float flightTime, int throwerFaction);
  bool burst() const { return burst_; }

 protected:
  void onUpdate() override;

 private:
  void Burst();

  Vector3 from_{}, to_{};
  float flightTime_ = 1.0f;
  float elapsed_ = 0;
  int faction_ = 2;
  bool flying_ = false;
  bool burst_ = false;
};

}  // namespace fl
