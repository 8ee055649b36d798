#include "game/movement/NPCAutoMovement.h"

#include "game/movement/Waypoint.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"
#include "platform/kit/RouteGroup.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {

void NPCAutoMovement::Reflect(Reflector<NPCAutoMovement>& r) {
  r.Field("routeGroup", &NPCAutoMovement::routeGroup);
  r.Field("distanceFromPlayer", &NPCAutoMovement::distanceFromPlayer);
}

Vector3 NPCAutoMovement::FormationPoint(const Transform& frame) const {
  return frame.position() + frame.forward() * distanceFromPlayer.y + frame.right() * distanceFromPlayer.x;
}

void NPCAutoMovement::onCreate() {
  npcAI = GetComponent<SoldierBrain>();
  if (SoldierBrain* brain = npcAI.get()) {
    npcShootRange = brain->shootRange;
    npcAttackRange = brain->attackRange;
    npcListenRange = brain->listenRange;
  } else {
    LogWarning("NPCAutoMovement on \"" + name() + "\": no SoldierBrain on the object; the ally will not move");
  }

  if (SceneObject* body = SceneObject::Find("FPS Player")) player = &body->transform();
  if (Transform* p = player.get()) transform().SetPositionAndRotation(FormationPoint(*p), p->rotation());
}

void NPCAutoMovement::onStart() {
  // Allies stand passive from the start until their first stop point.
  LockNPCAttack();
}

void NPCAutoMovement::LockNPCAttack() {
  SoldierBrain* brain = npcAI.get();
  if (!brain) return;
  brain->shootRange = 0.0f;
  brain->attackRange = 0.0f;
  brain->listenRange = 0.0f;
  brain->FinishAttack();
}

void NPCAutoMovement::UnlockNPCAttack() {
  SoldierBrain* brain = npcAI.get();
  if (!brain) return;
  brain->shootRange = npcShootRange;
  brain->attackRange = npcAttackRange;
  brain->listenRange = npcListenRange;
}

int NPCAutoMovement::RouteLength() const {
  RouteGroup* group = routeGroup.get();
  return group ? static_cast<int>(group->wayPoints.size()) : 0;
}

void NPCAutoMovement::onDisable() {
  // Switched off with its object: the engine has ended the movement.
  if (!sceneObject().activeInHierarchy() || IsDestroyPending()) moves_.Clear();
}

void NPCAutoMovement::GoToNextDest(float delay) {
  if (moves_.Fold(delay)) {
    LockNPCAttack();
    return;
  }
  StartRoutine(GoToNextDestCo(delay));
}

Routine NPCAutoMovement::GoToNextDestCo(float delay) {
  moves_.Began();
  LockNPCAttack();
  co_await WaitSeconds(delay);
  continueMoving = true;
  for (;;) {
    if (!continueMoving) {
      if (float next = 0.0f; moves_.Take(&next)) {
        co_await WaitSeconds(next);
        continueMoving = true;
        continue;
      }
      moves_.Ended();
      UnlockNPCAttack();
      co_return;
    }
    // An exhausted route leaves the ally passive for the rest of the level.
    if (currentWaypoint >= RouteLength() || !npcAI) {
      continueMoving = false;
      moves_.Ended();
      co_return;
    }
    const int before = currentWaypoint;
    co_await GoToPositionCo(routeGroup->wayPoints[static_cast<size_t>(currentWaypoint)]);
    // A leg that did not advance (a point without a Waypoint, or one that is
    // gone) is retried, but not before the next frame: a leg that ends at
    // once would otherwise spin here for ever.
    if (currentWaypoint == before) co_await EndOfFrame();
  }
}

Routine NPCAutoMovement::GoToPositionCo(Ref<Transform> dest) {
  if (!dest || !npcAI) co_return;
  // Fixed for the whole leg, from the point's orientation at its start.
  const Vector3 destPos = FormationPoint(*dest);
  npcAI->GoToPosition(destPos, true);
  for (;;) {
    SoldierBrain* brain = npcAI.get();
    if (!brain) co_return;
    if (Vector3::Distance(transform().position(), destPos) <= brain->pickNextDestDist) break;
    co_await EndOfFrame();
  }

  Transform* point = dest.get();
  Waypoint* waypoint = point ? point->sceneObject().GetComponent<Waypoint>() : nullptr;
  if (!waypoint) co_return;
  ++currentWaypoint;
  if (waypoint->pointType == WaypointType::STOP) continueMoving = false;
  else continueMoving = currentWaypoint < RouteLength();
}

FL_REGISTER_COMPONENT(NPCAutoMovement)

}  // namespace fl
