/*
 * Builds an Android send intent through the native bridge and starts it in a chooser, with text
 * and optionally a screenshot. The screenshot path runs as a routine: it deletes the previous
 * file, requests a capture, looks for the file once a frame until it appears or time runs out,
 * then goes through the same share call as plain text. The file at the screenshot path is the
 * state these steps have in common, and the share button picture is read from it as well.
 */
#include "game/services/ShareManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "game/services/AppStoreManager.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/os/NativeBridge.h"
#include "platform/os/OsServices.h"

namespace fl {

namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kUri = "android.net.Uri";

// Width and height from a PNG's header; false when it is not one.
bool ReadPngSize(const std::string& path, int* width, int* height) {
  // The 24 bytes read are the 8-byte signature, the first chunk's length and type (4 each), then
  // width at 16 and height at 20. A shorter file fails the read, and on failure the outputs stay
  // untouched.
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (size_t i = 0; i < 8; ++i)
    if (head[i] != kSignature[i]) return false;
  // Big-endian: 00 00 04 38 gives 1080. Each byte is widened to unsigned first, since a byte of
  // 0x80 or more shifted by 24 would not fit a signed int.
  auto be32 = [&](size_t at) {
    return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
           uint32_t{head[at + 3]};
  };
  uint32_t w = be32(16), h = be32(20);
  // The upper bound keeps the casts to int below from overflowing.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

void ShareManager::Reflect(Reflector<ShareManager>& r) {
  r.Field("screenshotName", &ShareManager::screenshotName);
  r.Method("TakeAndSaveScreenshot", &ShareManager::TakeAndSaveScreenshot);
  r.Method("ClearScreenshot", &ShareManager::ClearScreenshot);
}

void ShareManager::onCreate() {
  if (!ClaimInstance(this)) return;
}

void ShareManager::onDestroy() { ReleaseInstance(this); }

// Without a data folder the bare name is used, which file calls resolve against the working
// directory.
std::string ShareManager::ScreenshotPath() const {
  const std::filesystem::path& folder = OsServices::Get().DataFolder();
  return folder.empty() ? screenshotName : (folder / screenshotName).string();
}

void ShareManager::Share(const std::string& text, bool includeLink, const std::string& imagePath,
                         const std::string& subject) {
  std::string message = text;
  if (includeLink) {
    AppStoreManager* store = AppStoreManager::Instance();
    // With no store manager the line feed is still added, so "Hi" becomes "Hi" plus an empty
    // second line.
    message += "\n" + (store ? store->StoreListingLink() : std::string());
  }

  NativeBridge& bridge = OsServices::Get().Bridge();
  NativeHandle intentClass = bridge.FindClass(kIntent);
  NativeHandle intent = bridge.NewObject(intentClass);
  bridge.CallMethod(intent, "setAction", {bridge.GetStaticField(intentClass, "ACTION_SEND")});

  std::string contentType = "text/plain";
  if (!imagePath.empty()) {
    NativeHandle uriClass = bridge.FindClass(kUri);
    NativeValue uri = bridge.CallStaticMethod(uriClass, "parse", {std::string("file://") + imagePath});
    bridge.CallMethod(intent, "putExtra", {bridge.GetStaticField(intentClass, "EXTRA_STREAM"), uri});
    contentType = "image/png";
  }
  bridge.CallMethod(intent, "setType", {contentType});
  // The message goes with an image share too.
  bridge.CallMethod(intent, "putExtra", {bridge.GetStaticField(intentClass, "EXTRA_TEXT"), message});

  NativeHandle playerClass = bridge.FindClass(NativeBridge::kEnginePlayerClass);
  NativeValue activity = bridge.GetStaticField(playerClass, NativeBridge::kCurrentActivityField);
  NativeValue chooser = bridge.CallStaticMethod(intentClass, "createChooser", {intent, subject});
  // A field value that holds no handle gives null here, and the call then goes out on an empty
  // handle.
  const NativeHandle* activityHandle = std::get_if<NativeHandle>(&activity);
  bridge.CallMethod(activityHandle ? *activityHandle : NativeHandle{}, "startActivity", {chooser});
}

void ShareManager::TakeAndShareScreenshot(const std::string& text, bool includeLink, const std::string& subject) {
  StartRoutine(ShareScreenshotCo(text, includeLink, subject));
}

// Text and subject are taken by value because the routine runs on over later frames, after the
// caller's strings may be gone.
Routine ShareManager::ShareScreenshotCo(std::string text, bool includeLink, std::string subject) {
  const double timeout = kScreenshotTimeout;
  // Summed in double so that 120 frames of 1/60 s reach the two seconds.
  double timer = 0;
  // Must come before the capture: a file left by an earlier share would end the wait at once and
  // be sent instead.
  ClearScreenshot();
  TakeAndSaveScreenshot();
  const std::string path = ScreenshotPath();
  // The first look is in the frame of the request: a capture written at once
  // is shared without waiting.
  while (!IsFileAvailable(path)) {
    timer += Time::deltaTime();
    // With frames of 0.5 s the timer reads 0.5, 1.0, 1.5, 2.0, so the fourth failed look ends the
    // wait.
    if (timer >= timeout) break;
    co_await NextFrame();
  }
  Share(text, includeLink, path, subject);
}

void ShareManager::TakeAndSaveScreenshot() { OsServices::Get().CaptureScreen(screenshotName); }

void ShareManager::ClearScreenshot() {
  std::error_code ec;
  // The error code overload reports a failed delete through ec, which is ignored, instead of
  // throwing.
  std::filesystem::remove(ScreenshotPath(), ec);
}

ShareBtnImage ShareManager::GetShareBtnImage() {
  ShareBtnImage image;
  const std::string path = ScreenshotPath();
  int w = 0, h = 0;
  // On failure the caller gets the default picture: null sprite, zero size.
  if (!ReadPngSize(path, &w, &h)) return image;
  image.sprite = Sprite::Create("file://" + path, w, h);
  image.width = static_cast<float>(w);
  image.height = static_cast<float>(h);
  return image;
}

bool ShareManager::IsFileAvailable(const std::string& path) {
  // Without O_CREAT the look never creates the file it is waiting for.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

FL_REGISTER_COMPONENT(ShareManager)

}  // namespace fl
