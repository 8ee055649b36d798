#include "platform/kit/SoldierPost.h"

#include <algorithm>

#include "platform/engine/Reflection.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {
namespace {

// The brain drops a target this far beyond its attack range; the post fires
// at least that far so the brain never has a reason to walk.
constexpr float kBeyondGiveUp = 1.3f;

float FlatDistance(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

}  // namespace

void SoldierPost::Reflect(Reflector<SoldierPost>& r) {
  r.Field("shootRange", &SoldierPost::shootRange);
  r.Field("attackRange", &SoldierPost::attackRange);
  r.Field("returnDistance", &SoldierPost::returnDistance);
}

void SoldierPost::onCreate() {
  brain_ = GetComponent<SoldierBrain>();
  post_ = transform().position();
}

void SoldierPost::onUpdate() {
  SoldierBrain* brain = brain_.get();
  if (!brain || brain->isDead()) return;
  // Orders come with the wave's ranges; until then the soldier waits unseen.
  if (brain->attackRange <= 0) return;
  if (attackRange > 0) brain->attackRange = attackRange;
  brain->shootRange = std::max({brain->shootRange, shootRange, brain->attackRange * kBeyondGiveUp});

  const Vector3 here = transform().position();
  const bool away = FlatDistance(here, post_) > returnDistance;
  const bool leaving = brain->isMoving() && FlatDistance(brain->destination(), post_) > returnDistance;
  if (leaving || (away && !brain->isMoving())) brain->GoToPosition(post_, false);
}

FL_REGISTER_COMPONENT(SoldierPost)

}  // namespace fl
