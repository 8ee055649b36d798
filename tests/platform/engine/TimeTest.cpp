// Game time, real time, the time scale and fixed steps.
#include <gtest/gtest.h>

#include "platform/engine/Time.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

class FixedCounter : public Component {
 public:
  int steps = 0;
  // Starts at a value no step can have, so a test can tell that a step really ran.
  float deltaInStep = -1;

 protected:
  void onFixedUpdate() override {
    ++steps;
    deltaInStep = Time::deltaTime();
  }
};

TEST(TimeTest, DeltaTimeIsRealTimeScaledAndCapped) {
  Engine engine{FixtureOptions()};
  struct Case {
    float scale;
    double real;
    float delta;
  };
  // The cap of a third of a second applies after scaling: 0.25 s at scale 2 would be 0.5 s and is
  // cut to 1/3, though the real time alone is below the cap.
  const Case cases[] = {
      {1.0f, 0.1, 0.1f},      {0.5f, 0.1, 0.05f},    {2.0f, 0.1, 0.2f},
      {1.0f, 1.0, 1.0f / 3},  {2.0f, 0.25, 1.0f / 3}, {0.0f, 0.1, 0.0f},
  };
  double gameTime = 0, realTime = 0;
  for (const Case& c : cases) {
    Time::SetTimeScale(c.scale);
    engine.Frame(c.real);
    gameTime += c.delta;
    realTime += c.real;
    EXPECT_FLOAT_EQ(Time::deltaTime(), c.delta) << "scale " << c.scale << ", real " << c.real;
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(c.real));
    // Game time gets a wider tolerance than real time because the expected sum is built from float
    // deltas.
    EXPECT_NEAR(Time::time(), gameTime, 1e-5);
    EXPECT_NEAR(Time::unscaledTime(), realTime, 1e-9);
  }
  EXPECT_EQ(Time::frameCount(), std::size(cases));
  Time::SetTimeScale(-1);
  // A negative scale is held at zero, so game time cannot run backwards.
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST(TimeTest, UnscaledTimeRunsOnWhileTheGameIsFrozen) {
  Engine engine{FixtureOptions()};
  // Sixty frames of a sixtieth each make one second on both clocks; the next sixty advance only
  // the unscaled one.
  engine.RunFrames(60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-4);
  Time::SetTimeScale(0);
  engine.RunFrames(60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-4);
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-9);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);
}

TEST(TimeTest, FixedStepsAreTwoHundredthsOfGameTime) {
  Engine engine{FixtureOptions()};
  auto* counter = SceneObject::Create("C")->AddComponent<FixedCounter>();
  // This frame is shorter than a 0.02 s step. Its leftover carries over, so the next frame has
  // about 0.101 s to spend: five whole steps, with a margin against rounding.
  engine.Frame(0.001);  // starts the component
  int before = counter->steps;

  engine.Frame(0.1);
  EXPECT_EQ(counter->steps - before, 5);
  EXPECT_FLOAT_EQ(counter->deltaInStep, 0.02f) << "deltaTime reads the step length inside a step";
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f) << "and the frame's length again after the steps";

  Time::SetTimeScale(0);
  before = counter->steps;
  engine.RunFrames(30);
  EXPECT_EQ(counter->steps, before) << "no fixed steps while the time scale is 0";

  Time::SetTimeScale(0.5f);
  before = counter->steps;
  // Each frame gives 0.04 × 0.5 = 0.02 s of game time, one step's worth, hence ten steps in ten
  // frames.
  for (int i = 0; i < 10; ++i) engine.Frame(0.04);  // 0.2 s of game time
  EXPECT_EQ(counter->steps - before, 10);

  // Sixty frames of a sixtieth: fifty steps, give or take the leftover.
  Time::SetTimeScale(1);
  before = counter->steps;
  engine.RunFrames(60);
  EXPECT_NEAR(counter->steps - before, 50, 1);
}

}  // namespace
}  // namespace fl::test
