#include <gtest/gtest.h>

#include <cmath>

#include "game/hud/WeaponPresenter.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace fl {
namespace {

// The yaw of the model's forward, in degrees (positive turns right, from +Z to +X).
float Yaw(const Transform& t) {
  Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}

TEST(WeaponPresenter, TurnsAboutItsOwnDownAxisOnRealTimeEvenWhenFrozen) {
  Engine engine(EngineOptions{.frameLength = 0.1});
  SceneObject* model = SceneObject::Create("WeaponModel");
  auto* spin = model->AddComponent<WeaponPresenter>();
  EXPECT_EQ(spin->rotationSpeed, 60.0f);
  engine.RunFrames(5);  // half a second: 30 degrees to the left seen from above
  EXPECT_NEAR(Yaw(model->transform()), -30.0f, 0.01f);

  Time::SetTimeScale(0.0f);
  engine.RunFrames(5);
  EXPECT_NEAR(Yaw(model->transform()), -60.0f, 0.01f);
  Time::SetTimeScale(1.0f);
}

TEST(WeaponPresenter, ATiltedModelSpinsAboutItsOwnAxisNotTheWorlds) {
  Engine engine(EngineOptions{.frameLength = 0.25});
  SceneObject* model = SceneObject::Create("WeaponModel");
  model->transform().SetRotation(Quaternion::Euler(0, 0, 90));  // lying on its side
  const Vector3 axis = model->transform().up();
  model->AddComponent<WeaponPresenter>()->rotationSpeed = 90.0f;
  engine.RunFrames(4);  // a quarter turn
  // The own up axis does not move when turning about it.
  Vector3 now = model->transform().up();
  EXPECT_NEAR(now.x, axis.x, 1e-4f);
  EXPECT_NEAR(now.y, axis.y, 1e-4f);
  EXPECT_NEAR(now.z, axis.z, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(model->transform().forward(), Vector3(0, 0, 1)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace fl
