#include "app/PlatformSetup.h"

#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/os/DataFolder.h"
#include "platform/os/OsServices.h"

#if defined(FL_BROWSER)
#include "platform/web/BrowserPlatform.h"
#endif

namespace fl {

void SetUpPlatformServices(Engine& engine, const AppOptions& options) {
  OsServices& os = engine.System<OsServices>();
  os.SetDataFolder(ResolveDataFolder(options.dataDir));
  if (options.headless) return;

  os.SetOpensWithSystemBrowser(true);
  // A desktop or a browser has no store application for market:// links.
  os.SetHasStoreApp(false);
#if defined(FL_BROWSER)
  web::InstallBrowserServices(os);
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
