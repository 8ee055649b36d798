#include "platform/sdl/WindowedSession.h"

#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/SdlMixerAudio.h"

namespace fl {

std::unique_ptr<WindowedSession> WindowedSession::Open(const WindowOptions& options, std::string* error) {
  std::unique_ptr<WindowedSession> s(new WindowedSession());
  s->window_ = SdlWindow::Open(options, error);
  if (!s->window_) return nullptr;
  return s;
}

WindowedSession::~WindowedSession() = default;

int WindowedSession::width() const {
  int w = 0, h = 0;
  window_->DrawableSize(&w, &h);
  return w;
}

int WindowedSession::height() const {
  int w = 0, h = 0;
  window_->DrawableSize(&w, &h);
  return h;
}

bool WindowedSession::Install(Engine& engine, std::string* error) {
  auto renderer = std::make_unique<GlRenderer>(window_->handle(), window_->options().lastFrameFile);
  if (!renderer->Init(Assets::Root() / "fonts", error)) return false;
  renderer_ = renderer.get();
  engine.InstallSystem<RendererBackend>(std::move(renderer));
  engine.InstallSystem<SdlInputSystem>(std::make_unique<SdlInputSystem>(*window_));
  // A machine without a sound device plays the game silent.
  std::string why;
  if (auto audio = SdlMixerAudio::Open(&why)) engine.InstallSystem<AudioBackend>(std::move(audio));
  else LogInfo(why + "; the game plays without sound");
  return true;
}

bool WindowedSession::SaveScreenshot(const std::string& path) {
  return renderer_ && renderer_->SaveScreenshot(path);
}

std::string WindowedSession::Describe() const {
  return window_->rendererName() + ", " + std::to_string(width()) + "x" + std::to_string(height());
}

}  // namespace fl
