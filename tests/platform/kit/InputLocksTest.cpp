/*
 * Checks how InputLocks merges touch buttons, drags, mouse, keyboard and gamepad into one set of
 * public fields, and how its locks blank parts of that set. The usual path is to build a small
 * scene, set flags on a fake panel or push raw Input events, run a frame, then read the fields.
 * New input needs that frame to arrive, while taking a lock or hiding the object acts at once, so
 * where a frame is run or left out is part of what is tested.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/TouchButtonSource.h"
#include "platform/render/Window.h"

namespace fl {
namespace {

// Stands in for the game's button panel.
class FakeButtons : public Component, public TouchButtonSource {
 public:
  // The flags stay as a test sets them. Nothing clears a pressed flag after a frame, so a test
  // that leaves one set reports a fresh press on every update.
  bool firePressed = false, fireHeld = false, reloadPressed = false, reloadHeld = false;
  bool zoomPressed = false, zoomHeld = false, switchPressed = false, switchHeld = false;
  bool FireBtnPressed() const override { return firePressed; }
  bool FireBtnHeld() const override { return fireHeld; }
  bool ReloadBtnPressed() const override { return reloadPressed; }
  bool ReloadBtnHeld() const override { return reloadHeld; }
  bool ZoomBtnPressed() const override { return zoomPressed; }
  bool ZoomBtnHeld() const override { return zoomHeld; }
  bool SwitchBtnPressed() const override { return switchPressed; }
  bool SwitchBtnHeld() const override { return switchHeld; }
  void PressAll() {
    firePressed = fireHeld = reloadPressed = reloadHeld = true;
    zoomPressed = zoomHeld = switchPressed = switchHeld = true;
  }
};

// The engine is declared first so that it exists before the constructor creates scene objects in
// it.
struct Rig {
  Engine engine{EngineOptions{.seed = 7}};
  FakeButtons* buttons = nullptr;
  InputLocks* input = nullptr;
  Rig() {
    buttons = SceneObject::Create("Controls")->AddComponent<FakeButtons>();
    input = SceneObject::Create("FPS Player")->AddComponent<InputLocks>();
    engine.Frame();  // starts: the input finds the buttons
  }
};

// The case tables below fill this by position, so the order of the fields is part of their
// meaning: {true, true, false, false, false, false} is fire held and pressed, nothing else.
// Reordering them would still compile and silently change the expectations.
struct Seen {
  bool fire, firePress, zoom, zoomPress, reload, next;
};
Seen Read(const InputLocks& in) {
  return {in.fireHold, in.firePress, in.zoomHold, in.zoomPress, in.reloadPress, in.selectNextPress};
}
// One check per input, so a failure names the one that is wrong.
void ExpectSeen(const InputLocks& in, const Seen& expected) {
  Seen s = Read(in);
  EXPECT_EQ(s.fire, expected.fire);
  EXPECT_EQ(s.firePress, expected.firePress);
  EXPECT_EQ(s.zoom, expected.zoom);
  EXPECT_EQ(s.zoomPress, expected.zoomPress);
  EXPECT_EQ(s.reload, expected.reload);
  EXPECT_EQ(s.next, expected.next);
}

TEST(InputLocks, FindsTheSceneButtonsWhenItStarts) {
  Rig r;
  EXPECT_EQ(r.input->Buttons(), static_cast<TouchButtonSource*>(r.buttons));
}

TEST(InputLocks, APanelMadeLaterOrHiddenIsFollowedAndOneHandedInWins) {
  Engine engine{EngineOptions{.seed = 7}};
  auto* input = SceneObject::Create("FPS Player")->AddComponent<InputLocks>();
  engine.Frame();
  EXPECT_EQ(input->Buttons(), nullptr);
  auto* later = SceneObject::Create("Controls")->AddComponent<FakeButtons>();
  later->PressAll();
  engine.Frame();
  EXPECT_TRUE(input->firePress) << "read in the first frame the panel exists";
  later->sceneObject().SetActive(false);
  engine.Frame();
  EXPECT_FALSE(input->fireHold);
  later->sceneObject().SetActive(true);
  // The scene now has two active panels: the first with everything held, this one with nothing.
  // fireHold therefore tells which of them was read.
  auto* handed = SceneObject::Create("Other")->AddComponent<FakeButtons>();
  input->SetButtons(handed);
  engine.Frame();
  EXPECT_FALSE(input->fireHold) << "the handed panel is read, not the scene's";
  Destroy(&handed->sceneObject());
  engine.Frame();
  engine.Frame();
  EXPECT_TRUE(input->fireHold) << "back to the scene's once the handed one is gone";
}

// Reads the player's input in its own update, as look, walking and weapons do.
class InputReader : public Component {
 public:
  Ref<InputLocks> input;
  bool sawFire = false;

 protected:
  // The value is copied at the moment of this component's update. If InputLocks updated after it,
  // the copy would still hold the previous frame's state.
  void onUpdate() override { sawFire = input->fireHold; }
};

TEST(InputLocks, ReadersCreatedBeforeItSeeThisFramesInput) {
  Engine engine{EngineOptions{.seed = 7}};
  // The wrong way round on purpose: the reader is made first.
  SceneObject* player = SceneObject::Create("FPS Player");
  auto* reader = player->AddComponent<InputReader>();
  auto* buttons = SceneObject::Create("Controls")->AddComponent<FakeButtons>();
  reader->input = player->AddComponent<InputLocks>();
  engine.Frame();
  buttons->fireHeld = true;
  engine.Frame();
  EXPECT_TRUE(reader->sawFire) << "no frame of lag";
  buttons->fireHeld = false;
  engine.Frame();
  EXPECT_FALSE(reader->sawFire);
}

// Only fire and zoom are ever held back; reload and switch always go through.
TEST(InputLocks, LocksHoldBackFireAndZoomButNeverReloadOrSwitch) {
  struct Case {
    const char* name;
    std::function<void(InputLocks&)> lock;
    Seen expected;
  };
  // Each lock is taken before the buttons are pressed. The look and movement locks leave all six
  // values true, since none of the six belongs to them.
  const Case cases[] = {
      {"none", [](InputLocks&) {}, {true, true, true, true, true, true}},
      {"fire", [](InputLocks& in) { in.LockFire(); }, {false, false, true, true, true, true}},
      {"zoom", [](InputLocks& in) { in.LockZoom(); }, {true, true, false, false, true, true}},
      {"look and movement", [](InputLocks& in) { in.LockLook(); in.LockMovement(); },
       {true, true, true, true, true, true}},
      {"all four", [](InputLocks& in) { in.LockLook(); in.LockMovement(); in.LockFire(); in.LockZoom(); },
       {false, false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.lock(*r.input);
    r.buttons->PressAll();
    r.engine.Frame();
    ExpectSeen(*r.input, c.expected);
  }
}

TEST(InputLocks, ALockClearsAtOnceAndEachUnlockLiftsOnlyItsOwn) {
  Rig r;
  r.buttons->fireHeld = r.buttons->zoomHeld = true;
  r.engine.Frame();
  ASSERT_TRUE(r.input->fireHold);
  ASSERT_TRUE(r.input->zoomHold);

  r.input->LockFire();
  r.input->LockZoom();
  // Cleared before any further update, so nothing that runs later this frame fires.
  EXPECT_FALSE(r.input->fireHold);
  EXPECT_FALSE(r.input->zoomHold);

  r.input->UnlockFire();
  r.engine.Frame();
  // The fire button still held is read as held from the next update on.
  EXPECT_TRUE(r.input->fireHold);
  EXPECT_FALSE(r.input->zoomHold);

  r.input->UnlockZoom();
  r.engine.Frame();
  EXPECT_TRUE(r.input->zoomHold);
}

TEST(InputLocks, MovementWrittenByCodeStaysWhileLockedAndIsTakenBackAfter) {
  Rig r;
  // Written before the lock to show that taking it zeroes the axis. Code that drives the player
  // must therefore lock first and write its values afterwards, as the next lines do.
  r.input->moveX = 0.5f;
  r.input->LockMovement();
  EXPECT_EQ(r.input->moveX, 0.0f);
  r.input->moveY = 1.0f;
  r.input->sprintHold = true;
  // While locked, the update neither reads the controls into these fields nor resets them, so a
  // single write holds through all five frames.
  r.engine.RunFrames(5);
  EXPECT_EQ(r.input->moveY, 1.0f);
  EXPECT_TRUE(r.input->sprintHold);

  r.input->UnlockMovement();
  r.engine.Frame();
  // The player's own controls (none in the game) have the axes again.
  EXPECT_EQ(r.input->moveY, 0.0f);
  EXPECT_FALSE(r.input->sprintHold);
}

TEST(InputLocks, DragsOutsideTheButtonsTurnTheViewUnlessLookIsLocked) {
  Rig r;
  // Both events are pushed before a frame runs, so the press and the move are handled in the same
  // update. The finger goes down at (600, 300), and dx and dy are what the view should receive.
  auto drag = [](int id, bool overUi, float dx, float dy) {
    Input::PushPointer({PointerEvent::Phase::Down, id, {600, 300}, overUi});
    Input::PushPointer({PointerEvent::Phase::Move, id, {600 + dx, 300 + dy}, overUi});
  };
  drag(1, false, 40, -20);
  r.engine.Frame();
  EXPECT_FLOAT_EQ(r.input->lookX, 40.0f);  // the test screen is 720 pixels high
  EXPECT_FLOAT_EQ(r.input->lookY, -20.0f);

  // The finger stays down and keeps dragging: moves are deltas from the last.
  Input::PushPointer({PointerEvent::Phase::Move, 1, {650, 280}, false});
  // The last position was (640, 280), so moving to x = 650 gives 10, not the 50 pixels from where
  // the finger went down.
  r.engine.Frame();
  EXPECT_FLOAT_EQ(r.input->lookX, 10.0f);
  Input::PushPointer({PointerEvent::Phase::Up, 1, {650, 280}, false});
  r.engine.Frame();
  EXPECT_FLOAT_EQ(r.input->lookX, 0.0f);

  drag(2, true, 40, 0);  // a finger on a button
  r.engine.Frame();
  EXPECT_FLOAT_EQ(r.input->lookX, 0.0f);

  // The finger moves from 600 to 640 while look is locked. That move is dropped, yet the position
  // is still followed: after the unlock a move to 700 gives 700 - 640 = 60. Were the last position
  // frozen too, the view would jump by 100.
  r.input->LockLook();
  drag(3, false, 40, 0);
  r.engine.Frame();
  EXPECT_FLOAT_EQ(r.input->lookX, 0.0f);
  r.input->UnlockLook();
  Input::PushPointer({PointerEvent::Phase::Move, 3, {700, 300}, false});
  r.engine.Frame();
  EXPECT_FLOAT_EQ(r.input->lookX, 60.0f);
}

TEST(InputLocks, DesktopAndGamepadFeedTheSameInputs) {
  struct Case {
    const char* name;
    std::function<void()> push;
    Seen expected;
  };
  const Case cases[] = {
      {"left mouse", [] { Input::PushMouseButton(MouseButton::Left, true); },
       {true, true, false, false, false, false}},
      {"right mouse", [] { Input::PushMouseButton(MouseButton::Right, true); },
       {false, false, true, true, false, false}},
      {"R", [] { Input::PushKey(Key::R, true); }, {false, false, false, false, true, false}},
      {"Q", [] { Input::PushKey(Key::Q, true); }, {false, false, false, false, false, true}},
      {"wheel", [] { Input::PushWheel(-1); }, {false, false, false, false, false, true}},
      {"right trigger", [] { Input::PushGamepadAxis(GamepadAxis::RightTrigger, 1); },
       {true, true, false, false, false, false}},
      {"left trigger", [] { Input::PushGamepadAxis(GamepadAxis::LeftTrigger, 1); },
       {false, false, true, true, false, false}},
      {"pad X", [] { Input::PushGamepadButton(GamepadButton::X, true); },
       {false, false, false, false, true, false}},
      {"pad Y", [] { Input::PushGamepadButton(GamepadButton::Y, true); },
       {false, false, false, false, false, true}},
      {"click on a widget", [] {
         // The pointer goes down over the interface before the button event, which marks the click
         // as the widget's. The left mouse case pushes the same button without it and fires.
         Input::PushPointer({PointerEvent::Phase::Down, 0, {10, 10}, true});
         Input::PushMouseButton(MouseButton::Left, true);
       },
       {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.push();
    r.engine.Frame();
    ExpectSeen(*r.input, c.expected);
    // Held inputs stay, one-frame presses do not.
    r.engine.Frame();
    EXPECT_FALSE(r.input->firePress);
    EXPECT_FALSE(r.input->zoomPress);
    EXPECT_FALSE(r.input->reloadPress);
    EXPECT_FALSE(r.input->selectNextPress);
    EXPECT_EQ(r.input->fireHold, c.expected.fire);
  }
}

TEST(InputLocks, WhileDisabledThePlayerHasNoInput) {
  Rig r;
  r.buttons->PressAll();
  r.engine.Frame();
  ASSERT_TRUE(r.input->fireHold);
  r.input->SetEnabled(false);
  r.engine.RunFrames(3);
  Seen s = Read(*r.input);
  EXPECT_FALSE(s.fire || s.firePress || s.zoom || s.zoomPress || s.reload || s.next);
  r.input->SetEnabled(true);
  r.engine.Frame();
  EXPECT_TRUE(r.input->fireHold);
}

}  // namespace
}  // namespace fl

namespace fl {
namespace {

// On a desktop the window holds the mouse while the level is played, and
// lets it go whenever the player must reach the interface.
TEST(InputLocks, HoldsTheMouseOnlyWhileTheLevelIsPlayed) {
  // One entry for each time the window is asked to take or release the mouse. The list at the end
  // has exactly six, so frames that change nothing, such as the second one here, must not call the
  // hook again.
  std::vector<bool> calls;
  Window::SetMouseCaptureHook([&](bool capture) { calls.push_back(capture); });
  {
    Rig rig;
    rig.engine.Frame();
    EXPECT_TRUE(Window::mouseCaptured());
    EXPECT_TRUE(rig.input->mouseLook) << "a held mouse turns the view without a button";
    Time::SetTimeScale(0);  // paused, a dialog, a result screen
    rig.engine.Frame();
    EXPECT_FALSE(Window::mouseCaptured());
    Time::SetTimeScale(1);
    rig.engine.Frame();
    EXPECT_TRUE(Window::mouseCaptured());
    rig.input->LockLook();  // the loading cover, a dead player
    rig.engine.Frame();
    EXPECT_FALSE(Window::mouseCaptured());
    rig.input->UnlockLook();
    rig.engine.Frame();
    EXPECT_TRUE(Window::mouseCaptured());
    // No frame follows: hiding the object must release the mouse by itself, without waiting for
    // another update.
    rig.input->sceneObject().SetActive(false);  // the level is left
    EXPECT_FALSE(Window::mouseCaptured());
  }
  // The hook holds a reference to the local vector and would outlast it, so it is removed before
  // the test returns. The rig is gone by then, and its end must not have added a further call.
  Window::SetMouseCaptureHook({});
  EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false, true, false}));
}

// Without a mouse to hold (headless, a phone) nothing changes.
TEST(InputLocks, WithoutAMouseDragsStillLook) {
  Rig rig;
  rig.engine.Frame();
  EXPECT_FALSE(Window::mouseCaptured());
  EXPECT_FALSE(rig.input->mouseLook);
}

}  // namespace
}  // namespace fl
