#pragma once
// What the game may know of the window it runs in, without depending on
// the windowing library: focus and minimised state and their notifications.
// The platform reports changes here; headless runs never do, so a headless
// game always has the focus. A script or a test may report them too.
#include "platform/engine/Event.h"

namespace fl {

class Window {
 public:
  // The window lost the focus (another window took it, or it was
  // minimised). A level pauses as its pause button would.
  static inline Event<Window*> FocusLost;
  static inline Event<Window*> FocusGained;
  // Minimised or hidden: sound stops until it is shown again.
  static inline Event<Window*> Minimized;
  static inline Event<Window*> Restored;

  static bool hasFocus() { return focused_; }
  static bool isMinimized() { return minimized_; }

  // Platform side. Each raises its notification only on a change.
  static void ReportFocus(bool focused);
  static void ReportMinimized(bool minimized);
  // Back to a focused, shown window with no listeners' state touched.
  static void ResetState() {
    focused_ = true;
    minimized_ = false;
  }

 private:
  static inline bool focused_ = true;
  static inline bool minimized_ = false;
};

}  // namespace fl
