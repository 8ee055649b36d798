#pragma once
#include <cstdint>

#include "game/movement/FoldedCalls.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class RouteGroup;
class SoldierBrain;

// Keeps an ally in formation with the player. At level start the ally stands
// at distanceFromPlayer from the player (x to the right, y forward, in the
// player's frame); on each GoToNextDest it runs from point to point of its
// own route, to the same offset in each point's frame, until a stop point or
// the route's last point. While it moves it does not fight: its three ranges
// are zero until it stands at the stop.
class NPCAutoMovement : public Component {
 public:
  Ref<RouteGroup> routeGroup;
  Vector2 distanceFromPlayer{};

  Ref<SoldierBrain> npcAI;
  Ref<Transform> player;
  // The soldier's own ranges, restored when it reaches a stop.
  float npcShootRange = 0.0f;
  float npcAttackRange = 0.0f;
  float npcListenRange = 0.0f;
  bool continueMoving = false;
  // Index in the route of the next point to reach; only grows.
  int32_t currentWaypoint = 0;

  static void Reflect(Reflector<NPCAutoMovement>& r);

  // Locks the ally's fighting at once, then sets off after `delay` seconds of
  // game time; returns at once. A call while the ally is still running to
  // its stop folds into that movement: at the stop the ally stays passive,
  // waits the call's delay and runs on to the next stop. Two movements side
  // by side would both count each arrival and skip points.
  void GoToNextDest(float delay);

  void LockNPCAttack();
  void UnlockNPCAttack();

 protected:
  void onCreate() override;
  void onStart() override;
  void onDisable() override;

 private:
  Routine GoToNextDestCo(float delay);
  Routine GoToPositionCo(Ref<Transform> dest);
  int RouteLength() const;
  Vector3 FormationPoint(const Transform& frame) const;

  // Movements under way and calls folded into them (see GoToNextDest).
  // Routines die with the object's deactivation, which onDisable notices.
  FoldedCalls moves_;
};

}  // namespace fl
