#include "game/data/WeaponsInfo.h"

#include <algorithm>

#include "game/data/Prefs.h"
#include "platform/engine/Reflection.h"

namespace fl {
namespace {

// Only a strictly better value replaces the current best, so ties stay with
// the entry listed first. Empty slots (a file that wrote null) are passed over.
template <class Better>
std::shared_ptr<Weapon> BestBy(const std::vector<std::shared_ptr<Weapon>>& weapons, Better better) {
  std::shared_ptr<Weapon> best;
  for (const auto& w : weapons)
    if (w && (!best || better(*w, *best))) best = w;
  return best;
}

}  // namespace

FL_REGISTER_ASSET(WeaponsInfo)

std::vector<std::shared_ptr<Weapon>> WeaponsInfo::ShopWeapons() const {
  std::vector<std::shared_ptr<Weapon>> shop;
  for (const auto& w : weapons)
    if (w && w->availableInShop) shop.push_back(w);
  // Stable so that equal prices keep catalogue order from one call to the next.
  std::stable_sort(shop.begin(), shop.end(), [](const auto& a, const auto& b) { return a->price < b->price; });
  return shop;
}

std::shared_ptr<Weapon> WeaponsInfo::SelectedWeapon() const {
  Prefs* prefs = Prefs::Instance();
  if (!prefs) return nullptr;
  const std::string name = prefs->SelectedWeapon();
  for (const auto& w : weapons)
    if (w && w->weaponName == name) return w;
  return nullptr;
}

std::shared_ptr<Weapon> WeaponsInfo::SecondaryWeapon() const {
  for (const auto& w : weapons)
    if (w && w->isSecondary) return w;
  return nullptr;
}

std::shared_ptr<Weapon> WeaponsInfo::BestDamageWeapon() const {
  return BestBy(weapons, [](const Weapon& a, const Weapon& b) { return a.damage > b.damage; });
}

std::shared_ptr<Weapon> WeaponsInfo::BestAmmoWeapon() const {
  return BestBy(weapons, [](const Weapon& a, const Weapon& b) { return a.ammo > b.ammo; });
}

std::shared_ptr<Weapon> WeaponsInfo::BestMagazineWeapon() const {
  return BestBy(weapons, [](const Weapon& a, const Weapon& b) { return a.magazineSize > b.magazineSize; });
}

std::shared_ptr<Weapon> WeaponsInfo::BestAccuracyWeapon() const {
  return BestBy(weapons, [](const Weapon& a, const Weapon& b) { return a.inaccuracy < b.inaccuracy; });
}

}  // namespace fl
