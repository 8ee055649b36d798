#include <gtest/gtest.h>

#include <vector>

#include "PlayerTestRig.h"

namespace fl {
namespace {

using test::PlayerRig;

// A component other than the rack that runs its switch, as the mission does.
class Switcher : public Component {};

struct ChangeLog {
  std::vector<int> indices;
  void OnChanged(int index, const EventArgs&) { indices.push_back(index); }
};

TEST(PlayerWeaponRack, SelectWeaponRaisesWeaponChangedWithTheNewIndex) {
  PlayerRig r;
  ChangeLog log;
  r.rack->WeaponChanged.Add(&log, &ChangeLog::OnChanged);
  auto* host = SceneObject::Create("Mission")->AddComponent<Switcher>();
  const int sniper = r.Slot("Sniper");
  host->StartRoutine(r.rack->SelectWeapon(sniper, false, false));
  EXPECT_TRUE(r.rack->switching());
  r.Seconds(1);
  ASSERT_EQ(log.indices, std::vector<int>{sniper});
  EXPECT_FALSE(r.rack->switching());
  EXPECT_EQ(r.rack->CurrentWeapon(), r.Weapon("Sniper"));
  // Only the weapon in hand is out.
  for (int i = 0; i < static_cast<int>(r.rack->weaponOrder.size()); ++i)
    EXPECT_EQ(r.rack->weaponOrder[i]->activeSelf(), i == sniper) << i;

  // The weapon already in hand: nothing to do.
  host->StartRoutine(r.rack->SelectWeapon(sniper, false, false));
  r.Seconds(1);
  EXPECT_EQ(log.indices.size(), 1u);
}

TEST(PlayerWeaponRack, NoWeaponFiresWhileTheHandsSwitch) {
  PlayerRig r;
  WeaponHandler* before = r.rack->CurrentWeapon();
  const int shots = before->shotsFired();
  Input::PushMouseButton(MouseButton::Left, true);
  r.Tap(Key::Q);
  r.Frames(int(r.rack->switchTime * 60) - 6);
  WeaponHandler* after = r.rack->CurrentWeapon();
  EXPECT_NE(after, before);
  EXPECT_EQ(after->shotsFired(), 0);
  r.Frames(12);  // raised: the held trigger fires it
  EXPECT_GT(after->shotsFired(), 0);
  Input::PushMouseButton(MouseButton::Left, false);
  r.Frames(1);
  EXPECT_LE(before->shotsFired() - shots, 1);
}

TEST(PlayerWeaponRack, SwitchingGoesToTheNextCarriedWeaponRoundTheEnd) {
  PlayerRig r;
  // The mission leaves the player two weapons, as it does at the start of a level.
  for (auto& slot : r.rack->weaponOrder) slot->GetComponent<WeaponHandler>()->haveWeapon = false;
  r.Weapon("SMG")->haveWeapon = true;
  r.Weapon("Pistol")->haveWeapon = true;
  ChangeLog log;
  r.rack->WeaponChanged.Add(&log, &ChangeLog::OnChanged);
  // The weapon in hand was taken away: the rack moves on by itself.
  r.Seconds(1);
  ASSERT_EQ(r.rack->CurrentWeapon(), r.Weapon("SMG"));
  for (int i = 0; i < 3; ++i) {
    r.Tap(Key::Q);
    r.Seconds(1);
  }
  const std::vector<int> want = {r.Slot("SMG"), r.Slot("Pistol"), r.Slot("SMG"), r.Slot("Pistol")};
  EXPECT_EQ(log.indices, want);
}

TEST(PlayerWeaponRack, WithNothingCarriedTheHandsAreEmpty) {
  PlayerRig r;
  for (auto& slot : r.rack->weaponOrder) slot->GetComponent<WeaponHandler>()->haveWeapon = false;
  r.Seconds(1);
  ASSERT_NE(r.rack->CurrentWeapon(), nullptr);
  EXPECT_TRUE(r.rack->CurrentWeapon()->unarmed);
  EXPECT_EQ(r.rack->currentWeapon(), r.rack->EmptyHandsIndex());
  r.Tap(Key::Q);  // nowhere to go
  r.Seconds(1);
  EXPECT_TRUE(r.rack->CurrentWeapon()->unarmed);
  // Empty hands neither fire nor zoom.
  r.HoldMouse(MouseButton::Right, 2);
  EXPECT_FALSE(r.player->zoomed);
}

TEST(PlayerWeaponRack, ALaterSwitchSupersedesOneUnderWay) {
  PlayerRig r;
  ChangeLog log;
  r.rack->WeaponChanged.Add(&log, &ChangeLog::OnChanged);
  r.player->StartRoutine(r.rack->SelectWeapon(r.Slot("LMG"), false, false));
  r.Frames(2);
  r.player->StartRoutine(r.rack->SelectWeapon(r.Slot("Shotgun"), false, false));
  r.Seconds(1);
  EXPECT_EQ(log.indices, std::vector<int>{r.Slot("Shotgun")});
  EXPECT_FALSE(r.rack->switching());
}

TEST(PlayerWeaponRack, AnOffhandThrowRemembersTheWeaponToComeBackTo) {
  PlayerRig r;
  const int from = r.rack->currentWeapon();
  const int hands = r.rack->EmptyHandsIndex();
  r.player->StartRoutine(r.rack->SelectWeapon(hands, true, false));
  r.Seconds(1);
  EXPECT_EQ(r.rack->lastWeapon(), from);
  r.player->StartRoutine(r.rack->SelectWeapon(from, false, true));
  // Coming back there is nothing to lower: the weapon is current at once.
  EXPECT_EQ(r.rack->currentWeapon(), from);
  r.Seconds(1);
  EXPECT_EQ(r.rack->lastWeapon(), -1);
}

TEST(PlayerWeaponRack, ASwitchWhoseRunnerWentAwayDoesNotJamTheHands) {
  PlayerRig r;
  SceneObject* mission = SceneObject::Create("Mission");
  auto* host = mission->AddComponent<Switcher>();
  host->StartRoutine(r.rack->SelectWeapon(r.Slot("SMG"), false, false));
  Destroy(mission);
  r.Seconds(2);
  EXPECT_FALSE(r.rack->switching());
  WeaponHandler* w = r.rack->CurrentWeapon();
  const int before = w->shotsFired();
  r.HoldMouse(MouseButton::Left, 3);
  EXPECT_GT(w->shotsFired(), before);
}

}  // namespace
}  // namespace fl
