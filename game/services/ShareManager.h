#pragma once
// Sharing the game through the phone's share sheet: a text, optionally the
// store link after it, optionally a screenshot. The request is built with
// the phone's own interface, through the platform's bridge (platform/os),
// and started from the game's current activity inside the app chooser.
#include <memory>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Singleton.h"
#include "platform/ui/Sprite.h"

namespace fl {

// A picture for a share button: the whole of the screenshot, pivot at its
// centre.
struct ShareBtnImage {
  std::shared_ptr<Sprite> sprite;  // null when there is no readable screenshot
  float x = 0, y = 0, width = 0, height = 0;
  Vector2 pivot{0.5f, 0.5f};
};

class ShareManager : public Component, public Singleton<ShareManager> {
 public:
  static constexpr float kScreenshotTimeout = 2.0f;  // seconds of game time

  std::string screenshotName = "Screenshot.png";

  static void Reflect(Reflector<ShareManager>& r);

  // The data folder joined with screenshotName.
  std::string ScreenshotPath() const;

  // Opens the share chooser with `text` (and, with includeLink, a line feed
  // and the store link), the picture at imagePath when it is not empty, and
  // `subject` as the chooser's title.
  void Share(const std::string& text, bool includeLink, const std::string& imagePath, const std::string& subject);
  // Captures the screen, waits up to kScreenshotTimeout for the file, then
  // shares it (by path, even if it never appeared).
  void TakeAndShareScreenshot(const std::string& text, bool includeLink, const std::string& subject);
  Routine ShareScreenshotCo(std::string text, bool includeLink, std::string subject);
  // Asks for a capture into screenshotName; nothing else.
  void TakeAndSaveScreenshot();
  // No error when there is nothing to delete.
  void ClearScreenshot();
  ShareBtnImage GetShareBtnImage();
  // The file exists and opens for reading and writing (closed again at once).
  static bool IsFileAvailable(const std::string& path);

 protected:
  void onCreate() override;
  void onDestroy() override;
};

}  // namespace fl
