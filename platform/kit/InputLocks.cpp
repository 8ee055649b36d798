#include "platform/kit/InputLocks.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/TouchButtonSource.h"
#include "platform/render/Window.h"

namespace fl {
namespace {

bool IsButtonSource(const Component* c) { return dynamic_cast<const TouchButtonSource*>(c) != nullptr; }

// Pointer drags are measured on a 720-pixel-high screen so that a swipe
// turns the view as far on every phone.
constexpr float kReferenceScreenHeight = 720.0f;

}  // namespace

void InputLocks::Reflect(Reflector<InputLocks>& r) {
  r.Field("moveX", &InputLocks::moveX);
  r.Field("moveY", &InputLocks::moveY);
  r.Field("sprintHold", &InputLocks::sprintHold);
  r.Field("mouseLook", &InputLocks::mouseLook);
  r.Field("walkInput", &InputLocks::walkInput);
  r.Field("stickLookSpeed", &InputLocks::stickLookSpeed);
  r.Field("triggerThreshold", &InputLocks::triggerThreshold);
}

void InputLocks::LockLook() {
  lookLocked_ = true;
  lookX = lookY = 0;
}
void InputLocks::UnlockLook() { lookLocked_ = false; }

void InputLocks::LockMovement() {
  movementLocked_ = true;
  moveX = moveY = 0;
}
void InputLocks::UnlockMovement() { movementLocked_ = false; }

void InputLocks::LockFire() {
  fireLocked_ = true;
  fireHold = firePress = false;
}
void InputLocks::UnlockFire() { fireLocked_ = false; }

void InputLocks::LockZoom() {
  zoomLocked_ = true;
  zoomHold = zoomPress = false;
}
void InputLocks::UnlockZoom() { zoomLocked_ = false; }

TouchButtonSource* InputLocks::Buttons() const {
  if (auto* handed = dynamic_cast<TouchButtonSource*>(buttons_.get())) return handed;
  // The scene's panel may come and go (made later, hidden with the combat
  // interface): the first one enabled now is the one read. Which one that is
  // changes only when the list does, so it is looked for again only then.
  const uint64_t changes = EnabledChanges<TouchButtonSource>();
  if (changes != sceneButtonsChanges_) {
    sceneButtons_ = Enabled<TouchButtonSource>().first();
    sceneButtonsChanges_ = changes;
  }
  return sceneButtons_;
}

void InputLocks::SetButtons(Component* buttons) {
  buttons_ = IsButtonSource(buttons) ? buttons : nullptr;
}

void InputLocks::onDisable() {
  // While disabled nothing refreshes the inputs, so they must not keep
  // whatever the last frame left in them.
  ClearAll();
  drags_.clear();
  // Leaving the level gives the mouse back to the menus.
  if (captureMouse && Window::mouseCaptured()) Window::CaptureMouse(false);
}

void InputLocks::ClearAll() {
  fireHold = firePress = reloadPress = zoomHold = zoomPress = selectNextPress = false;
  lookX = lookY = 0;
  moveX = moveY = 0;
  sprintHold = false;
}

void InputLocks::ReadLook() {
  float dx = 0, dy = 0;
  const float scale = kReferenceScreenHeight / static_cast<float>(std::max(1, Input::ScreenHeight()));
  for (const PointerEvent& e : Input::Pointers()) {
    // With a captured mouse its motion comes through MouseDelta instead.
    if (mouseLook && e.pointerId == 0) continue;
    auto it = std::find_if(drags_.begin(), drags_.end(), [&](const Drag& d) { return d.pointerId == e.pointerId; });
    switch (e.phase) {
      case PointerEvent::Phase::Down:
        // A finger that lands on a button belongs to the button, not the view.
        if (it != drags_.end()) drags_.erase(it);
        if (!e.overUi) drags_.push_back({e.pointerId, e.position});
        break;
      case PointerEvent::Phase::Move:
      case PointerEvent::Phase::Up:
        if (it != drags_.end()) {
          dx += (e.position.x - it->last.x) * scale;
          dy += (e.position.y - it->last.y) * scale;
          it->last = e.position;
          if (e.phase == PointerEvent::Phase::Up) drags_.erase(it);
        }
        break;
    }
  }
  if (mouseLook) {
    Vector2 m = Input::MouseDelta();
    dx += m.x;
    dy += m.y;
  }
  const float dt = Time::deltaTime();
  dx += Input::GetAxis(GamepadAxis::RightX) * stickLookSpeed * dt;
  dy += Input::GetAxis(GamepadAxis::RightY) * stickLookSpeed * dt;
  if (lookLocked_) {
    lookX = lookY = 0;
  } else {
    lookX = dx;
    lookY = dy;
  }
}

void InputLocks::onUpdate() {
  // Under a full-screen ad the game hears nothing of its player. The walk
  // is left alone: the route mover sets it, and the held game time keeps
  // the body still.
  if (Time::held()) {
    fireHold = firePress = reloadPress = zoomHold = zoomPress = selectNextPress = false;
    lookX = lookY = 0;
    drags_.clear();
    return;
  }
  const TouchButtonSource* b = Buttons();
  if (captureMouse && Window::canCaptureMouse()) {
    const bool playing = !lookLocked_ && Time::timeScale() > 0 && Window::hasFocus();
    Window::CaptureMouse(playing);
    mouseLook = playing;
  }

  for (const PointerEvent& e : Input::Pointers())
    if (e.pointerId == 0 && e.phase == PointerEvent::Phase::Down) mouseDownOverUi_ = e.overUi;
  const bool mouseFire = Input::GetMouseButton(MouseButton::Left) && !mouseDownOverUi_;
  const bool mouseFirePress = Input::GetMouseButtonDown(MouseButton::Left) && !mouseDownOverUi_;

  const float rt = Input::GetAxis(GamepadAxis::RightTrigger);
  const float lt = Input::GetAxis(GamepadAxis::LeftTrigger);
  const bool padFire = rt > triggerThreshold;
  const bool padZoom = lt > triggerThreshold;
  const bool padFirePress = padFire && !fireTriggerWas_;
  const bool padZoomPress = padZoom && !zoomTriggerWas_;
  fireTriggerWas_ = padFire;
  zoomTriggerWas_ = padZoom;

  if (fireLocked_) {
    fireHold = firePress = false;
  } else {
    fireHold = (b && b->FireBtnHeld()) || mouseFire || padFire;
    firePress = (b && b->FireBtnPressed()) || mouseFirePress || padFirePress;
  }
  if (zoomLocked_) {
    zoomHold = zoomPress = false;
  } else {
    zoomHold = (b && b->ZoomBtnHeld()) || Input::GetMouseButton(MouseButton::Right) || padZoom;
    zoomPress = (b && b->ZoomBtnPressed()) || Input::GetMouseButtonDown(MouseButton::Right) || padZoomPress;
  }
  reloadPress = (b && b->ReloadBtnPressed()) || Input::GetKeyDown(Key::R) || Input::GetButtonDown(GamepadButton::X);
  selectNextPress = (b && b->SwitchBtnPressed()) || Input::GetKeyDown(Key::Q) || Input::WheelDelta() != 0.0f ||
                    Input::GetButtonDown(GamepadButton::Y);

  ReadLook();

  if (!movementLocked_) {
    float x = 0, y = 0;
    bool sprint = false;
    if (walkInput) {
      x = (Input::GetKey(Key::D) ? 1.0f : 0.0f) - (Input::GetKey(Key::A) ? 1.0f : 0.0f) +
          Input::GetAxis(GamepadAxis::LeftX);
      y = (Input::GetKey(Key::W) ? 1.0f : 0.0f) - (Input::GetKey(Key::S) ? 1.0f : 0.0f) +
          Input::GetAxis(GamepadAxis::LeftY);
      sprint = Input::GetKey(Key::LeftShift) || Input::GetButton(GamepadButton::LeftShoulder);
    }
    moveX = Mathf::Clamp(x, -1.0f, 1.0f);
    moveY = Mathf::Clamp(y, -1.0f, 1.0f);
    sprintHold = sprint;
  }
}

FL_REGISTER_COMPONENT(InputLocks)

}  // namespace fl
