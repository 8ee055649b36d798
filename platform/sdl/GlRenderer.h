#pragma once
// The OpenGL ES 3.0 renderer of the windowed game: sky and fog, lit
// primitive meshes, billboard particles, the interface widgets and the
// immediate-mode overlay. It draws straight into the
// window; screenshots asked for during a frame are read before the frame is
// shown. A run that wants the last frame after it has ended keeps it: the
// renderer then draws into an offscreen frame and copies that to the window.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>

#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RendererBackend.h"
#include "platform/ui/UiSystem.h"
#include "platform/sdl/GlModelPass.h"
#include "platform/sdl/GlText.h"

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

  // Builds shaders, meshes and the text fonts; false with a reason.
  bool Init(const std::filesystem::path& fontFolder, std::string* error);

  const char* backendName() const override { return "gles3"; }
  bool headless() const override { return false; }
  void Render() override;

 protected:
  void DrawOverlay(const std::vector<GuiCommand>& commands) override;
  bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) override;
  void SwapFrame() override;

 private:
  struct MeshBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    int vertexCount = 0;
  };
  struct PointLight {
    Vector3 pos;
    float range;
    Color color;
    float weight;  // brightness near the view, for picking the few that are sent
  };
  struct MeshInstance {
    float model[16];
    float color[4];
    float unlit;
    float depth;  // along the view, for the drawing order (uploaded, not read)
  };
  struct ParticleInstance {
    float posSize[4];
    float color[4];
  };
  struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
  };

  void EnsureFrame(int width, int height);
  void DrawSky(const Camera& cam);
  // Solid shapes first (collected then), the see-through ones after the sky.
  void DrawMeshes(const Camera& cam, bool transparentPass);
  void CollectMeshes(const Camera& cam);
  void DrawMeshBatches(const Camera& cam, bool transparentPass);
  // Places, lights and fogs the vertices of the shapes shaded per vertex
  // into the flat streams (one-sided and two-sided), nearest first (or
  // farthest first for see-through ones). A software rasteriser pays
  // dearly for every instance it draws; the CPU does this for little.
  void ExpandShapes(const Camera& cam, const std::vector<MeshInstance>* lists, bool seeThrough);
  void DrawParticles(const Camera& cam);
  void DrawGuiLayer(const std::vector<GuiCommand>& commands, GuiLayer layer);
  void DrawWidgets();
  void DrawWidget(const UiNode& node);
  // Screen pixels, origin bottom left; uv0/uv1 are the texture corners
  // at the rectangle's upper left and lower right.
  void DrawQuad(float x, float y, float w, float h, GLuint texture, const float color[4], float u0 = 0, float v0 = 0,
                float u1 = 1, float v1 = 1, float radialFill = -1);
  void DrawTextIn(const std::string& text, float x, float y, float w, float h, int pixelSize, bool bold, bool wrap,
                  int anchor, const float color[4]);
  void SetScissor(float x, float y, float w, float h);
  const Texture* SpriteTexture(const std::string& file);

  SDL_Window* window_;
  std::string lastFrameFile_;
  bool keepLastFrame_;
  bool framePresented_ = false;
  int width_ = 0, height_ = 0;
  GLuint frameBuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;

  GLuint meshPixelProgram_ = 0, flatProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0;
  GlModelPass models_;
  void DrawModels(const Camera& cam);
  struct FlatVertex {
    float pos[3];
    float color[4];
  };
  struct DrawOrder {
    float depth;
    int kind;
    int index;
  };
  GLuint flatVao_ = 0, flatBuffer_ = 0, flatIndexBuffer_ = 0;
  std::vector<FlatVertex> flatVertices_[2];
  std::vector<uint32_t> flatIndices_[2];
  std::vector<DrawOrder> order_;
  GLuint uiProgram_ = 0, uiSolidProgram_ = 0, uiRadialProgram_ = 0;
  // Interface drawing state, so quads in a row change only what differs.
  GLuint uiCurrent_ = 0;
  bool uiBlending_ = true;
  void BeginInterface();
  // Each primitive in high detail (0..5), medium (6..11) and low (12..17).
  static constexpr int kMeshKinds = 18;
  // Radius on screen above which a shape is drawn in high detail, and below
  // which in low.
  static constexpr float kHighAbovePixels = 140.0f;
  static constexpr float kLowBelowPixels = 36.0f;
  static constexpr float kTooSmallPixels = 1.5f;
  // Shapes with a bounding radius above this (world units) are shaded per pixel.
  static constexpr float kPixelLitRadius = 30.0f;
  MeshBuffers meshes_[kMeshKinds];
  MeshData shapes_[kMeshKinds];  // the same shapes, for placing on the CPU
  GLuint instanceBuffer_ = 0;
  GLuint skyVao_ = 0, skyBuffer_ = 0, skyIndices_ = 0;
  static constexpr int kSkyCols = 16, kSkyRows = 24;
  float skyVertices_[(kSkyCols + 1) * (kSkyRows + 1) * 5] = {};  // x, y, r, g, b per grid point
  GLuint particleVao_ = 0, particleCorners_ = 0, particleBuffer_ = 0;
  GLuint uiVao_ = 0, uiBuffer_ = 0;
  GLuint whiteTexture_ = 0;

  // Per kind, first those shaded per vertex, then those shaded per pixel.
  std::vector<MeshInstance> opaque_[2 * kMeshKinds], transparent_[2 * kMeshKinds];
  std::vector<ParticleInstance> particles_, additiveParticles_;
  std::vector<PointLight> points_;
  std::vector<UiNode> uiNodes_;
  std::unordered_map<std::string, Texture> sprites_;
  GlText text_;
  uint64_t frame_ = 0;

  // FL_RENDER_PROFILE=1: each pass is finished and timed, averages logged
  // every 120 frames (slows the frame; for finding where the time goes).
  bool profile_ = false;
  double profileSums_[8] = {};
  void Mark(int slot);
  double markStart_ = 0;
};

}  // namespace fl
