#pragma once
// Whether a ray can meet a soldier of a side at all, answered without
// casting it: each enabled collider that belongs to a soldier is kept with
// the soldier it belongs to and a ball that holds it. A ray that passes
// clear of every ball of that side cannot make its nearest hit one of
// theirs, so the caller need not ask the collision world.
//
// The bot asks this every frame its sights are on a target ("is a friend in
// the line of fire?"); most of the time no friend is anywhere near the line
// and a 150 m cast through the level is not needed.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace fl {

class Collider;
class SoldierBrain;

class SoldiersOnRay {
 public:
  // False only when no collider of a soldier with this factionNum comes
  // within reach of the ray from origin along the unit direction, out to
  // maxDistance: then whatever the ray meets first is not theirs.
  bool MayMeet(int faction, Vector3 origin, Vector3 unitDirection, float maxDistance);

 private:
  // A collider and the soldier a hit on it counts for: the nearest brain up
  // its chain, as a hit's reader finds it.
  struct Part {
    Collider* collider;
    Ref<SoldierBrain> brain;
  };
  void Refresh();

  std::vector<Part> parts_;
  uint64_t changes_ = ~uint64_t{0};
};

}  // namespace fl
