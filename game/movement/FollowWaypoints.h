#pragma once
#include <cstdint>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class RouteGroup;

// Scenery that circulates for ever along a closed route: it starts on a
// random point, travels straight at the point ahead at `speed` while its
// facing turns towards it at no more than `rotationSpeed`, and wraps from the
// last point to the first. The route's points need no Waypoint.
//
// A route the loop could never leave is refused with one log line and the
// object stays where it is: fewer than two points, or every point within
// distanceThreshold of where the object stands (each target would count as
// reached at once, round and round within one frame).
class FollowWaypoints : public Component {
 public:
  Ref<RouteGroup> routeGroup;
  float speed = 1.0f;           // world units per second
  float rotationSpeed = 0.5f;   // radians per second
  float distanceThreshold = 0.1f;
  // Index in the route of the point being approached.
  int32_t pathIndex = 0;

  static void Reflect(Reflector<FollowWaypoints>& r);

  // Places the object on a random point, facing the point after it.
  void RandomizeStartingPoint();
  // True once the route was refused; the object then never moves.
  bool refused() const { return refused_; }

 protected:
  void onStart() override;

 private:
  Routine FollowCo();
  void Refuse(const std::string& why);
  int RouteLength() const;
  Transform* Point(int index) const;

  bool refused_ = false;
};

}  // namespace fl
