/*
 * Checks the war explosions, from the pooled effect to the shake of the view, on small scenes
 * built from JSON text. The fixture builds and awakens a scene, then swaps in its own blast
 * template before the first frame, which is when the pool is filled. With no launchers, tests
 * drive the pool, the landing point and the shake by hand. With launchers, the manager's timed
 * sequences take pool members, place them round the target, play a sound and ask for a shake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AmbienceScene.h"
#include "game/ambience/CameraShake.h"
#include "game/ambience/Explosion.h"
#include "game/ambience/FlashLight.h"
#include "support/DrawingRenderer.h"
#include "game/ambience/ObjectPooler.h"
#include "game/ambience/WarExplosionsManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"

namespace fl {
namespace {

using test::AmbienceScene;

// Used in place of the template named in the scene, so that the numbers are known: the effect
// lives 3 s, and its flash starts at 4 and loses 2 a second. The height of -50 shows when a member
// still lies where the template put it.
const char* kBlast = R"({"name": "Blast", "position": [0, -50, 0], "components": [
    {"type": "Explosion", "lifeTime": 3},
    {"type": "ParticleEffect", "burstCount": 8, "emissionRate": 0}],
  "children": [{"name": "Flash", "components": [
    {"type": "Light", "intensity": 4, "range": 20}, {"type": "FlashLight", "LightMult": 2}]}]})";

struct Field {
  std::string name, value;
};

// Each field is written with a leading comma, so the text must follow a member that is already
// there. Values go in raw: poolSize with "1" becomes the number 1, and a string value would need
// quotes of its own.
std::string Fields(const std::vector<Field>& fields) {
  std::string out;
  for (const Field& f : fields) out += R"(, ")" + f.name + R"(": )" + f.value;
  return out;
}

// The manager comes first, so it is created before the player's own parts
// have found each other.
std::string Battlefield(const std::vector<Field>& manager, const std::vector<Field>& pool, bool withPlayer,
                        const std::string& extra = "") {
  std::string player = withPlayer ? R"(, {"name": "FPS Player", "position": [0, 2, 0], "components": [
        {"type": "PlayerCharacter"}], "children": [{"name": "View", "position": [0, 1.6, 0], "components": [
        {"type": "AimLook", "shouldSlerp": false}]}]})"
                                  : R"(, {"name": "Main Camera", "position": [30, 5, -20], "components": [
        {"type": "Camera"}]})";
  return R"({"objects": [
    {"name": "Explosions", "components": [{"type": "WarExplosionsManager",
      "explosionsPooler": {"ref": "/Pool", "component": "ObjectPooler"})" +
         Fields(manager) + R"(}]},
    {"name": "Pool", "components": [{"type": "ObjectPooler", "objectTemplate": {"template": "Templates/ExplosionEffect"})" +
         Fields(pool) + "}]}" + player + extra + "]}";
}

class Explosions : public ::testing::Test {
 protected:
  void Build(const std::vector<Field>& manager, const std::vector<Field>& pool = {}, bool withPlayer = true,
             const std::string& extra = "") {
    scene_.Build(Battlefield(manager, pool, withPlayer, extra));
    scene_.Awaken();
    manager_ = &AmbienceScene::Get<WarExplosionsManager>("Explosions");
    pool_ = &AmbienceScene::Get<ObjectPooler>("Pool");
    // Replaces the template while the pool is still empty. The first frame makes the members, so a
    // change after it would come too late for them.
    pool_->objectTemplate = AmbienceScene::Template(kBlast, "Blast");
  }
  int TakenCount() const {
    int n = 0;
    for (const auto& m : pool_->pooledObjects) n += m->activeInHierarchy() ? 1 : 0;
    return n;
  }

  AmbienceScene scene_;
  WarExplosionsManager* manager_ = nullptr;
  ObjectPooler* pool_ = nullptr;
};

// ---- the pool ----

TEST(ExplosionPool, MakesItsMembersInactiveAndGrowsOnlyWhenAllAreTaken) {
  struct Case {
    int size;
    bool grow;
  };
  // The empty growing pool is the edge case: its first request finds nothing and adds a member,
  // which the second request returns. The fixed pool of 2 must answer null both times and stay at
  // 2.
  for (Case c : std::vector<Case>{{0, true}, {2, true}, {2, false}}) {
    AmbienceScene scene;
    scene.Build(R"({"objects": [{"name": "Pool", "components": [{"type": "ObjectPooler", "objectTemplate": {"template": "Templates/ExplosionEffect"}, "poolSize": )" +
                std::to_string(c.size) + R"(, "shouldGrow": )" + (c.grow ? "true" : "false") + "}]}]}");
    scene.Awaken();
    auto& pool = AmbienceScene::Get<ObjectPooler>("Pool");
    pool.objectTemplate = AmbienceScene::Template(kBlast, "Blast");
    scene.Frames(1);
    const std::string what = "size " + std::to_string(c.size) + (c.grow ? " growing" : " fixed");
    ASSERT_EQ(pool.pooledObjects.size(), static_cast<size_t>(c.size)) << what;
    for (const auto& m : pool.pooledObjects) {
      EXPECT_FALSE(m->activeSelf()) << what;
      EXPECT_EQ(m->transform().parent(), nullptr) << what;
      EXPECT_EQ(m->transform().position(), Vector3(0, -50, 0)) << what;
    }
    // Take every member; each answer is the first free one, still inactive.
    for (int i = 0; i < c.size; ++i) {
      // GetObject does not reserve what it returns. Without the SetActive(true) below, the next
      // turn would get the same member again and the comparison with member i would fail.
      SceneObject* m = pool.GetObject();
      ASSERT_EQ(m, pool.pooledObjects[static_cast<size_t>(i)].get()) << what;
      EXPECT_FALSE(m->activeSelf()) << what;
      m->SetActive(true);
    }
    // Exhausted: no member this time; a growing pool adds one for next time.
    EXPECT_EQ(pool.GetObject(), nullptr) << what;
    EXPECT_EQ(pool.pooledObjects.size(), static_cast<size_t>(c.size + (c.grow ? 1 : 0))) << what;
    SceneObject* next = pool.GetObject();
    if (c.grow) EXPECT_EQ(next, pool.pooledObjects.back().get()) << what;
    else EXPECT_EQ(next, nullptr) << what;
  }
}

TEST_F(Explosions, EffectReturnsToThePoolAfterItsLifetimeCountedFromEachActivation) {
  Build({{"totalLaunchers", "0"}}, {{"poolSize", "1"}});
  scene_.Frames(1);
  SceneObject* blast = pool_->GetObject();
  ASSERT_NE(blast, nullptr);
  blast->SetActive(true);
  scene_.Frames(60);  // 1 s
  EXPECT_TRUE(blast->activeSelf());
  // Taken back early, then reused: the first use's call must not cut the second short.
  blast->SetActive(false);
  blast->SetActive(true);
  const double reused = Time::time();
  // The first use was due to end 3 s after its activation, which is only 2 s into the second use
  // because 1 s had already passed. A call left over from it would give about 2.0 here and miss
  // the expected 3.0.
  ASSERT_TRUE(scene_.RunUntil([&] { return !blast->activeSelf(); }, 400));
  EXPECT_NEAR(Time::time() - reused, 3.0, 1.5 / 60);
  EXPECT_EQ(pool_->GetObject(), blast);
}

TEST_F(Explosions, FlashFadesFromItsAuthoredBrightnessOnEveryReuse) {
  test::InstallDrawingRenderer(scene_.engine());
  Build({{"totalLaunchers", "0"}}, {{"poolSize", "1"}});
  scene_.Frames(1);
  SceneObject* blast = pool_->GetObject();
  Light* light = blast->transform().Find("Flash")->sceneObject().GetComponent<Light>();
  // The first turn leaves the light dimmed, so the second finds out whether the brightness is
  // restored. A fade that went on from the current value would start well below 4.
  for (int use = 0; use < 2; ++use) {
    blast->SetActive(true);
    EXPECT_FLOAT_EQ(light->intensity, 4.0f) << use;
    scene_.Frames(30);
    EXPECT_NEAR(light->intensity, 4.0f - 2.0f * 0.5f, 2.0f / 60 + 1e-4f) << use;
    // By now 150 frames, or 2.5 s, have passed. A fade without a floor would stand at 4 - 5 = -1,
    // and the effect's 3 s life has not ended yet.
    scene_.Frames(120);
    EXPECT_GE(light->intensity, 0.0f) << use;
    blast->SetActive(false);
  }
}

// Only a picture shows the flash: headless, the light is left as authored.
TEST_F(Explosions, HeadlessTheFlashIsNotFaded) {
  Build({{"totalLaunchers", "0"}}, {{"poolSize", "1"}});
  scene_.Frames(1);
  SceneObject* blast = pool_->GetObject();
  ASSERT_NE(blast, nullptr);
  Light* light = blast->transform().Find("Flash")->sceneObject().GetComponent<Light>();
  blast->SetActive(true);
  scene_.Frames(30);
  EXPECT_FLOAT_EQ(light->intensity, 4.0f);
}

// ---- where explosions land ----

TEST(ExplosionPoint, FollowsTheSlantedRayOntoTheFirstSurface) {
  struct Case {
    const char* what;
    std::string ground;
    bool hits;
  };
  const std::string ground = R"(, {"name": "Ground", "position": [0, -0.5, 0], "layer": LAYER, "components": [
      {"type": "BoxCollider", "size": [2000, 1, 2000]}]})";
  auto onLayer = [&](int layer) {
    std::string g = ground;
    g.replace(g.find("LAYER"), 5, std::to_string(layer));
    return g;
  };
  // The third case has solid ground too, but the ray passes through it, so the result must match
  // open air: the candidate itself, at the target's height.
  const std::vector<Case> cases = {
      {"open air", "", false},
      {"ground", onLayer(Layers::Default), true},
      {"ground that rays ignore", onLayer(Layers::IgnoreRaycast), false},
  };
  for (const Case& c : cases) {
    AmbienceScene scene;
    scene.Build(Battlefield({{"totalLaunchers", "0"}, {"minExplosionDistFromPlayer", "8"},
                             {"maxExplosionDistFromPlayer", "20"}},
                            {{"poolSize", "0"}}, true, c.ground));
    scene.Awaken();
    auto& manager = AmbienceScene::Get<WarExplosionsManager>("Explosions");
    scene.Frames(1);
    Transform& target = *manager.Target();
    for (uint32_t seed : {3u, 17u, 99u}) {
      // Seeding twice with the same value replays the same numbers, so the test can work out the
      // expected point itself. It must draw the distance first and the angle second, as
      // GetExplosionPoint does; a swapped or added draw would make the two disagree.
      Random::Seed(seed);
      const float r = Random::Range(8.0f, 20.0f);
      const float theta = Random::Range(0.0f, 6.2831855f);
      const Vector3 o = Vector3(std::sin(theta), 0, std::cos(theta)) * r;
      const Vector3 candidate = target.position() + o;
      // The ray starts ten offsets behind the target and 40 above it, so it comes down at a slant
      // over the target and reaches the target's height exactly at the candidate.
      const Vector3 origin = target.position() - o * 10.0f + Vector3(0, 40, 0);
      Random::Seed(seed);
      const Vector3 got = manager.GetExplosionPoint(target);
      if (!c.hits) {
        EXPECT_LT(Vector3::Distance(got, candidate), 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(got.y, target.position().y) << c.what;
      } else {
        // On the ground, on the line from the origin through the candidate, beyond it.
        const Vector3 dir = candidate - origin;
        // Height 0 is the top of the ground, and t = 1 is the candidate. For a target about 2 up,
        // the ray falls 42 instead of 40, so t is about 1.05 and the explosion lands about 11 *
        // 1.05 - 10 = 1.55 offsets from the target, farther than the distance drawn.
        const float t = -origin.y / dir.y;
        // Within the collision world's contact margin of the ground's top.
        EXPECT_LT(Vector3::Distance(got, origin + dir * t), 0.05f) << c.what;
        EXPECT_GT(t, 1.0f) << c.what;
      }
    }
  }
}

// ---- the view shake ----

TEST_F(Explosions, ShakeGoesToThePlayersViewAndScalesWithDistance) {
  Build({{"totalLaunchers", "0"}, {"minExplosionDistFromPlayer", "10"}, {"minShakeDistance", "30"},
         {"maxShakeAmount", "2"}, {"shakeDuration", "0.5"}});
  ASSERT_TRUE(manager_->cameraShaker);
  SceneObject& view = AmbienceScene::Object("FPS Player").transform().Find("View")->sceneObject();
  EXPECT_EQ(&manager_->cameraShaker->sceneObject(), &view);
  EXPECT_EQ(manager_->Target(), &AmbienceScene::Object("FPS Player").transform());
  scene_.Frames(1);

  struct Case {
    float distance, amount;
  };
  // The amount is full up to 10, falls in a straight line and is 0 from 30 on: at 15 it is 2 * (30
  // - 15) / (30 - 10) = 1.5. The duration is set even when the amount is 0.
  for (Case c : std::vector<Case>{{5, 2}, {10, 2}, {15, 1.5f}, {20, 1}, {30, 0}, {80, 0}}) {
    manager_->ShakeCamera(c.distance);
    EXPECT_NEAR(manager_->cameraShaker->shakeAmount, c.amount, 1e-5f) << c.distance;
    EXPECT_NEAR(manager_->cameraShaker->shakeDuration, 0.5f, 1.0f / 60 + 1e-4f) << c.distance;
  }
  // No distance of falling shake: every explosion asks for none.
  manager_->minShakeDistance = 10;
  // The falling span is now 10 - 10 = 0, which leaves nothing to divide by. Zero wins even at
  // distance 0, where nearness would otherwise ask for the full 2.
  for (float d : {0.0f, 10.0f, 11.0f}) {
    manager_->ShakeCamera(d);
    EXPECT_EQ(manager_->cameraShaker->shakeAmount, 0.0f) << d;
  }
}

TEST_F(Explosions, WithoutAPlayerTheMainCameraShakesAndIsTheTarget) {
  Build({{"totalLaunchers", "1"}, {"explosionMinInterval", "0.5"}, {"explosionMaxInterval", "0.5"},
         {"minExplosionDistFromPlayer", "5"}, {"maxExplosionDistFromPlayer", "6"}},
        {{"poolSize", "3"}}, false);
  SceneObject& camera = AmbienceScene::Object("Main Camera");
  ASSERT_TRUE(manager_->cameraShaker);
  EXPECT_EQ(&manager_->cameraShaker->sceneObject(), &camera);
  ASSERT_TRUE(scene_.RunUntil([&] { return TakenCount() == 1; }, 60));
  for (const auto& m : pool_->pooledObjects) {
    if (!m->activeSelf()) continue;
    Vector3 off = m->transform().position() - camera.transform().position();
    // This scene has no ground, so the point stays at the camera's height and at the distance
    // drawn, between 5 and 6.
    EXPECT_NEAR(off.y, 0, 1e-3f);
    const float flat = std::sqrt(off.x * off.x + off.z * off.z);
    EXPECT_GE(flat, 5 - 1e-3f);
    EXPECT_LE(flat, 6 + 1e-3f);
  }
}

TEST_F(Explosions, ShakeRequestsDuringAShakeResetItsTimeButKeepItsStart) {
  Build({{"totalLaunchers", "0"}});
  scene_.Frames(1);
  CameraShake& shake = *manager_->cameraShaker;

  shake.ShakeCamera(2, 1, true, 5);
  EXPECT_TRUE(shake.isShaking);
  scene_.Frames(30);
  EXPECT_LT(shake.shakeAmount, 1.2f);
  // A distant explosion (amount 0) lengthens the running shake at its first strength.
  shake.ShakeCamera(0, 1, true, 5);
  // The request overwrites the time and the amount but not the start values. The next frame works
  // the amount out anew as the starting amount times time left over starting time, 2 * 1 / 1 = 2,
  // which replaces the 0 just asked for.
  EXPECT_EQ(shake.shakeDuration, 1.0f);
  EXPECT_EQ(shake.shakeAmount, 0.0f);
  scene_.Frames(1);
  EXPECT_FLOAT_EQ(shake.startAmount, 2.0f);
  EXPECT_FLOAT_EQ(shake.startDuration, 1.0f);
  EXPECT_FLOAT_EQ(shake.shakePercentage, 1.0f);
  EXPECT_FLOAT_EQ(shake.shakeAmount, 2.0f);

  // Longer than the start: the fraction goes above 1 and so does the amount.
  shake.ShakeCamera(0, 3, true, 5);
  scene_.Frames(1);
  EXPECT_FLOAT_EQ(shake.shakePercentage, 3.0f);
  EXPECT_FLOAT_EQ(shake.shakeAmount, 6.0f);

  ASSERT_TRUE(scene_.RunUntil([&] { return !shake.isShaking; }, 400));
  EXPECT_LE(shake.shakeDuration, 0.01f);
  EXPECT_NEAR(Mathf::DeltaAngle(0, shake.transform().localEulerAngles().z), 0.0f, 1e-3f);
}

TEST_F(Explosions, ShakeOffsetsTheLookAndEndsWithoutRoll) {
  Build({{"totalLaunchers", "0"}});
  scene_.Frames(1);
  CameraShake& shake = *manager_->cameraShaker;
  AimLook& look = *AmbienceScene::Object("FPS Player").transform().Find("View")->sceneObject().GetComponent<AimLook>();
  look.rotationY = 10;
  scene_.Frames(1);
  const Quaternion steady = shake.transform().localRotation();

  shake.ShakeCamera(5, 0.5f, false, 5);
  float largest = 0;
  scene_.RunUntil(
      [&] {
        largest = std::max(largest, Quaternion::Angle(steady, shake.transform().localRotation()));
        return !shake.isShaking;
      },
      120);
  EXPECT_GT(largest, 0.5f);
  // Up to 5 degrees on each of two axes combine to at most 5 * sqrt(2), about 7.07 degrees.
  EXPECT_LE(largest, 5.0f * std::sqrt(2.0f) + 1e-3f);
  const Vector3 e = shake.transform().localEulerAngles();
  EXPECT_NEAR(Mathf::DeltaAngle(0, e.z), 0.0f, 1e-3f);
  // The look takes its own rotation back on the next frame.
  scene_.Frames(1);
  EXPECT_LT(Quaternion::Angle(steady, shake.transform().localRotation()), 1e-3f);
}

// ---- the sequences ----

TEST_F(Explosions, SequencesWithAFixedPeriodExplodeInStep) {
  auto boom = AudioClip::Create("boom", 30.0);
  Build({{"totalLaunchers", "3"}, {"explosionMinInterval", "1"}, {"explosionMaxInterval", "1"},
         {"minExplosionDistFromPlayer", "10"}, {"maxExplosionDistFromPlayer", "25"},
         {"minExplosionScale", "0.5"}, {"maxExplosionScale", "2"}},
        {{"poolSize", "12"}});
  manager_->explosionSounds = {boom};
  const size_t voices0 = AudioPlayback::Get().VoiceCount();
  scene_.Frames(1);
  const double began = Time::time();

  ASSERT_TRUE(scene_.RunUntil([&] { return TakenCount() > 0; }, 120));
  EXPECT_NEAR(Time::time() - began, 1.0, 1.5 / 60);
  EXPECT_EQ(TakenCount(), 3);
  EXPECT_EQ(AudioPlayback::Get().VoiceCount() - voices0, 3u);
  EXPECT_TRUE(manager_->cameraShaker->isShaking);
  ASSERT_TRUE(scene_.RunUntil([&] { return TakenCount() > 3; }, 120));
  EXPECT_NEAR(Time::time() - began, 2.0, 1.5 / 60);
  // The first three live 3 s and are still active after 2 s, so the second round brings the count
  // to 6.
  EXPECT_EQ(TakenCount(), 6);

  const Vector3 player = AmbienceScene::Object("FPS Player").transform().position();
  for (const auto& m : pool_->pooledObjects) {
    if (!m->activeSelf()) continue;
    Vector3 off = m->transform().position() - player;
    // Only the flat distance is limited. Without ground the point keeps the distance drawn; over
    // ground it could land past 25, because the slanted ray runs on beyond the candidate.
    const float flat = std::sqrt(off.x * off.x + off.z * off.z);
    EXPECT_GE(flat, 10 - 1e-3f);
    EXPECT_LE(flat, 25 + 1e-3f);
    const Vector3 s = m->transform().localScale();
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.y, s.z);
    EXPECT_GE(s.x, 0.5f);
    EXPECT_LE(s.x, 2.0f);
  }
}

TEST_F(Explosions, ExhaustedPoolSkipsTheExplosionItsSoundAndItsShake) {
  auto boom = AudioClip::Create("boom", 60.0);
  // The pool may not grow: a growing one would add a member at the first failed request, and the
  // next explosion would get it. The shake of 0.2 s is over well before the next attempt, which
  // comes a second after the first explosion.
  Build({{"totalLaunchers", "1"}, {"explosionMinInterval", "1"}, {"explosionMaxInterval", "1"},
         {"shakeDuration", "0.2"}},
        {{"poolSize", "1"}, {"shouldGrow", "false"}});
  manager_->explosionSounds = {boom};
  // A life of 100 s keeps the only member taken for the whole test.
  pool_->objectTemplate = AmbienceScene::Template(R"({"name": "Blast", "components": [
      {"type": "Explosion", "lifeTime": 100}]})", "Blast");
  const size_t voices0 = AudioPlayback::Get().VoiceCount();
  scene_.Frames(1);
  ASSERT_TRUE(scene_.RunUntil([&] { return TakenCount() == 1; }, 120));
  EXPECT_EQ(AudioPlayback::Get().VoiceCount() - voices0, 1u);
  ASSERT_TRUE(scene_.RunUntil([&] { return !manager_->cameraShaker->isShaking; }, 60));

  bool shookAgain = false;
  scene_.RunUntil(
      [&] {
        // Returning false below makes the run last all 180 frames, about three more attempts at
        // one a second.
        shookAgain = shookAgain || manager_->cameraShaker->isShaking;
        return false;
      },
      60 * 3);
  EXPECT_FALSE(shookAgain);
  EXPECT_EQ(AudioPlayback::Get().VoiceCount() - voices0, 1u);
  EXPECT_EQ(pool_->pooledObjects.size(), 1u);
}

TEST_F(Explosions, NoSoundsMeanSilentExplosionsAndAFrozenGameHasNone) {
  Build({{"totalLaunchers", "2"}, {"explosionMinInterval", "0.5"}, {"explosionMaxInterval", "0.5"}},
        {{"poolSize", "8"}});
  const size_t voices0 = AudioPlayback::Get().VoiceCount();
  scene_.Frames(1);
  // The sequences wait in game time, so at scale 0 even 120 frames bring no explosion, although
  // the interval is only 0.5 s.
  Time::SetTimeScale(0);
  scene_.Frames(120);
  EXPECT_EQ(TakenCount(), 0);
  // The scale is global and has to be restored. The check above is an EXPECT, which carries on
  // after a failure, so this line is reached either way.
  Time::SetTimeScale(1);
  ASSERT_TRUE(scene_.RunUntil([&] { return TakenCount() == 2; }, 60));
  EXPECT_EQ(AudioPlayback::Get().VoiceCount(), voices0);
}

}  // namespace
}  // namespace fl
