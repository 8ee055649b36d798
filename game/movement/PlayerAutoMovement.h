#pragma once
#include <cstdint>

#include "game/movement/FoldedCalls.h"
#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AimLook;
class BodyWalker;
class Collider;
class InputLocks;
class PlayerCharacter;
class RouteGroup;

// Carries the player's body along the route "PlayerWaypoints": before each
// leg the body turns to face the next point, then sprints straight ahead
// until it enters that point's trigger. Intermediate points lead straight on
// to the next leg; at a stop point (or the route's last point) the body
// stands and PlayerReachedDest is raised. While a leg runs the player can
// neither look, move, fire nor zoom.
//
// The component sits on the mission controller's object and finds "FPS
// Player" and "PlayerWaypoints" by name when it is created.
class PlayerAutoMovement : public Component {
 public:
  // Full turns per second of the facing turn before a leg (0.5 = 180°/s).
  float lookSpeed = 0.5f;

  Ref<PlayerCharacter> player;
  Ref<RouteGroup> routeGroup;
  // The current leg's point has been entered; cleared as each leg starts.
  bool pointReached = false;
  // The running sequence goes on after the current leg.
  bool continueMoving = false;
  // Index in the route of the next point to reach; only grows.
  int32_t currentWaypoint = 0;

  // The player has stopped at a stop point or at the end of the route.
  Event<PlayerAutoMovement*> PlayerReachedDest;

  static void Reflect(Reflector<PlayerAutoMovement>& r);

  // Sets off for the next stop after `delay` seconds of game time and returns
  // at once. A call while the player is still on the way (allies may clear
  // a wave before the player has reached its stop) does not start a second
  // sequence over the first: the running one goes on from the stop it is
  // heading for, after the call's delay, so each call still moves the
  // player one stop on and PlayerReachedDest comes once, at the last stop.
  void GoToNextDest(float delay);
  // The sequence itself; the mission controller may start it on this
  // component directly.
  Routine GoToNextDestCo(float delay);

  // The arrival test, attached to the player's Collided notification.
  void OnPlayerCollided(Collider* sender, const EventArgs& args);

 protected:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Routine GoToPositionCo(Vector3 dest);
  Routine LookAtDestCo(Vector3 dest, float speed);
  Routine MoveCo();

  // The kit's parts of the player, read when needed: the player's own set-up
  // may run after this component's.
  InputLocks* Input() const;
  AimLook* Look() const;
  BodyWalker* Walker() const;
  int RouteLength() const;

  Ref<PlayerCharacter> subscribed_;
  // Sequences under way, and calls folded into them (see GoToNextDest).
  // Routines die with the object's deactivation, which onDisable notices.
  FoldedCalls sequences_;
};

}  // namespace fl
