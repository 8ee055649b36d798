/*
 * Checks that changes of window focus and minimizing are sent to listeners, and that a new engine
 * starts from the default state with no listeners. State and listeners are static in Window and
 * shared by the tests, so the first test resets them before and after its run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Window.h"

namespace fl {
namespace {

struct Recorder {
  std::vector<std::string> seen;
  void OnLost(Window*, const EventArgs&) { seen.push_back("lost"); }
  void OnGained(Window*, const EventArgs&) { seen.push_back("gained"); }
  void OnMinimized(Window*, const EventArgs&) { seen.push_back("minimized"); }
  void OnRestored(Window*, const EventArgs&) { seen.push_back("restored"); }
};

TEST(Window, NotifiesEachChangeOnceAndNothingForARepeat) {
  Window::ResetState();
  Recorder r;
  Window::FocusLost().Add(&r, &Recorder::OnLost);
  Window::FocusGained().Add(&r, &Recorder::OnGained);
  Window::Minimized().Add(&r, &Recorder::OnMinimized);
  Window::Restored().Add(&r, &Recorder::OnRestored);

  Window::ReportFocus(true);  // already focused: no news
  Window::ReportFocus(false);
  Window::ReportFocus(false);
  EXPECT_FALSE(Window::hasFocus());
  Window::ReportMinimized(true);
  Window::ReportMinimized(true);
  EXPECT_TRUE(Window::isMinimized());
  Window::ReportMinimized(false);
  Window::ReportFocus(true);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"lost", "minimized", "restored", "gained"}));

  // The listeners hold the address of r, a local, so they are taken off before it goes out of
  // scope.
  Window::FocusLost().Remove(&r, &Recorder::OnLost);
  Window::FocusGained().Remove(&r, &Recorder::OnGained);
  Window::Minimized().Remove(&r, &Recorder::OnMinimized);
  Window::Restored().Remove(&r, &Recorder::OnRestored);
  Window::ResetState();
}

TEST(Window, EachEngineStartsFocusedAndShownWithNobodyListening) {
  // Outlives both engines, so a listener left from the first could still write here and be seen.
  Recorder r;
  {
    Engine first;
    Window::FocusLost().Add(&r, &Recorder::OnLost);
    Window::ReportFocus(false);
    Window::ReportMinimized(true);
  }
  Engine second;
  EXPECT_TRUE(Window::hasFocus());
  EXPECT_FALSE(Window::isMinimized());
  EXPECT_FALSE(Window::FocusLost().HasListeners());
  // No change from the starting state; the loss that follows is a change, but nobody listens any
  // more.
  Window::ReportFocus(true);
  Window::ReportFocus(false);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"lost"})) << "only the first engine's loss was heard";
}

}  // namespace
}  // namespace fl
