#pragma once
// What the game asks of the operating system, behind one engine system:
// opening an address, the clipboard, capturing the screen into the data
// folder, the bridge to the phone's own programming interface, and quitting.
//
// Headless runs and tests get the quiet forms: an address is logged as
//   open-address: <address>
// instead of opened, the clipboard is left alone (and no "copied" shows), and the bridge is the
// desktop model (DesktopBridge) that logs the shares it carries out. The
// windowed app switches on the system browser and hands in its clipboard.
//
// Only http, https and the store's scheme are ever opened, and an address
// goes to the browser program as one argument, never through a shell.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/os/NativeBridge.h"
#include "platform/os/OsConfig.h"

namespace fl {

// `file` in the folder of the page at `pageAddress` (its query and fragment
// dropped), with `value` percent-encoded as its parameter `name`:
//   ("https://h/game/index.html?seed=3", "about.html", "policy", "https://m/p")
//   -> "https://h/game/about.html?policy=https%3A%2F%2Fm%2Fp"
// An empty value adds no parameter.
std::string AddressBesidePage(std::string_view pageAddress, std::string_view file, std::string_view name,
                              std::string_view value);

class OsServices : public EngineSystem {
 public:
  // Configured from the running engine's assets/config.json.
  OsServices();
  explicit OsServices(OsConfig config);
  ~OsServices() override;
  OsServices(const OsServices&) = delete;
  OsServices& operator=(const OsServices&) = delete;

  // The running engine's services (made on first use).
  static OsServices& Get();

  const OsConfig& config() const { return config_; }
  // The application's package identifier, as the platform reports it.
  const std::string& PackageId() const { return config_.packageId; }

  // ---- opening an address ----
  // An address this game may open: http or https with a host, or the
  // store's scheme with something after it; no spaces or control characters.
  bool IsOpenableAddress(std::string_view address) const;
  // Hands the address on (or logs it); false, with a warning, when it is
  // refused. Whether the browser then manages to open it is not known.
  bool OpenAddress(const std::string& address);
  // Whether addresses go to the system browser (off: they are logged).
  void SetOpensWithSystemBrowser(bool on) { systemBrowser_ = on; }
  bool opensWithSystemBrowser() const { return systemBrowser_; }
  // The program started with the address as its only argument ("xdg-open",
  // looked up on PATH).
  void SetBrowserProgram(std::string program) { browserProgram_ = std::move(program); }
  // Where there is no browser program to start (the game runs inside a
  // browser), checked addresses go to this instead; its answer is OpenAddress's.
  using OpenHook = std::function<bool(const std::string& address)>;
  void SetOpenHook(OpenHook hook) { open_ = std::move(hook); }

  // Whether the store application is there to take its own scheme: so on a
  // phone, and in headless runs, which model one; the windowed desktop and
  // the browser have none and open the store's web page instead.
  void SetHasStoreApp(bool has) { storeApp_ = has; }
  bool hasStoreApp() const { return storeApp_; }
  // The store listing's prefix for this platform; the package id follows it.
  const std::string& StoreListingPrefix() const {
    return storeApp_ ? config_.storeListingPrefix : config_.storeWebListingPrefix;
  }

  // The privacy policy page the menu opens: the maker's page from the
  // config, unless the platform ships a page of its own that leads to it
  // (the browser's about page, with the notices of what the page bundles).
  const std::string& PrivacyPolicyAddress() const {
    return privacyPage_.empty() ? config_.privacyPolicyAddress : privacyPage_;
  }
  void SetPrivacyPolicyPage(std::string address) { privacyPage_ = std::move(address); }

  // ---- the persistent data folder ----
  // Empty until the app (or a test) sets it; nothing is written then.
  const std::filesystem::path& DataFolder() const { return dataFolder_; }
  void SetDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }

  // ---- clipboard ----
  // True when the text is on the clipboard now, so the game tells the
  // player; false when it is not, or when the platform tells them itself
  // once it knows (the browser's page, whose clipboard answers later).
  using ClipboardHook = std::function<bool(const std::string& text)>;
  void SetClipboardHook(ClipboardHook hook) { clipboard_ = std::move(hook); }
  // Copies through the hook; a copy made posts kCopiedNotice.
  void CopyToClipboard(const std::string& text);
  static constexpr const char* kCopiedNotice = "copied";

  // ---- notices ----
  // A short line for the player (the game shows it in passing); a newer
  // notice replaces one not yet taken.
  void PostNotice(std::string text) { notice_ = std::move(text); }
  // The notice posted since the last call, if any.
  std::optional<std::string> TakeNotice();

  // ---- screen capture ----
  // Writes a PNG of the screen to `file`, now or once the frame is drawn;
  // false when it cannot even be asked for.
  using ScreenCaptureHook = std::function<bool(const std::filesystem::path& file)>;
  // What every engine uses unless it is given its own: whoever draws the
  // frames registers it once per process.
  static void SetDefaultScreenCapture(ScreenCaptureHook hook);
  void SetScreenCaptureHook(ScreenCaptureHook hook) { capture_ = std::move(hook); }
  // Captures the screen into `fileName` in the data folder. The name must
  // be a plain file name; false (with a warning) for any other, without a
  // data folder, or when nothing can capture.
  bool CaptureScreen(const std::string& fileName);

  // ---- the bridge to the phone's interface ----
  NativeBridge& Bridge() { return *bridge_; }
  void InstallBridge(std::unique_ptr<NativeBridge> bridge);

  // ---- quitting the application ----
  // The app's loop ends after the current frame.
  void QuitApplication();

 private:
  bool Spawn(const std::string& address);
  // Collects browser starts that have ended; never waits for one.
  void ReapChildren();

  OsConfig config_;
  bool systemBrowser_ = false;
  bool storeApp_ = true;
  std::string browserProgram_ = "xdg-open";
  std::filesystem::path dataFolder_;
  ClipboardHook clipboard_;
  std::optional<std::string> notice_;
  std::string privacyPage_;
  OpenHook open_;
  ScreenCaptureHook capture_;
  std::unique_ptr<NativeBridge> bridge_;
  std::vector<pid_t> children_;
};

}  // namespace fl
