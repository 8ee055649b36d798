#pragma once
#include <cstdint>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

enum class WaypointType : int32_t { INTERMEDIATE = 0, STOP = 1 };
FL_NAMED_ENUM_CODEC(WaypointType, "INTERMEDIATE", "STOP")

// One point of a route: a child of the object that carries the route's
// RouteGroup, with a trigger collider on the same object that the player's
// body enters on arrival. The player uses only the point's position; the
// allies also use its orientation for their formation offsets.
class Waypoint : public Component {
 public:
  WaypointType pointType = WaypointType::INTERMEDIATE;
  // Set once the player has reached this point; never cleared while the
  // scene lives, so a point counts at most once.
  bool visited = false;

  static void Reflect(Reflector<Waypoint>& r);

  // Authoring aid: an intermediate point looks at the next point, a stop
  // point and the last point take the rotation of the previous one (the
  // direction of arrival). A stop point that comes first looks at the next
  // point, since there is no arrival to copy.
  void UpdateRotation();
};

}  // namespace fl
