/*
 * Checks how text, a store link or a picture becomes a share request, and how a screenshot is
 * taken, awaited and shared. The desktop bridge records the Android calls instead of making them,
 * so the tests read its journal and its list of finished shares, along with the log and a
 * clipboard hook. Screenshots are real files in the test's data folder, and the wait for one is
 * driven by running frames.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/services/AppStoreManager.h"
#include "game/services/ShareManager.h"
#include "platform/engine/Time.h"
#include "platform/os/DesktopBridge.h"
#include "platform/render/RendererBackend.h"
#include "ServicesFixture.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

class ShareManagerTest : public test::ServicesTest {
 protected:
  // The share manager, with or without the store manager beside it.
  ShareManager& Boot(bool withStore = true) {
    std::string objects = R"({"name": "ShareManager", "components": [{"type": "ShareManager"}]})";
    // The store manager supplies the link to the game, so it is needed only for shares that ask
    // for the link.
    if (withStore) objects += R"(, {"name": "AppStoreManager", "components": [{"type": "AppStoreManager"}]})";
    WriteScene("Boot", R"({"objects": [)" + objects + "]}");
    Load("Boot");
    // Answers true, as a desktop that took the text would, and keeps each text for the checks.
    OsServices::Get().SetClipboardHook([this](const std::string& text) {
      clipboard_.push_back(text);
      return true;
    });
    return *ShareManager::Instance();
  }
  // The cast is unchecked and holds only while the tests run with the desktop bridge.
  DesktopBridge& Bridge() { return static_cast<DesktopBridge&>(OsServices::Get().Bridge()); }
  size_t Shares() { return Bridge().Shares().size(); }
  std::string Screenshot() const { return (data_ / "Screenshot.png").string(); }

  std::vector<std::string> clipboard_;
};

TEST_F(ShareManagerTest, TheMainMenusShareBuildsTheRequestStepByStep) {
  ShareManager& share = Boot();
  Bridge().ClearJournal();
  share.Share("I'm playing this game:", true, "", "Share via...");

  // The link follows the text on a line of its own. The journal writes that line break as \n,
  // while the log and the clipboard get the real character.
  const std::string message = "I'm playing this game:\nmarket://details?id=org.example.shooter";
  // Numbers after @ are handles, given out in the order in which objects are first met: the Intent
  // class, the intent, the player class, its activity and the chooser. A new step in between
  // shifts the ones after it.
  EXPECT_EQ(Bridge().Journal(), (std::vector<std::string>{
                                    "FindClass android.content.Intent -> @1",
                                    "NewObject @1 -> @2",
                                    "GetStaticField @1 ACTION_SEND -> \"android.intent.action.SEND\"",
                                    "CallMethod @2 setAction(\"android.intent.action.SEND\") -> @2",
                                    "CallMethod @2 setType(\"text/plain\") -> @2",
                                    "GetStaticField @1 EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
                                    "CallMethod @2 putExtra(\"android.intent.extra.TEXT\", "
                                    "\"I'm playing this game:\\nmarket://details?id=org.example.shooter\") -> @2",
                                    "FindClass org.forwardline.engine.GamePlayer -> @3",
                                    "GetStaticField @3 currentActivity -> @4",
                                    "CallStaticMethod @1 createChooser(@2, \"Share via...\") -> @5",
                                    "CallMethod @4 startActivity(@5) -> null",
                                }));
  EXPECT_EQ(LogCount("share: type=text/plain title=Share via... text=" + message), 1u);
  EXPECT_EQ(clipboard_, std::vector<std::string>{message});
}

TEST_F(ShareManagerTest, WithoutTheLinkTheTextGoesUnchangedAndNoStoreIsNeeded) {
  ShareManager& share = Boot(false);
  ASSERT_EQ(AppStoreManager::Instance(), nullptr);
  share.Share("Just text", false, "", "Pick one");
  EXPECT_EQ(LogCount("share: type=text/plain title=Pick one text=Just text"), 1u);
  EXPECT_EQ(clipboard_, std::vector<std::string>{"Just text"});
}

TEST_F(ShareManagerTest, AnImageShareCarriesTheAddressAndTheText) {
  ShareManager& share = Boot();
  Bridge().ClearJournal();
  share.Share("Look", false, "/tmp/shot.png", "Share via...");
  const std::vector<std::string>& j = Bridge().Journal();
  auto has = [&](const std::string& line) { return std::find(j.begin(), j.end(), line) != j.end(); };
  EXPECT_TRUE(has("CallStaticMethod @3 parse(\"file:///tmp/shot.png\") -> @4"));
  EXPECT_TRUE(has("CallMethod @2 putExtra(\"android.intent.extra.STREAM\", @4) -> @2"));
  EXPECT_TRUE(has("CallMethod @2 setType(\"image/png\") -> @2"));
  EXPECT_TRUE(has("CallMethod @2 putExtra(\"android.intent.extra.TEXT\", \"Look\") -> @2"));
  EXPECT_EQ(LogCount("share: type=image/png title=Share via... image=file:///tmp/shot.png text=Look"), 1u);
}

TEST_F(ShareManagerTest, TheScreenshotLivesInTheDataFolder) {
  ShareManager& share = Boot();
  EXPECT_EQ(share.ScreenshotPath(), Screenshot());
  // Headless, the renderer writes a blank frame of the screen size once
  // the frame is drawn.
  share.TakeAndSaveScreenshot();
  // Taking a screenshot only asks for it. The file appears once the next frame has been drawn.
  EXPECT_FALSE(fs::exists(Screenshot()));
  Frames(1);
  ASSERT_TRUE(fs::exists(Screenshot()));
  ShareBtnImage image = share.GetShareBtnImage();
  ASSERT_NE(image.sprite, nullptr);
  EXPECT_EQ(image.width, static_cast<float>(engine_->options().screenWidth));
  EXPECT_EQ(image.height, static_cast<float>(engine_->options().screenHeight));
  EXPECT_EQ(image.x, 0.0f);
  EXPECT_EQ(image.y, 0.0f);
  EXPECT_EQ(image.pivot, Vector2(0.5f, 0.5f));

  share.ClearScreenshot();
  EXPECT_FALSE(fs::exists(Screenshot()));
  share.ClearScreenshot();  // nothing there: no error
  // Without a file the result carries a null sprite, so a caller has to test for it.
  EXPECT_EQ(share.GetShareBtnImage().sprite, nullptr);
}

// The share goes out as soon as the file can be opened, or after two seconds of game time, which
// are 120 frames. In a frozen game that time does not pass, so the share never goes out without a
// file.
TEST_F(ShareManagerTest, AScreenshotShareWaitsForTheFileOrTwoSecondsOfGameTime) {
  struct Case {
    const char* what;
    // The value -2 installs no hook and leaves the writing to the renderer, which needs one frame
    // to draw the file and a second for the wait to notice it.
    int writeAfterFrames;  // -1: never written
    float timeScale;
    int framesToShare;     // -1: not shared within the frames run
  };
  const Case cases[] = {
      {"written at once", 0, 1, 0},
      {"written by the renderer", -2, 1, 2},
      {"written three frames later", 3, 1, 3},
      {"never written", -1, 1, 120},
      {"never written, game frozen", -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine_.reset();
    log_.Clear();
    ShareManager& share = Boot();
    // If the old picture were not removed first, the wait would end at once and share it, and the
    // cases that count frames would fail.
    std::ofstream(Screenshot()) << "stale";  // the last share's picture goes first
    if (c.writeAfterFrames != -2) {
      // Takes the renderer's place. It writes the file at once only for 0; otherwise it reports
      // the capture as accepted and writes nothing.
      OsServices::Get().SetScreenCaptureHook([c](const fs::path& file) {
        if (c.writeAfterFrames == 0) std::ofstream(file) << "png";
        return true;
      });
    }
    Time::SetTimeScale(c.timeScale);
    const size_t before = Shares();
    share.TakeAndShareScreenshot("Beat this", false, "Share via...");
    int frames = 0;
    // The limit of 200 lies well above the 120 frames of the timeout and ends the loop in the
    // frozen case.
    while (Shares() == before && frames < 200) {
      // The file for 3 is written once two frames have run, so the third is the first that can see
      // it, and the count ends at 3.
      if (c.writeAfterFrames > 0 && frames == c.writeAfterFrames - 1) std::ofstream(Screenshot()) << "png";
      Frames(1);
      ++frames;
    }
    if (c.framesToShare < 0) {
      EXPECT_EQ(Shares(), before);
      continue;
    }
    ASSERT_EQ(Shares(), before + 1);
    EXPECT_EQ(frames, c.framesToShare);
    // Shared by path even when nothing was written.
    EXPECT_EQ(Bridge().Shares().back().image, "file://" + Screenshot());
    EXPECT_EQ(Bridge().Shares().back().text, "Beat this");
    if (c.writeAfterFrames == -1) {
      EXPECT_FALSE(fs::exists(Screenshot()));
    }
  }
}

// Being able to read is not enough: a missing file, a folder and a file its owner may only read
// all count as not available.
TEST_F(ShareManagerTest, AFileIsAvailableOnlyWhenItOpensForReadingAndWriting) {
  Boot();
  const fs::path file = data_ / "f.png";
  EXPECT_FALSE(ShareManager::IsFileAvailable(file.string()));
  std::ofstream(file) << "x";
  EXPECT_TRUE(ShareManager::IsFileAvailable(file.string()));
  EXPECT_FALSE(ShareManager::IsFileAvailable(data_.string()));  // a folder
  if (geteuid() != 0) {  // the superuser opens anything
    // Mode 0400 leaves the owner the right to read and takes away the right to write.
    chmod(file.c_str(), 0400);
    EXPECT_FALSE(ShareManager::IsFileAvailable(file.string()));
  }
}

}  // namespace
}  // namespace fl
