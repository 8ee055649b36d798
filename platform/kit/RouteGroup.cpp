/*
 * Lists the transform's direct children, not deeper descendants, as the route's points.
 */
#include "platform/kit/RouteGroup.h"

#include "platform/engine/Reflection.h"

namespace fl {

void RouteGroup::Reflect(Reflector<RouteGroup>&) {}

void RouteGroup::Rebuild() {
  wayPoints.clear();
  const Transform& t = transform();
  wayPoints.reserve(static_cast<size_t>(t.childCount()));
  for (int i = 0; i < t.childCount(); ++i) wayPoints.emplace_back(t.GetChild(i));
}

void RouteGroup::onCreate() { Rebuild(); }

void RouteGroup::onStart() {
  // A list already filled is kept, so children added since then need another Rebuild.
  if (wayPoints.empty()) Rebuild();
}

FL_REGISTER_COMPONENT(RouteGroup)

}  // namespace fl
