#pragma once
// The weapon catalogue, "Data/Weapons/WeaponsInfo". Read-only once loaded;
// the queries build their answers afresh on every call and keep nothing.
// Catalogue order decides every tie: the entry listed first wins.
#include <memory>
#include <vector>

#include "game/data/Weapon.h"

namespace fl {

class WeaponsInfo : public Asset {
 public:
  static constexpr const char* kResourcePath = "Data/Weapons/WeaponsInfo";

  // Every weapon of the game, including the secondary one and weapons the
  // shop does not sell.
  std::vector<std::shared_ptr<Weapon>> weapons;

  static void Reflect(Reflector<WeaponsInfo>& r) { r.Field("weapons", &WeaponsInfo::weapons); }

  // The weapons the shop sells, cheapest first; a new list on every call.
  std::vector<std::shared_ptr<Weapon>> ShopWeapons() const;
  // The entry named by the stored selection (exact, case-sensitive), or
  // none when nothing matches or no Prefs is running. Ownership is not checked.
  std::shared_ptr<Weapon> SelectedWeapon() const;
  // The first entry flagged secondary, or none.
  std::shared_ptr<Weapon> SecondaryWeapon() const;

  // Best over the whole catalogue, shop or not; none when it is empty.
  std::shared_ptr<Weapon> BestDamageWeapon() const;
  std::shared_ptr<Weapon> BestAmmoWeapon() const;
  std::shared_ptr<Weapon> BestMagazineWeapon() const;
  // The lowest inaccuracy.
  std::shared_ptr<Weapon> BestAccuracyWeapon() const;
};

}  // namespace fl
