/*
 * Times a soldier's grenade throws at the player. Each update asks the brain for its target;
 * losing the player ends the engagement, and taking him on again restarts the first delay. When
 * the cooldown has run out and the distance fits, Throw picks a strayed landing point, spawns the
 * template just above the eyes and launches it with the brain's faction.
 */
#include "game/ambience/GrenadeThrower.h"

#include <cmath>

#include "game/ambience/Grenade.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/physics/Physics.h"

namespace fl {

void GrenadeThrower::Reflect(Reflector<GrenadeThrower>& r) {
  r.Field("grenadeTemplate", &GrenadeThrower::grenadeTemplate);
  r.Field("throwInterval", &GrenadeThrower::throwInterval);
  r.Field("firstThrowDelay", &GrenadeThrower::firstThrowDelay);
  r.Field("minRange", &GrenadeThrower::minRange);
  r.Field("maxRange", &GrenadeThrower::maxRange);
  r.Field("flightTime", &GrenadeThrower::flightTime);
  r.Field("spread", &GrenadeThrower::spread);
}

void GrenadeThrower::onCreate() { brain_ = GetComponent<SoldierBrain>(); }

void GrenadeThrower::onUpdate() {
  SoldierBrain* brain = brain_.get();
  if (!brain || brain->isDead()) return;
  SceneObject* target = brain->target();
  const bool onPlayer = target && brain->playerObj && target == brain->playerObj.get();
  if (!onPlayer) {
    engaged_ = false;
    return;
  }
  if (!engaged_) {
    engaged_ = true;
    cooldown_ = firstThrowDelay;
  }
  cooldown_ -= Time::deltaTime();
  if (cooldown_ > 0) return;
  const Vector3 a = transform().position(), b = target->transform().position();
  // Measured on the flat, so a difference in height does not count towards the range.
  const float d = Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
  // The cooldown stays spent here, so the throw comes on the first update that finds the player in
  // range.
  if (d < minRange || d > maxRange) return;
  Throw(*target);
  // At the default 7 s the next throw follows after 5.95 to 8.4 s.
  cooldown_ = throwInterval * Random::Range(0.85f, 1.2f);
}

void GrenadeThrower::Throw(SceneObject& target) {
  const Vector3 feet = target.transform().position();
  const Vector3 from = brain_->EyePosition() + Vector3::Up() * 0.3f;
  const float d = Vector3::Distance(from, feet);
  // The square root spreads landing points evenly over the disc instead of crowding its centre.
  // With spread 3, maxRange 30 and d = 15 the disc has radius 1.5, and a random value of 0.25
  // gives a stray of 0.75.
  const float stray = spread * Mathf::Clamp01(d / std::max(1.0f, maxRange)) * std::sqrt(Random::Value());
  const float angle = Random::Range(0.0f, 6.2831855f);
  Vector3 to = feet + Vector3(std::sin(angle), 0, std::cos(angle)) * stray;
  // It lands on whatever is there: the ground, a crate's top.
  RaycastHit hit;
  // The ray starts 4 above the point and reaches 6 below it; without a hit the computed point
  // stands.
  if (Physics::Raycast(to + Vector3::Up() * 4.0f, Vector3::Down(), 10.0f, &hit, Layers::Mask(Layers::Default)))
    to = hit.point;
  ++thrown_;
  if (!grenadeTemplate) return;
  SceneObject* g = Instantiate(grenadeTemplate, from, Quaternion::Identity());
  if (Grenade* grenade = g ? g->GetComponent<Grenade>() : nullptr) grenade->Launch(from, to, flightTime, brain_->factionNum);
}

FL_REGISTER_COMPONENT(GrenadeThrower)

}  // namespace fl
