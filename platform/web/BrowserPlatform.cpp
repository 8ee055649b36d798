#include "platform/web/BrowserPlatform.h"

#include <emscripten.h>

#include <string>
#include <utility>

#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/os/OsServices.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl::web {
namespace {

std::function<bool()>& Turn() {
  static std::function<bool()> turn;
  return turn;
}

void OneTurn() {
  if (Turn()()) return;
  emscripten_cancel_main_loop();
  Turn() = nullptr;
}

// The page answers for these (page.js); each is a no-op where it has not
// set itself up, so the game runs on a bare page too. The macro's own
// definition ends in a semicolon of its own.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wc++98-compat-extra-semi"
#pragma clang diagnostic ignored "-Wextra-semi"
EM_JS(int, fl_page_open_address, (const char* address), {
  const url = UTF8ToString(address);
  return (Module.flOpenAddress ? Module.flOpenAddress(url) : window.open(url, '_blank', 'noopener')) ? 1 : 0;
});

EM_JS(void, fl_page_share, (const char* text), {
  const t = UTF8ToString(text);
  if (Module.flShare) Module.flShare(t);
});

// The page's own address into `out` (at most `size` bytes with the end).
EM_JS(void, fl_page_address, (char* out, int size), {
  stringToUTF8(String(window.location.href), out, size);
});

EM_JS(void, fl_page_exit, (int status), {
  if (Module.flExit) Module.flExit(status);
});
#pragma clang diagnostic pop

}  // namespace

void HandFrameLoopToBrowser(std::function<bool()> turn) {
  Turn() = std::move(turn);
  // 0 frames a second: every animation frame the browser offers.
  emscripten_set_main_loop(OneTurn, 0, 1);
  __builtin_unreachable();
}

void InstallBrowserServices(OsServices& os) {
  // The menu's privacy page is the one shipped beside the game's page: it
  // leads on to the maker's policy and carries the notices of what the page
  // bundles.
  char page[4096] = {};
  fl_page_address(page, sizeof page);
  os.SetPrivacyPolicyPage(AddressBesidePage(page, "about.html", "policy", os.config().privacyPolicyAddress));
  os.SetOpenHook([](const std::string& address) { return fl_page_open_address(address.c_str()) != 0; });
  // The page shares, or copies and shows its own "copied" once the
  // browser's clipboard has answered; the game shows nothing.
  os.SetClipboardHook([](const std::string& text) {
    fl_page_share(text.c_str());
    return false;
  });
}

void ReportExit(int status) { fl_page_exit(status); }

}  // namespace fl::web

// The page's back gesture (and its own Escape handling) press the back key.
extern "C" EMSCRIPTEN_KEEPALIVE void fl_press_back() {
  fl::Input::PushKey(fl::Key::Back, true);
  fl::Input::PushKey(fl::Key::Back, false);
}

// What a browser test reads of the running game, so that it can press the
// controls with real touches: the active scene, a label's text and where a
// finger would press a control, in the canvas's own pixels from its top
// left. The answers live until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* fl_probe_scene() {
  static std::string name;
  name = fl::SceneManager::ActiveSceneName();
  return name.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* fl_probe_text(const char* objectName) {
  static std::string text;
  text.clear();
  for (fl::Text* label : fl::FindAll<fl::Text>())
    if (label->name() == objectName) text = label->text;
  return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int fl_probe_control(const char* objectName, float* xy) {
  fl::UiSystem* ui = fl::UiSystem::Find();
  fl::Vector2 p;
  if (!ui || !ui->TouchPointOf(objectName, &p)) return 0;
  xy[0] = p.x;
  xy[1] = static_cast<float>(fl::Input::ScreenHeight()) - p.y;
  return 1;
}
