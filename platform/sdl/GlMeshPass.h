#pragma once
// The primitive shapes (boxes, spheres, capsules, cylinders, planes and
// quads of the mesh renderers) and the sky behind them. Most shapes are
// placed, lit and fogged on the CPU into two flat vertex streams (one-sided
// and two-sided), because a software rasteriser pays dearly for every
// instance it draws; only shapes as large as the ground are drawn instanced
// and shaded per pixel, where point lights and fog change across a face.
//
// The glTF models (rigid and skinned) have a pass of their own beside this
// one (GlModelPass), lit from the same SceneLighting.
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Matrix4.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RendererBackend.h"
#include "platform/sdl/GlSceneLighting.h"

namespace fl {

class Camera;

class GlMeshPass {
 public:
  GlMeshPass() = default;
  GlMeshPass(const GlMeshPass&) = delete;
  GlMeshPass& operator=(const GlMeshPass&) = delete;
  ~GlMeshPass();

  bool Init(std::string* error);

  // Sorts the enabled mesh renderers in view into the solid and the
  // see-through lists, by kind and shading, for a frame `height` pixels high.
  void Collect(const Camera& cam, int height, const SceneLighting& light, RenderStats& stats);
  // Solid shapes first; the sky then fills only what they left at the far
  // plane; see-through shapes last, blended far to near.
  void DrawSolid(const Camera& cam, const SceneLighting& light, RenderStats& stats);
  void DrawSky(const Camera& cam, const SceneLighting& light, RenderStats& stats);
  void DrawSeeThrough(const Camera& cam, const SceneLighting& light, RenderStats& stats);

  // Draws one shape of every kind, shading, sidedness and blending once, so
  // the driver has built every variant of the programs before play needs it.
  void Warm(const Camera& cam, int height, const SceneLighting& light);

 private:
  struct MeshBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    int vertexCount = 0;
  };
  struct MeshInstance {
    float model[16];
    float color[4];
    float unlit;  // 0: lit, 1: unlit, 2: lit and within reach of a point light
    float depth;  // along the view, for the drawing order (uploaded, not read)
  };
  struct FlatVertex {
    float pos[3];
    float color[4];
  };
  struct DrawOrder {
    float depth;
    int kind;
    int index;
  };

  void DrawBatches(const Camera& cam, const SceneLighting& light, bool seeThrough, RenderStats& stats);
  // Places, lights and fogs the vertices of the shapes shaded per vertex
  // into the flat streams, nearest first (farthest first for see-through).
  void ExpandShapes(const Camera& cam, const SceneLighting& light, const std::vector<MeshInstance>* lists,
                    bool seeThrough);
  void UsePixelProgram(const Matrix4& viewProj, const SceneLighting& light);

  // Each primitive in high detail (0..5), medium (6..11) and low (12..17).
  static constexpr int kMeshKinds = 18;
  // Radius on screen above which a shape is drawn in high detail, and below
  // which in low; below the last, not at all.
  static constexpr float kHighAbovePixels = 140.0f;
  static constexpr float kLowBelowPixels = 36.0f;
  static constexpr float kTooSmallPixels = 1.5f;
  // Shapes with a bounding radius above this (world units) are shaded per pixel.
  static constexpr float kPixelLitRadius = 30.0f;

  GLuint pixelProgram_ = 0, flatProgram_ = 0, skyProgram_ = 0;
  struct PixelUniforms {
    GLint viewProj, camPos, sunDir, sunColor, ambient, ground, pointCount, pointPosRange, pointColor, fogColor,
        fogDensitySq;
  } pixel_{};
  GLint flatViewProj_ = -1;
  MeshBuffers meshes_[kMeshKinds];
  MeshData shapes_[kMeshKinds];  // the same shapes, for placing on the CPU
  GLuint instanceBuffer_ = 0;
  GLuint flatVao_ = 0, flatBuffer_ = 0, flatIndexBuffer_ = 0;
  GLuint skyVao_ = 0, skyBuffer_ = 0, skyIndices_ = 0;
  static constexpr int kSkyCols = 16, kSkyRows = 24;
  float skyVertices_[(kSkyCols + 1) * (kSkyRows + 1) * 5] = {};  // x, y, r, g, b per grid point

  // Per kind, first those shaded per vertex, then those shaded per pixel.
  std::vector<MeshInstance> solid_[2 * kMeshKinds], seeThrough_[2 * kMeshKinds];
  std::vector<FlatVertex> flatVertices_[2];
  std::vector<uint32_t> flatIndices_[2];
  std::vector<DrawOrder> order_;
};

}  // namespace fl
