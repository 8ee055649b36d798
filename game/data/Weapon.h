#pragma once
// One weapon of the catalogue. Its weaponName is its identity everywhere
// (ownership and selection keys, the weapon object in the player's rack),
// so the asset file is named after it: Data/Weapons/<weaponName>.json.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/ui/Sprite.h"

namespace fl {

class Weapon : public Asset {
 public:
  std::string weaponName = "New Weapon";
  // How the shop writes it ("ASSAULT RIFLE"); the name itself when empty.
  std::string displayName;
  const std::string& shownName() const { return displayName.empty() ? weaponName : displayName; }
  // The shop's button picture and the model on its display stand.
  std::shared_ptr<Sprite> weaponImage;
  std::shared_ptr<ObjectTemplate> weaponModel;
  int32_t price = 0;
  float damage = 0;
  int32_t ammo = 0;
  int32_t magazineSize = 0;
  // Shot spread: lower is more accurate.
  float inaccuracy = 0;
  bool availableInShop = true;
  bool isSecondary = false;

  static void Reflect(Reflector<Weapon>& r) {
    // The name forms preference keys and names the weapon object.
    r.Field("weaponName", &Weapon::weaponName)
        .Check([](const std::string& n) { return !n.empty() && n.size() <= 64; }, "must be 1 to 64 characters");
    r.Field("displayName", &Weapon::displayName);
    r.Field("weaponImage", &Weapon::weaponImage);
    r.Field("weaponModel", &Weapon::weaponModel);
    // Limits well past any weapon of the game, so sums and bars stay in range.
    r.Field("price", &Weapon::price).Range(0, 1000000000);
    r.Field("damage", &Weapon::damage).Range(0, 1000000);
    r.Field("ammo", &Weapon::ammo).Range(0, 1000000);
    r.Field("magazineSize", &Weapon::magazineSize).Range(1, 1000000);
    r.Field("inaccuracy", &Weapon::inaccuracy).Range(0, 1000);
    r.Field("availableInShop", &Weapon::availableInShop);
    r.Field("isSecondary", &Weapon::isSecondary);
  }
};

}  // namespace fl
