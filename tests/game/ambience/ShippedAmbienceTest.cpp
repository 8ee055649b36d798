#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AmbienceScene.h"
#include "game/ambience/AirForceManager.h"
#include "game/ambience/AirPlane.h"
#include "game/ambience/CameraShake.h"
#include "game/ambience/ObjectPooler.h"
#include "game/ambience/WarExplosionsManager.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleEffect.h"
#include "support/LogCapture.h"

namespace fl {
namespace {

using test::AmbienceScene;
using test::LogCapture;

// The ambience templates the levels use, over flat ground with a player:
// they load without a complaint, planes fly and explosions burst, flash and
// shake the view.
TEST(ShippedAmbience, AirRaidAndExplosionTemplatesRunOverABattlefield) {
  LogCapture log;
  AmbienceScene scene;
  scene.Build(R"({"objects": [
    {"template": "Templates/AirRaid"},
    {"template": "Templates/WarExplosions"},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [1000, 1, 1000]}]},
    {"name": "FPS Player", "position": [0, 0, 0], "components": [{"type": "PlayerCharacter"}],
     "children": [{"name": "View", "position": [0, 1.6, 0], "components": [{"type": "AimLook"}, {"type": "Camera"}]}]}
  ]})");
  scene.Awaken();
  auto& air = AmbienceScene::Get<AirForceManager>("AirRaid");
  auto& war = AmbienceScene::Get<WarExplosionsManager>("WarExplosions");
  ASSERT_TRUE(war.explosionsPooler);
  ASSERT_TRUE(war.cameraShaker);
  EXPECT_EQ(war.explosionSounds.size(), 3u);

  scene.Frames(2);
  ASSERT_GE(air.planes.size(), 2u);
  ASSERT_LE(air.planes.size(), 4u);
  for (const auto& p : air.planes) {
    AirPlane* plane = p->GetComponent<AirPlane>();
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(plane->planeRigidbody);
    ASSERT_TRUE(plane->trailParticle);
    EXPECT_NE(plane->trailParticle->startColor.a, 0.0f);
  }
  const Vector3 planeStart = air.planes[0]->transform().position();

  const size_t voices0 = AudioPlayback::Get().VoiceCount();
  size_t mostVoices = voices0;
  int flashes = 0;
  bool shook = false;
  scene.RunUntil(
      [&] {
        shook = shook || war.cameraShaker->isShaking;
        mostVoices = std::max(mostVoices, AudioPlayback::Get().VoiceCount());
        for (const auto& m : war.explosionsPooler->pooledObjects) {
          if (!m->activeSelf()) continue;
          Light* light = m->transform().Find("Flash")->sceneObject().GetComponent<Light>();
          if (light && light->intensity > 5.5f) ++flashes;
          // On the ground (within the contact margin), never in the air.
          EXPECT_NEAR(m->transform().position().y, 0.0f, 0.1f);
        }
        return false;
      },
      60 * 20);
  EXPECT_GT(flashes, 0);
  EXPECT_TRUE(shook);
  EXPECT_GT(mostVoices, voices0);
  EXPECT_GT(Vector3::Distance(air.planes[0]->transform().position(), planeStart), 100.0f);
  for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace fl

namespace fl {
namespace {

// The nearest blasts are felt: the shipped values turn the view by more than
// a degree and a half at some moment of the shake, and it settles back.
TEST(ShippedAmbience, TheNearestBlastShakesTheViewVisibly) {
  AmbienceScene scene;
  scene.Build(R"({"objects": [
    {"template": "Templates/WarExplosions"},
    {"name": "FPS Player", "position": [0, 0, 0], "components": [{"type": "PlayerCharacter"}],
     "children": [{"name": "View", "position": [0, 1.6, 0], "components": [{"type": "AimLook"}, {"type": "Camera"}]}]}
  ]})");
  scene.Awaken();
  auto& war = AmbienceScene::Get<WarExplosionsManager>("WarExplosions");
  ASSERT_TRUE(war.cameraShaker);
  Transform& view = war.cameraShaker->transform();
  scene.Frames(2);
  const Quaternion rest = view.rotation();
  war.ShakeCamera(war.minExplosionDistFromPlayer);
  float most = 0;
  for (int i = 0; i < 120; ++i) {
    scene.Frames(1);
    most = std::max(most, Quaternion::Angle(rest, view.rotation()));
  }
  EXPECT_GE(most, 1.5f);
  EXPECT_LT(most, 8.0f);
  EXPECT_LT(Quaternion::Angle(rest, view.rotation()), 3.0f);
}

}  // namespace
}  // namespace fl
