#pragma once
// The window of a run that is not headless: opened before the engine (the
// engine starts at the window's size) and attached once the engine exists.
// Built only with the desktop backends (FL_HAVE_WINDOW); without them Start
// says so and the run goes on headless.
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "platform/engine/Engine.h"

namespace fl {

class WindowedSession;

class WindowedRun {
 public:
  // Null, with the reason, when no window can be opened.
  static std::unique_ptr<WindowedRun> Start(const AppOptions& options, EngineOptions& engineOptions,
                                            std::string* error);
  ~WindowedRun();
  // Installs the renderer, input and sound into the engine.
  bool Attach(Engine& engine, std::string* error);
  // "llvmpipe (...), 1280x720"
  std::string Describe() const;

 private:
  WindowedRun();
  std::unique_ptr<WindowedSession> session_;
};

}  // namespace fl
