#pragma once
// Everything a windowed run adds to the engine, behind one door: the
// window and its GL context, the GL renderer, the window's input and the
// sound device. Open it before the engine (the engine takes its screen
// size), install it into the engine, and let it outlive the engine: the
// renderer's GL objects go with the engine's systems while the context
// still exists.
#include <memory>
#include <string>
#include "platform/sdl/SdlWindow.h"

namespace fl {

class Engine;
class GlRenderer;

class WindowedSession {
 public:
  static std::unique_ptr<WindowedSession> Open(const WindowOptions& options, std::string* error);
  ~WindowedSession();

  // The drawable size the engine should start with.
  int width() const;
  int height() const;

  // Installs the renderer, the input system and the sound backend.
  bool Install(Engine& engine, std::string* error);

  // A PNG of the frame last shown.
  bool SaveScreenshot(const std::string& path);

  // "llvmpipe (LLVM 15.0.6, 256 bits), 1280x720"
  std::string Describe() const;

 private:
  WindowedSession() = default;
  std::unique_ptr<SdlWindow> window_;
  GlRenderer* renderer_ = nullptr;  // owned by the engine
};

}  // namespace fl
