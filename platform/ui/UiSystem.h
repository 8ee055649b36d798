#pragma once
// Interface delivery: turns this frame's pointer events into presses,
// clicks, holds and drags of the widgets under them (frame step 3, before
// any onUpdate reads a control's state), and answers the layout questions a
// renderer or a script driver asks.
//
// Order on screen: root canvases by sortOrder (ties: creation order), and
// inside a canvas depth-first in hierarchy order, so later siblings lie on
// top. A pointer goes to the topmost raycast target under it: an object with
// a Button, Slider, ScrollView or PointerHandlers, or an Image or Text marked
// raycastTarget. Each kind of reaction then goes to the nearest object at or
// above that target that has it: a label inside a button presses the
// button, a button inside a scroll view still lets the view be dragged.
//
// Per pointer (multitouch by pointerId):
// - down on a target marks the event overUi (so look-drags skip it), runs
//   the nearest PointerHandlers' onPointerDown, presses the nearest
//   interactable Button, and a Slider jumps to the pointer;
// - moves and the up of a pointer that went down on the interface are
//   overUi too; a Slider follows the pointer's x; a ScrollView starts
//   scrolling once the pointer has moved kDragThreshold canvas units, and
//   then the button press is cancelled;
// - up runs onPointerUp on the control that took the down (wherever the
//   pointer is now) and clicks the Button if the pointer is still over it
//   and it is still interactable.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/ui/UiTypes.h"

namespace fl {

class SceneObject;
class Canvas;
class Button;
class Slider;
class ScrollView;
class PointerHandlers;

// A control a finger can press now, and the part of it on screen (screen
// pixels, y up).
struct PressableControl {
  SceneObject* object = nullptr;
  UiRect rect;
};

// One drawn object. Pointers in it are valid until the end of the frame.
struct UiNode {
  SceneObject* object = nullptr;
  UiRect rect;  // canvas units
  UiRect clip;  // canvas units: the area it may draw in and be hit in
  const Canvas* canvas = nullptr;  // its root canvas
  float scale = 1;  // screen pixels per canvas unit
  int depth = 0;    // 0 for the root canvas itself
  UiRect ScreenRect() const { return rect.Scaled(scale); }
  UiRect ScreenClip() const { return clip.Scaled(scale); }
};

class UiSystem : public EngineSystem {
 public:
  // Pointer ids the script helpers use, clear of real touches.
  static constexpr int kScriptPointerId = 1000;
  static constexpr int kScriptClickPointerId = 1001;
  static constexpr float kDragThreshold = 10.0f;

  // The running engine's interface system (made on first use).
  static UiSystem& Get();
  // Null when the engine has none yet (or there is no engine).
  static UiSystem* Find();

  int order() const override { return -100; }
  void DeliverInput() override;

  // Everything drawn this frame, back to front.
  std::vector<UiNode> DrawList() const;
  void CollectDrawList(std::vector<UiNode>& out) const;
  // The topmost raycast target at a screen point, or null.
  SceneObject* RaycastAt(Vector2 screenPoint) const;
  static bool IsRaycastTarget(const SceneObject& object);

  bool IsPressed(const Button& button) const;
  int HeldCount(const PointerHandlers& handlers) const;
  // The pointer went down on the interface and has not come up yet.
  bool IsCaptured(int pointerId) const { return pointers_.count(pointerId) > 0; }

  // ---- for a script driver ----
  // Each acts at once, through the same hit testing as a finger at the
  // centre of the control's visible part, and answers false (doing
  // nothing) when the control is missing or something covers it.

  // The active, interactable button with this object name that is drawn
  // on top of any others so named.
  Button* FindTopmostButton(std::string_view name) const;
  // The topmost active raycast target with this object name.
  SceneObject* FindTopmostControl(std::string_view name) const;
  // Down and up over the button.
  bool ClickButton(std::string_view name);
  bool PointerDownOn(std::string_view name, int pointerId = kScriptPointerId);
  // Releases a pointer that is down, over the named control when it can be
  // found (else where the pointer last was); false if the pointer is not down.
  bool PointerUpOn(std::string_view name, int pointerId = kScriptPointerId);
  // Moves the topmost interactable slider so named to `value` (clamped), as
  // a drag ending there would; onValueChanged runs if the value changes.
  bool DragSlider(std::string_view name, float value);

  // Where a finger would press the topmost active control so named (screen
  // pixels, y up); false when it is missing, hidden or covered. For drivers
  // that press with real touches instead of the helpers above.
  bool TouchPointOf(std::string_view name, Vector2* screenPoint) const;

  // Every active, usable button, slider and pointer handler that some point
  // of its visible part takes a finger (nothing drawn over it there), back
  // to front. Scroll views are left out: they hold controls of their own.
  std::vector<PressableControl> PressableControls() const;

  // Widgets report here when they stop being usable while held.
  void ControlDisabled(const Component* control);

 private:
  struct PointerState {
    Ref<PointerHandlers> holder;
    Ref<Button> button;
    Ref<Slider> slider;
    Ref<ScrollView> scroll;
    Vector2 downAt, lastAt;  // screen pixels
    float scale = 1;
    bool scrolling = false;
  };

  void HandleDown(PointerEvent& e);
  void HandleMove(PointerEvent& e);
  // True when the up clicked a button.
  bool HandleUp(PointerEvent& e);
  void Follow(PointerState& s, Vector2 position);
  void ReleaseWithoutClick(PointerState& s);
  // The node of an object with this name that `accept` takes, topmost first.
  bool FindNode(std::string_view name, bool (*accept)(const SceneObject&), UiNode* out) const;
  // Where a finger would press a node; false when it is hidden or covered.
  bool ReachablePoint(const UiNode& node, Vector2* screenPoint) const;

  std::unordered_map<int, PointerState> pointers_;
  std::vector<Ref<PointerHandlers>> orphanedUps_;
  mutable std::vector<UiNode> scratch_;
  mutable std::vector<UiNode> findScratch_;
  mutable std::vector<Canvas*> rootsScratch_;
};

}  // namespace fl
