// A clear's stars: one for the clear, one for health, one for headshots.
#include <gtest/gtest.h>

#include "game/frontend/LevelSelection.h"
#include "game/mission/LevelManager.h"

namespace fl {
namespace {

TEST(MissionStars, HealthAndHeadshotsEachEarnAStar) {
  struct Case {
    float health, maxHealth;
    int headshots, enemies, stars;
  };
  const Case cases[] = {
      {10, 100, 0, 20, 1},   {49.9f, 100, 4, 20, 1},  // just short on both
      {50, 100, 0, 20, 2},   {5, 100, 5, 20, 2},      // half the health; a quarter headshots
      {100, 100, 20, 20, 3}, {60, 120, 3, 12, 3},
      {100, 0, 0, 0, 1},  // nothing to judge by: the clear alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.health << "/" << c.maxHealth << " " << c.headshots << "/" << c.enemies);
    EXPECT_EQ(LevelManager::MissionStars(c.health, c.maxHealth, c.headshots, c.enemies), c.stars);
  }
}

TEST(MissionStars, TheLevelButtonShowsFilledAndEmptyStars) {
  EXPECT_EQ(LevelSelection::StarsText(0), "");
  EXPECT_EQ(LevelSelection::StarsText(1), "\u2605\u2606\u2606");
  EXPECT_EQ(LevelSelection::StarsText(3), "\u2605\u2605\u2605");
}

}  // namespace
}  // namespace fl
