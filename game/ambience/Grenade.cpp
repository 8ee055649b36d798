/*
 * Carries a grenade along a timed arc and settles its blast. Launch stores the flight and arms the
 * update, which places the object by elapsed time until the flight fraction reaches 1 and then
 * bursts it. The burst shows the explosion through the scene's manager, deals damage by faction
 * and distance, and removes the object.
 */
#include "game/ambience/Grenade.h"

#include <algorithm>

#include "game/ambience/WarExplosionsManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"

namespace fl {
namespace {
constexpr int kAllyFaction = 1;
constexpr int kEnemyFaction = 2;
}  // namespace

void Grenade::Reflect(Reflector<Grenade>& r) {
  r.Field("blastRadius", &Grenade::blastRadius);
  r.Field("blastDamage", &Grenade::blastDamage);
  r.Field("arcHeight", &Grenade::arcHeight);
}

void Grenade::Launch(Vector3 from, Vector3 to, float flightTime, int throwerFaction) {
  from_ = from;
  to_ = to;
  // The floor keeps the division by flightTime_ in the update away from zero.
  flightTime_ = std::max(0.05f, flightTime);
  elapsed_ = 0;
  faction_ = throwerFaction;
  flying_ = true;
  transform().SetPosition(from);
}

void Grenade::onUpdate() {
  if (!flying_) return;
  elapsed_ += Time::deltaTime();
  const float t = std::min(1.0f, elapsed_ / flightTime_);
  // The added height is 0 at both ends and arcHeight at t = 0.5; with arcHeight 4 and t = 0.25 it
  // is 3.
  transform().SetPosition(Vector3::Lerp(from_, to_, t) + Vector3::Up() * (4.0f * arcHeight * t * (1.0f - t)));
  if (t >= 1.0f) Burst();
}

void Grenade::Burst() {
  // Cleared first, so a further update before the object is gone cannot burst it again.
  flying_ = false;
  burst_ = true;
  if (WarExplosionsManager* war = FindFirst<WarExplosionsManager>()) war->ExplodeAt(to_);
  auto hurt = [&](Vector3 at) {
    const float d = Vector3::Distance(at, to_);
    // With the defaults, someone 2 units from the centre takes 40 * (1 - 2/5) = 24.
    return d >= blastRadius ? 0.0f : blastDamage * (1.0f - d / blastRadius);
  };
  if (faction_ == kEnemyFaction)
    if (PlayerCharacter* player = FindFirst<PlayerCharacter>(); player && !player->isDead())
      if (float dmg = hurt(player->transform().position()); dmg > 0) player->ApplyDamage(dmg);
  // A copy: a soldier killed by the blast leaves the list while it is walked.
  std::vector<Ref<SoldierBrain>> brains;
  for (SoldierBrain* b : SoldierBrain::ActiveBrains()) brains.emplace_back(b);
  for (const Ref<SoldierBrain>& ref : brains) {
    SoldierBrain* b = ref.get();
    // An earlier hit in this loop may have removed this soldier.
    if (!b) continue;
    // Only the two opposing factions hurt each other; the thrower's own side is spared.
    const bool enemyOfThrower = (faction_ == kEnemyFaction && b->factionNum == kAllyFaction) ||
                                (faction_ == kAllyFaction && b->factionNum == kEnemyFaction);
    if (!enemyOfThrower || b->isDead()) continue;
    const Vector3 at = b->transform().position();
    if (float dmg = hurt(at); dmg > 0)
      if (SoldierDamage* sd = b->GetComponent<SoldierDamage>())
        sd->ApplyDamage(dmg, false, at + Vector3::Up(), (at - to_).Normalized());
  }
  fl::Destroy(&sceneObject());
}

FL_REGISTER_COMPONENT(Grenade)

}  // namespace fl
