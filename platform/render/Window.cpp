#include "platform/render/Window.h"

namespace fl {

void Window::ReportFocus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  (focused ? FocusGained : FocusLost).Invoke(nullptr);
}

void Window::ReportMinimized(bool minimized) {
  if (minimized == minimized_) return;
  minimized_ = minimized;
  (minimized ? Minimized : Restored).Invoke(nullptr);
}

}  // namespace fl
