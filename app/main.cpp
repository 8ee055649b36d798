#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppOptions.h"
#include "app/ScriptDriver.h"

#ifdef FL_BROWSER
#include "platform/web/BrowserPlatform.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  fl::AppOptions options;
  std::string error;
  if (!fl::ParseAppOptions(args, &options, &error)) {
    std::fprintf(stderr, "forwardline: %s\n\n%s", error.c_str(), fl::AppUsage().c_str());
    return fl::kExitBadInput;
  }
  if (options.help) {
    std::fputs(fl::AppUsage().c_str(), stdout);
    return fl::kExitOk;
  }
  if (options.scriptHelp) {
    std::fputs(fl::ScriptHelp().c_str(), stdout);
    return fl::kExitOk;
  }
#ifdef FL_BROWSER
  // The page drives the frames: the run lives on past main's return, so it
  // is made once and never torn down while the page stays open.
  static fl::App* app = new fl::App(std::move(options));
  int status = app->Begin();
  if (status != fl::kStillRunning) {
    fl::web::ReportExit(app->End(status));
    return status;
  }
  fl::web::HandFrameLoopToBrowser([] {
    int s = app->Turn();
    if (s == fl::kStillRunning) return true;
    fl::web::ReportExit(app->End(s));
    return false;
  });
#else
  return fl::App(std::move(options)).Run();
#endif
}
