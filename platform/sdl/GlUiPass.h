#pragma once
// The interface: the widgets of the enabled canvases (pictures, pie fills,
// labels, tinted buttons) and the immediate-mode drawing, as screen-space
// quads with one of three programs: a plain colour (most panels), a tinted
// picture, and a picture shown as a pie.
#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/Gui.h"
#include "platform/render/RendererBackend.h"
#include "platform/sdl/GlResources.h"
#include "platform/sdl/GlText.h"
#include "platform/ui/UiSystem.h"

namespace fl {

class GlUiPass {
 public:
  GlUiPass() = default;
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;
  ~GlUiPass();

  // Builds the programs and opens the fonts in `fontFolder`.
  bool Init(const std::filesystem::path& fontFolder, std::string* error);

  // For a frame of this size; `frame` counts frames, for letting go of text
  // no longer drawn.
  void BeginFrame(int width, int height, uint64_t frame, RenderStats& stats);
  void DrawWidgets();
  // The immediate-mode commands of one layer, in the order they came.
  void DrawCommands(const std::vector<GuiCommand>& commands, GuiLayer layer);
  void EndFrame();

  // A quad with every program, blending and kind of picture play uses.
  void Warm();

  // The next frame with widgets is the first of a scene: it reads the
  // pictures it has not shown before and sets its new labels in type on
  // threads of their own, while the first draw of the run is paid for here.
  void ReadAheadNextFrame() { readAhead_ = true; }

 private:
  struct Program {
    GLuint id = 0;
    GLint screen = -1, color = -1, radial = -1, uvRect = -1;
  };
  bool Build(Program& p, const char* fs, const char* what, std::string* error);
  void BeginInterface();
  void DrawWidget(const UiNode& node);
  void ReadAhead(const std::vector<UiNode>& nodes);
  // Screen pixels, origin bottom left; uv0/uv1 are the texture corners
  // at the rectangle's upper left and lower right.
  void DrawQuad(float x, float y, float w, float h, GLuint texture, const float color[4], float u0 = 0, float v0 = 0,
                float u1 = 1, float v1 = 1, float radialFill = -1);
  void DrawTextIn(const std::string& text, float x, float y, float w, float h, int pixelSize, bool bold, bool wrap,
                  int anchor, const float color[4]);
  void SetScissor(float x, float y, float w, float h);

  Program textured_, solid_, radial_;
  // Drawing state, so quads in a row change only what differs.
  const Program* current_ = nullptr;
  bool blending_ = true;
  GLuint vao_ = 0, buffer_ = 0;
  GLuint whiteTexture_ = 0, warmTexture_ = 0;
  GlPictures pictures_;
  GlText text_;
  std::vector<UiNode> nodes_;
  bool readAhead_ = true;  // the first frame of the run is the first of its scene
  bool firstDrawPaid_ = false;
  int width_ = 0, height_ = 0;
  uint64_t frame_ = 0;
  RenderStats* stats_ = nullptr;
  RenderStats ignored_;
};

}  // namespace fl
