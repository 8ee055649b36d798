#include <gtest/gtest.h>

#include <vector>

#include "PlayerTestRig.h"
#include "platform/engine/Time.h"
#include "platform/kit/HeadZone.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"

namespace fl {
namespace {

using test::PlayerRig;

// Counts a handler's notifications and checks who sent them.
struct Listener {
  WeaponHandler* expected = nullptr;
  int bullets = 0, ammo = 0, finished = 0;
  std::vector<int> finishedAt;  // magazine and reserve seen when AmmoFinished came
  bool wrongSender = false;
  void OnBullets(WeaponHandler* s, const EventArgs&) {
    ++bullets;
    wrongSender |= s != expected;
  }
  void OnAmmo(WeaponHandler* s, const EventArgs&) {
    ++ammo;
    wrongSender |= s != expected;
  }
  void OnFinished(WeaponHandler* s, const EventArgs&) {
    ++finished;
    finishedAt.push_back(s->BulletsLeft() * 1000 + s->Ammo());
    wrongSender |= s != expected;
  }
  void Attach(WeaponHandler* w) {
    expected = w;
    w->BulletsChanged.Add(this, &Listener::OnBullets);
    w->AmmoChanged.Add(this, &Listener::OnAmmo);
    w->AmmoFinished.Add(this, &Listener::OnFinished);
  }
};

TEST(WeaponHandler, SettingRoundsRaisesTheirEventsWithTheWeaponAsSender) {
  PlayerRig r;
  WeaponHandler* w = r.rack->CurrentWeapon();
  ASSERT_NE(w, nullptr);
  Listener l;
  l.Attach(w);
  w->SetBulletsLeft(7);
  w->SetAmmo(40);
  w->SetAmmo(40);  // the same value again is still a write
  EXPECT_EQ(w->BulletsLeft(), 7);
  EXPECT_EQ(w->Ammo(), 40);
  EXPECT_EQ(l.bullets, 1);
  EXPECT_EQ(l.ammo, 2);
  EXPECT_FALSE(l.wrongSender);
  // Emptying both by hand is not a shot: no AmmoFinished.
  w->SetBulletsLeft(0);
  w->SetAmmo(0);
  EXPECT_EQ(l.finished, 0);
}

TEST(WeaponHandler, AmmoFinishedComesOnlyAfterTheShotThatEmptiesMagazineAndReserve) {
  struct Case {
    const char* name;
    int bullets, ammo;
  };
  const Case cases[] = {{"two in the magazine, none in reserve", 2, 0},
                        {"one in the magazine, one in reserve", 1, 1},
                        {"empty magazine, three in reserve", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig r;
    WeaponHandler* w = r.rack->CurrentWeapon();
    w->SetBulletsLeft(c.bullets);
    w->SetAmmo(c.ammo);
    Listener l;
    l.Attach(w);
    // Hold the trigger long enough for every round, including reloads.
    int shotsBefore = w->shotsFired();
    for (int i = 0; i < 40 && l.finished == 0; ++i) {
      r.HoldMouse(MouseButton::Left, 10);
      EXPECT_EQ(l.finished, w->BulletsLeft() == 0 && w->Ammo() == 0 ? 1 : 0);
    }
    EXPECT_EQ(w->shotsFired() - shotsBefore, c.bullets + c.ammo);
    ASSERT_EQ(l.finished, 1);
    EXPECT_EQ(l.finishedAt[0], 0);
    // Pulling the trigger on an empty weapon raises nothing more.
    r.HoldMouse(MouseButton::Left, 30);
    EXPECT_EQ(l.finished, 1);
    EXPECT_FALSE(l.wrongSender);
  }
}

TEST(WeaponHandler, HeldFireKeepsTheWeaponsRate) {
  PlayerRig r;
  WeaponHandler* w = r.rack->CurrentWeapon();
  ASSERT_TRUE(w->automatic);
  w->SetBulletsLeft(w->bulletsPerClip);
  const int before = w->shotsFired();
  r.HoldMouse(MouseButton::Left, 120);  // two seconds
  const int shots = w->shotsFired() - before;
  EXPECT_NEAR(shots, static_cast<int>(2 * w->fireRate), 1.5);
}

TEST(WeaponHandler, ASingleShotWeaponFiresOncePerPull) {
  PlayerRig r;
  const int pistol = r.Slot("Pistol");
  ASSERT_GE(pistol, 0);
  r.player->StartRoutine(r.rack->SelectWeapon(pistol, false, false));
  r.Seconds(1);
  WeaponHandler* w = r.rack->CurrentWeapon();
  ASSERT_EQ(w, r.Weapon("Pistol"));
  ASSERT_FALSE(w->automatic);
  const int before = w->shotsFired();
  r.HoldMouse(MouseButton::Left, 90);
  EXPECT_EQ(w->shotsFired() - before, 1);
  r.Seconds(0.5);
  r.HoldMouse(MouseButton::Left, 2);
  EXPECT_EQ(w->shotsFired() - before, 2);
}

TEST(WeaponHandler, ReloadMovesRoundsFromTheReserveAfterTheReloadTime) {
  PlayerRig r;
  WeaponHandler* w = r.rack->CurrentWeapon();
  w->SetBulletsLeft(5);
  w->SetAmmo(100);
  r.Tap(Key::R);
  EXPECT_TRUE(w->reloading());
  r.Seconds(w->reloadTime * 0.5);
  EXPECT_EQ(w->BulletsLeft(), 5);  // nothing moves until the reload is done
  r.Seconds(w->reloadTime * 0.5 + 0.1);
  EXPECT_FALSE(w->reloading());
  EXPECT_EQ(w->BulletsLeft(), w->bulletsPerClip);
  EXPECT_EQ(w->Ammo(), 100 - (w->bulletsPerClip - 5));

  // Less in reserve than the magazine lacks: all of it goes in.
  w->SetBulletsLeft(0);
  w->SetAmmo(4);
  r.Tap(Key::R);
  r.Seconds(w->reloadTime + 0.1);
  EXPECT_EQ(w->BulletsLeft(), 4);
  EXPECT_EQ(w->Ammo(), 0);
}

// What the route mover relies on: fire and zoom are held back while it
// carries the player; reload and switching are not.
TEST(WeaponHandler, LockedFireAndZoomAreIgnoredButReloadAndSwitchWork) {
  PlayerRig r;
  WeaponHandler* w = r.rack->CurrentWeapon();
  w->SetBulletsLeft(10);
  w->SetAmmo(60);
  r.input->LockLook();
  r.input->LockMovement();
  r.input->LockFire();
  r.input->LockZoom();
  const int before = w->shotsFired();
  r.HoldMouse(MouseButton::Left, 30);
  r.HoldMouse(MouseButton::Right, 2);
  EXPECT_EQ(w->shotsFired(), before);
  EXPECT_EQ(w->BulletsLeft(), 10);
  EXPECT_FALSE(r.player->zoomed);

  r.Tap(Key::R);
  r.Seconds(w->reloadTime + 0.1);
  EXPECT_EQ(w->BulletsLeft(), w->bulletsPerClip);

  int changes = 0;
  r.rack->WeaponChanged.AddListener(&changes, [&](int, const EventArgs&) { ++changes; });
  r.Tap(Key::Q);
  r.Seconds(1);
  EXPECT_EQ(changes, 1);
  EXPECT_NE(r.rack->CurrentWeapon(), w);

  r.input->UnlockFire();
  r.input->UnlockZoom();
  r.HoldMouse(MouseButton::Right, 2);
  EXPECT_TRUE(r.player->zoomed);
  WeaponHandler* now = r.rack->CurrentWeapon();
  const int nowBefore = now->shotsFired();
  r.HoldMouse(MouseButton::Left, 5);
  EXPECT_GT(now->shotsFired(), nowBefore);
}

TEST(WeaponHandler, ZoomNarrowsTheViewToTheWeaponsFieldOfView) {
  PlayerRig r;
  WeaponHandler* w = r.rack->CurrentWeapon();
  EXPECT_FLOAT_EQ(r.look->fieldOfView, r.look->normalFieldOfView);
  r.HoldMouse(MouseButton::Right, 2);
  ASSERT_TRUE(r.player->zoomed);
  r.Seconds(1);
  EXPECT_FLOAT_EQ(r.look->fieldOfView, w->zoomFieldOfView);
  r.player->zoomed = false;  // the route mover leaves aiming down the sights so
  r.Seconds(1);
  EXPECT_FLOAT_EQ(r.look->fieldOfView, r.look->normalFieldOfView);
}

// A soldier standing still (all ranges 0) with a body and a head zone.
// Handles: a soldier shot dead is replaced by its dead body.
struct Target {
  Ref<SceneObject> object;
  Ref<SoldierBrain> brain;
  Ref<SoldierDamage> damage;
  explicit Target(Vector3 at, float bodyHeight = 1.5f) {
    object = SceneObject::Create("Enemy");
    object->SetLayer(Layers::Soldier);
    object->transform().SetPosition(at);
    auto* body = object->AddComponent<CapsuleCollider>();
    body->radius = 0.35f;
    body->height = bodyHeight;
    body->center = {0, bodyHeight / 2, 0};
    damage = object->AddComponent<SoldierDamage>();
    damage->hitPoints = 100;
    brain = object->AddComponent<SoldierBrain>();
    brain->factionNum = 2;
    SceneObject* head = SceneObject::Create("Head", &object->transform());
    head->SetLayer(Layers::Soldier);
    head->transform().SetLocalPosition({0, 1.7f, 0});
    head->AddComponent<SphereCollider>()->radius = 0.15f;
    head->AddComponent<HeadZone>();
  }
};

struct HeadshotLog {
  std::vector<std::string> order;
  SoldierBrain* sender = nullptr;
  int headshots = 0;
  void OnHeadshot(SoldierBrain* b, const EventArgs&) {
    ++headshots;
    sender = b;
    order.push_back("headshot");
  }
  bool diedOfHeadshot = false;
  void OnDied(SoldierBrain* b, const EventArgs&) {
    order.push_back("died");
    diedOfHeadshot = b->headshotReceived;
  }
};

TEST(WeaponHandler, AShotInTheHeadIsAHeadshotFromThatSoldier) {
  // The head above the body, and the head sunk into the top of a tall body
  // (the ray meets the body first, then goes through the head).
  for (float bodyHeight : {1.5f, 1.8f}) {
    SCOPED_TRACE(bodyHeight);
    PlayerRig r;
    Target decoy({3, 0, 10}, bodyHeight);
    Target t({0, 0, 10}, bodyHeight);
    r.Frames(2);
    // Aim at the head: the eye is at 1.6, the head at 1.7, ten metres ahead.
    WeaponHandler* w = r.Weapon("Sniper");
    r.player->StartRoutine(r.rack->SelectWeapon(w->weaponNumber, false, false));
    r.Seconds(1);
    r.look->rotationY = std::atan2(0.1f, 10.0f) * Mathf::Rad2Deg;
    r.look->Snap();
    HeadshotLog log;
    r.player->HeadshotDelivered.Add(&log, &HeadshotLog::OnHeadshot);
    t.brain->Died.Add(&log, &HeadshotLog::OnDied);
    // Compared by address only: the soldier is gone by then.
    const SoldierBrain* shotAt = t.brain.get();
    r.HoldMouse(MouseButton::Left, 2);
    EXPECT_EQ(log.headshots, 1);
    EXPECT_EQ(log.sender, shotAt);
    EXPECT_TRUE(log.diedOfHeadshot);
    EXPECT_FALSE(t.object);  // replaced by its dead body
    // Counted before the kill, so a kill that ends the mission already has it.
    ASSERT_EQ(log.order.size(), 2u);
    EXPECT_EQ(log.order[0], "headshot");
    EXPECT_EQ(log.order[1], "died");
    EXPECT_FALSE(decoy.damage->dead());
  }
}

TEST(WeaponHandler, AWallInFrontOfTheHeadStopsTheShot) {
  PlayerRig r;
  Target t({0, 0, 10});
  test::MakeBox("Wall", {0, 1.5f, 6}, {4, 3, 0.3f});
  r.Frames(2);
  r.look->rotationY = std::atan2(0.1f, 10.0f) * Mathf::Rad2Deg;
  r.look->Snap();
  HeadshotLog log;
  r.player->HeadshotDelivered.Add(&log, &HeadshotLog::OnHeadshot);
  r.HoldMouse(MouseButton::Left, 20);
  EXPECT_GT(r.rack->CurrentWeapon()->shotsFired(), 0);
  EXPECT_EQ(log.headshots, 0);
  EXPECT_FLOAT_EQ(t.damage->hitPoints, 100.0f);
}

TEST(WeaponHandler, ABodyShotHurtsWithoutAHeadshot) {
  PlayerRig r;
  Target t({0, 0, 10});
  r.Frames(2);
  WeaponHandler* w = r.rack->CurrentWeapon();
  // Aim at the chest, a metre below the eye.
  r.look->rotationY = -std::atan2(0.6f, 10.0f) * Mathf::Rad2Deg;
  r.look->Snap();
  HeadshotLog log;
  r.player->HeadshotDelivered.Add(&log, &HeadshotLog::OnHeadshot);
  r.player->zoomed = true;  // steadier
  r.Seconds(0.5);
  r.HoldMouse(MouseButton::Left, 1);
  EXPECT_EQ(log.headshots, 0);
  EXPECT_FLOAT_EQ(t.damage->hitPoints, 100.0f - static_cast<float>(w->damage));
  EXPECT_FALSE(t.brain->headshotReceived);
}

}  // namespace
}  // namespace fl
