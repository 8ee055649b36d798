#pragma once
// The OpenGL ES 3.0 renderer of the windowed game. It reads what the scene
// keeps of what it shows (the enabled cameras, lights, mesh and model
// renderers, particle effects and canvases) and never searches the scene,
// and draws it in passes: the primitive shapes and the sky (GlMeshPass),
// the glTF models, rigid and skinned (GlModelPass), particles
// (GlParticlePass), then the interface and the immediate-mode drawing
// (GlUiPass), all lit from one SceneLighting gathered per frame.
//
// It draws straight into the window; screenshots asked for during a frame
// are read before the frame is shown. A run that wants the last frame after
// it has ended keeps it: the renderer then draws into an offscreen frame and
// copies that to the window.
#include <GLES3/gl3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/RendererBackend.h"
#include "platform/sdl/GlMeshPass.h"
#include "platform/sdl/GlModelPass.h"
#include "platform/sdl/GlParticlePass.h"
#include "platform/sdl/GlUiPass.h"

struct SDL_Window;

namespace fl {

class Camera;

class GlRenderer : public RendererBackend {
 public:
  // The window's GL context must be current.
  // With a lastFrameFile the frames are kept offscreen and the last one is
  // written there when the renderer goes (with the engine's systems).
  GlRenderer(SDL_Window* window, std::string lastFrameFile);
  ~GlRenderer() override;

  // Builds the interface's programs and opens the text fonts; false with a
  // reason. The 3D passes are built by the first frame with a camera.
  bool Init(const std::filesystem::path& fontFolder, std::string* error);

  const char* backendName() const override { return "gles3"; }
  bool headless() const override { return false; }
  void Render() override;
  void SceneLoaded() override { ui_.ReadAheadNextFrame(); }

 protected:
  void DrawOverlay(const std::vector<GuiCommand>& commands) override;
  bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;
  void SwapFrame() override;

 private:
  void EnsureFrame(int width, int height);
  // The 3D passes' programs and shapes are built for the first frame with a
  // camera (a level's, under its loading cover), not at start: the menus
  // draw only the interface, and the first menu frame need not wait for
  // programs it does not use. A program that fails stops the game with its
  // reason (Engine::ReportFatal), as a failure at start did.
  bool EnsureScenePasses();
  // The software rasteriser builds a program's variant for each drawing
  // state the first time it draws with it, stalling that frame for tens of
  // milliseconds a variant. The first frame of a scene that draws in 3D
  // (a level's, under its loading cover) draws every variant once and
  // clears the frame again, so that no frame of play pays for one.
  void WarmUp(const Camera& cam);

  SDL_Window* window_;
  std::string lastFrameFile_;
  bool keepLastFrame_;
  bool framePresented_ = false;
  bool warmed_ = false;
  enum class ScenePasses { NotBuilt, Ready, Failed } scenePasses_ = ScenePasses::NotBuilt;
  int width_ = 0, height_ = 0;
  GLuint frameBuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;

  GlMeshPass meshes_;
  GlModelPass models_;
  GlParticlePass particles_;
  GlUiPass ui_;
  uint64_t frame_ = 0;

  // FL_RENDER_PROFILE=1: each pass is finished and timed, averages logged
  // every 120 frames (slows the frame; for finding where the time goes).
  bool profile_ = false;
  double profileSums_[9] = {};
  void Mark(int slot);
  double markStart_ = 0;
};

}  // namespace fl
