#pragma once
// The heads-up display of a level, on the scene object named "GameUI": the
// player's health (a whole number beside an icon) and the ammunition of the
// weapon reporting last (magazine/reserve), each turning red when low, and
// the pause button.
//
// It keeps no per-frame loop: it redraws only when the kit reports a change
// of health, ammunition, magazine content or current weapon. Until the first
// report it shows whatever the scene description put into its labels.
//
// Listeners are attached exactly while the HUD object is active; the mission
// switches the whole object off (EnableUI(false)) when a result screen comes up.
#include <memory>
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

class Image;
class PauseScreen;
class PlayerCharacter;
class PlayerWeaponRack;
class Text;
class WeaponHandler;

class GameUI : public Component {
 public:
  // Health below this many whole points shows red.
  static constexpr int kLowHealth = 20;

  // ---- scene values ----
  std::shared_ptr<ObjectTemplate> pauseScreenTemplate;
  Ref<Text> playerHPTxt;
  // Always coloured like playerHPTxt.
  Ref<Image> playerHPImg;
  Ref<Text> ammoTxt;

  // ---- found or made by the HUD ----
  Ref<PlayerCharacter> player;
  // The pause panel, a root object of the HUD's scene; lives as long as it.
  Ref<SceneObject> pauseScreen;
  Ref<PauseScreen> pauseScreenHandler;
  // The colours the labels had in the scene description: the normal ones.
  Color hpStartingClr = Color::White();
  Color ammoStartingClr = Color::White();

  static void Reflect(Reflector<GameUI>& r);

  // Activates or deactivates the HUD's own object; its listeners follow the
  // object's active state.
  void EnableUI(bool enable);
  // Freezes the game and shows the pause panel; resuming is the panel's.
  void PauseBtn_OnClick();

  // Shows bullets/ammo, red once bullets + ammo is at most lowThreshold.
  void UpdateAmmo(int bullets, int ammo, int lowThreshold);
  void SetAmmoTxt(const std::string& txt);
  void SetAmmoColor(Color clr);
  // Colours the health text and the health icon together.
  void SetHPColor(Color clr);

  void OnPlayerHealthChanged(PlayerCharacter* sender, const EventArgs& args);
  // Any carried weapon that reports takes over the display, in hand or not.
  void OnAmmoChanged(WeaponHandler* sender, const EventArgs& args);
  void OnBulletsChanged(WeaponHandler* sender, const EventArgs& args);
  // The sender is the rack's new weapon index.
  void OnWeaponSwitched(int sender, const EventArgs& args);

  // Attach or detach on every weapon of the player's rack, current or not.
  void SubscribeAmmoChange();
  void SubscribeBulletsChange();
  void UnsubscribeAmmoChange();
  void UnsubscribeBulletsChange();

 protected:
  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onDisable() override;

 private:
  // The player's rack, however far the player's own set-up has got.
  PlayerWeaponRack* Rack() const;
  void ShowWeapon(const WeaponHandler& weapon);
  template <class F>
  void ForEachWeapon(F&& f) const;
};

}  // namespace fl
