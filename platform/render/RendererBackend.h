#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/render/Gui.h"

namespace fl {

struct RenderStats {
  int meshes = 0;
  int culled = 0;  // meshes outside the view, not drawn
  int coarse = 0;    // meshes drawn with the coarse shape
  int pixelLit = 0;  // meshes shaded per pixel
  int vertices = 0;  // of the meshes drawn
  int particles = 0;
  int pointLights = 0;
  int widgets = 0;
  int drawCalls = 0;
};

// Draws the frame in step 8: Render() the scene, then the immediate-mode
// pass runs, then Present() lays the interface and that pass's drawing over
// the frame (what asked to be under the interface first, then the
// interface, then the rest),
// writes any screenshots asked for and shows the frame.
//
// The engine keeps one, under this type. Headless runs and tests have the
// null renderer, made on first use; the windowed app installs the GL one.
class RendererBackend : public EngineSystem {
 public:
  // Drawn after every other system has done its frame-step-8 work.
  int order() const override { return 1000; }

  // The engine's renderer; installs the null one when none is installed.
  static RendererBackend& Get();

  void Present() final;

  // Writes a PNG of this frame once it has been drawn (after its
  // immediate-mode pass). Several requests in one frame are all written.
  void RequestScreenshot(std::string path);
  // Writes a PNG of the frame last presented, now. False when it cannot.
  bool SaveScreenshot(const std::string& path);

  virtual const char* backendName() const = 0;
  virtual bool headless() const = 0;
  // A renderer that draws pictures is installed. Work only the picture
  // needs (particles, light fades) is skipped when none is: a headless run
  // simulates what the game reads and nothing else.
  static bool DrawsFrames();
  const RenderStats& stats() const { return stats_; }
  uint64_t framesPresented() const { return framesPresented_; }

  // The immediate-mode pass adds here.
  void AddGui(GuiCommand command) { gui_.push_back(std::move(command)); }
  // A command of the defaults, added in place to be filled in: a crosshair
  // draws a dozen rectangles a frame, each without a command made and moved.
  GuiCommand& NewGui() { return gui_.emplace_back(); }
  // A string for a command's text, with room left by an earlier frame's
  // text: labels drawn every frame then cost no allocation.
  std::string SpareText();
  const std::vector<GuiCommand>& pendingGui() const { return gui_; }
  const std::vector<GuiCommand>& lastGui() const { return lastGui_; }

 protected:
  // Lays the interface and the immediate-mode drawing over the frame.
  virtual void DrawOverlay(const std::vector<GuiCommand>& commands) { (void)commands; }
  // Pixels of the frame last drawn, RGBA, top row first. False when unknown.
  virtual bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  // Shows the frame (swaps buffers).
  virtual void SwapFrame() {}

  RenderStats stats_;

 private:
  std::vector<GuiCommand> gui_;
  std::vector<GuiCommand> lastGui_;
  std::vector<std::string> spareTexts_;
  std::vector<std::string> screenshotRequests_;
  uint64_t framesPresented_ = 0;
};

// Draws nothing. Its screenshots are the main camera's clear colour at the
// screen size, so a capture still yields a well-formed picture.
class NullRenderer : public RendererBackend {
 public:
  const char* backendName() const override { return "null"; }
  bool headless() const override { return true; }

 protected:
  bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;
};

// Writes RGBA pixels (top row first) as a PNG; the file appears whole or not
// at all (written aside, then renamed into place).
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace fl
