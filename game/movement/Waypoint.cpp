/*
 * Aims a route point by its place among its siblings: the order of the parent's children is the
 * order of the route.
 */
#include "game/movement/Waypoint.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

void Waypoint::Reflect(Reflector<Waypoint>& r) {
  r.Field("pointType", &Waypoint::pointType);
  r.Field("visited", &Waypoint::visited);
}

void Waypoint::UpdateRotation() {
  Transform& self = transform();
  Transform* group = self.parent();
  if (!group) return;
  const int index = self.GetSiblingIndex();
  const int count = group->childCount();
  Transform* previous = index > 0 ? group->GetChild(index - 1) : nullptr;
  Transform* next = index + 1 < count ? group->GetChild(index + 1) : nullptr;

  if (!next) {
    // The previous point's rotation is copied as it stands now, so points are best updated from
    // the first child onwards.
    if (previous) self.SetRotation(previous->rotation());
    return;
  }
  if (pointType == WaypointType::STOP && previous) {
    self.SetRotation(previous->rotation());
    return;
  }
  self.LookAt(next->position(), Vector3::Up());
}

FL_REGISTER_COMPONENT(Waypoint)

}  // namespace fl
