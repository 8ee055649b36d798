// Platform input as the game reads it in onUpdate.
#include <gtest/gtest.h>

#include "platform/engine/Input.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

// What onUpdate saw of one key this frame: "D" down, "H" held, "U" up.
class KeyReader : public Component {
 public:
  // One entry for each onUpdate; an empty string is a frame in which the key was neither pressed,
  // held nor released.
  std::vector<std::string> seen;

 protected:
  void onUpdate() override {
    std::string s;
    // The three tests are independent, so one frame can give several letters. A press and release
    // in the same frame gives "DU": both edges are seen, but the key is no longer held by the time
    // onUpdate runs.
    if (Input::GetKeyDown(Key::W)) s += "D";
    if (Input::GetKey(Key::W)) s += "H";
    if (Input::GetKeyUp(Key::W)) s += "U";
    seen.push_back(s);
  }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reader = SceneObject::Create("R")->AddComponent<KeyReader>();
    // The reader's first frame already adds an entry, which is dropped so that a test starts from
    // an empty list.
    engine.Frame();
    reader->seen.clear();
  }
  Engine engine{FixtureOptions()};
  KeyReader* reader = nullptr;
};

TEST_F(InputTest, KeyStatesAcrossFrames) {
  struct Case {
    const char* what;
    // An empty inner list is a frame without events. In {{true}, {false, true}, {}} the second
    // frame releases and presses again, so it reads "DHU", and the third reads "H".
    std::vector<std::vector<bool>> eventsPerFrame;  // key events queued before each frame
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"press, hold, release", {{true}, {}, {}, {false}, {}}, {"DH", "H", "H", "U", ""}},
      {"press and release within one frame", {{true, false}, {}}, {"DU", ""}},
      {"release and press again within one frame", {{true}, {false, true}, {}}, {"DH", "DHU", "H"}},
      {"a repeated press is no new press", {{true}, {true}, {true, true}, {false}}, {"DH", "H", "H", "U"}},
      {"a release of a key not held is nothing", {{false}, {}}, {"", ""}},
  };
  for (const Case& c : cases) {
    // A case may end with W still held, as the third one does. Without the reset the next case's
    // first press would count as a repeat and read "H" instead of "DH".
    Input::Reset();
    engine.Frame();
    reader->seen.clear();
    for (const auto& events : c.eventsPerFrame) {
      for (bool down : events) Input::PushKey(Key::W, down);
      engine.Frame();
    }
    EXPECT_EQ(reader->seen, c.seen) << c.what;
  }
}

TEST_F(InputTest, PointerMotionAndWheelBelongToOneFrame) {
  // Motions within a frame add up, here to (1+3, 2+4), while pointer events stay separate and in
  // order.
  Input::PushMouseMotion({1, 2});
  Input::PushMouseMotion({3, 4});
  Input::PushWheel(1);
  Input::PushPointer({PointerEvent::Phase::Down, 0, {10, 20}, false});
  Input::PushPointer({PointerEvent::Phase::Up, 0, {10, 20}, false});
  EXPECT_TRUE(Input::Pointers().empty()) << "queued until the frame's input step";
  engine.Frame();
  EXPECT_EQ(Input::MouseDelta(), Vector2(4, 6));
  EXPECT_EQ(Input::WheelDelta(), 1.0f);
  ASSERT_EQ(Input::Pointers().size(), 2u);
  EXPECT_EQ(Input::Pointers()[0].phase, PointerEvent::Phase::Down);
  EXPECT_EQ(Input::Pointers()[1].phase, PointerEvent::Phase::Up);
  // With nothing new queued, this frame must clear what the last one showed.
  engine.Frame();
  EXPECT_EQ(Input::MouseDelta(), Vector2(0, 0));
  EXPECT_EQ(Input::WheelDelta(), 0.0f);
  EXPECT_TRUE(Input::Pointers().empty());
}

TEST_F(InputTest, TheBackKeyComesFromTheKeyboardOrAGamepad) {
  // The unary plus turns each lambda into a plain function pointer; three lambdas have three
  // types, and the braced list needs one.
  for (auto push : {+[] { Input::PushKey(Key::Back, true); }, +[] { Input::PushGamepadButton(GamepadButton::B, true); },
                    +[] { Input::PushGamepadButton(GamepadButton::Back, true); }}) {
    Input::Reset();
    push();
    engine.Frame();
    EXPECT_TRUE(Input::BackPressed());
    engine.Frame();
    EXPECT_FALSE(Input::BackPressed()) << "once per press";
  }
  Input::PushGamepadButton(GamepadButton::A, true);
  Input::PushGamepadAxis(GamepadAxis::LeftX, -0.5f);
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonDown(GamepadButton::A));
  EXPECT_TRUE(Input::GetButton(GamepadButton::A));
  EXPECT_EQ(Input::GetAxis(GamepadAxis::LeftX), -0.5f);
  Input::PushGamepadButton(GamepadButton::A, false);
  engine.Frame();
  EXPECT_TRUE(Input::GetButtonUp(GamepadButton::A));
  Input::PushMouseButton(MouseButton::Left, true);
  engine.Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
  EXPECT_TRUE(Input::GetMouseButton(MouseButton::Left));
}

TEST(InputResetTest, ANewEngineStartsWithNothingHeld) {
  {
    Engine engine{FixtureOptions()};
    // No release follows, so the first engine goes away with Space held. Input is read without
    // naming an engine, so a held key could otherwise carry over into the second one.
    Input::PushKey(Key::Space, true);
    engine.Frame();
    EXPECT_TRUE(Input::GetKey(Key::Space));
  }
  Engine engine{FixtureOptions()};
  engine.Frame();
  EXPECT_FALSE(Input::GetKey(Key::Space));
  EXPECT_EQ(Input::ScreenWidth(), 1280);
}

}  // namespace
}  // namespace fl::test
