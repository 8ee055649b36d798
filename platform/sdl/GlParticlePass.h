#pragma once
// The particles of the enabled effects, drawn as camera-facing soft spots:
// the ordinary ones blended back to front, the glowing ones added.
#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "platform/render/RendererBackend.h"
#include "platform/sdl/GlSceneLighting.h"

namespace fl {

class Camera;

class GlParticlePass {
 public:
  GlParticlePass() = default;
  GlParticlePass(const GlParticlePass&) = delete;
  GlParticlePass& operator=(const GlParticlePass&) = delete;
  ~GlParticlePass();

  bool Init(std::string* error);
  // Depth-tested against the scene, writing no depth. `height`: the frame's, in pixels.
  void Draw(const Camera& cam, int height, const SceneLighting& light, RenderStats& stats);
  // One ordinary and one glowing particle, so both blendings are built before play.
  void Warm(const Camera& cam, int height, const SceneLighting& light);

 private:
  struct ParticleInstance {
    float posSize[4];
    float color[4];
  };
  void DrawLists(const Camera& cam, int height, const SceneLighting& light, RenderStats& stats);

  GLuint program_ = 0;
  struct Uniforms {
    GLint viewProj, right, up, pixelSize, camPos, fogColor, fogDensitySq, additive;
  } u_{};
  GLuint vao_ = 0, corners_ = 0, buffer_ = 0;
  std::vector<ParticleInstance> blended_, additive_;
};

}  // namespace fl
