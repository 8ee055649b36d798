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
    r.Field("weaponName", &Weapon::weaponName);
    r.Field("weaponImage", &Weapon::weaponImage);
    r.Field("weaponModel", &Weapon::weaponModel);
    r.Field("price", &Weapon::price);
    r.Field("damage", &Weapon::damage);
    r.Field("ammo", &Weapon::ammo);
    r.Field("magazineSize", &Weapon::magazineSize);
    r.Field("inaccuracy", &Weapon::inaccuracy);
    r.Field("availableInShop", &Weapon::availableInShop);
    r.Field("isSecondary", &Weapon::isSecondary);
  }
};

}  // namespace fl
