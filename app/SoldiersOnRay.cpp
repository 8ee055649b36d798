#include "app/SoldiersOnRay.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/SceneObject.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/physics/Physics.h"

namespace fl {
namespace {

// Room for what a cast adds round a shape (Bullet's margins) and for
// rounding: a ray this much outside a ball still counts as near it.
constexpr float kSlack = 0.1f;

float LargestScale(const Transform& t) {
  const Vector3 s = t.lossyScale();
  return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// A ball that holds the collider where it stands now (from the transforms'
// own cached placement: the ball has room to spare for their rounding).
void BallOf(const Collider& c, Vector3* centre, float* reach) {
  switch (c.shape()) {
    case ColliderShape::Capsule: {
      Vector3 bottom, top;
      float radius = 0;
      static_cast<const CapsuleCollider&>(c).WorldSegment(&bottom, &top, &radius);
      *centre = (bottom + top) * 0.5f;
      *reach = Vector3::Distance(bottom, top) * 0.5f + radius;
      return;
    }
    case ColliderShape::Sphere:
      *centre = c.transform().TransformPoint(c.center);
      *reach = std::fabs(static_cast<const SphereCollider&>(c).radius) * LargestScale(c.transform());
      return;
    case ColliderShape::Box: {
      const Vector3 size = static_cast<const BoxCollider&>(c).size;
      *centre = c.transform().TransformPoint(c.center);
      *reach = 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) * LargestScale(c.transform());
      return;
    }
  }
  *centre = c.transform().position();
  *reach = 1e9f;  // a shape this does not know: always worth the cast
}

}  // namespace

void SoldiersOnRay::Refresh() {
  parts_.clear();
  for (Collider* c : Enabled<Collider>())
    if (SoldierBrain* brain = c->sceneObject().GetComponentInParent<SoldierBrain>()) parts_.push_back({c, brain});
  changes_ = EnabledChanges<Collider>();
}

bool SoldiersOnRay::MayMeet(int faction, Vector3 origin, Vector3 direction, float maxDistance) {
  // Colliders only enter and leave the world through being enabled and
  // disabled, and every such change shows in this count.
  if (EnabledChanges<Collider>() != changes_) Refresh();
  const float length = direction.Magnitude();
  if (length <= 0) return false;
  const Vector3 along = direction / length;
  for (const Part& part : parts_) {
    const SoldierBrain* brain = part.brain.get();
    // A soldier gone while a collider of its stays: who a hit there counts
    // for is not known here, so the cast decides.
    if (!brain) return true;
    if (brain->factionNum != faction) continue;
    Vector3 centre;
    float reach = 0;
    BallOf(*part.collider, &centre, &reach);
    const Vector3 to = centre - origin;
    const float t = std::clamp(Vector3::Dot(to, along), 0.0f, maxDistance);
    const float gap = reach + kSlack;
    if ((to - along * t).SqrMagnitude() <= gap * gap) return true;
  }
  return false;
}

}  // namespace fl
