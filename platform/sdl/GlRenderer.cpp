/*
 * A frame takes three steps: Render draws the scene, DrawOverlay lays the interface over it and
 * SwapFrame shows it. Render comes first, since it sets the size and the framebuffer that the
 * other steps and ReadFrame share. The scene's passes are built at the first frame with a camera
 * and warmed once, when there is a mesh or model to draw. Mark calls between the steps split the
 * time among the named slots when profiling is on.
 */
#include "platform/sdl/GlRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Frustum.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ModelRenderer.h"
#include "platform/sdl/GlSceneLighting.h"

namespace fl {
namespace {

double NowSeconds() { return static_cast<double>(SDL_GetPerformanceCounter()) / SDL_GetPerformanceFrequency(); }
// Indexed by the slot number given to Mark, so the order must match those calls and the length
// must match profileSums_.
const char* kPassNames[9] = {"clear", "sky", "meshes", "particles", "widgets", "overlay", "swap", "collect", "warm-up"};

}  // namespace

// keepLastFrame_ is worked out from the member, not from the parameter, which has been moved from
// by then. This relies on lastFrameFile_ being declared first in the class.
GlRenderer::GlRenderer(SDL_Window* window, std::string lastFrameFile)
    : window_(window), lastFrameFile_(std::move(lastFrameFile)), keepLastFrame_(!lastFrameFile_.empty()) {
  // An unset or empty variable, or one that begins with 0, leaves profiling off; other values turn
  // it on.
  const char* p = std::getenv("FL_RENDER_PROFILE");
  profile_ = p && *p && *p != '0';
}

// Charges the time since the previous Mark to the slot; -1 only restarts the clock. GL queues its
// work, so without glFinish the cost would land on a later slot. A slot marked twice in a frame,
// as 2 and 5 are, collects both spans.
void GlRenderer::Mark(int slot) {
  if (!profile_) return;
  glFinish();
  double now = NowSeconds();
  if (slot >= 0) profileSums_[slot] += now - markStart_;
  markStart_ = now;
}

// The picture is written while the kept framebuffer still exists, and only if the latest frame
// reached SwapFrame, so a half-drawn one is not saved.
GlRenderer::~GlRenderer() {
  if (!lastFrameFile_.empty() && framePresented_ && !SaveScreenshot(lastFrameFile_))
    LogError("cannot write the screenshot " + lastFrameFile_);
  glDeleteFramebuffers(1, &frameBuffer_);
  GLuint rbs[] = {colorBuffer_, depthBuffer_};
  glDeleteRenderbuffers(2, rbs);
}

bool GlRenderer::Init(const std::filesystem::path& fontFolder, std::string* error) {
  if (!ui_.Init(fontFolder, error)) return false;
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    *error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

// The set-up is tried once. A failure is remembered, so later frames get false at once and the
// reason is not reported again each frame.
bool GlRenderer::EnsureScenePasses() {
  if (scenePasses_ != ScenePasses::NotBuilt) return scenePasses_ == ScenePasses::Ready;
  // Only what the set-up itself raises counts against it.
  while (glGetError() != GL_NO_ERROR) {
  }
  std::string error;
  // The chain stops at the first pass that fails, so error holds that pass's reason.
  if (meshes_.Init(&error) && models_.Init(&error) && particles_.Init(&error)) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) {
      scenePasses_ = ScenePasses::Ready;
      return true;
    }
    error = "GL error " + std::to_string(e) + " while setting up the scene's drawing";
  }
  scenePasses_ = ScenePasses::Failed;
  const std::string message = "the window cannot draw the scene: " + error;
  if (Engine* engine = Engine::Current()) engine->ReportFatal(message);
  else LogError(message);
  return false;
}

void GlRenderer::EnsureFrame(int width, int height) {
  // A window without area still counts as 1 by 1, which keeps later sizes and divisions valid.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  // frameBuffer_ then stays 0, which is GL's name for the window itself.
  if (!keepLastFrame_) return;
  GLint w = 0, h = 0;
  if (colorBuffer_) {
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
  }
  // The size comes from the colour buffer itself. Before the first build w and h are 0 and cannot
  // match, as width_ and height_ are at least 1.
  if (frameBuffer_ && w == width_ && h == height_) return;
  width = width_;
  height = height_;
  if (!frameBuffer_) {
    glGenFramebuffers(1, &frameBuffer_);
    glGenRenderbuffers(1, &colorBuffer_);
    glGenRenderbuffers(1, &depthBuffer_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) LogError("renderer: offscreen frame incomplete");
}

void GlRenderer::Render() {
  ++frame_;
  stats_ = {};
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  EnsureFrame(w, h);
  // From here until SwapFrame the frame can be read back, even when it is drawn straight into the
  // window.
  framePresented_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);  // 0, the window, unless the last frame is kept
  glViewport(0, 0, width_, height_);
  // glClear obeys the scissor box and the depth mask, so a setting left from the previous frame
  // would leave part of it uncleared.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  Mark(-1);

  Camera* cam = Camera::main();
  // A scene whose passes cannot be built shows only its interface, and the
  // game stops with the reason.
  if (cam && !EnsureScenePasses()) cam = nullptr;
  // A camera alone does not start the warm-up; it waits for a frame with an enabled mesh or model
  // renderer.
  if (cam && !warmed_ && (!Enabled<MeshRenderer>().empty() || !Enabled<ModelRenderer>().empty())) {
    WarmUp(*cam);
    Mark(8);
  }
  if (!cam || cam->clearFlags != CameraClear::SolidColor) glClearColor(0, 0, 0, 1);
  else glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1);
  // The sky covers whatever the scene leaves uncovered, so its frame needs
  // no colour cleared.
  const bool sky = cam && cam->clearFlags == CameraClear::Sky;
  glClear(sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Mark(0);
  if (!cam) return;
  const SceneLighting light = SceneLighting::Gather(*cam);
  meshes_.Collect(*cam, height_, light, stats_);
  Mark(7);
  const Matrix4 viewProj = cam->ProjectionMatrix() * cam->ViewMatrix();
  // The frustum is taken from the same matrix that places the vertices, so culling agrees with
  // what the camera shows.
  stats_.drawCalls += models_.Draw(viewProj, Frustum::FromViewProjection(viewProj), light);
  meshes_.DrawSolid(*cam, light, stats_);
  Mark(2);
  // After the solid shapes: only the pixels they left at the far plane are shaded.
  if (sky) meshes_.DrawSky(*cam, light, stats_);
  Mark(1);
  // Blending mixes with what is already in the frame, so the solid shapes and the sky have to be
  // there first.
  meshes_.DrawSeeThrough(*cam, light, stats_);
  Mark(2);
  particles_.Draw(*cam, height_, light, stats_);
  Mark(3);
}

// Runs inside Render before its clear, which wipes everything drawn here.
void GlRenderer::WarmUp(const Camera& cam) {
  warmed_ = true;
  const SceneLighting light = SceneLighting::Gather(cam);
  const Matrix4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  models_.Warm(viewProj, light);
  meshes_.Warm(cam, height_, light);
  particles_.Warm(cam, height_, light);
  ui_.BeginFrame(width_, height_, frame_, stats_);
  ui_.Warm();
  ui_.EndFrame();
  // Render has already set these two for its clear, which comes next, so they are put back after
  // the passes have run.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  // The warm-up's draws must not count in the figures of the real frame.
  stats_ = {};
}

// The same command list is walked twice, once for each layer, so that the widgets fall between the
// two.
void GlRenderer::DrawOverlay(const std::vector<GuiCommand>& commands) {
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glViewport(0, 0, width_, height_);
  ui_.BeginFrame(width_, height_, frame_, stats_);
  ui_.DrawCommands(commands, GuiLayer::UnderInterface);
  Mark(5);
  ui_.DrawWidgets();
  Mark(4);
  ui_.DrawCommands(commands, GuiLayer::OverInterface);
  ui_.EndFrame();
  Mark(5);
}

bool GlRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  // Once shown, the window's own frame is gone; only a kept frame remains.
  if (width_ <= 0 || (framePresented_ && !frameBuffer_)) return false;
  width = width_;
  height = height_;
  // The cast comes first so that the product is worked out in size_t: 800 by 600 needs 1,920,000
  // bytes.
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL counts rows from the bottom; pictures start at the top.
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // With 600 rows, row 0 of the picture is row 599 of what GL returned.
  for (int y = 0; y < height; ++y)
    std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
  // Blending leaves alpha values below 255 in the frame, which would make the saved picture
  // see-through.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

void GlRenderer::SwapFrame() {
  // A kept frame has to be copied to the window before the swap; its own buffer is left as it was
  // and can still be read afterwards.
  if (frameBuffer_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  SDL_GL_SwapWindow(window_);
  framePresented_ = true;
  Mark(6);
  // The sums are in seconds over 120 frames: 0.24 s gives 2 ms, cut to five characters as 2.000.
  // The counts at the end of the line are those of the latest frame, not averages.
  if (profile_ && frame_ % 120 == 0) {
    std::string line = "render profile (ms per frame):";
    double total = 0;
    for (int i = 0; i < 9; ++i) {
      if (i < 7) total += profileSums_[i];
      line += std::string(" ") + kPassNames[i] + " " + std::to_string(profileSums_[i] / 120 * 1000).substr(0, 5);
      profileSums_[i] = 0;
    }
    line += " total " + std::to_string(total / 120 * 1000).substr(0, 5) + "; vertices " + std::to_string(stats_.vertices) + ", meshes " + std::to_string(stats_.meshes) +
            ", coarse " + std::to_string(stats_.coarse) + ", culled " + std::to_string(stats_.culled) + ", particles " + std::to_string(stats_.particles) + ", widgets " + std::to_string(stats_.widgets);
    LogInfo(line);
  }
}

}  // namespace fl
