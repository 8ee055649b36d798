#include "platform/sdl/SdlWindow.h"

#include <SDL2/SDL.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/RendererBackend.h"
#include "platform/render/Window.h"
#include "platform/sdl/GlDriverWarmUp.h"

namespace fl {

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string* error) {
  // Touches are pointers of their own; the mouse must not copy them, nor
  // they the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The GL driver loads beside SDL's video start (see GlDriverWarmUp.h).
  // SDL's events start first, alone: they reach for the session bus, which
  // loads and unloads a library, and the loader is one at a time, so beside
  // the driver's loading they would wait for all of it. An error here is
  // the video's too, and reported with it.
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  GlDriverWarmUp::Start();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display: ") + SDL_GetError();
    GlDriverWarmUp::Finish();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->options_ = options;
  // A window larger than the display would open off screen, or not be shown
  // at all while the game spins behind it: it gets what fits.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (w->options_.width > usable.w || w->options_.height > usable.h)) {
    LogWarning("the window " + std::to_string(w->options_.width) + "x" + std::to_string(w->options_.height) +
               " does not fit the display; opening it at " + std::to_string(std::min(w->options_.width, usable.w)) +
               "x" + std::to_string(std::min(w->options_.height, usable.h)));
    w->options_.width = std::min(w->options_.width, usable.w);
    w->options_.height = std::min(w->options_.height, usable.h);
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The ES context comes first the display's own way (GLX under X11, where
  // Mesa's software rasteriser hands frames over through shared memory, a
  // few milliseconds a frame cheaper at 1280x720), then through EGL as on a
  // phone. Environment settings of these hints take precedence.
  for (const char* egl : {"0", "1"}) {
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, egl);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, egl);
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(64, w->options_.width), std::max(64, w->options_.height), flags);
    if (!w->window_) {
      *error = std::string("cannot open a window: ") + SDL_GetError();
      continue;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    const char* version = w->context_ ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
    if (version && std::string(version).rfind("OpenGL ES 3", 0) == 0) break;
    *error = w->context_ ? std::string("no OpenGL ES 3.0, only ") + (version ? version : "an unknown version")
                         : std::string("no OpenGL ES 3.0: ") + SDL_GetError();
    if (w->context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(w->context_));
    w->context_ = nullptr;
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_GL_UnloadLibrary();
  }
  GlDriverWarmUp::Finish();
  if (!w->window_) return nullptr;  // the destructor lets the video go
  error->clear();
  SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
  // Late swaps tear rather than wait a whole extra frame, where the driver allows.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  Window::ResetState();
#ifndef __EMSCRIPTEN__
  // A desktop has a mouse: in a level it is held by the window and turns the
  // view without a button held. A phone's browser has fingers instead.
  Window::SetMouseCaptureHook([](bool capture) { SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE); });
#endif
  return w;
}

SdlWindow::~SdlWindow() {
  Window::SetMouseCaptureHook({});
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void SdlWindow::DrawableSize(int* width, int* height) const { SDL_GL_GetDrawableSize(window_, width, height); }

bool SdlWindow::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void SdlWindow::ToggleFullscreen() { SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }

std::string SdlWindow::rendererName() const {
  const GLubyte* r = glGetString(GL_RENDERER);
  return r ? reinterpret_cast<const char*>(r) : "";
}

// ---- input ----

namespace {

bool KeyFor(SDL_Scancode sc, Key* out) {
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: *out = Key::Back; return true;
    case SDL_SCANCODE_W: *out = Key::W; return true;
    case SDL_SCANCODE_A: *out = Key::A; return true;
    case SDL_SCANCODE_S: *out = Key::S; return true;
    case SDL_SCANCODE_D: *out = Key::D; return true;
    case SDL_SCANCODE_Q: *out = Key::Q; return true;
    case SDL_SCANCODE_E: *out = Key::E; return true;
    case SDL_SCANCODE_R: *out = Key::R; return true;
    case SDL_SCANCODE_F: *out = Key::F; return true;
    case SDL_SCANCODE_SPACE: *out = Key::Space; return true;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: *out = Key::LeftShift; return true;
    case SDL_SCANCODE_TAB: *out = Key::Tab; return true;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: *out = Key::Enter; return true;
    case SDL_SCANCODE_UP: *out = Key::Up; return true;
    case SDL_SCANCODE_DOWN: *out = Key::Down; return true;
    case SDL_SCANCODE_LEFT: *out = Key::Left; return true;
    case SDL_SCANCODE_RIGHT: *out = Key::Right; return true;
    case SDL_SCANCODE_1: *out = Key::Num1; return true;
    case SDL_SCANCODE_2: *out = Key::Num2; return true;
    case SDL_SCANCODE_3: *out = Key::Num3; return true;
    case SDL_SCANCODE_F3: *out = Key::F3; return true;
    case SDL_SCANCODE_F11: *out = Key::F11; return true;
    case SDL_SCANCODE_F12: *out = Key::F12; return true;
    default: return false;
  }
}

bool MouseFor(Uint8 b, MouseButton* out) {
  switch (b) {
    case SDL_BUTTON_LEFT: *out = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: *out = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: *out = MouseButton::Middle; return true;
    default: return false;
  }
}

bool PadButtonFor(Uint8 b, GamepadButton* out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: *out = GamepadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: *out = GamepadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: *out = GamepadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: *out = GamepadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: *out = GamepadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: *out = GamepadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: *out = GamepadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: *out = GamepadButton::RightShoulder; return true;
    default: return false;
  }
}

// Sticks read -1..1 with up positive (SDL counts down as positive); the
// triggers 0..1. A small dead zone keeps a resting stick from drifting.
float AxisValue(Uint8 axis, Sint16 raw) {
  float v = raw >= 0 ? raw / 32767.0f : raw / 32768.0f;
  if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return std::max(0.0f, v);
  if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
  constexpr float kDead = 0.12f;
  if (std::fabs(v) < kDead) return 0.0f;
  return (v - std::copysign(kDead, v)) / (1.0f - kDead);
}

bool PadAxisFor(Uint8 a, GamepadAxis* out) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: *out = GamepadAxis::LeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: *out = GamepadAxis::LeftY; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: *out = GamepadAxis::RightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: *out = GamepadAxis::RightY; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: *out = GamepadAxis::LeftTrigger; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: *out = GamepadAxis::RightTrigger; return true;
    default: return false;
  }
}

}  // namespace

SdlInputSystem::SdlInputSystem(SdlWindow& window) : window_(window) { Resized(); }

SdlInputSystem::~SdlInputSystem() {
  for (auto& [id, c] : pads_) SDL_GameControllerClose(c);
  if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInputSystem::StartPads() {
  padsStarted_ = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    LogWarning(std::string("no game controllers: ") + SDL_GetError());
    return;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if (SDL_GameController* c = SDL_GameControllerOpen(i))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

void SdlInputSystem::Resized() {
  int w = 0, h = 0;
  window_.DrawableSize(&w, &h);
  if (w > 0 && h > 0) Input::SetScreenSize(w, h);
}

int SdlInputSystem::TouchPointer(long long fingerId, bool create) {
  auto it = fingers_.find(fingerId);
  if (it != fingers_.end()) return it->second.pointerId;
  if (!create) return -1;
  // The lowest free id from 1: the mouse is pointer 0.
  int id = 1;
  for (bool taken = true; taken; ) {
    taken = false;
    for (auto& [f, finger] : fingers_)
      if (finger.pointerId == id) {
        taken = true;
        ++id;
      }
  }
  fingers_[fingerId] = {id, 0, 0};
  return id;
}

void SdlInputSystem::ReleaseEverything() {
  // Whatever was held when the focus went is let go, so nothing keeps
  // firing or walking while the player is elsewhere.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) Input::PushKey(static_cast<Key>(k), false);
  for (int b = 0; b < static_cast<int>(MouseButton::Count); ++b) Input::PushMouseButton(static_cast<MouseButton>(b), false);
  // Pointers end where they last were: a drag must not jump on the way out.
  if (mouseButtonsHeld_ > 0) Input::PushPointer({PointerEvent::Phase::Up, 0, {mouseX_, mouseY_}, false});
  mouseButtonsHeld_ = 0;
  for (auto& [fingerId, finger] : fingers_)
    Input::PushPointer({PointerEvent::Phase::Up, finger.pointerId, {finger.x, finger.y}, false});
  fingers_.clear();
}

void SdlInputSystem::TakeScreenshot() {
  std::filesystem::path folder = window_.options().screenshotFolder;
  if (folder.empty()) folder = ".";
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::filesystem::path path = folder / (std::string("forwardline-") + stamp + ".png");
  RendererBackend::Get().RequestScreenshot(path.string());
  LogInfo("screenshot: " + path.string());
}

void SdlInputSystem::PollPlatform() {
  // Game controllers are looked for once the first scene's frame and the
  // menu's first frame are out: starting SDL's controller support (device
  // scans, udev) holds a start back by milliseconds, and a player's hand
  // reaches no button that soon.
  if (!padsStarted_ && ++polls_ > kPollsBeforePads) StartPads();
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
}

void SdlInputSystem::Handle(const SDL_Event& e) {
  // The window's drawable height turns SDL's top-left pixels into the
  // engine's bottom-left ones.
  const float h = static_cast<float>(Input::ScreenHeight());
  const float w = static_cast<float>(Input::ScreenWidth());
  int winW = 1, winH = 1;
  SDL_GetWindowSize(window_.handle(), &winW, &winH);
  const float sx = w / std::max(1, winW), sy = h / std::max(1, winH);
  switch (e.type) {
    case SDL_QUIT:
      Engine::Get().RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: Resized(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          ReleaseEverything();
          Window::ReportFocus(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Window::ReportFocus(true); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: Window::ReportMinimized(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: Window::ReportMinimized(false); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      if (down && !e.key.repeat) {
        if (e.key.keysym.scancode == SDL_SCANCODE_F11) window_.ToggleFullscreen();
        if (e.key.keysym.scancode == SDL_SCANCODE_F12) TakeScreenshot();
      }
      Key k;
      if (KeyFor(e.key.keysym.scancode, &k)) Input::PushKey(k, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      MouseButton b;
      if (MouseFor(e.button.button, &b)) Input::PushMouseButton(b, down);
      Vector2 p{e.button.x * sx, h - 1 - e.button.y * sy};
      mouseX_ = p.x;
      mouseY_ = p.y;
      // The mouse is one pointer however many of its buttons are held.
      if (down && mouseButtonsHeld_++ == 0) Input::PushPointer({PointerEvent::Phase::Down, 0, p, false});
      if (!down && mouseButtonsHeld_ > 0 && --mouseButtonsHeld_ == 0)
        Input::PushPointer({PointerEvent::Phase::Up, 0, p, false});
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Input::PushMouseMotion({e.motion.xrel * sx, -e.motion.yrel * sy});
      mouseX_ = e.motion.x * sx;
      mouseY_ = h - 1 - e.motion.y * sy;
      if (mouseButtonsHeld_ > 0) Input::PushPointer({PointerEvent::Phase::Move, 0, {mouseX_, mouseY_}, false});
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      Input::PushWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int id = TouchPointer(static_cast<long long>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
      if (id < 0) break;
      Vector2 p{e.tfinger.x * w, h - e.tfinger.y * h};
      auto f = fingers_.find(static_cast<long long>(e.tfinger.fingerId));
      f->second.x = p.x;
      f->second.y = p.y;
      PointerEvent::Phase phase = e.type == SDL_FINGERDOWN   ? PointerEvent::Phase::Down
                                  : e.type == SDL_FINGERUP ? PointerEvent::Phase::Up
                                                           : PointerEvent::Phase::Move;
      Input::PushPointer({phase, id, p, false});
      if (e.type == SDL_FINGERUP) fingers_.erase(static_cast<long long>(e.tfinger.fingerId));
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
        pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(e.cdevice.which);
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      for (int a = 0; a < static_cast<int>(GamepadAxis::Count); ++a) Input::PushGamepadAxis(static_cast<GamepadAxis>(a), 0);
      for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
        Input::PushGamepadButton(static_cast<GamepadButton>(b), false);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      GamepadAxis a;
      if (PadAxisFor(e.caxis.axis, &a)) Input::PushGamepadAxis(a, AxisValue(e.caxis.axis, e.caxis.value));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      GamepadButton b;
      if (PadButtonFor(e.cbutton.button, &b)) Input::PushGamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    default: break;
  }
}

}  // namespace fl
