#pragma once
// The window of a run that is not headless: opened before the engine (the
// engine starts at the window's size) and attached once the engine exists.
// The desktop backends are a module loaded here, when the window opens (see
// platform/sdl/WindowModule.h). Built only with them (FL_HAVE_WINDOW);
// without them, or when the module does not load, Start says so and the run
// goes on headless.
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
