#include "app/PlatformSetup.h"

#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/os/DataFolder.h"
#include "platform/os/OsServices.h"

#ifdef FL_HAVE_WINDOW
#include <SDL2/SDL_clipboard.h>
#endif

namespace fl {

void SetUpPlatformServices(Engine& engine, const AppOptions& options) {
  OsServices& os = engine.System<OsServices>();
  os.SetDataFolder(ResolveDataFolder(options.dataDir));
  if (options.headless) return;

  os.SetOpensWithSystemBrowser(true);
#ifdef FL_HAVE_WINDOW
  os.SetClipboardHook([](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
#endif
  // A run that a script or the bot plays has nobody to press an ad's close button.
  bool someoneThere = !options.script && !options.autoplay;
  if (auto* test = dynamic_cast<TestAdService*>(&engine.System<AdServices>().platform()); test && someoneThere) {
    TestAdSettings settings = test->settings();
    settings.interactive = true;
    test->SetSettings(settings);
  }
}

}  // namespace fl
