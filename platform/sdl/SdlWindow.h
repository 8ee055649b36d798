#pragma once
// The desktop window: an SDL2 window with an OpenGL ES 3.0 context, and the
// engine system that turns its events (keyboard, mouse, touch, game
// controllers, resizing, focus) into the engine's input in frame step 3.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/Math.h"
#include "platform/sdl/WindowModule.h"

struct SDL_Window;
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace fl {

class SdlWindow {
 public:
  // Opens the window and makes its GL context current; null (with the
  // reason) when there is no display or no GL ES 3.0.
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string* error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* handle() const { return window_; }
  const WindowOptions& options() const { return options_; }
  // Pixels that GL draws into (may differ from the window size on high-DPI screens).
  void DrawableSize(int* width, int* height) const;
  void ToggleFullscreen();
  bool fullscreen() const;
  // What the GL driver calls itself ("llvmpipe ...").
  std::string rendererName() const;

 private:
  SdlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  WindowOptions options_;
};

// Frame step 3: the window's events become engine input. Pointer positions
// are screen pixels with the origin at the bottom left; the mouse is
// pointer 0 (while a button is held) and touches are 1, 2, ...
class SdlInputSystem : public EngineSystem {
 public:
  explicit SdlInputSystem(SdlWindow& window);
  ~SdlInputSystem() override;

  int order() const override { return -1000; }
  void PollPlatform() override;

 private:
  static constexpr int kPollsBeforePads = 2;

  void Handle(const SDL_Event& e);
  void StartPads();
  void ReleaseEverything();
  void Resized();
  void TakeScreenshot();
  int TouchPointer(long long fingerId, bool create);

  SdlWindow& window_;
  struct Finger {
    int pointerId;
    float x, y;  // last position, engine pixels
  };
  std::unordered_map<long long, Finger> fingers_;
  float mouseX_ = 0, mouseY_ = 0;  // last position, engine pixels
  std::unordered_map<int, SDL_GameController*> pads_;
  bool padsStarted_ = false;
  int polls_ = 0;
  int mouseButtonsHeld_ = 0;
};

}  // namespace fl
