/*
 * Builds soldiers from the shipped ally and enemy templates and tests them as whole objects:
 * colliders, death, combat, sound and animation. Each test starts a seeded engine, lays the
 * ground, instantiates the templates and advances frames, either directly or through RunUntil. The
 * combat tests subscribe a small recorder to ShotFired, then compare its record with what the
 * animator or audio reports. Recorders are locals whose address is handed to the event, so they
 * must outlive the frames being run.
 */
#include <gtest/gtest.h>

#include "SoldierTestRig.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/AnimationPlayer.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/SoldierAnimator.h"

namespace fl {
namespace {

using namespace soldiertest;

// Uses EXPECT because gtest's fatal ASSERT macros need a function that returns void. A failed load
// therefore comes back as null, and the caller must assert on the result before instantiating it.
std::shared_ptr<ObjectTemplate> LoadTemplate(const std::string& path) {
  std::string err;
  auto t = SceneLoader::LoadTemplate(path, &err);
  EXPECT_TRUE(t) << err;
  return t;
}

// When a soldier last fired, and how often.
struct ShotClock {
  // Holds -1 until the first shot, so a reader must check shots before treating the difference
  // from the current time as a real interval.
  double last = -1;
  int shots = 0;
  void OnShot(SoldierBrain*, const EventArgs&) {
    last = Time::time();
    ++shots;
  }
};

TEST(SoldierTemplates, BothSidesBuildWithHeadZoneBodyAndDeadBody) {
  struct Case {
    const char* path;
    int faction;
  };
  for (const Case& c : {Case{"Templates/AllySoldier", 1}, Case{"Templates/EnemySoldier", 2}}) {
    Engine e(SoldierEngineOptions());
    AddGround();
    auto tmpl = LoadTemplate(c.path);
    ASSERT_TRUE(tmpl);
    // Turned by 180 degrees to face the origin, from where both rays are cast along +Z.
    SceneObject* s = Instantiate(tmpl, Vector3{0, 0, 10}, Quaternion::Euler(0, 180, 0));
    ASSERT_NE(s, nullptr) << c.path;
    auto* brain = s->GetComponent<SoldierBrain>();
    auto* damage = s->GetComponent<SoldierDamage>();
    ASSERT_TRUE(brain && damage) << c.path;
    EXPECT_EQ(brain->factionNum, c.faction);
    EXPECT_EQ(s->layer(), Layers::Soldier);
    ASSERT_TRUE(damage->deadBodyTemplate) << c.path;
    e.Frame();

    // A ray at head height meets the head zone; one at the chest, the body.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1.62f, 0}, {0, 0, 1}, 50, &hit)) << c.path;
    HeadZone* zone = hit.collider->sceneObject().GetComponent<HeadZone>();
    ASSERT_NE(zone, nullptr) << c.path;
    EXPECT_EQ(zone->owner(), damage);
    ASSERT_TRUE(Physics::Raycast({0, 1.1f, 0}, {0, 0, 1}, 50, &hit)) << c.path;
    // The same lookup that found the zone at head height must find nothing here, or a chest hit
    // would count as a headshot.
    EXPECT_EQ(hit.collider->sceneObject().GetComponent<HeadZone>(), nullptr);
    EXPECT_EQ(hit.collider->attachedRigidbody(), nullptr);
    // The collider has no rigidbody to lead back to the soldier, so the damage component has to be
    // reachable through the parent chain.
    EXPECT_EQ(hit.collider->sceneObject().GetComponentInParent<SoldierDamage>(), damage);

    // A headshot through the zone leaves a dead body that carries both falls.
    zone->owner()->ApplyDamage(1, true, hit.point, {0, 0, 1});
    EXPECT_TRUE(brain->headshotReceived);
    // One point of damage flagged as a headshot is enough, and the body must exist as soon as
    // ApplyDamage returns, with no frame in between.
    SceneObject* body = damage->deadBody.get();
    ASSERT_NE(body, nullptr) << c.path;
    auto* anim = body->GetComponent<AnimationPlayer>();
    ASSERT_NE(anim, nullptr) << c.path;
    EXPECT_NE(anim->State("SoldierFallBack"), nullptr);
    EXPECT_NE(anim->State("SoldierFallHeadshot"), nullptr);
    EXPECT_NEAR(Vector3::Distance(body->transform().position(), {0, 0, 10}), 0.0f, 0.02f);
    ASSERT_TRUE(anim->Play("SoldierFallHeadshot"));
    // At 60 frames a second this is two seconds, by which time the fall must have ended by itself.
    e.RunFrames(120);
    EXPECT_FALSE(anim->isPlaying());
    // Fallen: the body part lies flat.
    Transform* part = body->transform().Find("Body");
    ASSERT_NE(part, nullptr);
    // The y of a unit up vector is the cosine of its tilt: 1 when upright, 0 when flat. Below 0.2
    // means tilted at least about 78 degrees, and fabs accepts a fall to either side.
    EXPECT_LT(std::fabs(part->up().y), 0.2f) << c.path;
  }
}

TEST(SoldierTemplates, AnAllySquadBeatsAnEnemyPairAtItsOwnRanges) {
  Engine e(SoldierEngineOptions());
  AddGround();
  auto ally = LoadTemplate("Templates/AllySoldier");
  auto enemy = LoadTemplate("Templates/EnemySoldier");
  ASSERT_TRUE(ally && enemy);
  std::vector<Ref<SoldierBrain>> allies, enemies;
  for (int i = 0; i < 3; ++i)
    allies.emplace_back(Instantiate(ally, Vector3{i * 2.0f, 0, 0}, Quaternion::Identity())->GetComponent<SoldierBrain>());
  for (int i = 0; i < 2; ++i) {
    auto* b = Instantiate(enemy, Vector3{i * 3.0f, 0, 30}, Quaternion::Euler(0, 180, 0))->GetComponent<SoldierBrain>();
    // Only the enemies get ranges here; the allies keep those of their template. The widest gap
    // between opponents at the start is about 30.3 (4 across, 30 ahead), inside the attack range
    // of 40.
    SetRanges(b, 30, 40, 50);
    enemies.emplace_back(b);
  }
  // Every shot is heard at the muzzle.
  struct ShotLog {
    int shots = 0;
    size_t voices = 0;
    void OnShot(SoldierBrain*, const EventArgs&) {
      ++shots;
      // Keeps the peak, since voices may have ended by the time the fight is over.
      voices = std::max(voices, AudioPlayback::Get().VoiceCount());
    }
  } shotLog;
  allies[0]->ShotFired.Add(&shotLog, &ShotLog::OnShot);
  // Counts handles that still convert to true; a soldier replaced by its dead body no longer does.
  auto alive = [](const std::vector<Ref<SoldierBrain>>& v) {
    return std::count_if(v.begin(), v.end(), [](const Ref<SoldierBrain>& b) { return static_cast<bool>(b); });
  };
  // Stops when either side is gone, so true only means the fight was decided within 120 seconds.
  // The next two checks say who won.
  EXPECT_TRUE(RunUntil(e, 120, [&] { return alive(enemies) == 0 || alive(allies) == 0; }));
  EXPECT_EQ(alive(enemies), 0);
  EXPECT_GT(alive(allies), 0);
  EXPECT_GT(shotLog.shots, 0);
  EXPECT_GE(shotLog.voices, 1u);
}

// The brain's rifles never run dry; the animator shows a magazine change
// once the firing has stopped for a moment, never hard on a shot.
TEST(SoldierTemplates, ASoldierChangesMagazinesOnceTheFiringStops) {
  Engine e(SoldierEngineOptions());
  AddGround();
  auto ally = LoadTemplate("Templates/AllySoldier");
  auto enemy = LoadTemplate("Templates/EnemySoldier");
  ASSERT_TRUE(ally && enemy);
  SceneObject* shooter = Instantiate(ally, Vector3{0, 0, 0}, Quaternion::Identity());
  auto* animator = shooter->GetComponent<SoldierAnimator>();
  ASSERT_NE(animator, nullptr);
  animator->reloadAfterShots = 2;
  Ref<SoldierBrain> target(
      Instantiate(enemy, Vector3{0, 0, 25}, Quaternion::Euler(0, 180, 0))->GetComponent<SoldierBrain>());
  SetRanges(target, 30, 40, 50);
  ShotClock clock;
  shooter->GetComponent<SoldierBrain>()->ShotFired.Add(&clock, &ShotClock::OnShot);
  int reloads = 0;
  std::string before = animator->current();
  // Runs for at most 3600 frames, one minute. It goes on after the first reload while the target
  // lives, so later reloads are checked against the lull as well.
  for (int frame = 0; frame < 60 * 60 && !(reloads > 0 && !target); ++frame) {
    e.RunFrames(1);
    const std::string& now = animator->current();
    // Counts the change into "reload", so an animation lasting many frames is one reload.
    if (now == "reload" && before != "reload") {
      ++reloads;
      // The 0.05 seconds of slack equal three frames at 60 a second.
      EXPECT_GE(Time::time() - clock.last, animator->reloadLull - 0.05) << "a reload hard on a shot";
    }
    before = now;
  }
  EXPECT_GE(clock.shots, 2);
  EXPECT_GT(reloads, 0);
}

// Crouched to fire, a soldier's pose kicks at full speed with each shot and
// holds still between shots, however many shots and pauses follow.
TEST(SoldierTemplates, ACrouchedSoldierKicksOnEachShotAndHoldsStillBetween) {
  Engine e(SoldierEngineOptions());
  AddGround();
  auto ally = LoadTemplate("Templates/AllySoldier");
  auto enemy = LoadTemplate("Templates/EnemySoldier");
  ASSERT_TRUE(ally && enemy);
  SceneObject* shooter = Instantiate(ally, Vector3{0, 0, 0}, Quaternion::Identity());
  auto* animator = shooter->GetComponent<SoldierAnimator>();
  auto* anim = shooter->GetComponent<AnimationPlayer>();
  ASSERT_TRUE(animator && anim);
  animator->crouchWhenFiring = true;
  animator->reloadAfterShots = 100000;  // no magazine change in between
  Ref<SoldierBrain> target(
      Instantiate(enemy, Vector3{0, 0, 25}, Quaternion::Euler(0, 180, 0))->GetComponent<SoldierBrain>());
  SetRanges(target, 0, 0, 0);  // stands and takes it
  ShotClock clock;
  shooter->GetComponent<SoldierBrain>()->ShotFired.Add(&clock, &ShotClock::OnShot);
  int kicks = 0, stills = 0;
  for (int frame = 0; frame < 60 * 30 && target; ++frame) {
    e.RunFrames(1);
    // Before the first shot, last is -1 and the interval would exceed 0.7 at once, so such frames
    // would wrongly be judged as stillness after a shot.
    if (animator->current() != "crouch_fire" || clock.shots == 0) continue;
    const AnimationState* s = anim->State("crouch_fire");
    ASSERT_NE(s, nullptr);
    const double since = Time::time() - clock.last;
    // A frame lasts about 0.0167 seconds, so less than 0.01 can only be the frame of the shot
    // itself. Between 0.01 and 0.7 the kick may still be playing out, and nothing is checked.
    if (since < 0.01) {
      EXPECT_EQ(s->speed, 1.0f) << "shot " << clock.shots;
      ++kicks;
    } else if (since > 0.7) {
      EXPECT_EQ(s->speed, 0.0f) << "after shot " << clock.shots;
      ++stills;
    }
  }
  // Without these minimums the test would pass even if the soldier never crouched to fire and the
  // loop checked nothing.
  EXPECT_GE(kicks, 3);
  EXPECT_GE(stills, 3);
}

}  // namespace
}  // namespace fl
