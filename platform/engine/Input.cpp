/*
 * Keeps two copies of the button, mouse motion, wheel and pointer state: the Push calls write the
 * queued copy, the Get calls read the current one, and BeginFrame moves the first into the second.
 * Gamepad axes and the screen size have a single copy, so a push of those shows at once. Enum
 * values index the arrays directly with no range check, so Count must not be passed in.
 */
#include "platform/engine/Input.h"

#include <array>
#include <utility>

#include "platform/engine/EngineState.h"

namespace fl {
namespace {

struct ButtonState {
  bool held = false, down = false, up = false;
  // The state as the queued events leave it, and whether they pressed or
  // released it on the way (a press and release inside one frame still
  // reads as a press that frame; a repeat of the same state is no press).
  bool queuedHeld = false, queuedDown = false, queuedUp = false;
};

struct InputState {
  std::array<ButtonState, static_cast<size_t>(Key::Count)> keys{};
  std::array<ButtonState, static_cast<size_t>(MouseButton::Count)> mouse{};
  std::array<ButtonState, static_cast<size_t>(GamepadButton::Count)> pad{};
  std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};
  Vector2 mouseDelta, queuedMouseDelta;
  float wheel = 0, queuedWheel = 0;
  std::vector<PointerEvent> pointers, queuedPointers;
  int width = 1280, height = 720;
};

InputState& S() { return PerEngine<InputState>(); }

// Records a press or release only when the state changes, and keeps both marks until they are
// applied. From a released key, down then up leaves queuedDown and queuedUp true and queuedHeld
// false, so next frame the key reads as pressed and released but not held.
void Queue(ButtonState& b, bool down) {
  if (down && !b.queuedHeld) b.queuedDown = true;
  if (!down && b.queuedHeld) b.queuedUp = true;
  b.queuedHeld = down;
}

void Apply(ButtonState& b) {
  b.down = b.queuedDown;
  b.up = b.queuedUp;
  b.held = b.queuedHeld;
  // queuedHeld stays: the next push is compared with it, and clearing it would drop a key that is
  // still held.
  b.queuedDown = b.queuedUp = false;
}

template <class A>
void ApplyAll(A& arr) {
  for (auto& b : arr) Apply(b);
}

}  // namespace

void Input::PushKey(Key key, bool down) { Queue(S().keys[static_cast<size_t>(key)], down); }
void Input::PushMouseButton(MouseButton b, bool down) { Queue(S().mouse[static_cast<size_t>(b)], down); }
void Input::PushMouseMotion(Vector2 delta) { S().queuedMouseDelta += delta; }
void Input::PushWheel(float delta) { S().queuedWheel += delta; }
void Input::PushPointer(PointerEvent e) { S().queuedPointers.push_back(e); }
void Input::PushGamepadAxis(GamepadAxis axis, float value) { S().axes[static_cast<size_t>(axis)] = value; }
void Input::PushGamepadButton(GamepadButton b, bool down) { Queue(S().pad[static_cast<size_t>(b)], down); }
void Input::SetScreenSize(int width, int height) {
  S().width = width;
  S().height = height;
}

bool Input::GetKey(Key key) { return S().keys[static_cast<size_t>(key)].held; }
bool Input::GetKeyDown(Key key) { return S().keys[static_cast<size_t>(key)].down; }
bool Input::GetKeyUp(Key key) { return S().keys[static_cast<size_t>(key)].up; }
bool Input::GetMouseButton(MouseButton b) { return S().mouse[static_cast<size_t>(b)].held; }
bool Input::GetMouseButtonDown(MouseButton b) { return S().mouse[static_cast<size_t>(b)].down; }
bool Input::GetMouseButtonUp(MouseButton b) { return S().mouse[static_cast<size_t>(b)].up; }
Vector2 Input::MouseDelta() { return S().mouseDelta; }
float Input::WheelDelta() { return S().wheel; }
float Input::GetAxis(GamepadAxis axis) { return S().axes[static_cast<size_t>(axis)]; }
bool Input::GetButton(GamepadButton b) { return S().pad[static_cast<size_t>(b)].held; }
bool Input::GetButtonDown(GamepadButton b) { return S().pad[static_cast<size_t>(b)].down; }
bool Input::GetButtonUp(GamepadButton b) { return S().pad[static_cast<size_t>(b)].up; }
bool Input::BackPressed() {
  return GetKeyDown(Key::Back) || GetButtonDown(GamepadButton::Back) || GetButtonDown(GamepadButton::B);
}
bool Input::TakeQueuedBackPress() {
  InputState& s = S();
  bool pressed = false;
  for (ButtonState* b : {&s.keys[static_cast<size_t>(Key::Back)], &s.pad[static_cast<size_t>(GamepadButton::Back)],
                         &s.pad[static_cast<size_t>(GamepadButton::B)]}) {
    pressed = pressed || b->queuedDown;
    // Only the press is taken, from all three buttons with no early exit. queuedHeld stays, so the
    // next frame can read the key as held without a press.
    b->queuedDown = false;
  }
  return pressed;
}
std::vector<PointerEvent>& Input::Pointers() { return S().pointers; }
int Input::ScreenWidth() { return S().width; }
int Input::ScreenHeight() { return S().height; }

void Input::BeginFrame() {
  InputState& s = S();
  ApplyAll(s.keys);
  ApplyAll(s.mouse);
  ApplyAll(s.pad);
  s.mouseDelta = s.queuedMouseDelta;
  s.queuedMouseDelta = {};
  s.wheel = s.queuedWheel;
  s.queuedWheel = 0;
  // Swapped, not moved: both lists keep their capacity.
  std::swap(s.pointers, s.queuedPointers);
  // The swap leaves last frame's events here; if kept, they would be delivered a second time.
  s.queuedPointers.clear();
}

void Input::Reset() {
  // Saved across the wipe, which would otherwise put back 1280 x 720 until the next SetScreenSize.
  int w = S().width, h = S().height;
  S() = InputState{};
  S().width = w;
  S().height = h;
}

}  // namespace fl
