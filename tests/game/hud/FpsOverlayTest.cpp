// The frame-rate overlay on a bare engine: the average it keeps and the one
// label it draws in the immediate-mode pass.
#include <gtest/gtest.h>

#include <string>

#include "game/hud/FPSDisplay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Gui.h"

namespace fl {
namespace {

FPSDisplay* MakeOverlay() { return SceneObject::Create("FPSDisplay")->AddComponent<FPSDisplay>(); }

// The overlay is off until asked for; these tests look at it shown.
struct Shown {
  Shown() { FPSDisplay::SetShown(true); }
  ~Shown() { FPSDisplay::SetShown(false); }
};

const GuiCommand* OverlayLabel() {
  const GuiCommand* found = nullptr;
  for (const GuiCommand& c : Gui::LastFrame())
    if (c.kind == GuiCommand::Kind::Label && c.text.find(" fps)") != std::string::npos) found = &c;
  return found;
}

TEST(FPSDisplay, SettlesOnTheFrameTimeAndRateOfASteadyThirtyFrames) {
  Shown shown;
  Engine engine(EngineOptions{.frameLength = 1.0 / 30.0});
  FPSDisplay* overlay = MakeOverlay();
  engine.RunFrames(300);
  EXPECT_NEAR(overlay->deltaTime, 1.0f / 30.0f, 1e-5f);
  const GuiCommand* label = OverlayLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "33.3 ms (30 fps)");
}

TEST(FPSDisplay, StartsFromZeroSoTheFirstFramesReadFastAndFallTowardsTheRealRate) {
  Engine engine(EngineOptions{.frameLength = 1.0 / 60.0});
  FPSDisplay* overlay = MakeOverlay();
  engine.Frame();
  // One tenth of the way from 0 to a 60th of a second.
  EXPECT_NEAR(overlay->deltaTime, 0.1f / 60.0f, 1e-7f);
  EXPECT_EQ(overlay->Label(), "1.7 ms (600 fps)");
  float previousRate = 1.0f / overlay->deltaTime;
  for (int i = 0; i < 60; ++i) {
    engine.Frame();
    const float rate = 1.0f / overlay->deltaTime;
    EXPECT_LT(rate, previousRate);
    EXPECT_GT(rate, 60.0f);
    previousRate = rate;
  }
}

// Frozen under a dialog, the game still draws frames: the overlay keeps
// reading their real length instead of a rate of billions.
TEST(FPSDisplay, AFrozenGameStillReadsTheRealFrameTime) {
  Shown shown;
  Engine engine(EngineOptions{.frameLength = 1.0 / 60.0});
  FPSDisplay* overlay = MakeOverlay();
  engine.RunFrames(200);
  Time::SetTimeScale(0.0f);
  engine.RunFrames(200);
  EXPECT_NEAR(overlay->deltaTime, 1.0f / 60.0f, 1e-5f);
  EXPECT_EQ(overlay->Label(), "16.7 ms (60 fps)");
  Time::SetTimeScale(1.0f);
}

// Players do not see it unless they ask: F3 shows it, and again hides it.
TEST(FPSDisplay, HiddenUntilF3AndHiddenAgainByF3) {
  Engine engine(EngineOptions{.frameLength = 1.0 / 60.0});
  MakeOverlay();
  engine.RunFrames(2);
  EXPECT_EQ(OverlayLabel(), nullptr);
  Input::PushKey(Key::F3, true);
  engine.Frame();
  Input::PushKey(Key::F3, false);
  engine.Frame();
  EXPECT_NE(OverlayLabel(), nullptr);
  Input::PushKey(Key::F3, true);
  engine.Frame();
  Input::PushKey(Key::F3, false);
  engine.Frame();
  EXPECT_EQ(OverlayLabel(), nullptr);
}

TEST(FPSDisplay, ALabelNeverDividedBeforeAFrameStillReads) {
  Engine engine(EngineOptions{.frameLength = 1.0 / 60.0});
  FPSDisplay* overlay = MakeOverlay();
  EXPECT_EQ(overlay->Label(), "0.0 ms (Infinity fps)");
}

TEST(FPSDisplay, DrawsDarkBlueAtTheTopLeftInTwoPercentOfTheScreenHeight) {
  struct Case {
    int width, height, band;
  };
  // Integer arithmetic: 2 % of the height, truncated.
  Shown shown;
  for (Case c : {Case{1280, 720, 14}, Case{1920, 1080, 21}, Case{800, 480, 9}, Case{320, 50, 1}}) {
    Engine engine(EngineOptions{.frameLength = 1.0 / 60.0, .screenWidth = c.width, .screenHeight = c.height});
    MakeOverlay();
    engine.RunFrames(2);
    const GuiCommand* label = OverlayLabel();
    ASSERT_NE(label, nullptr) << c.height;
    EXPECT_EQ(label->rect.x, 0.0f);
    EXPECT_EQ(label->rect.y, 0.0f);
    EXPECT_EQ(label->rect.width, static_cast<float>(c.width));
    EXPECT_EQ(label->rect.height, static_cast<float>(c.band)) << c.height;
    EXPECT_EQ(label->fontSize, c.band) << c.height;
    EXPECT_EQ(label->alignment, GuiAnchor::UpperLeft);
    EXPECT_EQ(label->color, Color(0, 0, 0.5f, 1));
  }
}

}  // namespace
}  // namespace fl
