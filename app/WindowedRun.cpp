#include "app/WindowedRun.h"

#include "platform/os/DataFolder.h"
#include "platform/os/InstallPaths.h"

#ifdef FL_HAVE_WINDOW

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/sdl/WindowModule.h"
#endif

#ifdef FL_WINDOW_LINKED
extern "C" fl::WindowedSession* fl_OpenWindowedSession(const fl::WindowOptions& options, std::string* error);
#endif

namespace fl {

#ifdef FL_HAVE_WINDOW

namespace {

#ifdef FL_WINDOW_LINKED
// Linked in (the browser build): the module's entry point is an ordinary function.
OpenWindowedSessionFn LoadWindowModule(std::string*) { return &fl_OpenWindowedSession; }
#else
// The backends' module sits beside the executable in the build tree and in
// its own folder once installed, wherever the game was run from.
OpenWindowedSessionFn LoadWindowModule(std::string* error) {
  return reinterpret_cast<OpenWindowedSessionFn>(
      LoadModuleEntry(kWindowModuleFile, kOpenWindowedSessionSymbol, "window", error));
}
#endif

}  // namespace

WindowedRun::WindowedRun() = default;
WindowedRun::~WindowedRun() = default;

std::unique_ptr<WindowedRun> WindowedRun::Start(const AppOptions& options, EngineOptions& engineOptions,
                                                std::string* error) {
  OpenWindowedSessionFn open = LoadWindowModule(error);
  if (!open) return nullptr;
  WindowOptions w;
  if (options.windowSize) {
    w.width = options.windowSize->first;
    w.height = options.windowSize->second;
  }
  w.fullscreen = options.fullscreen;
  if (options.screenshot) w.lastFrameFile = *options.screenshot;
  w.screenshotFolder = ResolveDataFolder(options.dataDir);
  std::unique_ptr<WindowedRun> run(new WindowedRun());
  run->session_.reset(open(w, error));
  if (!run->session_) return nullptr;
  engineOptions.screenWidth = run->session_->width();
  engineOptions.screenHeight = run->session_->height();
  return run;
}

bool WindowedRun::Attach(Engine& engine, std::string* error) { return session_->Install(engine, error); }

std::string WindowedRun::Describe() const { return session_->Describe(); }

#else

// Nothing to hold without the window's backends; complete so that the run
// can still own its (always empty) session.
class WindowedSession {};

WindowedRun::WindowedRun() = default;
WindowedRun::~WindowedRun() = default;

std::unique_ptr<WindowedRun> WindowedRun::Start(const AppOptions&, EngineOptions&, std::string* error) {
  *error = "this build has no window";
  return nullptr;
}

bool WindowedRun::Attach(Engine&, std::string*) { return false; }

std::string WindowedRun::Describe() const { return {}; }

#endif

}  // namespace fl
