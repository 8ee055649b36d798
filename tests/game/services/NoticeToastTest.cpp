/*
 * Checks when the short notice over the game appears, what it says and how long it stays. A notice
 * comes from a share that reached the clipboard, or is posted directly through OsServices, and the
 * toast draws it as a label in the frames that follow. The tests read that label from the last
 * frame's drawing commands and compare it with the toast's own state.
 */
#include "game/services/NoticeToast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/services/ShareManager.h"
#include "platform/engine/Time.h"
#include "platform/render/Gui.h"
#include "ServicesFixture.h"

namespace fl {
namespace {

class NoticeToastTest : public test::ServicesTest {
 protected:
  // The share manager and the notice as the boot scene holds them; 60
  // frames a second of fixed length.
  NoticeToast& Boot() {
    WriteScene("Boot", R"({"objects": [
      {"name": "ShareManager", "components": [{"type": "ShareManager"}]},
      {"name": "NoticeToast", "components": [{"type": "NoticeToast", "shownFor": 0.5}]}]})");
    Load("Boot");
    return *NoticeToast::Instance();
  }
  // The overlay's label drawn last frame, if any.
  static std::optional<std::string> ShownLabel() {
    // Returns the first label of the frame, which is enough because this scene draws no other
    // text. No label at all gives nullopt, not an empty string.
    for (const GuiCommand& c : Gui::LastFrame())
      if (c.kind == GuiCommand::Kind::Label) return c.text;
    return std::nullopt;
  }
};

TEST_F(NoticeToastTest, AShareShowsCopiedOnlyWhereTheGameItselfPutTheTextOnTheClipboard) {
  struct Case {
    const char* what;
    int hook;  // 0: no clipboard (headless), 1: copies (the desktop), 2: the page tells (the browser)
    bool shown;
  } cases[] = {
      {"the desktop's clipboard took the text", 1, true},
      {"headless: nothing was copied", 0, false},
      {"the browser's page shows its own notice", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.reset();
    NoticeToast& toast = Boot();
    std::string copied;
    if (c.hook) {
      // The hook's result decides about the notice: true says the game itself copied the text,
      // false leaves the telling to the page. The text reaches the hook in both cases.
      OsServices::Get().SetClipboardHook([&copied, &c](const std::string& text) {
        copied = text;
        return c.hook == 1;
      });
    }
    Frames(2);
    EXPECT_EQ(ShownLabel(), std::nullopt);
    ShareManager::Instance()->Share("I'm playing this game:", false, "", "Share via...");
    Frames(2);
    EXPECT_EQ(copied, c.hook ? "I'm playing this game:" : "");
    EXPECT_EQ(toast.IsShowing(), c.shown);
    EXPECT_EQ(ShownLabel(), c.shown ? std::optional<std::string>("copied") : std::nullopt);
  }
}

TEST_F(NoticeToastTest, TheNoticeGoesAfterItsTimeEvenOverAFrozenGame) {
  NoticeToast& toast = Boot();
  Time::SetTimeScale(0.0f);
  OsServices::Get().PostNotice("copied");
  Frames(1);
  ASSERT_TRUE(toast.IsShowing());
  Frames(25);  // 0.42 s of the 0.5
  EXPECT_EQ(ShownLabel(), "copied");
  // That makes 36 frames, or 0.6 seconds, past the 0.5. The time scale is 0 throughout, so the
  // notice must run on real time.
  Frames(10);
  EXPECT_FALSE(toast.IsShowing());
  EXPECT_EQ(ShownLabel(), std::nullopt);
  Time::SetTimeScale(1.0f);
}

TEST_F(NoticeToastTest, ANewerNoticeReplacesTheShownOneAndStartsItsTimeAfresh) {
  NoticeToast& toast = Boot();
  OsServices::Get().PostNotice("first");
  Frames(20);
  OsServices::Get().PostNotice("copied");
  // The first notice would be 40 frames old, or 0.67 seconds, but the second has had only 0.33 of
  // its 0.5.
  Frames(20);  // the first would have gone by now
  EXPECT_TRUE(toast.IsShowing());
  EXPECT_EQ(ShownLabel(), "copied");
}

}  // namespace
}  // namespace fl
