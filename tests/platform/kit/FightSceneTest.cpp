// A small battle, headless: the player with a rifle against three enemies
// who charge. Steered as a player steers (drags to aim, the trigger, zoom
// and reload), the player wins with at least one headshot; left alone, the
// player dies, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlayerTestRig.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/HeadZone.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"

namespace fl {
namespace {

using test::PlayerRig;

struct Enemy {
  Ref<SceneObject> object;
  Ref<SoldierBrain> brain;
  Ref<Collider> head;
};

// An enemy from the game's own template, given the ranges a level gives the
// wave it belongs to.
Enemy MakeEnemy(const char* name, Vector3 feet) {
  Enemy e;
  std::string err;
  auto tmpl = SceneLoader::LoadTemplate("Templates/EnemySoldier", &err);
  EXPECT_TRUE(tmpl) << err;
  if (!tmpl) return e;
  SceneObject* o = Instantiate(tmpl, feet, Quaternion::Euler(0, 180, 0));  // facing the player
  o->SetName(name);
  auto* brain = o->GetComponent<SoldierBrain>();
  brain->shootRange = 18;
  brain->attackRange = 40;
  brain->listenRange = 50;
  e.object = o;
  e.brain = brain;
  if (HeadZone* head = o->GetComponentInChildren<HeadZone>()) e.head = head->sceneObject().GetComponent<Collider>();
  EXPECT_TRUE(e.head);
  return e;
}

struct Battle {
  PlayerRig rig;
  std::vector<Enemy> enemies;
  int died = 0, headshots = 0, kills = 0;

  Battle() {
    const Vector3 at[] = {{-7, 0, 24}, {0, 0, 27}, {7, 0, 22}};
    const char* names[] = {"Enemy1", "Enemy2", "Enemy3"};
    for (int i = 0; i < 3; ++i) enemies.push_back(MakeEnemy(names[i], at[i]));
    rig.player->Died.AddListener(this, [this](PlayerCharacter*, const EventArgs&) { ++died; });
    rig.player->HeadshotDelivered.AddListener(this, [this](SoldierBrain*, const EventArgs&) { ++headshots; });
    for (Enemy& e : enemies) e.brain->Died.AddListener(this, [this](SoldierBrain*, const EventArgs&) { ++kills; });
    rig.Frames(1);
    // They charge.
    for (Enemy& e : enemies) e.brain->GoToPosition(rig.object->transform().position(), true);
  }
  bool AllDead() const {
    return std::none_of(enemies.begin(), enemies.end(), [](const Enemy& e) { return static_cast<bool>(e.object); });
  }
};

// Plays the player's side through the input a person would give: a finger
// dragging the view onto the nearest enemy's head, the trigger while on it,
// zoom once, and reload between targets when the magazine runs low.
class Shooter {
 public:
  explicit Shooter(PlayerRig& r) : r_(r) {}

  void Step(const std::vector<Enemy>& enemies) {
    const Transform& eye = *r_.look->myTransform;
    const Collider* aim = Nearest(enemies, eye.position());
    bool onTarget = false;
    if (aim) {
      const Vector3 to = aim->WorldCenter() - eye.position();
      const float wantYaw = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
      const float wantPitch = std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * Mathf::Rad2Deg;
      const Vector3 f = eye.forward();
      const float yaw = std::atan2(f.x, f.z) * Mathf::Rad2Deg;
      const float pitch = std::asin(Mathf::Clamp(f.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
      const float dYaw = Mathf::DeltaAngle(yaw, wantYaw);
      const float dPitch = wantPitch - pitch;
      // A hand moves the finger only so fast.
      const float stepDeg = 6.0f;
      const float k = r_.look->degreesPerPixel * r_.look->sensitivity *
                      (r_.look->fieldOfView / r_.look->normalFieldOfView);
      Vector2 next = finger_ + Vector2(Mathf::Clamp(dYaw * 0.5f, -stepDeg, stepDeg),
                                       Mathf::Clamp(dPitch * 0.5f, -stepDeg, stepDeg)) / k;
      if (!down_) {
        Input::PushPointer({PointerEvent::Phase::Down, 1, finger_, false});
        down_ = true;
      }
      Input::PushPointer({PointerEvent::Phase::Move, 1, next, false});
      finger_ = next;
      onTarget = std::fabs(dYaw) < 0.4f && std::fabs(dPitch) < 0.4f;
    }
    if (!zoomed_) {
      Input::PushMouseButton(MouseButton::Right, true);
      Input::PushMouseButton(MouseButton::Right, false);
      zoomed_ = true;
    }
    // Between targets with half a magazine or less: reload.
    WeaponHandler* w = r_.rack->CurrentWeapon();
    if (w && w->BulletsLeft() <= w->bulletsPerClip / 2 && w->Ammo() > 0 && !w->reloading() && !onTarget) {
      Input::PushKey(Key::R, true);
      Input::PushKey(Key::R, false);
      ++reloads;
    }
    if (onTarget != firing_) {
      Input::PushMouseButton(MouseButton::Left, onTarget);
      firing_ = onTarget;
    }
    // Keep the finger on the glass: wrap it back to the middle off screen.
    if (finger_.x < 100 || finger_.x > 1180 || finger_.y < 100 || finger_.y > 620) {
      Input::PushPointer({PointerEvent::Phase::Up, 1, finger_, false});
      finger_ = {640, 360};
      down_ = false;
    }
  }
  int reloads = 0;

 private:
  static const Collider* Nearest(const std::vector<Enemy>& enemies, Vector3 from) {
    const Collider* best = nullptr;
    float bestD = 1e9f;
    for (const Enemy& e : enemies) {
      if (!e.head || !e.object) continue;
      float d = Vector3::Distance(from, e.head->WorldCenter());
      if (d < bestD) {
        bestD = d;
        best = e.head.get();
      }
    }
    return best;
  }
  PlayerRig& r_;
  Vector2 finger_{640, 360};
  bool down_ = false, zoomed_ = false, firing_ = false;
};

TEST(FightScene, APlayerWhoAimsAndFiresKillsAllThreeWithAHeadshot) {
  Battle b;
  WeaponHandler* rifle = b.rig.Weapon("AssaultRifle");
  ASSERT_NE(rifle, nullptr);
  b.rig.player->StartRoutine(b.rig.rack->SelectWeapon(rifle->weaponNumber, false, false));
  // A part-spent magazine: the fight needs a reload.
  rifle->SetBulletsLeft(6);
  rifle->SetAmmo(90);
  Shooter shooter(b.rig);
  for (int frame = 0; frame < 60 * 40 && !b.AllDead() && b.died == 0; ++frame) {
    shooter.Step(b.enemies);
    b.rig.Frames(1);
  }
  EXPECT_TRUE(b.AllDead());
  EXPECT_EQ(b.kills, 3);
  EXPECT_GE(b.headshots, 1);
  EXPECT_EQ(b.died, 0);
  EXPECT_FALSE(b.rig.player->isDead());
  EXPECT_GE(shooter.reloads, 1);
  EXPECT_LT(rifle->Ammo(), 90);
}

TEST(FightScene, LeftAloneThePlayerIsKilledByTheChargeAndDiesOnce) {
  Battle b;
  for (int frame = 0; frame < 60 * 120 && b.died == 0; ++frame) b.rig.Frames(1);
  EXPECT_EQ(b.died, 1);
  EXPECT_TRUE(b.rig.player->isDead());
  EXPECT_LE(b.rig.player->hitPoints(), 0.0f);
  // The enemies stopped on a dead player; nothing raises Died again.
  b.rig.Seconds(5);
  EXPECT_EQ(b.died, 1);
  EXPECT_EQ(b.kills, 0);
}

}  // namespace
}  // namespace fl
