// A grenadier throws at the player, over cover, and the blast hurts the
// player and the allies near where it lands, never the thrower's own side.
#include <gtest/gtest.h>

#include "game/ambience/Grenade.h"
#include "game/ambience/GrenadeThrower.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/SoldierTestRig.h"

namespace fl {
namespace {

using namespace soldiertest;

std::shared_ptr<ObjectTemplate> GrenadeTemplate() {
  auto t = std::make_shared<ObjectTemplate>();
  t->Set(Json::parse(R"({"name": "Grenade", "components": [{"type": "Grenade", "blastRadius": 5, "blastDamage": 30}]})"),
         "Grenade.json");
  return t;
}

struct Thrower {
  Soldier soldier;
  GrenadeThrower* arm = nullptr;
};

// Sets up a grenadier on side 2 whose first throw comes after 1 s and the next 4 s later, without
// spread, at targets up to 30 away. The timing lets a test watch a single grenade.
Thrower MakeGrenadier(Vector3 feet, float yaw) {
  Thrower t{MakeSoldier("Grenadier", 2, feet, yaw), nullptr};
  // Only the grenades may hurt anyone.
  t.soldier.brain->hitChanceNear = t.soldier.brain->hitChanceFar = 0;
  t.arm = t.soldier.object->AddComponent<GrenadeThrower>();
  t.arm->grenadeTemplate = GrenadeTemplate();
  t.arm->firstThrowDelay = 1.0f;
  t.arm->throwInterval = 4.0f;
  t.arm->spread = 0;
  t.arm->maxRange = 30;
  SetRanges(t.soldier.brain, 30, 40, 50);
  return t;
}

TEST(GrenadeThrower, AGrenadeOverCoverHurtsThePlayerAndTheAlliesBesideButNotItsOwnSide) {
  Engine e(SoldierEngineOptions());
  AddGround();
  PlayerCharacter* player = MakePlayer({0, 0, 0});
  // Waist-high cover between them: the soldiers see each other over it.
  AddBox("Cover", {0, 0.4f, 4}, {3, 0.8f, 0.5f});
  // The ally stands about 2.2 from the player, inside the blast radius of 5; FarAlly is about 17
  // away, outside it. The rifleman is nearest, about 1.4 away, so only his side can explain that
  // he stays unhurt.
  Soldier ally = MakeSoldier("Ally", 1, {2, 0, -1}, 0);
  ally.brain->hitChanceNear = ally.brain->hitChanceFar = 0;
  Soldier farAlly = MakeSoldier("FarAlly", 1, {14, 0, -10}, 0);
  SetRanges(farAlly.brain, 0, 0, 0);
  Soldier friendOfThrower = MakeSoldier("Rifleman", 2, {1, 0, 1}, 180);
  friendOfThrower.brain->hitChanceNear = friendOfThrower.brain->hitChanceFar = 0;
  Thrower g = MakeGrenadier({0, 0, 16}, 180);

  EXPECT_TRUE(RunUntil(e, 6, [&] { return g.arm->thrown() >= 1; }));
  // Three seconds and the ten frames below are shorter than the 4 s between throws, so the hit
  // points show one blast of 30 and not two.
  EXPECT_TRUE(RunUntil(e, 3, [&] { return player->hitPoints() < player->maxHitPoints; })) << "the blast reached the player";
  e.RunFrames(10);
  EXPECT_NEAR(player->hitPoints(), player->maxHitPoints - 30.0f, 1.0f) << "a blast at the player's feet hurts in full";
  EXPECT_LT(ally.damage->hitPoints, 100.0f);
  EXPECT_GT(ally.damage->hitPoints, 70.0f) << "less two metres away";
  EXPECT_FLOAT_EQ(farAlly.damage->hitPoints, 100.0f);
  EXPECT_FLOAT_EQ(friendOfThrower.damage->hitPoints, 100.0f);
  EXPECT_TRUE(FindAll<Grenade>().empty()) << "a grenade that burst is gone";
}

TEST(GrenadeThrower, NothingIsThrownAtAPlayerOutOfReach) {
  Engine e(SoldierEngineOptions());
  AddGround();
  PlayerCharacter* player = MakePlayer({0, 0, 0});
  Thrower g = MakeGrenadier({0, 0, 36}, 180);
  // He attacks from 36 away because these ranges reach 40 and more, while the grenade range stays
  // at 30. Waiting until he attacks, then 6 s more, past the first delay and one interval, shows
  // that the distance alone holds the throw back.
  SetRanges(g.soldier.brain, 40, 50, 60);
  EXPECT_TRUE(RunUntil(e, 2, [&] { return g.soldier.brain->isAttacking(); }));
  e.RunFrames(6 * 60);
  EXPECT_EQ(g.arm->thrown(), 0);
  EXPECT_FLOAT_EQ(player->hitPoints(), player->maxHitPoints);
}

}  // namespace
}  // namespace fl
