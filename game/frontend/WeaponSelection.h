#pragma once
// The weapon shop: a row of buttons for the weapons on sale (by shop
// position, cheapest first), the shown weapon highlighted and spinning on a
// display stand, its name, price and four bars that compare it with the
// catalogue's best weapon in each quality. Buying spends cash and marks the
// weapon owned but does not equip it; equipping picks the primary weapon
// the next level uses. Ownership, the equipped weapon and the cash are all
// in the preference store; the shop keeps only what it is showing.
#include <memory>
#include <string>
#include <vector>

#include "game/data/WeaponsInfo.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace fl {

class WeaponSelection : public Component {
 public:
  // Scene settings. The three button lists go by shop position and are no
  // longer than the shop's list.
  Ref<Text> cashTxt;
  std::vector<Ref<Image>> weaponBtnBGs;
  std::vector<Ref<Image>> weaponBtnImgs;
  std::vector<Ref<Image>> weaponsEquipImgs;
  float weaponBtnBGOpacity = 1.0f;
  // Its children are the shown weapon's model.
  Ref<SceneObject> weaponsPresenter;
  Ref<Text> weaponName;
  Ref<Image> damageBar;
  Ref<Image> ammoBar;
  Ref<Image> magazineSizeBar;
  Ref<Image> accuracyBar;
  // Its parent is the price tag, shown only for a weapon that costs
  // something and is not owned yet.
  Ref<Text> weaponPriceTxt;
  Ref<Button> buyWeaponBtn;
  Ref<Button> equipBtn;
  std::string noCashHeading;
  std::string noCashMsg;

  // Loaded when the scene starts.
  std::shared_ptr<WeaponsInfo> weaponsInfo;
  // The weapon shown in detail; none until the first selection.
  std::shared_ptr<Weapon> selectedWeapon;

  static void Reflect(Reflector<WeaponSelection>& r);

  void WeaponBtn_OnClick(std::shared_ptr<Weapon> weapon);
  void BuyWeaponBtn_OnClick();
  void EquipBtn_OnClick();
  void BackBtn_OnClick();
  // No click sound: the video has its own.
  void FreeCoins();

  void SelectWeapon(std::shared_ptr<Weapon> weapon);
  void SetWeaponInfo(std::shared_ptr<Weapon> weapon);
  void BuyWeapon(std::shared_ptr<Weapon> weapon);
  void UpdateWeaponBtnImgs();
  void UpdateWeaponsEquipImgs();
  void SetCashTxt(const std::string& txt);

  // The four bar fractions, against the catalogue's best weapons. Three
  // leave a quarter of headroom above the best value (the ammunition's an
  // integer quarter), the magazine bar none. A catalogue that makes one of
  // them divide by zero shows that bar empty.
  struct Bars {
    float damage = 0, ammo = 0, magazineSize = 0, accuracy = 0;
  };
  static Bars BarsFor(const Weapon& weapon, const WeaponsInfo& catalogue);

 protected:
  void onStart() override;

 private:
  std::vector<std::shared_ptr<Weapon>> ShopWeapons() const;
  bool Owns(const Weapon& weapon) const;
  void ShowButton(const Ref<Button>& button, bool shown);
};

}  // namespace fl
