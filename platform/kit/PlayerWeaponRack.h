#pragma once
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class InputLocks;
class WeaponHandler;

// The player's weapons: weaponOrder holds one object per weapon (slots may
// be empty), each with a WeaponHandler whose weaponNumber is its slot. Only
// the weapon in hand has its object active. One slot holds the empty hands
// (an `unarmed` handler), taken when no carried weapon is left.
//
// Switching (the routine SelectWeapon, or the switch input) lowers the
// weapon in hand, makes the new one current — WeaponChanged is raised with
// the new index — and raises it; neither weapon fires meanwhile. The switch
// input goes to the next slot that is carried (haveWeapon), round the end.
class PlayerWeaponRack : public Component {
 public:
  // ---- scene values ----
  std::vector<Ref<SceneObject>> weaponOrder;
  // The slot taken when the level starts, if that weapon is carried.
  int firstWeapon = 1;
  // Seconds a switch takes, lowering and raising together.
  float switchTime = 0.5f;

  // Raised whenever the current weapon index is set; the sender is the index.
  Event<int> WeaponChanged;

  // A routine: switches the hands to the weapon in slot `index` (a carried
  // weapon or the empty hands). isOffhandThrow marks a switch to the hands
  // for a quick throw, remembering the weapon to come back to;
  // endOffhandThrow marks the way back, when there is no weapon to lower.
  // A later switch supersedes one still running. Safe to run on another
  // component (it stops if the rack goes away).
  Routine SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);

  int currentWeapon() const { return currentWeapon_; }
  WeaponHandler* CurrentWeapon() const;
  WeaponHandler* HandlerAt(int index) const;
  // The slot of the empty hands (-1 if none).
  int EmptyHandsIndex() const;
  bool switching() const { return switching_; }
  // The slot a switch input would go to from the current one (-1: none).
  int NextWeaponIndex() const;
  // The slot the last off-hand throw left from (-1 if none).
  int lastWeapon() const { return lastWeapon_; }

  static void Reflect(Reflector<PlayerWeaponRack>& r);

 protected:
  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

 private:
  void SetCurrent(int index);
  bool Selectable(int index) const;

  Ref<InputLocks> input_;
  int currentWeapon_ = -1;
  int lastWeapon_ = -1;
  bool switching_ = false;
  uint64_t switchSerial_ = 0;
  double switchDeadline_ = 0;
};

}  // namespace fl
