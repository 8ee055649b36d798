/*
 * Keeps the health and ammunition labels in step with the kit's events and opens the pause panel.
 * onCreate finds the player and remembers the labels' normal colours; it has to come before
 * onEnable, which attaches the listeners through that player. Weapon events go through ShowWeapon
 * to UpdateAmmo, which writes the text and picks the colour. onStart builds the pause panel
 * hidden, and PauseBtn_OnClick later freezes game time and shows it.
 */
#include "game/hud/GameUI.h"

#include <cmath>
#include <limits>

#include "game/frontend/PauseScreen.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace fl {

void GameUI::Reflect(Reflector<GameUI>& r) {
  r.Field("pauseScreenTemplate", &GameUI::pauseScreenTemplate).Required();
  r.Field("playerHPTxt", &GameUI::playerHPTxt);
  r.Field("playerHPImg", &GameUI::playerHPImg);
  r.Field("ammoTxt", &GameUI::ammoTxt);
  r.Method("PauseBtn_OnClick", &GameUI::PauseBtn_OnClick);
  r.Method("EnableUI", &GameUI::EnableUI);
}

void GameUI::onCreate() {
  // If no object has this name, player stays empty and onEnable finds nothing to attach to.
  if (SceneObject* body = SceneObject::Find("FPS Player")) player = body->GetComponent<PlayerCharacter>();
  // Read before any report can turn the label red; taken later, red could be stored as the normal
  // colour.
  if (Text* hp = playerHPTxt.get()) hpStartingClr = hp->color;
  if (Text* ammo = ammoTxt.get()) ammoStartingClr = ammo->color;
}

// The order of attaching is fixed (health, ammunition, magazine, weapon
// switch) and detaching follows the same order.
void GameUI::onEnable() {
  if (PlayerCharacter* p = player.get()) p->HealthChanged.Add(this, &GameUI::OnPlayerHealthChanged);
  SubscribeAmmoChange();
  SubscribeBulletsChange();
  if (PlayerWeaponRack* rack = Rack()) rack->WeaponChanged.Add(this, &GameUI::OnWeaponSwitched);
}

void GameUI::onDisable() {
  if (PlayerCharacter* p = player.get()) p->HealthChanged.Remove(this, &GameUI::OnPlayerHealthChanged);
  UnsubscribeAmmoChange();
  UnsubscribeBulletsChange();
  if (PlayerWeaponRack* rack = Rack()) rack->WeaponChanged.Remove(this, &GameUI::OnWeaponSwitched);
}

void GameUI::onStart() {
  if (!pauseScreenTemplate) {
    LogWarning("GameUI on '" + sceneObject().name() + "': no pause panel template; the pause button does nothing");
    return;
  }
  // A root object of the scene, not a child of the HUD: switching the HUD
  // off for a result screen must not take the panel with it.
  SceneObject* panel = Instantiate(pauseScreenTemplate);
  if (!panel) return;
  pauseScreen = panel;
  pauseScreenHandler = panel->GetComponent<PauseScreen>();
  if (PauseScreen* handler = pauseScreenHandler.get()) {
    handler->SetVisibility(false);
  } else {
    LogWarning("GameUI on '" + sceneObject().name() + "': the pause panel has no PauseScreen");
    // Without a handler PauseBtn_OnClick could never show this panel, so the whole object is
    // switched off rather than left covering the level.
    panel->SetActive(false);
  }
}

void GameUI::EnableUI(bool enable) { sceneObject().SetActive(enable); }

void GameUI::PauseBtn_OnClick() {
  // Without a panel there would be no way back from a frozen game.
  PauseScreen* handler = pauseScreenHandler.get();
  if (!handler) return;
  Time::SetTimeScale(0.0f);
  handler->SetVisibility(true);
}

// The player's own reference wins. While that is empty, the rack is searched for below the
// player's object, so onEnable can attach before the reference is filled in.
PlayerWeaponRack* GameUI::Rack() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (PlayerWeaponRack* rack = p->weaponRack.get()) return rack;
  return p->sceneObject().GetComponentInChildren<PlayerWeaponRack>(true);
}

// Walks the rack's slots in order and calls f for each object that has a WeaponHandler. Empty
// slots and objects without a handler are skipped, so the four subscribe and unsubscribe methods
// need no checks of their own.
template <class F>
void GameUI::ForEachWeapon(F&& f) const {
  PlayerWeaponRack* rack = Rack();
  if (!rack) return;
  for (const Ref<SceneObject>& slot : rack->weaponOrder)
    if (SceneObject* weapon = slot.get())
      if (WeaponHandler* handler = weapon->GetComponent<WeaponHandler>()) f(*handler);
}

void GameUI::SubscribeAmmoChange() {
  ForEachWeapon([this](WeaponHandler& w) { w.AmmoChanged.Add(this, &GameUI::OnAmmoChanged); });
}
void GameUI::SubscribeBulletsChange() {
  ForEachWeapon([this](WeaponHandler& w) { w.BulletsChanged.Add(this, &GameUI::OnBulletsChanged); });
}
void GameUI::UnsubscribeAmmoChange() {
  ForEachWeapon([this](WeaponHandler& w) { w.AmmoChanged.Remove(this, &GameUI::OnAmmoChanged); });
}
void GameUI::UnsubscribeBulletsChange() {
  ForEachWeapon([this](WeaponHandler& w) { w.BulletsChanged.Remove(this, &GameUI::OnBulletsChanged); });
}

void GameUI::OnPlayerHealthChanged(PlayerCharacter* sender, const EventArgs&) {
  // A report without a sender falls back to the player found in onCreate.
  PlayerCharacter* p = sender ? sender : player.get();
  if (!p) return;
  // Whole points, rounded down; a body past death reads 0, never negative.
  double hp = std::floor(static_cast<double>(p->hitPoints()));
  if (!(hp > 0.0)) hp = 0.0;  // NaN too
  // Caps an infinite or huge value before the cast, since converting a double beyond the range of
  // long long is undefined. Half the maximum stays well inside that range even after rounding to a
  // double.
  hp = std::min(hp, static_cast<double>(std::numeric_limits<long long>::max() / 2));
  const long long whole = static_cast<long long>(hp);
  if (Text* txt = playerHPTxt.get()) txt->text = std::to_string(whole);
  // Compares the floored value, so text and colour agree: 19.9 shows 19 in red, 20.0 shows 20 in
  // the normal colour.
  SetHPColor(whole < kLowHealth ? Color::Red() : hpStartingClr);
}

void GameUI::UpdateAmmo(int bullets, int ammo, int lowThreshold) {
  SetAmmoTxt(std::to_string(bullets) + "/" + std::to_string(ammo));
  // Summed wide: a large reserve must not wrap round to "low".
  const long long total = static_cast<long long>(bullets) + static_cast<long long>(ammo);
  SetAmmoColor(total > lowThreshold ? ammoStartingClr : Color::Red());
}

void GameUI::SetAmmoTxt(const std::string& txt) {
  if (Text* t = ammoTxt.get()) t->text = txt;
}

void GameUI::SetAmmoColor(Color clr) {
  if (Text* t = ammoTxt.get()) t->color = clr;
}

void GameUI::SetHPColor(Color clr) {
  if (Text* t = playerHPTxt.get()) t->color = clr;
  if (Image* img = playerHPImg.get()) img->color = clr;
}

void GameUI::ShowWeapon(const WeaponHandler& weapon) {
  if (weapon.unarmed) return;  // the empty hands have nothing to show
  // One full magazine is the low threshold: with 30 bullets per clip, 5/25 adds up to 30 and is
  // red, while 5/26 is normal.
  UpdateAmmo(weapon.BulletsLeft(), weapon.Ammo(), weapon.bulletsPerClip);
}

void GameUI::OnAmmoChanged(WeaponHandler* sender, const EventArgs&) {
  if (sender) ShowWeapon(*sender);
}

void GameUI::OnBulletsChanged(WeaponHandler* sender, const EventArgs&) {
  if (sender) ShowWeapon(*sender);
}

void GameUI::OnWeaponSwitched(int sender, const EventArgs&) {
  PlayerWeaponRack* rack = Rack();
  if (!rack) return;
  // An index without a handler leaves the previous weapon's figures on display, as does switching
  // to an unarmed one.
  if (WeaponHandler* weapon = rack->HandlerAt(sender)) ShowWeapon(*weapon);
}

FL_REGISTER_COMPONENT(GameUI)

}  // namespace fl
