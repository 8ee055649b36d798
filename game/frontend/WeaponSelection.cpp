/*
 * Runs the weapon shop: browsing, buying and equipping. Selecting a weapon moves the highlight,
 * swaps the model on the stand and refreshes the bars, price and buttons, while ownership, cash
 * and the equipped weapon are read from the preferences. The button backgrounds, button images and
 * equip markers are parallel lists: entry i in each belongs to entry i of ShopWeapons, so their
 * order must match. Without a catalogue the shop is treated as empty.
 */
#include "game/frontend/WeaponSelection.h"

#include <cmath>

#include "game/data/Prefs.h"
#include "game/frontend/FrontendCalls.h"
#include "game/frontend/LevelLoader.h"
#include "game/presentation/PopupManager.h"
#include "game/services/AdsManager.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {

namespace {

// A zero in the catalogue can make a bar's division infinite or not a number; such a bar is shown
// empty.
float Finite(float fraction) { return std::isfinite(fraction) ? fraction : 0.0f; }

void SetFill(const Ref<Image>& bar, float fraction) {
  if (bar) bar->SetFillAmount(fraction);
}

// Gives null past the end of the list as well as for an unset entry, so callers need a single
// test.
template <class T>
T* At(const std::vector<Ref<T>>& list, size_t i) {
  return i < list.size() ? list[i].get() : nullptr;
}

}  // namespace

void WeaponSelection::Reflect(Reflector<WeaponSelection>& r) {
  r.Field("cashTxt", &WeaponSelection::cashTxt);
  r.Field("weaponBtnBGs", &WeaponSelection::weaponBtnBGs);
  r.Field("weaponBtnImgs", &WeaponSelection::weaponBtnImgs);
  r.Field("weaponsEquipImgs", &WeaponSelection::weaponsEquipImgs);
  r.Field("weaponBtnBGOpacity", &WeaponSelection::weaponBtnBGOpacity);
  r.Field("weaponsPresenter", &WeaponSelection::weaponsPresenter);
  r.Field("weaponName", &WeaponSelection::weaponName);
  r.Field("damageBar", &WeaponSelection::damageBar);
  r.Field("ammoBar", &WeaponSelection::ammoBar);
  r.Field("magazineSizeBar", &WeaponSelection::magazineSizeBar);
  r.Field("accuracyBar", &WeaponSelection::accuracyBar);
  r.Field("weaponPriceTxt", &WeaponSelection::weaponPriceTxt);
  r.Field("buyWeaponBtn", &WeaponSelection::buyWeaponBtn);
  r.Field("equipBtn", &WeaponSelection::equipBtn);
  r.Field("noCashHeading", &WeaponSelection::noCashHeading);
  r.Field("noCashMsg", &WeaponSelection::noCashMsg);
  r.Method("WeaponBtn_OnClick", &WeaponSelection::WeaponBtn_OnClick);
  r.Method("BuyWeaponBtn_OnClick", &WeaponSelection::BuyWeaponBtn_OnClick);
  r.Method("EquipBtn_OnClick", &WeaponSelection::EquipBtn_OnClick);
  r.Method("BackBtn_OnClick", &WeaponSelection::BackBtn_OnClick);
  r.Method("FreeCoins", &WeaponSelection::FreeCoins);
  r.Method("SelectWeapon", &WeaponSelection::SelectWeapon);
  r.Method("UpdateWeaponBtnImgs", &WeaponSelection::UpdateWeaponBtnImgs);
  r.Method("UpdateWeaponsEquipImgs", &WeaponSelection::UpdateWeaponsEquipImgs);
}

// The catalogue is loaded first because the button images and the opening selection are both read
// from it.
void WeaponSelection::onStart() {
  weaponsInfo = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  Prefs* prefs = Prefs::Instance();
  SetCashTxt(std::to_string(prefs ? prefs->CurrentCash() : 0));
  UpdateWeaponBtnImgs();
  // The shop opens on the equipped weapon; a stored selection that names no
  // catalogue weapon opens it on nothing.
  SelectWeapon(weaponsInfo ? weaponsInfo->SelectedWeapon() : nullptr);
  frontend::ShowInterstitial();
}

std::vector<std::shared_ptr<Weapon>> WeaponSelection::ShopWeapons() const {
  return weaponsInfo ? weaponsInfo->ShopWeapons() : std::vector<std::shared_ptr<Weapon>>{};
}

// Ownership is stored under weaponName, not the shown name; without preferences nothing counts as
// owned.
bool WeaponSelection::Owns(const Weapon& weapon) const {
  Prefs* prefs = Prefs::Instance();
  return prefs && prefs->HasWeapon(weapon.weaponName);
}

void WeaponSelection::ShowButton(const Ref<Button>& button, bool shown) {
  if (button) button->sceneObject().SetActive(shown);
}

void WeaponSelection::WeaponBtn_OnClick(std::shared_ptr<Weapon> weapon) {
  frontend::PlayBtnSound();
  SelectWeapon(std::move(weapon));
}

// Choosing the selected weapon again returns early, so its model is not rebuilt. A null weapon
// clears the highlight and the stand, but SetWeaponInfo ignores null and leaves the detail panel
// as it was.
void WeaponSelection::SelectWeapon(std::shared_ptr<Weapon> weapon) {
  if (weapon == selectedWeapon) return;
  selectedWeapon = weapon;

  const auto shop = ShopWeapons();
  for (size_t i = 0; i < weaponBtnBGs.size(); ++i) {
    Image* bg = weaponBtnBGs[i].get();
    if (!bg) continue;
    const bool selected = i < shop.size() && shop[i] == selectedWeapon;
    bg->color.a = selected ? weaponBtnBGOpacity : 0.0f;
  }

  if (SceneObject* stand = weaponsPresenter.get()) {
    Transform& t = stand->transform();
    // Counting upwards relies on Destroy leaving the child list unchanged during the loop; if
    // children left at once, every second one would be skipped.
    for (int i = 0; i < t.childCount(); ++i) Destroy(&t.GetChild(i)->sceneObject());
    // The copy keeps the template's own local placement on the stand.
    if (selectedWeapon && selectedWeapon->weaponModel) Instantiate(selectedWeapon->weaponModel, &t);
  }

  SetWeaponInfo(selectedWeapon);
}

// Each bar is the weapon's value as a share of the catalogue's best. Damage, ammo and accuracy add
// a quarter of headroom to the best: with a best damage of 40 the full bar stands for 50, so 40
// fills 0.8 and 20 fills 0.4. A bar with no best weapon keeps its default.
WeaponSelection::Bars WeaponSelection::BarsFor(const Weapon& weapon, const WeaponsInfo& catalogue) {
  Bars bars;
  if (auto best = catalogue.BestDamageWeapon()) {
    const float b = best->damage;
    bars.damage = Finite(weapon.damage / (b + b * 25.0f / 100.0f));
  }
  if (auto best = catalogue.BestAmmoWeapon()) {
    // The headroom is a whole number (a best of 10 gives 12, of 3 gives 3).
    // Worked in 64 bits: the catalogue's largest ammo must not overflow here.
    const int64_t b = best->ammo;
    const int64_t withHeadroom = b + (b * 25) / 100;
    bars.ammo = Finite(static_cast<float>(weapon.ammo) / static_cast<float>(withHeadroom));
  }
  // No headroom here, so the best magazine fills the bar: against a best of 30, 15 gives 0.5.
  if (auto best = catalogue.BestMagazineWeapon())
    bars.magazineSize = Finite(static_cast<float>(weapon.magazineSize) / static_cast<float>(best->magazineSize));
  if (auto best = catalogue.BestAccuracyWeapon()) {
    // Accuracy is the reciprocal of the shot spread.
    const float a = 1.0f / best->inaccuracy;
    // A smaller spread gives a longer bar. With a best inaccuracy of 0.5, a is 2 and the full bar
    // 2.5, so the best weapon fills 0.8 and one with inaccuracy 1 fills 0.4.
    bars.accuracy = Finite((1.0f / weapon.inaccuracy) / (a + a * 25.0f / 100.0f));
  }
  return bars;
}

void WeaponSelection::SetWeaponInfo(std::shared_ptr<Weapon> weapon) {
  if (!weapon) return;
  // The detail panel names the weapon as its button does.
  if (weaponName) weaponName->text = weapon->shownName();

  const Bars bars = weaponsInfo ? BarsFor(*weapon, *weaponsInfo) : Bars{};
  SetFill(damageBar, bars.damage);
  SetFill(ammoBar, bars.ammo);
  SetFill(magazineSizeBar, bars.magazineSize);
  SetFill(accuracyBar, bars.accuracy);

  const bool owned = Owns(*weapon);
  if (weaponPriceTxt) {
    weaponPriceTxt->text = std::to_string(weapon->price);
    // The label's parent is the whole price tag, hidden for free and for owned weapons.
    if (Transform* tag = weaponPriceTxt->transform().parent())
      tag->sceneObject().SetActive(weapon->price != 0 && !owned);
  }

  // At most one of the two buttons shows: buy for a weapon not owned, equip for one owned but not
  // equipped, neither for the equipped one.
  if (owned) {
    Prefs* prefs = Prefs::Instance();
    const bool equipped = prefs && prefs->SelectedWeapon() == weapon->weaponName;
    ShowButton(buyWeaponBtn, false);
    ShowButton(equipBtn, !equipped);
  } else {
    ShowButton(buyWeaponBtn, true);
    ShowButton(equipBtn, false);
  }

  UpdateWeaponsEquipImgs();
}

void WeaponSelection::BuyWeaponBtn_OnClick() {
  frontend::PlayBtnSound();
  // Ownership is read again at the press, so a weapon already bought is not charged twice.
  if (selectedWeapon && !Owns(*selectedWeapon)) BuyWeapon(selectedWeapon);
}

void WeaponSelection::BuyWeapon(std::shared_ptr<Weapon> weapon) {
  Prefs* prefs = Prefs::Instance();
  if (!weapon || !prefs) return;
  // Cash equal to the price is enough.
  if (prefs->CurrentCash() < weapon->price) {
    if (PopupManager* popups = PopupManager::Instance())
      popups->ShowPopup(
          noCashHeading, noCashMsg, "OK", "",
          [] {
            frontend::PlayBtnSound();
            if (PopupManager* p = PopupManager::Instance()) p->HidePopup();
          },
          nullptr, nullptr);
    return;
  }
  // The weapon and the price are one commit: a store that refuses it
  // leaves both as they were, and the shop as it was (the refusal stops
  // here, before the buttons change).
  PreferenceTransaction tx;
  prefs->SetHasWeaponStatus(weapon->weaponName, true);
  // The price is widened to 64 bits before it is negated, so the minus sign cannot overflow a
  // narrower type.
  prefs->SetCurrentCash(Prefs::AddCash(prefs->CurrentCash(), -static_cast<int64_t>(weapon->price)));
  tx.Commit();
  SetCashTxt(std::to_string(prefs->CurrentCash()));
  ShowButton(buyWeaponBtn, false);
  // Buying does not equip; the player is offered the equip button instead.
  ShowButton(equipBtn, true);
}

void WeaponSelection::EquipBtn_OnClick() {
  frontend::PlayBtnSound();
  Prefs* prefs = Prefs::Instance();
  if (!selectedWeapon || !prefs || !Owns(*selectedWeapon)) return;
  // Stored before the markers are refreshed, since they are set from the catalogue's selected
  // weapon and not from this panel's selection.
  prefs->SetSelectedWeapon(selectedWeapon->weaponName);
  UpdateWeaponsEquipImgs();
  ShowButton(equipBtn, false);
}

void WeaponSelection::BackBtn_OnClick() {
  frontend::PlayBtnSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToLevelSelection();
}

void WeaponSelection::FreeCoins() {
  // Only asks for the video; neither the stored cash nor its label changes here.
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowRewardBasedVideo();
}

void WeaponSelection::UpdateWeaponBtnImgs() {
  const auto shop = ShopWeapons();
  // Stops at the shorter list, so buttons beyond the shop's weapons keep the sprite they have.
  for (size_t i = 0; i < weaponBtnImgs.size() && i < shop.size(); ++i)
    if (Image* img = At(weaponBtnImgs, i)) img->sprite = shop[i]->weaponImage;
}

// Sets every marker on each call, so the previous weapon's marker goes off as the new one comes
// on. Markers beyond the shop's weapons are off, and all are when no weapon is equipped.
void WeaponSelection::UpdateWeaponsEquipImgs() {
  const auto shop = ShopWeapons();
  std::shared_ptr<Weapon> equipped = weaponsInfo ? weaponsInfo->SelectedWeapon() : nullptr;
  for (size_t i = 0; i < weaponsEquipImgs.size(); ++i)
    if (Image* marker = At(weaponsEquipImgs, i))
      marker->sceneObject().SetActive(i < shop.size() && equipped && shop[i] == equipped);
}

void WeaponSelection::SetCashTxt(const std::string& txt) {
  if (cashTxt) cashTxt->text = txt;
}

FL_REGISTER_COMPONENT(WeaponSelection)

}  // namespace fl
