/*
 * Keeps one set of focus and minimised flags, with their events, for each engine. The Report calls
 * compare with the stored flag and raise an event only on a change.
 */
#include "platform/render/Window.h"

#include "platform/engine/EngineState.h"

namespace fl {
namespace {

struct WindowState {
  Event<Window*> focusLost, focusGained, minimized, restored;
  bool focused = true;
  bool isMinimized = false;
};

WindowState& S() { return PerEngine<WindowState>(); }

}  // namespace

Event<Window*>& Window::FocusLost() { return S().focusLost; }
Event<Window*>& Window::FocusGained() { return S().focusGained; }
Event<Window*>& Window::Minimized() { return S().minimized; }
Event<Window*>& Window::Restored() { return S().restored; }

bool Window::hasFocus() { return S().focused; }
bool Window::isMinimized() { return S().isMinimized; }

void Window::ReportFocus(bool focused) {
  WindowState& s = S();
  if (focused == s.focused) return;
  // Stored before the event is raised, so a listener calling hasFocus sees the new value.
  // Listeners receive a null Window.
  s.focused = focused;
  (focused ? s.focusGained : s.focusLost).Invoke(nullptr);
}

void Window::ReportMinimized(bool minimized) {
  WindowState& s = S();
  if (minimized == s.isMinimized) return;
  s.isMinimized = minimized;
  (minimized ? s.minimized : s.restored).Invoke(nullptr);
}

void Window::ResetState() {
  // Set directly, so no event is raised and listeners stay attached.
  S().focused = true;
  S().isMinimized = false;
}

}  // namespace fl
