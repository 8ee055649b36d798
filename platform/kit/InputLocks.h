#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class TouchButtonSource;

// The player's input, gathered once per frame from the on-screen combat
// buttons, mouse and keyboard, touch drags and a gamepad, and held back by
// the locks the route mover sets while it carries the body.
//
// Every reader of the player's input (look, walking, the weapons) reads these
// members and never a device, so a lock or a disabled component silences the
// player completely. It runs before its readers whatever its place on the
// player: its update order is first.
class InputLocks : public Component {
 public:
  static constexpr int kUpdateOrder = -100;
  int updateOrder() const override { return kUpdateOrder; }

  // ---- refreshed every frame ----
  bool fireHold = false;         // fire held (not while fire is locked)
  bool firePress = false;        // fire went down this frame (not while fire is locked)
  bool reloadPress = false;      // reload went down this frame (never locked)
  bool zoomHold = false;         // zoom held (not while zoom is locked)
  bool zoomPress = false;        // zoom went down this frame (not while zoom is locked)
  bool selectNextPress = false;  // switch to the next weapon (never locked)
  // Look input of this frame in drag pixels of a 720-pixel-high screen;
  // positive x turns right, positive y looks up. AimLook scales it.
  float lookX = 0, lookY = 0;
  // Movement axes (1 = full forward / right) and the sprint request. While
  // movement is locked, values written here by code stay in force.
  float moveX = 0, moveY = 0;
  bool sprintHold = false;

  // ---- scene values ----
  // The mouse turns the view without a drag (the window has captured it).
  bool mouseLook = false;
  // Where the window has a mouse, hold it while the level is being played:
  // it then looks without a button and the left button only fires. Let go
  // while the game is frozen (pause, dialogs, result screens) or input is
  // locked, so the pointer can press the interface.
  bool captureMouse = true;
  // Keyboard (W A S D, Shift) and left stick walk the body. Off in the game:
  // the route carries the player.
  bool walkInput = false;
  // A full gamepad stick turns the view as fast as a drag of this many
  // pixels per second.
  float stickLookSpeed = 900.0f;
  // A trigger counts as pulled past this value.
  float triggerThreshold = 0.5f;

  static void Reflect(Reflector<InputLocks>& r);

  // Each lock clears its inputs at once and keeps them clear until its own
  // unlock; an unlock lifts only its lock.
  void LockLook();
  void UnlockLook();
  void LockMovement();
  void UnlockMovement();
  void LockFire();
  void UnlockFire();
  void LockZoom();
  void UnlockZoom();
  bool lookLocked() const { return lookLocked_; }
  bool movementLocked() const { return movementLocked_; }
  bool fireLocked() const { return fireLocked_; }
  bool zoomLocked() const { return zoomLocked_; }

  // The on-screen buttons being read (none in a scene without them).
  TouchButtonSource* Buttons() const;
  // Reads these buttons while they exist (otherwise the scene's first
  // enabled panel); tests and tools hand it one, null goes back to the scene's.
  void SetButtons(Component* buttons);

 protected:
  void onUpdate() override;
  void onDisable() override;

 private:
  void ReadLook();
  void ClearAll();

  Ref<Component> buttons_;  // handed in by SetButtons
  // The scene's first enabled panel, as of that many changes to the list.
  mutable TouchButtonSource* sceneButtons_ = nullptr;
  mutable uint64_t sceneButtonsChanges_ = ~uint64_t{0};
  bool lookLocked_ = false, movementLocked_ = false, fireLocked_ = false, zoomLocked_ = false;

  struct Drag {
    int pointerId;
    Vector2 last;
  };
  std::vector<Drag> drags_;
  bool mouseDownOverUi_ = false;
  bool fireTriggerWas_ = false, zoomTriggerWas_ = false;
};

}  // namespace fl
