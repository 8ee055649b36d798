#pragma once
// One level of the catalogue. Its position in LevelsInfo::levels is the
// level index used by progress keys and scene navigation.
#include <cstdint>
#include <memory>
#include <string>

#include "game/data/Weapon.h"
#include "platform/engine/Reflection.h"

namespace fl {

class Level : public Asset {
 public:
  // Shown with the objective on the level selection.
  std::string levelName;
  std::string levelObjective = "Kill all the enemies.";
  // Display values of the level selection; the cash actually paid for a
  // clear does not come from here.
  int32_t clearReward = 100;
  int32_t rewardPerHeadshot = 20;
  // The same object as the weapon catalogue's entry (assets are shared by path).
  std::shared_ptr<Weapon> recommendedWeapon;

  static void Reflect(Reflector<Level>& r) {
    r.Field("levelName", &Level::levelName);
    r.Field("levelObjective", &Level::levelObjective);
    r.Field("clearReward", &Level::clearReward).Range(0, 1000000000);
    r.Field("rewardPerHeadshot", &Level::rewardPerHeadshot).Range(0, 1000000000);
    r.Field("recommendedWeapon", &Level::recommendedWeapon);
  }
};

}  // namespace fl
