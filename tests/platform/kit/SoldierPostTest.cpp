// The soldier trades that sit beside the brain: a post a sniper or gunner
// keeps whatever its wave orders, and a gunner's bursts.
#include <gtest/gtest.h>

#include <vector>

#include "SoldierTestRig.h"
#include "platform/engine/Time.h"
#include "platform/kit/BurstFire.h"
#include "platform/kit/SoldierPost.h"

namespace fl {
namespace {

using namespace soldiertest;

TEST(SoldierPost, AnOrderedChargeKeepsTheSoldierAtItsPostFiringWithItsOwnRange) {
  Engine e(SoldierEngineOptions());
  AddGround();
  PlayerCharacter* player = MakePlayer({0, 0, 0});
  Soldier sniper = MakeSoldier("Sniper", 2, {0, 0, 45}, 180);
  SoldierPost* post = sniper.object->AddComponent<SoldierPost>();
  post->attackRange = 70;
  post->shootRange = 95;
  e.RunFrames(30);
  EXPECT_EQ(sniper.brain->shotsFired(), 0) << "no orders yet: it waits";

  // The wave's orders: ranges too short to reach the player, and a charge.
  SetRanges(sniper.brain, 20, 30, 40);
  sniper.brain->GoToPosition(player->transform().position(), true);
  EXPECT_TRUE(RunUntil(e, 8, [&] { return sniper.brain->shotsFired() >= 2; }));
  EXPECT_FLOAT_EQ(sniper.brain->attackRange, 70.0f);
  EXPECT_GE(sniper.brain->shootRange, 91.0f) << "beyond where the brain gives a target up";
  const Vector3 at = sniper.object->transform().position();
  EXPECT_LT(Vector3::Distance({at.x, 0, at.z}, {0, 0, 45}), 0.8f) << "it kept its post";
}

TEST(BurstFire, ShotsComeInBurstsWithAPauseBetween) {
  Engine e(SoldierEngineOptions());
  AddGround();
  MakePlayer({0, 0, 0});
  Soldier gunner = MakeSoldier("Gunner", 2, {0, 0, 15}, 180);
  gunner.brain->hitChanceNear = gunner.brain->hitChanceFar = 0;  // the player must live through it
  BurstFire* burst = gunner.object->AddComponent<BurstFire>();
  burst->burstLength = 4;
  burst->burstShotInterval = 0.1f;
  burst->burstPause = 2.0f;
  SetRanges(gunner.brain, 30, 40, 50);

  std::vector<double> times;
  int seen = 0;
  RunUntil(e, 12, [&] {
    if (gunner.brain->shotsFired() > seen) {
      seen = gunner.brain->shotsFired();
      times.push_back(Time::time());
    }
    return times.size() >= 12;
  });
  ASSERT_GE(times.size(), 12u);
  for (size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];
    if (i % 4 == 0) {
      EXPECT_GT(gap, 1.5) << "shot " << i << " opens a new burst";
    } else {
      EXPECT_LT(gap, 0.2) << "shot " << i << " within a burst";
    }
  }
}

}  // namespace
}  // namespace fl
