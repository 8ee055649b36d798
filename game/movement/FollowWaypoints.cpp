#include "game/movement/FollowWaypoints.h"

#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/RouteGroup.h"

namespace fl {

namespace {

// `current` turned towards `target` by at most maxRadians, keeping its length.
// Facing (almost) straight away from the target, it turns about the world
// vertical, as a vehicle on the ground would: near a half turn the cross
// product is mostly rounding noise and could tip the facing over the top.
Vector3 RotateDirectionTowards(Vector3 current, Vector3 target, float maxRadians) {
  const float length = current.Magnitude();
  if (length < 1e-6f || target.SqrMagnitude() < 1e-12f) return current;
  const float angle = Vector3::Angle(current, target) * Mathf::Deg2Rad;
  if (angle <= maxRadians) return target.Normalized() * length;
  Vector3 axis = Vector3::Cross(current, target);
  if (angle > Mathf::PI / 2 && axis.Magnitude() < 0.01f * length * target.Magnitude()) {
    const bool upright = std::fabs(Vector3::Dot(current / length, Vector3::Up())) > 0.99f;
    axis = upright ? Vector3::Right() : Vector3::Up();
  }
  return Quaternion::AngleAxis(maxRadians * Mathf::Rad2Deg, axis) * current;
}

}  // namespace

void FollowWaypoints::Reflect(Reflector<FollowWaypoints>& r) {
  r.Field("routeGroup", &FollowWaypoints::routeGroup);
  r.Field("speed", &FollowWaypoints::speed);
  r.Field("rotationSpeed", &FollowWaypoints::rotationSpeed);
  r.Field("distanceThreshold", &FollowWaypoints::distanceThreshold);
}

int FollowWaypoints::RouteLength() const {
  RouteGroup* group = routeGroup.get();
  return group ? static_cast<int>(group->wayPoints.size()) : 0;
}

Transform* FollowWaypoints::Point(int index) const {
  RouteGroup* group = routeGroup.get();
  if (!group || index < 0 || index >= static_cast<int>(group->wayPoints.size())) return nullptr;
  return group->wayPoints[static_cast<size_t>(index)].get();
}

void FollowWaypoints::Refuse(const std::string& why) {
  refused_ = true;
  RouteGroup* group = routeGroup.get();
  const std::string route = group ? "\"" + group->name() + "\"" : "(none)";
  LogWarning("FollowWaypoints on \"" + name() + "\": route " + route + " " + why + "; the object stays put");
}

void FollowWaypoints::onStart() {
  const int n = RouteLength();
  if (n < 2) {
    Refuse("has " + std::to_string(n) + " point" + (n == 1 ? "" : "s") + ", a loop needs at least two");
    return;
  }
  RandomizeStartingPoint();
  StartRoutine(FollowCo());
}

void FollowWaypoints::RandomizeStartingPoint() {
  const int n = RouteLength();
  if (n == 0) return;
  pathIndex = Random::Range(0, n);
  Transform* start = Point(pathIndex);
  if (!start) return;
  transform().SetPosition(start->position());
  const int nextIndex = pathIndex + 1 == n ? 0 : pathIndex + 1;
  if (Transform* next = Point(nextIndex)) transform().LookAt(next->position(), Vector3::Up());
}

Routine FollowWaypoints::FollowCo() {
  // Targets reached one after another without the object moving in between;
  // a whole round of them means every point lies within the threshold of
  // where the object stands, and the loop would never yield.
  int reachedInPlace = 0;
  for (;;) {
    const int n = RouteLength();
    if (n < 2) co_return;
    if (pathIndex < 0 || pathIndex >= n) pathIndex = 0;
    Transform* target = Point(pathIndex);
    bool moved = false;
    while (target && Vector3::Distance(transform().position(), target->position()) > distanceThreshold) {
      const float dt = Time::deltaTime();
      const Vector3 goal = target->position();
      const Vector3 position = Vector3::MoveTowards(transform().position(), goal, speed * dt);
      transform().SetPosition(position);
      const Vector3 facing = RotateDirectionTowards(transform().forward(), goal - position, rotationSpeed * dt);
      transform().SetRotation(Quaternion::LookRotation(facing, Vector3::Up()));
      moved = true;
      co_await EndOfFrame();
      target = Point(pathIndex);
    }
    if (moved) reachedInPlace = 0;
    if (++reachedInPlace >= n) {
      Refuse("has every point within distanceThreshold " + std::to_string(distanceThreshold) + " of the object");
      co_return;
    }
    pathIndex = pathIndex + 1 >= n ? 0 : pathIndex + 1;
  }
}

FL_REGISTER_COMPONENT(FollowWaypoints)

}  // namespace fl
