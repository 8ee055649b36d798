/*
 * Plays generated levels to their conclusions and checks how the mission counts deaths, brings
 * waves, pays cash and ends. StartLevel writes and loads a level and attaches listeners that fill
 * cleared_ and failed_. A test then causes deaths, falls or empty weapons, runs frames where the
 * reaction needs them, and compares counters, sounds, screens and those two lists. StartLevel
 * empties both lists, so one test can play several cases in the same engine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MissionFixture.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"

namespace fl {
namespace {

using Conclusion = LevelManager::LevelConclusion;
using test::EnemyName;

class FightTest : public test::MissionTest {
 protected:
  // The flag has to be stored before a level starts, or the first launch's briefing would come
  // into the start sequence.
  void SetUp() override { MarkBriefingSeen(); }

  size_t Sounds(const char* clip) const { return audio_->CountEvents(NullAudioBackend::EventKind::Start, clip); }
  static Vector3 PlayerAt() { return Player().transform().position(); }

  // Sets the counts without counting on any report from the weapon. The tests fire the last round
  // or invoke AmmoFinished themselves, and pass non-zero counts to leave a round in the magazine
  // or the reserve.
  static void Dry(WeaponHandler& w, int bullets = 0, int ammo = 0) {
    w.SetBulletsLeft(bullets);
    w.SetAmmo(ammo);
  }
};

TEST_F(FightTest, AWaveEndsAtItsCountTheNextComesAtOnceAndTheSquadMovesOutASecondLater) {
  struct Case {
    const char* name;
    bool allyDiesFirst;
  };
  for (const Case c : {Case{"ally alive", false}, Case{"ally dead", true}}) {
    SCOPED_TRACE(c.name);
    // StartLevel does not reset this count. Left at 2 by the first case, it would make
    // ArrivedAtStop(1) true at once in the second.
    arrivals_ = 0;
    test::LevelPlan plan;
    plan.waves = {3, 1};
    StartLevel(plan);
    // Drops the sounds of loading and of the previous case, so the counts below belong to this
    // level alone.
    audio_->ClearEvents();
    // Has to follow StartLevel, since it listens to the mover of the level now loaded.
    CountArrivals();
    if (c.allyDiesFirst) {
      Kill("Ally0");
      Frames(1);
      EXPECT_EQ(Manager().alliesAlive, 0);
      EXPECT_EQ(Sounds("sounds/ally_down"), 1u);
      EXPECT_EQ(Manager().currentWaveEnemiesKilled, 0) << "an ally's death is not an enemy kill";
    }

    // The condition is tested before each frame, so the loop stops right after the frame of
    // arrival and the position read next is still the one the enemies were sent to.
    ASSERT_TRUE(RunUntil([&] { return ArrivedAtStop(1); }, 1200)) << "the player reaches the first stop";
    // The wave that came last charges the player's position at this moment.
    const Vector3 stopAt = PlayerAt();
    for (int i = 0; i < 3; ++i) {
      SoldierBrain& enemy = *Brain(EnemyName(0, i));
      EXPECT_TRUE(enemy.isMoving());
      EXPECT_LT(Vector3::Distance(enemy.destination(), stopAt), 0.01f);
    }
    Frames(1);
    // The attack call needs a living ally; with the only one dead it stays silent, as does the
    // move-out call later.
    EXPECT_EQ(Sounds("sounds/attack"), c.allyDiesFirst ? 0u : 1u);

    Kill(EnemyName(0, 0));
    Kill(EnemyName(0, 1));
    // Two of three are dead, so the wave is not over and the next stays hidden.
    Frames(2);
    EXPECT_EQ(Manager().currentWaveEnemiesKilled, 2);
    EXPECT_EQ(Manager().waveCounter, 0);
    EXPECT_FALSE(Active(EnemyName(1, 0)));

    Kill(EnemyName(0, 2));
    Frames(1);
    EXPECT_EQ(Manager().waveCounter, 1);
    // The third kill completes the count: the finished-wave counter goes from 0 to 1 and the kills
    // start again from 0.
    EXPECT_EQ(Manager().currentWaveEnemiesKilled, 0);
    EXPECT_TRUE(Active(EnemyName(1, 0))) << "the next wave comes at once";
    // The spawner counts waves brought in, the manager waves finished, so while the second wave
    // fights they read 2 and 1.
    EXPECT_EQ(Spawner().waveCounter, 2);
    EXPECT_TRUE(cleared_.empty());

    const Vector3 heldAt = PlayerAt();
    // 0.9 falls short of the one-second wait, and the further 0.4 makes 1.3, which is past it.
    RunGameSeconds(0.9);
    EXPECT_LT(Vector3::Distance(PlayerAt(), heldAt), 0.01f) << "the squad waits a second";
    EXPECT_EQ(Sounds("sounds/move_out"), 0u);
    RunGameSeconds(0.4);
    EXPECT_EQ(Sounds("sounds/move_out"), c.allyDiesFirst ? 0u : 1u);
    ASSERT_TRUE(RunUntil([&] { return ArrivedAtStop(2); }, 1200)) << "and then walks on to the next stop";
    // Stops are 8 apart along z, so the player must have gone more than 4 to pass this.
    EXPECT_GT(PlayerAt().z, heldAt.z + test::kStopSpacing * 0.5f);
  }
}

TEST_F(FightTest, TheMissionConcludesOnceWhateverComesFirst) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "kill", "die", "dry"
    std::vector<Conclusion> cleared, failed;
    const char* screen;
  };
  const Case cases[] = {
      {"cleared, then killed and dry", {"kill", "die", "dry"}, {Conclusion::ALL_ENEMIES_KILLED}, {}, "LevelClearScreen"},
      {"killed, then cleared", {"die", "kill"}, {}, {Conclusion::PLAYER_DIED}, "LevelFailScreen"},
      {"dry, then killed and cleared", {"dry", "die", "kill"}, {}, {Conclusion::OUT_OF_AMMO}, "LevelFailScreen"},
      {"killed, then dry", {"die", "dry"}, {}, {Conclusion::PLAYER_DIED}, "LevelFailScreen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LevelPlan plan;
    // With a single enemy, one kill clears the level.
    plan.waves = {1};
    plan.allies = 0;
    StartLevel(plan);
    // By 0.6 seconds the first wave is in play, so a kill step hits an active enemy.
    RunUntilGameTime(0.6);
    // Read anew for each case, because the preferences outlive a level and the first case has
    // already added 1000.
    const int cashBefore = ThePrefs().CurrentCash();
    for (const std::string& step : c.steps) {
      if (step == "kill") Kill(EnemyName(0, 0));
      if (step == "die") Player().ApplyDamage(1000.0f);
      if (step == "dry") {
        // Both weapons are emptied before the report is raised, since the mission fails only if
        // both are dry at that moment.
        Dry(*Manager().primaryWB);
        Dry(*Manager().secondaryWB);
        Manager().secondaryWB->AmmoFinished.Invoke(Manager().secondaryWB.get());
      }
      // Each step gets its own frame, so the first one concludes the mission before the next is
      // tried.
      Frames(1);
    }
    EXPECT_EQ(cleared_, c.cleared);
    EXPECT_EQ(failed_, c.failed);
    EXPECT_TRUE(Manager().missionConcluded);
    EXPECT_EQ(ThePrefs().CurrentCash(), cashBefore + (c.cleared.empty() ? 0 : 1000));

    // The first conclusion's screen, and only that one, two seconds later.
    RunGameSeconds(1.9);
    EXPECT_EQ(CountObjects("LevelClearScreen") + CountObjects("LevelFailScreen"), 0);
    RunGameSeconds(0.2);
    EXPECT_EQ(CountObjects(c.screen), 1);
    EXPECT_EQ(CountObjects("LevelClearScreen") + CountObjects("LevelFailScreen"), 1);
    // Counted in frames because RunGameSeconds returns early once game time is frozen.
    Frames(30);
    EXPECT_EQ(cleared_.size() + failed_.size(), 1u);
  }
}

TEST_F(FightTest, WhoFallsOutOfTheWorldDiesOfItSoNoMissionWaitsForeverOnASoldierNobodyCanReach) {
  struct Case {
    const char* name;
    std::string who;  // the one who falls
    int waveAfter;    // the mission's wave counter a few frames later
    int alliesAfter;
    std::vector<Conclusion> cleared, failed;
  };
  const Case cases[] = {
      {"the last enemy of a wave", EnemyName(0, 1), 1, 1, {}, {}},
      {"the last enemy of the level", EnemyName(1, 0), 1, 1, {Conclusion::ALL_ENEMIES_KILLED}, {}},
      {"an ally", "Ally0", 0, 0, {}, {}},
      {"the player", "FPS Player", 0, 1, {}, {Conclusion::PLAYER_DIED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LevelPlan plan;
    plan.waves = {2, 1};
    StartLevel(plan);
    RunUntilGameTime(0.6);
    ASSERT_TRUE(Active(EnemyName(0, 0)));
    // Leaves Wave0Enemy1 as the last of its wave, so in the first case its fall alone must finish
    // the wave.
    Kill(EnemyName(0, 0));
    Frames(1);
    // The level's last enemy is in play only after the first wave is finished, so the other
    // soldier of that wave goes first.
    if (c.who == EnemyName(1, 0)) {
      Kill(EnemyName(0, 1));
      Frames(1);
      ASSERT_EQ(Manager().waveCounter, 1);
    }
    // Left out when that soldier is the one to fall, because its wave is already in play by now.
    if (c.who != EnemyName(1, 0)) {
      // A soldier of a wave still hidden is not in play, however low it is put.
      Transform& hidden = AnyObject(EnemyName(1, 0))->transform();
      const Vector3 placed = hidden.position();
      hidden.SetPosition({0, -500, 60});
      Frames(2);
      EXPECT_FALSE(Brain(EnemyName(1, 0))->isDead());
      // Put back before its wave can come; left at -500 it would enter play far below the floor.
      hidden.SetPosition(placed);
    }
    SceneObject* falling = AnyObject(c.who);
    ASSERT_NE(falling, nullptr);
    // Just above the floor nothing happens; below it the fall kills.
    falling->transform().SetPosition({3, Manager().worldFloor + 0.5f, 20});
    Frames(1);
    EXPECT_TRUE(cleared_.empty() && failed_.empty());
    falling->transform().SetPosition({3, Manager().worldFloor - 30.0f, 20});
    Frames(3);
    // Clearing the last of two waves leaves the counter at 1: the level concludes instead of
    // moving on.
    EXPECT_EQ(Manager().waveCounter, c.waveAfter);
    EXPECT_EQ(Manager().alliesAlive, c.alliesAfter);
    EXPECT_EQ(cleared_, c.cleared);
    EXPECT_EQ(failed_, c.failed);
    // Looked up again by name, since the pointer taken before the fall may refer to an object that
    // is gone.
    if (c.who != "FPS Player") {
      EXPECT_EQ(AnyObject(c.who), nullptr) << "the fallen soldier is gone";
    }
    if (c.waveAfter == 1 && c.cleared.empty()) {
      EXPECT_TRUE(Active(EnemyName(1, 0))) << "the next wave comes";
    }
  }
}

TEST_F(FightTest, AfterTheMissionIsLostNoDeathSendsTheDeadPlayerOn) {
  test::LevelPlan plan;
  // Two waves, so the kill below would normally bring the second and send the player on.
  plan.waves = {1, 1};
  StartLevel(plan);
  CountArrivals();
  ASSERT_TRUE(RunUntil([this] { return ArrivedAtStop(1); }));
  Player().ApplyDamage(1000.0f);
  Frames(1);
  ASSERT_TRUE(Player().isDead());
  // An ally finishes the wave during the two seconds before the failed screen.
  Kill(EnemyName(0, 0));
  Frames(1);
  EXPECT_EQ(Manager().waveCounter, 0);
  EXPECT_FALSE(Active(EnemyName(1, 0))) << "the next wave came";
  const Vector3 fell = PlayerAt();
  // Orders that were already on their way do not move him either.
  Mover().GoToNextDest(0.0f);
  RunGameSeconds(1.9);
  EXPECT_LT((PlayerAt() - fell).Magnitude(), 0.05f) << "the dead player was carried along the route";
  RunGameSeconds(0.2);
  EXPECT_EQ(CountObjects("LevelFailScreen"), 1);
  EXPECT_EQ(failed_, std::vector<Conclusion>{Conclusion::PLAYER_DIED});
  EXPECT_TRUE(cleared_.empty());
}

TEST_F(FightTest, HeadshotsPayOnlyOnEnemiesAndTheClearCreditsAtTheLastKill) {
  // Stored before StartLevel boots the singletons, so the preferences begin with 500.
  store_->SetInt("Cash", 500);
  test::LevelPlan plan;
  plan.waves = {3};
  StartLevel(plan);
  RunUntilGameTime(0.6);

  // This raises only the headshot event and does no damage, so the soldiers live on. Three enemies
  // at 10 each give 30, and the ally adds nothing.
  for (int i = 0; i < 3; ++i) Headshot(EnemyName(0, i));
  Headshot("Ally0");
  EXPECT_EQ(Manager().headshotCash, 30);
  EXPECT_EQ(ThePrefs().CurrentCash(), 500) << "nothing is paid before the clear";

  // No frame runs between the last kill and the checks, so the clear and its payment must happen
  // within that damage call: 500 + 1000 + 30 = 1530.
  for (int i = 0; i < 3; ++i) Kill(EnemyName(0, i));
  ASSERT_EQ(cleared_, std::vector<Conclusion>{Conclusion::ALL_ENEMIES_KILLED});
  EXPECT_EQ(ThePrefs().CurrentCash(), 1530) << "credited at the moment of the last kill";
  EXPECT_EQ(Manager().levelClearCash, 1000);
  // The statistics slots are not the mission's business.
  for (const char* key : {"TotalGames", "TotalKills", "BestKills", "TotalHeadshots", "BestHeadshots"})
    EXPECT_EQ(Stored().count(key), 0u) << key;
}

TEST_F(FightTest, OutOfAmmoOnlyWhenBothWeaponsAreDry) {
  StartLevel({});
  RunUntilGameTime(3.0);  // the selected weapon is in hand
  WeaponHandler& primary = *Manager().primaryWB;
  WeaponHandler& secondary = *Manager().secondaryWB;
  ASSERT_EQ(Manager().PlayerRack()->CurrentWeapon(), &primary);

  struct Case {
    const char* name;
    int secondaryBullets, secondaryAmmo;
    bool fails;
  };
  // All cases share one level and a mission concludes only once, so the failing case must stay
  // last.
  const Case cases[] = {
      {"the secondary has a full magazine", 12, 72, false},
      {"one round left in the secondary's magazine", 1, 0, false},
      {"one round left in the secondary's reserve", 0, 1, false},
      {"both dry", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the shot, because the secondary's counts are looked at when the primary reports.
    Dry(secondary, c.secondaryBullets, c.secondaryAmmo);
    // The primary's last round: the kit reports it finished after the shot.
    Dry(primary, 1, 0);
    RunGameSeconds(0.3);
    // The primary's report arrives inside Fire, so the result is checked with no frame in between.
    ASSERT_TRUE(primary.Fire());
    EXPECT_EQ(failed_.size(), c.fails ? 1u : 0u);
  }
  EXPECT_EQ(failed_, std::vector<Conclusion>{Conclusion::OUT_OF_AMMO});
  // Reported again, it changes nothing.
  secondary.AmmoFinished.Invoke(&secondary);
  EXPECT_EQ(failed_.size(), 1u);
}

TEST_F(FightTest, WithoutTheSecondaryHandlerTheMissionCannotRunDry) {
  StartLevel({});
  // With this handle empty the two weapons can never both be dry, so the primary's report alone
  // leaves the mission running.
  Manager().secondaryWB.reset();
  WeaponHandler& primary = *Manager().primaryWB;
  Dry(primary);
  primary.AmmoFinished.Invoke(&primary);
  EXPECT_TRUE(failed_.empty());
  EXPECT_FALSE(Manager().missionConcluded);
}

}  // namespace
}  // namespace fl
