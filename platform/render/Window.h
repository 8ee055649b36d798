#pragma once
// What the game may know of the window it runs in, without depending on
// the windowing library: focus and minimised state and their notifications.
// The platform reports changes here; headless runs never do, so a headless
// game always has the focus. A script or a test may report them too. The
// state and its listeners belong to the running engine: a new engine starts
// focused and shown, with nobody listening.
#include <functional>
#include <utility>

#include "platform/engine/Event.h"

namespace fl {

class Window {
 public:
  // The window lost the focus (another window took it, or it was
  // minimised). A level pauses as its pause button would.
  static Event<Window*>& FocusLost();
  static Event<Window*>& FocusGained();
  // Minimised or hidden: sound stops until it is shown again.
  static Event<Window*>& Minimized();
  static Event<Window*>& Restored();

  static bool hasFocus();
  static bool isMinimized();

  // Platform side. Each raises its notification only on a change.
  static void ReportFocus(bool focused);
  static void ReportMinimized(bool minimized);
  // Back to a focused, shown window with no listeners' state touched.
  static void ResetState();

  // The mouse held by the window (hidden, its motion turning the view
  // without a button held) or let go. Only a window with a mouse answers;
  // elsewhere asking changes nothing. The window is the process's one, so
  // this stays with it rather than with an engine.
  static void CaptureMouse(bool capture) {
    if (capture == mouseCaptured_ || !captureHook_) return;
    mouseCaptured_ = capture;
    captureHook_(capture);
  }
  static bool mouseCaptured() { return mouseCaptured_; }
  static bool canCaptureMouse() { return static_cast<bool>(captureHook_); }
  // Platform side: how to capture the mouse (empty: there is none to capture).
  static void SetMouseCaptureHook(std::function<void(bool)> hook) {
    if (!hook && captureHook_ && mouseCaptured_) captureHook_(false);
    captureHook_ = std::move(hook);
    mouseCaptured_ = false;
  }

 private:
  static inline bool mouseCaptured_ = false;
  static inline std::function<void(bool)> captureHook_;
};

}  // namespace fl
