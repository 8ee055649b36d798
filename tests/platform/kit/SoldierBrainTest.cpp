#include <gtest/gtest.h>

#include "SoldierTestRig.h"
#include "platform/engine/Time.h"
#include "platform/kit/ShotNoise.h"

namespace fl {
namespace {

using namespace soldiertest;

struct DeathCount {
  int n = 0;
  void OnDied(SoldierBrain*, const EventArgs&) { ++n; }
  void OnPlayerDied(PlayerCharacter*, const EventArgs&) { ++n; }
};

TEST(SoldierBrain, WithAllRangesAtZeroItNeitherShootsAttacksNorReacts) {
  Engine e(SoldierEngineOptions());
  AddGround();
  PlayerCharacter* player = MakePlayer({0, 0, 0});
  Soldier enemy = MakeSoldier("Enemy", 2, {0, 0, 8}, 180);
  Soldier ally = MakeSoldier("Ally", 1, {3, 0, 0}, 0);
  for (const Ref<SoldierBrain>& b : {enemy.brain, ally.brain}) SetRanges(b, 0, 0, 0);
  const Quaternion enemyFacing = enemy.object->transform().rotation();
  const Quaternion allyFacing = ally.object->transform().rotation();
  e.RunFrames(2);

  for (int i = 0; i < 300; ++i) {
    if (i % 20 == 0) ShotNoise::Emit({0, 1.5f, 0}, 1);  // the player firing
    if (i % 25 == 0) ShotNoise::Emit({0, 1.5f, 12}, 2);
    if (i == 100) enemy.damage->ApplyDamage(10, false, {}, {1, 0, 0});  // shot from the side
    e.Frame();
  }
  for (const Soldier* s : {&enemy, &ally}) {
    EXPECT_EQ(s->brain->shotsFired(), 0);
    EXPECT_FALSE(s->brain->isAttacking());
    EXPECT_FALSE(s->brain->isMoving());
  }
  EXPECT_NEAR(Quaternion::Angle(enemy.object->transform().rotation(), enemyFacing), 0.0f, 0.01f);
  EXPECT_NEAR(Quaternion::Angle(ally.object->transform().rotation(), allyFacing), 0.0f, 0.01f);
  EXPECT_NEAR(Vector3::Distance(enemy.object->transform().position(), {0, 0, 8}), 0.0f, 0.05f);
  EXPECT_EQ(player->hitPoints(), player->maxHitPoints);

  // Ordered to move, a passive soldier still goes.
  ally.brain->GoToPosition({3, 0, 5}, false);
  EXPECT_TRUE(RunUntil(e, 6, [&] { return !ally.brain->isMoving(); }));
  EXPECT_NEAR(Vector3::Distance(ally.object->transform().position(), {3, 0, 5}), 0.0f, 0.15f);
  EXPECT_EQ(ally.brain->shotsFired(), 0);
}

TEST(SoldierBrain, AlliesAndEnemiesFightUntilOneSideFalls) {
  Engine e(SoldierEngineOptions());
  AddGround();
  Soldier ally = MakeSoldier("Ally", 1, {0, 0, 0}, 0);
  Soldier enemy = MakeSoldier("Enemy", 2, {0, 0, 15}, 180);
  SetRanges(ally.brain, 30, 40, 50);
  SetRanges(enemy.brain, 30, 40, 50);
  DeathCount deaths;
  ally.brain->Died.Add(&deaths, &DeathCount::OnDied);
  enemy.brain->Died.Add(&deaths, &DeathCount::OnDied);
  Ref<SoldierBrain> a = ally.brain, b = enemy.brain;

  EXPECT_TRUE(RunUntil(e, 2, [&] { return a->isAttacking() && b->isAttacking(); }));
  EXPECT_EQ(a->target(), enemy.object);
  EXPECT_EQ(b->target(), ally.object);
  EXPECT_TRUE(RunUntil(e, 60, [&] { return deaths.n > 0; }));
  EXPECT_EQ(deaths.n, 1);
  e.RunFrames(60);
  // The survivor stops shooting at the body.
  SoldierBrain* survivor = a ? a.get() : b.get();
  ASSERT_NE(survivor, nullptr);
  EXPECT_FALSE(survivor->isAttacking());
  int shots = survivor->shotsFired();
  e.RunFrames(120);
  EXPECT_EQ(survivor->shotsFired(), shots);
}

TEST(SoldierBrain, SoldiersOfOneSideAndOtherFactionsLeaveEachOtherAlone) {
  Engine e(SoldierEngineOptions());
  AddGround();
  MakePlayer({0, 0, -5});
  Soldier a1 = MakeSoldier("A1", 1, {0, 0, 0});
  Soldier a2 = MakeSoldier("A2", 1, {0, 0, 10}, 180);
  Soldier odd = MakeSoldier("Odd", 3, {5, 0, 5});
  for (const Ref<SoldierBrain>& b : {a1.brain, a2.brain, odd.brain}) SetRanges(b, 30, 40, 50);
  e.RunFrames(240);
  for (const Ref<SoldierBrain>& b : {a1.brain, a2.brain, odd.brain}) {
    EXPECT_FALSE(b->isAttacking());
    EXPECT_EQ(b->shotsFired(), 0);
  }
}

TEST(SoldierBrain, EnemiesShootThePlayerWhoDiesOnceAndAWallBlocksTheirSight) {
  Engine e(SoldierEngineOptions());
  AddGround();
  PlayerCharacter* player = MakePlayer({0, 0, 0});
  DeathCount deaths;
  player->Died.Add(&deaths, &DeathCount::OnPlayerDied);
  Soldier seen = MakeSoldier("Seen", 2, {0, 0, 12}, 180);
  Soldier hidden = MakeSoldier("Hidden", 2, {8, 0, 12}, 180);
  AddBox("Wall", {8, 1.5f, 11}, {3, 3, 0.4f});  // between the player and Hidden
  SetRanges(seen.brain, 25, 30, 40);
  SetRanges(hidden.brain, 25, 30, 0);
  seen.brain->playerObj = &player->sceneObject();
  EXPECT_EQ(hidden.brain->playerObj.get(), &player->sceneObject());  // found by name

  EXPECT_TRUE(RunUntil(e, 3, [&] { return seen.brain->isAttacking(); }));
  EXPECT_EQ(seen.brain->target(), &player->sceneObject());
  EXPECT_TRUE(RunUntil(e, 90, [&] { return player->isDead(); }));
  EXPECT_EQ(deaths.n, 1);
  EXPECT_FALSE(hidden.brain->isAttacking());
  EXPECT_EQ(hidden.brain->shotsFired(), 0);
  // A dead player is no target.
  e.RunFrames(30);
  EXPECT_FALSE(seen.brain->isAttacking());
  int shots = seen.brain->shotsFired();
  e.RunFrames(120);
  EXPECT_EQ(seen.brain->shotsFired(), shots);
  EXPECT_EQ(deaths.n, 1);
}

TEST(SoldierBrain, HitChanceFallsWithDistance) {
  // Many soldiers fire at dummies near and far; count the hits.
  auto hitRate = [](float distance) {
    Engine e(SoldierEngineOptions());
    AddGround();
    Soldier shooter = MakeSoldier("Shooter", 1, {0, 0, 0});
    Soldier dummy = MakeSoldier("Dummy", 2, {0, 0, distance}, 180);
    SetRanges(shooter.brain, 60, 60, 0);
    shooter.brain->fireInterval = 0.1f;
    dummy.damage->hitPoints = 1e6f;
    e.RunFrames(60 * 20);
    float lost = 1e6f - dummy.damage->hitPoints;
    return lost / shooter.brain->shotDamage / static_cast<float>(shooter.brain->shotsFired());
  };
  float nearRate = hitRate(4), farRate = hitRate(58);
  EXPECT_GT(nearRate, 0.6f);
  EXPECT_LT(farRate, 0.35f);
  EXPECT_GT(farRate, 0.05f);
}

TEST(SoldierBrain, HearsShotsOfTheOtherSideWithinListenRange) {
  Engine e(SoldierEngineOptions());
  AddGround();
  Soldier listener = MakeSoldier("Listener", 2, {0, 0, 0}, 0);  // faces +Z
  Soldier deaf = MakeSoldier("Deaf", 2, {40, 0, 0}, 0);
  SetRanges(listener.brain, 10, 15, 30);
  SetRanges(deaf.brain, 10, 15, 30);
  e.RunFrames(2);
  ShotNoise::Emit({0, 1.5f, -25}, 1);   // behind the listener, 25 away; 47 from the deaf one
  ShotNoise::Emit({40, 1.5f, -20}, 2);  // its own side: not a threat
  e.RunFrames(90);
  Vector3 f = listener.object->transform().forward();
  EXPECT_LT(f.z, -0.9f);  // turned round to the noise
  EXPECT_LT(listener.object->transform().position().z, -1.0f);  // and went to look
  EXPECT_GT(deaf.object->transform().forward().z, 0.99f);
  EXPECT_NEAR(deaf.object->transform().position().z, 0.0f, 0.05f);
}

// A soldier fighting one it can see still takes a nearer one that comes into
// sight, and only a nearer one: hidden ones, farther ones and one no nearer
// leave the target as it is.
TEST(SoldierBrain, WithItsTargetInSightItTakesOnlyANearerOneInSight) {
  struct Case {
    const char* what;
    Vector3 other;      // feet of the second enemy
    bool wallBetween;   // a wall hides the second enemy
    bool taken;         // the second enemy becomes the target
  };
  const Case cases[] = {
      {"nearer, in sight", {0, 0, 10}, false, true},
      {"nearer, behind a wall", {0, 0, 10}, true, false},
      {"nearer off to the side, just within the target's distance", {-16.5f, 0, 11}, false, true},
      {"a little farther off to the side", {-17.5f, 0, 12}, false, false},
      {"farther, in sight", {3, 0, 28}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e(SoldierEngineOptions());
    AddGround();
    Soldier ally = MakeSoldier("Ally", 1, {0, 0, 0}, 0);
    Soldier target = MakeSoldier("Target", 2, {6, 0, 19}, 180);
    SetRanges(ally.brain, 40, 40, 0);
    SetRanges(target.brain, 0, 0, 0);
    target.damage->hitPoints = 1e9f;
    ASSERT_TRUE(RunUntil(e, 2, [&] { return ally.brain->target() == target.object.get(); }));

    if (c.wallBetween) AddBox("Wall", {c.other.x, 1.5f, c.other.z - 1.5f}, {3, 3, 0.4f});
    Soldier other = MakeSoldier("Other", 2, c.other, 180);
    SetRanges(other.brain, 0, 0, 0);
    other.damage->hitPoints = 1e9f;
    // Several looks round (one each quarter second or so).
    RunUntil(e, 1.5f, [&] { return ally.brain->target() == other.object.get(); });
    EXPECT_EQ(ally.brain->target(), c.taken ? other.object.get() : target.object.get());
  }
}

// A soldier standing to fire keeps facing its target when the squad it
// belongs to is turned under it, and when the target steps aside.
TEST(SoldierBrain, AStandingSoldierFacesItsTargetAgainWhenItsSquadOrTheTargetMoves) {
  Engine e(SoldierEngineOptions());
  AddGround();
  SceneObject* squad = SceneObject::Create("Squad");
  Soldier ally = MakeSoldier("Ally", 1, {0, 0, 0}, 0);
  ally.object->transform().SetParent(&squad->transform());
  Soldier enemy = MakeSoldier("Enemy", 2, {0, 0, 15}, 180);
  SetRanges(ally.brain, 30, 30, 0);
  SetRanges(enemy.brain, 0, 0, 0);
  enemy.damage->hitPoints = 1e9f;
  auto facingError = [&] {
    Vector3 to = enemy.object->transform().position() - ally.object->transform().position();
    to.y = 0;
    Vector3 f = ally.object->transform().forward();
    f.y = 0;
    return Vector3::Angle(f, to);
  };
  ASSERT_TRUE(RunUntil(e, 2, [&] { return ally.brain->isAttacking() && facingError() < 0.5f; }));
  e.RunFrames(30);
  EXPECT_LT(facingError(), 0.5f);

  squad->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  e.Frame();
  EXPECT_GT(facingError(), 45.0f) << "turned away with its squad";
  EXPECT_TRUE(RunUntil(e, 1, [&] { return facingError() < 0.5f; }));

  enemy.object->transform().SetPosition({8, 0, 12});
  EXPECT_TRUE(RunUntil(e, 1, [&] { return facingError() < 0.5f; }));
  e.RunFrames(30);
  EXPECT_LT(facingError(), 0.5f);
  EXPECT_GT(ally.brain->shotsFired(), 0);
}

TEST(SoldierBrain, AShotHeardMakesAnIdleSoldierLookRoundAtOnceButNotEveryFrame) {
  Engine e(SoldierEngineOptions());
  AddGround();
  Soldier listener = MakeSoldier("Listener", 2, {0, 0, 0}, 0);
  Soldier ally = MakeSoldier("Ally", 1, {0, 0, 12}, 180);
  SetRanges(listener.brain, 20, 30, 40);
  SetRanges(ally.brain, 0, 0, 0);
  // After its first look its regular looks are far apart: only a noise can
  // make it look again soon.
  listener.brain->scanInterval = 30;
  listener.brain->scanJitter = 0;
  ally.object->SetActive(false);
  e.RunFrames(20);
  ally.object->SetActive(true);
  e.RunFrames(2);
  ASSERT_FALSE(listener.brain->isAttacking());
  ShotNoise::Emit({0, 1.5f, 12}, 1);
  e.RunFrames(1);
  EXPECT_TRUE(listener.brain->isAttacking());
  EXPECT_EQ(listener.brain->target(), ally.object.get());

  // Having just looked, it waits out the gap however many shots it hears
  // meanwhile, then looks.
  listener.brain->hearLookGap = 0.5f;
  listener.brain->FinishAttack();
  int framesToLook = 0;
  while (!listener.brain->isAttacking() && framesToLook < 120) {
    ShotNoise::Emit({0, 1.5f, 12}, 1);
    e.Frame();
    ++framesToLook;
  }
  EXPECT_GE(framesToLook, 27);  // about 0.5 s at 60 frames a second
  EXPECT_LE(framesToLook, 32);
}

// In a battle a shot is heard every few frames. A soldier who is fighting
// keeps to his regular looks whatever he hears; one who only hears the
// battle (a wall between) looks again each time the gap after a look runs
// out. Nobody is hit: a hit makes a soldier look round at once.
TEST(SoldierBrain, ShotsHeardInABattleBringNoLooksForwardForASoldierWhoIsFighting) {
  struct Case {
    const char* what;
    bool wallInFront;
    int minLooks, maxLooks;  // over 6 s
  };
  // Regular looks come 0.25 s × (1 ± 0.2) apart: 20 to 30 in 6 s, one more
  // where the count starts just before a look. Hearing alone: every
  // 0.1 s at the most.
  const Case cases[] = {
      {"fighting", false, 20, 31},
      {"behind a wall, hearing the battle", true, 40, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e(SoldierEngineOptions());
    AddGround();
    if (c.wallInFront) AddBox("Wall", {0, 2, 3}, {12, 4, 0.4f});
    Soldier watched = MakeSoldier("Watched", 1, {0, 0, 0}, 0);
    SetRanges(watched.brain, 30, 40, 50);
    watched.damage->hitPoints = 1e9f;
    // Someone the enemies can see and shoot at, whoever they can see.
    Soldier decoy = MakeSoldier("Decoy", 1, {12, 0, 0}, 0);
    SetRanges(decoy.brain, 30, 40, 50);
    decoy.damage->hitPoints = 1e9f;
    std::vector<Soldier> enemies;
    for (int i = 0; i < 6; ++i) {
      enemies.push_back(MakeSoldier("Enemy" + std::to_string(i), 2, {-5.0f + 2.0f * i + 12, 0, 15}, 180));
      SetRanges(enemies.back().brain, 30, 40, 50);
      enemies.back().brain->hitChanceNear = enemies.back().brain->hitChanceFar = 0;
      enemies.back().damage->hitPoints = 1e9f;
    }
    e.RunFrames(60);
    ASSERT_EQ(watched.brain->isAttacking(), !c.wallInFront);
    const int looksBefore = watched.brain->looksRound();
    const uint64_t shotsBefore = ShotNoise::emittedCount();
    e.RunFrames(6 * 60);
    EXPECT_GT(ShotNoise::emittedCount() - shotsBefore, 6u * 6u) << "a battle to hear";
    EXPECT_EQ(watched.brain->isAttacking(), !c.wallInFront);
    const int looks = watched.brain->looksRound() - looksBefore;
    EXPECT_GE(looks, c.minLooks);
    EXPECT_LE(looks, c.maxLooks);
  }
}

TEST(SoldierBrain, GoesRoundAWallToItsDestinationWithoutPassingThrough) {
  Engine e(SoldierEngineOptions());
  AddGround();
  // A wall straight across the way: x from -3 to 3, z from 4.8 to 5.2.
  AddBox("Wall", {0, 1.5f, 5}, {6, 3, 0.4f});
  Soldier s = MakeSoldier("Runner", 1, {0.2f, 0, 0});
  SetRanges(s.brain, 0, 0, 0);
  s.brain->GoToPosition({0, 0, 10}, true);
  bool crossedInside = false;
  float lowest = 0, highest = 0;
  for (int i = 0; i < 60 * 20 && s.brain->isMoving(); ++i) {
    float zBefore = s.object->transform().position().z;
    e.Frame();
    Vector3 p = s.object->transform().position();
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
    // Crossing the wall's line is only allowed beyond its ends.
    if (zBefore < 5.0f && p.z >= 5.0f && std::fabs(p.x) < 3.0f + 0.3f) crossedInside = true;
    EXPECT_FALSE(std::fabs(p.x) < 3.0f && p.z > 4.8f - 0.34f && p.z < 5.2f + 0.34f) << "in the wall at frame " << i;
  }
  EXPECT_FALSE(s.brain->isMoving());
  EXPECT_FALSE(crossedInside);
  EXPECT_NEAR(Vector3::Distance(s.object->transform().position(), {0, 0, 10}), 0.0f, 0.15f);
  EXPECT_GT(lowest, -0.05f);
  EXPECT_LT(highest, 0.05f);
}

TEST(SoldierBrain, RunsFasterThanItWalksAndFinishAttackDropsTheTarget) {
  auto expectTime = [](bool run) {
    Engine e(SoldierEngineOptions());
    AddGround();
    Soldier s = MakeSoldier("S", 1, {0, 0, 0});
    s.brain->GoToPosition({0, 0, 9}, run);
    int frames = 0;
    while (s.brain->isMoving() && frames < 6000) {
      e.Frame();
      ++frames;
    }
    float speed = run ? s.brain->runSpeed : s.brain->walkSpeed;
    EXPECT_NEAR(frames / 60.0f, 9.0f / speed, 0.2f) << (run ? "running" : "walking");
  };
  expectTime(false);
  expectTime(true);

  Engine e(SoldierEngineOptions());
  AddGround();
  Soldier ally = MakeSoldier("Ally", 1, {0, 0, 0});
  Soldier enemy = MakeSoldier("Enemy", 2, {0, 0, 20}, 180);
  SetRanges(ally.brain, 30, 30, 30);
  enemy.damage->hitPoints = 1e6f;
  ally.brain->GoToPosition({-6, 0, 0}, true);
  EXPECT_TRUE(RunUntil(e, 2, [&] { return ally.brain->isAttacking(); }));
  // An attack holds the move; the route mover's lock ends the attack at once.
  Vector3 held = ally.object->transform().position();
  EXPECT_GT(held.x, -5.5f);
  SetRanges(ally.brain, 0, 0, 0);
  ally.brain->FinishAttack();
  EXPECT_FALSE(ally.brain->isAttacking());
  int shots = ally.brain->shotsFired();
  EXPECT_TRUE(RunUntil(e, 5, [&] { return !ally.brain->isMoving(); }));
  EXPECT_EQ(ally.brain->shotsFired(), shots);
  EXPECT_NEAR(Vector3::Distance(ally.object->transform().position(), {-6, 0, 0}), 0.0f, 0.15f);
}

}  // namespace
}  // namespace fl
