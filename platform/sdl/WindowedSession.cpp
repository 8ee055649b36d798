// The module's entry point and the session it opens.
#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/os/OsServices.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/WindowModule.h"
#ifdef __EMSCRIPTEN__
#include "platform/mixer/SdlMixerAudio.h"
#else
#include "platform/sdl/SoundModuleLoader.h"
#endif

#include <SDL2/SDL_clipboard.h>

#include <type_traits>

namespace fl {
namespace {

class SdlWindowedSession final : public WindowedSession {
 public:
  explicit SdlWindowedSession(std::unique_ptr<SdlWindow> window) : window_(std::move(window)) {}

  int width() const override {
    int w = 0, h = 0;
    window_->DrawableSize(&w, &h);
    return w;
  }

  int height() const override {
    int w = 0, h = 0;
    window_->DrawableSize(&w, &h);
    return h;
  }

  bool Install(Engine& engine, std::string* error) override {
    auto renderer = std::make_unique<GlRenderer>(window_->handle(), window_->options().lastFrameFile);
    if (!renderer->Init(Assets::Root() / "fonts", error)) return false;
    renderer_ = renderer.get();
    engine.InstallSystem<RendererBackend>(std::move(renderer));
    engine.InstallSystem<SdlInputSystem>(std::make_unique<SdlInputSystem>(*window_));
    // A machine without a sound device plays the game silent.
#ifdef __EMSCRIPTEN__
    std::string why;
    if (auto audio = SdlMixerAudio::Open(&why)) engine.InstallSystem<AudioBackend>(std::move(audio));
    else LogInfo(why + "; the game plays without sound");
#else
    // The device opens beside the game's frames, from the menu's first on:
    // reaching a sound server, or finding there is none, is most of a start
    // otherwise; and loading the mixer's libraries is much of what is left.
    engine.InstallSystem<AudioBackend>(std::make_unique<DeferredAudio>(OpenSoundInBackground()));
#endif
    engine.System<OsServices>().SetClipboardHook(
        [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });
    return true;
  }

  bool SaveScreenshot(const std::string& path) override { return renderer_ && renderer_->SaveScreenshot(path); }

  std::string Describe() const override {
    return window_->rendererName() + ", " + std::to_string(width()) + "x" + std::to_string(height());
  }

 private:
  std::unique_ptr<SdlWindow> window_;
  GlRenderer* renderer_ = nullptr;  // owned by the engine
};

}  // namespace
}  // namespace fl

// Declared here, not in WindowModule.h: the app finds it by name, never links it.
extern "C" fl::WindowedSession* fl_OpenWindowedSession(const fl::WindowOptions& options, std::string* error);

extern "C" __attribute__((visibility("default"))) fl::WindowedSession* fl_OpenWindowedSession(
    const fl::WindowOptions& options, std::string* error) {
  std::unique_ptr<fl::SdlWindow> window = fl::SdlWindow::Open(options, error);
  if (!window) return nullptr;
  return new fl::SdlWindowedSession(std::move(window));
}

static_assert(std::is_same_v<decltype(&fl_OpenWindowedSession), fl::OpenWindowedSessionFn>);
