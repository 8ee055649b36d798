#pragma once
// What the platform (window, touch screen, gamepad or a script) tells the
// game. Platform events are queued with Push*, and take effect in the input
// step of the frame; readers in onUpdate see this frame's states.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace fl {

enum class Key : uint8_t {
  Back,  // Escape on a desktop, the phone's back key
  W, A, S, D, Q, E, R, F, Space, LeftShift, Tab, Enter, Up, Down, Left, Right,
  Num1, Num2, Num3, F3, F11, F12,
  Count
};

enum class MouseButton : uint8_t { Left, Right, Middle, Count };

enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class GamepadButton : uint8_t { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, Count };

struct PointerEvent {
  enum class Phase : uint8_t { Down, Move, Up };
  Phase phase = Phase::Down;
  int pointerId = 0;      // mouse is 0, touches 1..n
  Vector2 position;       // screen pixels, origin at the bottom left
  bool overUi = false;    // set by interface delivery when a widget took it
};

class Input {
 public:
  // Platform side.
  static void PushKey(Key key, bool down);
  static void PushMouseButton(MouseButton button, bool down);
  static void PushMouseMotion(Vector2 delta);
  static void PushWheel(float delta);
  static void PushPointer(PointerEvent event);
  static void PushGamepadAxis(GamepadAxis axis, float value);
  static void PushGamepadButton(GamepadButton button, bool down);
  static void SetScreenSize(int width, int height);

  // Game side (this frame).
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  static bool GetMouseButton(MouseButton b);
  static bool GetMouseButtonDown(MouseButton b);
  static bool GetMouseButtonUp(MouseButton b);
  static Vector2 MouseDelta();
  static float WheelDelta();
  static float GetAxis(GamepadAxis axis);
  static bool GetButton(GamepadButton b);
  static bool GetButtonDown(GamepadButton b);
  static bool GetButtonUp(GamepadButton b);
  // The back key went down this frame (keyboard Back or gamepad Back/B).
  static bool BackPressed();
  // Takes a back press queued for the next frame away from it, for a
  // platform layer that the back key belongs to (a full-screen ad); true
  // when there was one.
  static bool TakeQueuedBackPress();
  // This frame's pointer events, in arrival order.
  static std::vector<PointerEvent>& Pointers();
  static int ScreenWidth();
  static int ScreenHeight();

  // Engine side: applies the queued events (frame step 3).
  static void BeginFrame();
  static void Reset();
};

}  // namespace fl
