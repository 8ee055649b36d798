#pragma once
// What the game may know of the window it runs in, without depending on
// the windowing library: focus and minimised state and their notifications.
// The platform reports changes here; headless runs never do, so a headless
// game always has the focus. A script or a test may report them too. The
// state and its listeners belong to the running engine: a new engine starts
// focused and shown, with nobody listening.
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
};

}  // namespace fl
