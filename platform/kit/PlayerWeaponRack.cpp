#include "platform/kit/PlayerWeaponRack.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/WeaponHandler.h"

namespace fl {

void PlayerWeaponRack::Reflect(Reflector<PlayerWeaponRack>& r) {
  r.Field("weaponOrder", &PlayerWeaponRack::weaponOrder);
  r.Field("firstWeapon", &PlayerWeaponRack::firstWeapon);
  r.Field("switchTime", &PlayerWeaponRack::switchTime);
}

void PlayerWeaponRack::onCreate() {
  PlayerCharacter* p = sceneObject().GetComponentInParent<PlayerCharacter>();
  input_ = p && p->inputLocks ? p->inputLocks.get() : sceneObject().GetComponentInParent<InputLocks>();
  // The slot is the weapon's number: the mission selects weapons by number
  // and the display looks them up by index.
  for (size_t i = 0; i < weaponOrder.size(); ++i)
    if (WeaponHandler* w = HandlerAt(static_cast<int>(i))) w->weaponNumber = static_cast<int>(i);
}

void PlayerWeaponRack::onStart() {
  if (currentWeapon_ >= 0) return;  // someone chose before the first frame
  int start = Selectable(firstWeapon) ? firstWeapon : -1;
  if (start < 0) {
    for (int i = 0; i < static_cast<int>(weaponOrder.size()) && start < 0; ++i)
      if (Selectable(i)) start = i;
  }
  if (start < 0) start = EmptyHandsIndex();
  for (size_t i = 0; i < weaponOrder.size(); ++i)
    if (SceneObject* o = weaponOrder[i].get(); o && static_cast<int>(i) != start) o->SetActive(false);
  if (start >= 0) SetCurrent(start);
}

WeaponHandler* PlayerWeaponRack::HandlerAt(int index) const {
  if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
  SceneObject* o = weaponOrder[static_cast<size_t>(index)].get();
  return o ? o->GetComponent<WeaponHandler>() : nullptr;
}

WeaponHandler* PlayerWeaponRack::CurrentWeapon() const { return HandlerAt(currentWeapon_); }

int PlayerWeaponRack::EmptyHandsIndex() const {
  for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i)
    if (WeaponHandler* w = HandlerAt(i); w && w->unarmed) return i;
  return -1;
}

bool PlayerWeaponRack::Selectable(int index) const {
  WeaponHandler* w = HandlerAt(index);
  return w && w->haveWeapon;
}

int PlayerWeaponRack::NextWeaponIndex() const {
  const int n = static_cast<int>(weaponOrder.size());
  for (int step = 1; step <= n; ++step) {
    int i = ((currentWeapon_ < 0 ? -1 : currentWeapon_) + step) % n;
    if (i < 0) i += n;
    if (i != currentWeapon_ && Selectable(i)) return i;
  }
  return -1;
}

void PlayerWeaponRack::SetCurrent(int index) {
  if (index == currentWeapon_) return;
  if (SceneObject* old = currentWeapon_ >= 0 && currentWeapon_ < static_cast<int>(weaponOrder.size())
                             ? weaponOrder[static_cast<size_t>(currentWeapon_)].get()
                             : nullptr)
    old->SetActive(false);
  currentWeapon_ = index;
  if (SceneObject* now = index >= 0 ? weaponOrder[static_cast<size_t>(index)].get() : nullptr) now->SetActive(true);
  WeaponChanged.Invoke(index);
}

Routine PlayerWeaponRack::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  // This routine may run on another component (the mission starts it), so
  // the rack is reached through a handle that reads empty once it is gone.
  Ref<PlayerWeaponRack> self = this;
  if (!HandlerAt(index)) co_return;
  if (index == currentWeapon_) {
    // Asking for the weapon in hand calls off a switch that is under way.
    if (switching_) {
      ++switchSerial_;
      switching_ = false;
    }
    co_return;
  }
  const uint64_t serial = ++switchSerial_;
  if (isOffhandThrow) lastWeapon_ = currentWeapon_;
  switching_ = true;
  const float half = switchTime * 0.5f;
  switchDeadline_ = Time::time() + switchTime + 0.25;
  if (!endOffhandThrow && currentWeapon_ >= 0 && half > 0) {
    co_await WaitSeconds(half);  // lowering the weapon in hand
    if (!self || self->switchSerial_ != serial) co_return;
  }
  self->SetCurrent(index);
  if (half > 0) {
    co_await WaitSeconds(half);  // raising the new one
    if (!self || self->switchSerial_ != serial) co_return;
  }
  self->switching_ = false;
  if (endOffhandThrow) self->lastWeapon_ = -1;
}

void PlayerWeaponRack::onUpdate() {
  // A switch run by a component that went away mid-way must not leave the
  // hands stuck between weapons.
  if (switching_ && Time::time() > switchDeadline_) switching_ = false;
  if (switching_) return;

  WeaponHandler* current = CurrentWeapon();
  if (current && !current->unarmed && !current->haveWeapon) {
    // The weapon in hand was taken away: take the next one, or the hands.
    int next = NextWeaponIndex();
    if (next < 0) next = EmptyHandsIndex();
    if (next >= 0 && next != currentWeapon_) StartRoutine(SelectWeapon(next, false, false));
    return;
  }
  InputLocks* in = input_.get();
  if (in && in->isActiveAndEnabled() && in->selectNextPress) {
    const int next = NextWeaponIndex();
    if (next >= 0) StartRoutine(SelectWeapon(next, false, false));
  }
}

FL_REGISTER_COMPONENT(PlayerWeaponRack)

}  // namespace fl
