#pragma once
// Draws glTF models: each model's meshes are uploaded once as one buffer
// with the material colours baked into the vertices, so an instance costs
// one draw call; skinned models are posed on the GPU from the joint
// matrices of their renderer.
#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Matrix4.h"
#include "platform/sdl/GlSceneLighting.h"

namespace fl {

struct Frustum;
class Model;
class ModelRenderer;

class GlModelPass {
 public:
  // 32 joints keep the skinning uniforms within the 256 vectors a phone's
  // WebGL may offer a vertex shader; a soldier has 18.
  static constexpr int kMaxJoints = 32;
  static constexpr int kMaxPointLights = SceneLighting::kMaxPointLights;

  GlModelPass() = default;
  GlModelPass(const GlModelPass&) = delete;
  GlModelPass& operator=(const GlModelPass&) = delete;
  ~GlModelPass();

  bool Init(std::string* error);
  // Draws every renderer that should draw and lies in the view; returns the
  // number drawn. Depth test on, blending off.
  int Draw(const Matrix4& viewProj, const Frustum& view, const SceneLighting& light);
  // One (empty) triangle with each program, so the driver has built both
  // before play needs them.
  void Warm(const Matrix4& viewProj, const SceneLighting& light);

 private:
  struct Gpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool skinned = false;
    std::shared_ptr<const Model> keep;  // the cache key stays valid while it is here
  };
  Gpu* Upload(const std::shared_ptr<Model>& model);
  void UseProgram(GLuint program, const Matrix4& viewProj, const SceneLighting& light);

  GLuint rigid_ = 0, skinned_ = 0;
  GLuint warmVao_ = 0, warmBuffer_ = 0;
  std::unordered_map<const Model*, Gpu> cache_;
  std::vector<float> jointScratch_;
};

}  // namespace fl
