#include "app/WindowedRun.h"

#include "platform/os/DataFolder.h"

#ifdef FL_HAVE_WINDOW
#include "platform/sdl/WindowedSession.h"
#endif

namespace fl {

#ifdef FL_HAVE_WINDOW

WindowedRun::WindowedRun() = default;
WindowedRun::~WindowedRun() = default;

std::unique_ptr<WindowedRun> WindowedRun::Start(const AppOptions& options, EngineOptions& engineOptions,
                                                std::string* error) {
  WindowOptions w;
  if (options.windowSize) {
    w.width = options.windowSize->first;
    w.height = options.windowSize->second;
  }
  w.fullscreen = options.fullscreen;
  if (options.screenshot) w.lastFrameFile = *options.screenshot;
  w.screenshotFolder = ResolveDataFolder(options.dataDir);
  std::unique_ptr<WindowedRun> run(new WindowedRun());
  run->session_ = WindowedSession::Open(w, error);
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
