#include "game/movement/PlayerAutoMovement.h"

#include <algorithm>
#include <cmath>

#include "game/movement/Waypoint.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/BodyWalker.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/RouteGroup.h"
#include "platform/physics/Physics.h"

namespace fl {

void PlayerAutoMovement::Reflect(Reflector<PlayerAutoMovement>& r) {
  r.Field("lookSpeed", &PlayerAutoMovement::lookSpeed);
}

void PlayerAutoMovement::onCreate() {
  if (SceneObject* body = SceneObject::Find("FPS Player")) player = body->GetComponent<PlayerCharacter>();
  if (SceneObject* route = SceneObject::Find("PlayerWaypoints")) routeGroup = route->GetComponent<RouteGroup>();
  if (!player) LogWarning("PlayerAutoMovement: no \"FPS Player\" with a PlayerCharacter; the player will not move");
  if (!routeGroup)
    LogWarning("PlayerAutoMovement: no \"PlayerWaypoints\" with a RouteGroup; the player will not move");
}

void PlayerAutoMovement::onEnable() {
  if (PlayerCharacter* p = player.get()) {
    p->Collided.Add(this, &PlayerAutoMovement::OnPlayerCollided);
    subscribed_ = p;
  }
}

void PlayerAutoMovement::onDisable() {
  // Detach from the body we attached to, even if `player` was pointed
  // elsewhere since.
  if (PlayerCharacter* p = subscribed_.get()) p->Collided.Remove(this, &PlayerAutoMovement::OnPlayerCollided);
  subscribed_.reset();
  // Switched off with its object: the engine has ended every sequence.
  if (!sceneObject().activeInHierarchy() || IsDestroyPending()) sequences_.Clear();
}

InputLocks* PlayerAutoMovement::Input() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (InputLocks* in = p->inputLocks.get()) return in;
  return p->sceneObject().GetComponentInChildren<InputLocks>(true);
}

AimLook* PlayerAutoMovement::Look() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (AimLook* look = p->aimLook.get()) return look;
  return p->sceneObject().GetComponentInChildren<AimLook>(true);
}

BodyWalker* PlayerAutoMovement::Walker() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (BodyWalker* w = p->bodyWalker.get()) return w;
  return p->sceneObject().GetComponentInChildren<BodyWalker>(true);
}

int PlayerAutoMovement::RouteLength() const {
  RouteGroup* group = routeGroup.get();
  return group ? static_cast<int>(group->wayPoints.size()) : 0;
}

void PlayerAutoMovement::GoToNextDest(float delay) {
  if (sequences_.Fold(delay)) return;
  StartRoutine(GoToNextDestCo(delay));
}

Routine PlayerAutoMovement::GoToNextDestCo(float delay) {
  sequences_.Began();
  co_await WaitSeconds(delay);
  continueMoving = true;
  for (;;) {
    if (!continueMoving) {
      // Standing at a stop with another call pending: move on after its delay.
      if (float next = 0.0f; sequences_.Take(&next)) {
        co_await WaitSeconds(next);
        continueMoving = true;
        continue;
      }
      // Ended before the notification, so a listener may set off again at once.
      sequences_.Ended();
      if (PlayerReachedDest.HasListeners()) PlayerReachedDest.Invoke(this, EventArgs{});
      co_return;
    }
    if (currentWaypoint >= RouteLength()) {
      continueMoving = false;
      sequences_.Ended();
      co_return;
    }
    Transform* point = routeGroup->wayPoints[static_cast<size_t>(currentWaypoint)].get();
    // A point removed from the scene can never be entered: the body would
    // sprint on for ever, so the sequence stops short instead.
    // A dead player stays where he fell, whatever orders are still coming.
    if (!point || !player || player->isDead()) {
      continueMoving = false;
      sequences_.Ended();
      co_return;
    }
    co_await GoToPositionCo(point->position());
    if (PlayerCharacter* p = player.get(); p && p->isDead()) {
      continueMoving = false;
      sequences_.Ended();
      co_return;
    }
  }
}

Routine PlayerAutoMovement::GoToPositionCo(Vector3 dest) {
  pointReached = false;
  if (InputLocks* in = Input()) {
    in->LockLook();
    in->LockMovement();
    in->LockFire();
    in->LockZoom();
  }
  if (PlayerCharacter* p = player.get()) {
    p->zoomed = false;
    p->crosshairEnabled = false;
  }

  co_await LookAtDestCo(dest, lookSpeed);
  co_await MoveCo();
  // The kit locked a dead player's input; it stays locked.
  if (PlayerCharacter* p = player.get(); p && p->isDead()) co_return;

  if (InputLocks* in = Input()) {
    in->UnlockLook();
    in->UnlockMovement();
    in->UnlockFire();
    in->UnlockZoom();
  }
  // Zoom stays off: the player starts each fight from the hip.
  if (PlayerCharacter* p = player.get()) p->crosshairEnabled = true;
}

Routine PlayerAutoMovement::LookAtDestCo(Vector3 dest, float speed) {
  AimLook* look = Look();
  if (!look) co_return;
  Ref<AimLook> lookRef = look;
  look->shouldSlerp = false;
  look->Snap();
  if (InputLocks* in = Input()) {
    in->moveY = 0.0f;
    in->sprintHold = false;
  }

  Transform* eye = look->myTransform ? look->myTransform.get() : &look->transform();
  const Vector3 toDest = dest - eye->position();
  const float targetYaw = Quaternion::LookRotation(toDest, Vector3::Up()).EulerAngles().y;
  const float startingX = look->rotationX;
  const float delta = Mathf::DeltaAngle(eye->eulerAngles().y, targetYaw);
  const float targetX = startingX + delta;
  if (delta == 0.0f) {
    look->shouldSlerp = true;
    co_return;
  }

  // A non-positive speed would never finish the turn; it turns at once.
  const float duration = speed > 0.0f ? std::fabs(delta) / (speed * 360.0f) : 0.0f;
  float timer = 0.0f;
  while (duration > 0.0f && timer <= duration) {
    if (!lookRef) co_return;
    lookRef->rotationX = startingX + delta * std::min(1.0f, timer / duration);
    timer += Time::deltaTime();
    co_await EndOfFrame();
  }
  if (!lookRef) co_return;
  lookRef->rotationX = targetX;
  lookRef->shouldSlerp = true;
}

Routine PlayerAutoMovement::MoveCo() {
  if (InputLocks* in = Input()) {
    in->moveY = 1.0f;
    in->sprintHold = true;
  }
  while (!pointReached) {
    if (PlayerCharacter* p = player.get(); p && p->isDead()) {
      if (InputLocks* in = Input()) {
        in->moveY = 0.0f;
        in->sprintHold = false;
      }
      if (BodyWalker* walker = Walker()) walker->sprintActive = false;
      co_return;
    }
    if (BodyWalker* walker = Walker()) walker->sprintActive = true;
    co_await EndOfFrame();
  }
}

void PlayerAutoMovement::OnPlayerCollided(Collider* sender, const EventArgs&) {
  if (!sender) return;
  Waypoint* point = sender->sceneObject().GetComponent<Waypoint>();
  if (!point || point->visited) return;
  RouteGroup* group = routeGroup.get();
  // Only the player's own route counts: an ally's route point that the body
  // happens to pass through has a sibling index too.
  if (!group || point->transform().parent() != &group->transform()) return;
  if (point->transform().GetSiblingIndex() != currentWaypoint) return;

  point->visited = true;
  pointReached = true;
  ++currentWaypoint;
  if (point->pointType == WaypointType::STOP) continueMoving = false;
  else continueMoving = currentWaypoint < RouteLength();
}

FL_REGISTER_COMPONENT(PlayerAutoMovement)

}  // namespace fl
