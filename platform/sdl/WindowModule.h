#pragma once
// The door between the app and the desktop backends (the SDL2 window and its
// input, the GL renderer, SDL2_mixer sound). The backends are a module of
// their own, loaded only when a run opens a window, so that a headless run
// maps no SDL, GL or sound library. This header is the module's public side:
// it names nothing of SDL or GL, and the app includes nothing else of it.
//
// The module resolves the engine against the executable that loads it: it
// carries no copy of the engine, so both share one engine, one input and
// one set of registrations.
#include <filesystem>
#include <string>

namespace fl {

class Engine;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "Forward Line";
  // Where the last frame goes as a PNG when the run ends, however it ends
  // (frames counted out, a script's end, the game quitting); empty for none.
  std::string lastFrameFile;
  // Where F12 writes its screenshots.
  std::filesystem::path screenshotFolder;
};

// Everything a windowed run adds to the engine: the window and its GL
// context, the GL renderer, the window's input and the sound device. Open
// it before the engine (the engine takes its screen size), install it into
// the engine, and let it outlive the engine: the renderer's GL objects go
// with the engine's systems while the context still exists.
class WindowedSession {
 public:
  virtual ~WindowedSession() = default;

  // The drawable size the engine should start with.
  virtual int width() const = 0;
  virtual int height() const = 0;

  // Installs the renderer, the input system, the sound backend and the
  // clipboard.
  virtual bool Install(Engine& engine, std::string* error) = 0;

  // A PNG of the frame last shown.
  virtual bool SaveScreenshot(const std::string& path) = 0;

  // "llvmpipe (LLVM 15.0.6, 256 bits), 1280x720"
  virtual std::string Describe() const = 0;
};

// The module's one entry point, looked up by this name: opens the window
// and its GL context, or returns null with the reason. The caller owns the
// session.
using OpenWindowedSessionFn = WindowedSession* (*)(const WindowOptions& options, std::string* error);
inline constexpr const char* kOpenWindowedSessionSymbol = "fl_OpenWindowedSession";

// The module's file name; platform/os/InstallPaths.h says where it is looked for.
inline constexpr const char* kWindowModuleFile = "forwardline-window.so";

}  // namespace fl
