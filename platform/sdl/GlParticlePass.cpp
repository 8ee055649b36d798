/*
 * Draw gathers the particles of the enabled effects into two world-space lists, sorts the blended
 * one by depth and hands both to DrawLists. That draws each list as instances of one four-corner
 * strip, which the vertex shader spreads along the camera's right and up axes. Warm puts a single
 * speck in the same lists and takes the same path, so it meets the drawing states that play will
 * use. Init must have succeeded before either is called.
 */
#include "platform/sdl/GlParticlePass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/sdl/GlResources.h"

namespace fl {
namespace {

// A particle smaller than two pixels is drawn larger and fainter by the same ratio: with
// uPixelSize 0.001 at depth 50 the least size is 0.1, so one of size 0.05 is drawn at 0.1 with
// half its alpha. Fog turns a blended particle towards the fog colour, but an added one towards
// black, because adding the fog colour would brighten what lies behind.
const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uPixelSize;  // world size of one pixel at distance 1
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFogDensitySq;
uniform float uAdditive;
out vec2 vCorner;
out vec4 vColor;
void main() {
  // Far particles keep two pixels of size, fading instead of sparkling.
  float w0 = (uViewProj * vec4(aPosSize.xyz, 1.0)).w;
  float least = 2.0 * uPixelSize * max(w0, 0.0);
  float size = max(aPosSize.w, least);
  vec3 w = aPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (size * 0.5);
  // A billboard is small: its fog is the same all over.
  vec3 e = aPosSize.xyz - uCamPos;
  float f = exp(-uFogDensitySq * dot(e, e));
  vec3 c = uAdditive > 0.5 ? aColor.rgb * f : mix(uFogColor, aColor.rgb, f);
  vCorner = aCorner;
  vColor = vec4(c, aColor.a * aPosSize.w / size);
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// The corners run from -1 to 1, so the test on r2 cuts the square down to its inscribed circle.
// Halfway to the rim r2 is 0.25, k is 0.75 and the alpha is multiplied by about 0.56.
const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
  // A soft round spot: full in the middle, nothing at the rim.
  float r2 = dot(vCorner, vCorner);
  if (r2 > 1.0) discard;
  float k = 1.0 - r2;
  oColor = vec4(vColor.rgb, vColor.a * k * k);
}
)";

}  // namespace

// GL ignores the name 0 in these calls, so a pass whose Init failed or never ran can be destroyed
// too. The GL context must still be current.
GlParticlePass::~GlParticlePass() {
  GLuint buffers[] = {corners_, buffer_};
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vao_);
  glDeleteProgram(program_);
}

bool GlParticlePass::Init(std::string* error) {
  if (!(program_ = LinkProgram(kParticleVs, kParticleFs, "particle", error))) return false;
  const GLuint p = program_;
  // The order must follow the fields of Uniforms: all are GLint, so two swapped entries would
  // still compile.
  u_ = {Uniform(p, "uViewProj"), Uniform(p, "uRight"),  Uniform(p, "uUp"),           Uniform(p, "uPixelSize"),
        Uniform(p, "uCamPos"),   Uniform(p, "uFogColor"), Uniform(p, "uFogDensitySq"), Uniform(p, "uAdditive")};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  // Strip order: the two triangles share the middle two corners.
  const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &corners_);
  glBindBuffer(GL_ARRAY_BUFFER, corners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &buffer_);
  // Each attribute pointer remembers the buffer bound when it is set, so buffer_ has to be bound
  // before attributes 1 and 2 are described.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
  // A divisor of 1 steps once per particle, while the corners in attribute 0 step once per vertex.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
  return true;
}

void GlParticlePass::Draw(const Camera& cam, int height, const SceneLighting& light, RenderStats& stats) {
  blended_.clear();
  additive_.clear();
  for (ParticleEffect* fx : Enabled<ParticleEffect>()) {
    if (fx->particles().empty()) continue;
    const Transform& t = fx->transform();
    const Matrix4 local =
        fx->worldSpace ? Matrix4::Identity() : Matrix4::TRS(t.position(), t.rotation(), t.lossyScale());
    // A spot has one size, so only the x scale counts: a scale of (2, 1, 1) doubles it, (1, 2, 1)
    // leaves it alone.
    const float sizeScale = fx->worldSpace ? 1.0f : t.lossyScale().x;
    auto& out = fx->additive ? additive_ : blended_;
    for (const Particle& p : fx->particles()) {
      const Vector3 w = fx->worldSpace ? p.position : local.MultiplyPoint3x4(p.position);
      out.push_back({{w.x, w.y, w.z, p.size * sizeScale}, {p.color.r, p.color.g, p.color.b, p.color.a}});
    }
  }
  if (blended_.empty() && additive_.empty()) return;
  stats.particles = static_cast<int>(blended_.size() + additive_.size());
  // Back to front, so that smoke in front hides smoke behind.
  const Vector3 camPos = cam.transform().position(), fwd = cam.transform().forward();
  // Depth is measured along the view direction, not as distance from the camera; only the order
  // matters to the sort.
  auto depthOf = [&](const ParticleInstance& p) {
    return (p.posSize[0] - camPos.x) * fwd.x + (p.posSize[1] - camPos.y) * fwd.y + (p.posSize[2] - camPos.z) * fwd.z;
  };
  // The added particles need no sorting, since a sum is the same in any order.
  std::sort(blended_.begin(), blended_.end(),
            [&](const ParticleInstance& a, const ParticleInstance& b) { return depthOf(a) > depthOf(b); });
  DrawLists(cam, height, light, stats);
}

void GlParticlePass::DrawLists(const Camera& cam, int height, const SceneLighting& light, RenderStats& stats) {
  const Matrix4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
  glUseProgram(program_);
  glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, viewProj.m);
  SetUniform(u_.right, cam.transform().right());
  SetUniform(u_.up, cam.transform().up());
  // The height of the view at distance 1, shared among the rows: 60 degrees over 1000 rows gives
  // about 0.00115. The max keeps a height of 0 from dividing by zero.
  glUniform1f(u_.pixelSize,
              2.0f * std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f) / static_cast<float>(std::max(1, height)));
  SetUniform(u_.camPos, light.camPos);
  SetUniform(u_.fogColor, light.fogColor);
  glUniform1f(u_.fogDensitySq, light.fogDensitySq);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Particles are still hidden by the scene, but must not hide each other through the depth
  // buffer, or the soft rim of one would cut a hole in another.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(vao_);
  auto draw = [&](const std::vector<ParticleInstance>& list, bool add) {
    if (list.empty()) return;
    glUniform1f(u_.additive, add ? 1.0f : 0.0f);
    glBlendFunc(GL_SRC_ALPHA, add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // Both lists go through the one buffer. Giving it new storage each time lets the driver keep
    // the old contents for a draw still under way.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(ParticleInstance)), list.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list.size()));
    ++stats.drawCalls;
  };
  draw(blended_, false);
  draw(additive_, true);
  // Depth writing has to come back on, because a later glClear of the depth obeys this mask.
  // Blending stays enabled and culling disabled on return.
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlParticlePass::Warm(const Camera& cam, int height, const SceneLighting& light) {
  const Transform& view = cam.transform();
  // One unit beyond the near plane, so the speck is not clipped away: a near plane of 0.3 puts it
  // 1.3 ahead.
  const Vector3 at = view.position() + view.forward() * (cam.nearClipPlane + 1.0f);
  const ParticleInstance speck{{at.x, at.y, at.z, 0.01f}, {1, 1, 1, 0.5f}};
  blended_.assign(1, speck);
  additive_.assign(1, speck);
  RenderStats ignored;
  DrawLists(cam, height, light, ignored);
  blended_.clear();
  additive_.clear();
}

}  // namespace fl
