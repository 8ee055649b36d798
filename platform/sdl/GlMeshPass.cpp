/*
 * Turns the enabled mesh renderers into sorted instance lists and draws them in a solid and a
 * see-through pass, with a sky grid between. Collect culls, picks a detail level and files shapes
 * under a kind index; both passes then go through DrawBatches, which has ExpandShapes merge
 * ordinary shapes into flat streams and draws large ones instanced from the meshes built by Init.
 * Init has to succeed first, and Collect has to run before a frame's draws, since the lists it
 * leaves in solid_ and seeThrough_ are what they draw. Warm overwrites and then empties those
 * lists, so it belongs outside that sequence.
 */
#include "platform/sdl/GlMeshPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Frustum.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/sdl/GlResources.h"

namespace fl {
namespace {

// Very large shapes (the ground) are shaded per pixel: point lights and fog
// change across a face that spans the battlefield. Everything else is lit
// on the CPU (see ExpandShapes).
const char* kMeshVsInputs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aUnlit;
)";

// Joined after kMeshVsInputs and kLitVertexShared, which has to declare the uniforms, the outputs
// and SkyAndSun used here. Dividing the normal by the squared column lengths before multiplying by
// m leaves a net factor of 1/scale: an x scale of 2 divides by 4, then multiplies by 2, giving
// 0.5. The floor of 1e-8 avoids a division by zero when an axis is scaled to nothing.
const char* kMeshVsBody = R"(
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Inverse-transpose of rotation * scale without a matrix inverse.
  vec3 s2 = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  // aUnlit: 0 lit, 1 unlit, 2 lit and near a point light.
  bool unlit = aUnlit > 0.5 && aUnlit < 1.5;
  vLight = unlit ? vec3(1.0) : SkyAndSun(n);
  vEye = w.xyz - uCamPos;
  vNormal = n;
  vColor = aColor;
  vUnlit = unlit ? 1.0 : 0.0;
  gl_Position = uViewProj * w;
}
)";

// Ordinary shapes arrive already placed, lit and fogged (see ExpandShapes):
// the rasteriser's vertex stage then only projects them.
const char* kFlatVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Colour passes straight through, because ExpandShapes has already put light and fog into the
// vertex colours; alpha is kept for the blending of see-through shapes.
const char* kFlatFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// The sky is a screen-covering grid coloured per vertex on the CPU: a
// software rasteriser shades a plain interpolated colour several times
// faster than a per-pixel gradient, and the gradient is smooth enough.
const char* kSkyVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// A kind is primitive + 6 * detail, so the remainder by 6 drops the detail: kind 10 is primitive 4
// in medium detail. Planes and quads have no inside to hide, so they are drawn without face
// culling and need a stream of their own.
bool TwoSided(int kind) {
  const int k = kind % 6;
  return k == static_cast<int>(MeshPrimitive::Plane) || k == static_cast<int>(MeshPrimitive::Quad);
}

}  // namespace

// Needs the GL context to be current still. GL ignores the name 0, so a pass whose Init stopped at
// a failed link can be destroyed the same way.
GlMeshPass::~GlMeshPass() {
  for (MeshBuffers& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint buffers[] = {instanceBuffer_, flatBuffer_, flatIndexBuffer_, skyBuffer_, skyIndices_};
  glDeleteBuffers(5, buffers);
  GLuint vaos[] = {flatVao_, skyVao_};
  glDeleteVertexArrays(2, vaos);
  for (GLuint p : {pixelProgram_, flatProgram_, skyProgram_}) glDeleteProgram(p);
}

// Links the three programs before making any buffer, and returns false at the first failure;
// programs linked by then stay in their members for the destructor. Must run once, with a current
// context, before any drawing.
bool GlMeshPass::Init(std::string* error) {
  if (!(flatProgram_ = LinkProgram(kFlatVs, kFlatFs, "flat mesh", error))) return false;
  // The inputs have to come first, because they carry the #version line that GLSL wants at the
  // very start of the source.
  const std::string meshVs = std::string(kMeshVsInputs) + kLitVertexShared + kMeshVsBody;
  if (!(pixelProgram_ = LinkProgram(meshVs.c_str(), kLitFragmentShader, "mesh", error))) return false;
  if (!(skyProgram_ = LinkProgram(kSkyVs, kSkyFs, "sky", error))) return false;
  flatViewProj_ = Uniform(flatProgram_, "uViewProj");
  const GLuint p = pixelProgram_;
  // The list is matched to the fields of PixelUniforms by position, so the order here has to
  // follow the declaration there; a swap would compile and send values to the wrong uniforms.
  pixel_ = {Uniform(p, "uViewProj"),     Uniform(p, "uCamPos"),       Uniform(p, "uSunDir"),
            Uniform(p, "uSunColor"),     Uniform(p, "uAmbient"),      Uniform(p, "uGround"),
            Uniform(p, "uPointCount"),   Uniform(p, "uPointPosRange"), Uniform(p, "uPointColor"),
            Uniform(p, "uFogColor"),     Uniform(p, "uFogDensitySq")};

  // The vertex array remembers the index buffer binding and, for the attributes, which buffer they
  // read. DrawBatches can therefore refill the two buffers without describing the layout again.
  glGenVertexArrays(1, &flatVao_);
  glBindVertexArray(flatVao_);
  glGenBuffers(1, &flatBuffer_);
  glGenBuffers(1, &flatIndexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIndexBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<void*>(offsetof(FlatVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                        reinterpret_cast<void*>(offsetof(FlatVertex, color)));
  // Unbound so that a later index buffer binding doesn't replace the one recorded in flatVao_.
  glBindVertexArray(0);

  glGenBuffers(1, &instanceBuffer_);
  // The kind index is split the way Collect composes it: i = 13 builds primitive 1 in detail 2,
  // the low one. Both sides have to agree, or shapes would be drawn with another shape's mesh.
  for (int i = 0; i < kMeshKinds; ++i) {
    MeshData data = BuildPrimitiveMesh(static_cast<MeshPrimitive>(i % 6), static_cast<MeshDetail>(i / 6));
    MeshBuffers& m = meshes_[i];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    // Indices are 16 bits wide, which is why the instanced draw passes GL_UNSIGNED_SHORT.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.vertexCount = static_cast<int>(data.vertices.size());
    // Kept in main memory as well, because ExpandShapes reads the vertices and indices on the CPU.
    shapes_[i] = data;
    // The instances' placement and colour come from one shared buffer,
    // refilled for each batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // A mat4 doesn't fit one attribute, so its columns take locations 2 to 5, column c starting 16
    // * c bytes into model. The divisor of 1 advances them once per instance instead of once per
    // vertex.
    for (int c = 0; c < 4; ++c) {
      glEnableVertexAttribArray(2 + c);
      glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            reinterpret_cast<void*>(offsetof(MeshInstance, model) + c * 4 * sizeof(float)));
      glVertexAttribDivisor(2 + c, 1);
    }
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<void*>(offsetof(MeshInstance, color)));
    glVertexAttribDivisor(6, 1);
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<void*>(offsetof(MeshInstance, unlit)));
    glVertexAttribDivisor(7, 1);
  }

  glGenVertexArrays(1, &skyVao_);
  glBindVertexArray(skyVao_);
  glGenBuffers(1, &skyBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
  // Storage only, 17 * 25 points of 5 floats or 8500 bytes; DrawSky fills it on each call.
  glBufferData(GL_ARRAY_BUFFER, sizeof skyVertices_, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  std::vector<uint16_t> idx;
  for (int r = 0; r < kSkyRows; ++r)
    for (int c = 0; c < kSkyCols; ++c) {
      // A row holds kSkyCols + 1 = 17 points, so the first cell has corners 0, 1, 17 and 18 and
      // gives the triangles 0, 1, 17 and 1, 18, 17. The largest index is 424, well within 16 bits.
      auto i0 = static_cast<uint16_t>(r * (kSkyCols + 1) + c);
      auto i1 = static_cast<uint16_t>(i0 + 1), i2 = static_cast<uint16_t>(i0 + kSkyCols + 1),
           i3 = static_cast<uint16_t>(i0 + kSkyCols + 2);
      for (uint16_t i : {i0, i1, i2, i1, i3, i2}) idx.push_back(i);
    }
  glGenBuffers(1, &skyIndices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIndices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  return true;
}

// Rebuilds the lists from nothing; they then stay as they are until the next Collect or Warm.
// Clearing keeps the vectors' capacity, so a steady scene soon stops allocating here.
void GlMeshPass::Collect(const Camera& cam, int height, const SceneLighting& light, RenderStats& stats) {
  for (int i = 0; i < 2 * kMeshKinds; ++i) {
    solid_[i].clear();
    seeThrough_[i].clear();
  }
  const Frustum view = Frustum::FromViewProjection(cam.ProjectionMatrix() * cam.ViewMatrix());
  const Vector3 camPos = cam.transform().position(), camFwd = cam.transform().forward();
  // Pixels per world unit at distance 1.
  const float pixelsPerUnit = static_cast<float>(height) * 0.5f / std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f);
  for (MeshRenderer* r : Enabled<MeshRenderer>()) {
    // Hidden and fully transparent shapes are dropped before the statistics, so they count neither
    // as culled nor as drawn.
    if (!r->visible || r->color.a <= 0.0f) continue;
    const int primitive = static_cast<int>(r->mesh);
    // A value outside the six primitives would index past the lists and meshes further on.
    if (primitive < 0 || primitive >= 6) continue;
    const MeshRenderer::Placement& at = r->WorldPlacement();
    // What lies wholly outside the view costs the rasteriser nothing if never sent.
    if (!view.IntersectsSphere(at.centre, at.radius)) {
      ++stats.culled;
      continue;
    }
    // The detail follows the shape's size on screen.
    const float depth = Vector3::Dot(at.centre - camPos, camFwd);
    // The bounding radius in pixels. At 720 pixels high and a 60 degree view there are about 623
    // pixels per unit at distance 1, so a radius of 1 shows as 156 pixels at depth 4 (high), 62 at
    // depth 10 (medium) and 31 at depth 20 (low). When the camera plane cuts the sphere or lies
    // beyond it, depth is no use as a divisor, and the huge value picks high detail.
    const float onScreen = depth > at.radius ? at.radius * pixelsPerUnit / depth : 1e9f;
    // Smaller than a pixel or two, a shape adds nothing worth its vertices.
    if (onScreen < kTooSmallPixels) {
      ++stats.culled;
      continue;
    }
    const MeshDetail detail = onScreen > kHighAbovePixels ? MeshDetail::High
                              : onScreen < kLowBelowPixels ? MeshDetail::Low
                                                           : MeshDetail::Medium;
    MeshInstance inst;
    std::memcpy(inst.model, at.world.m, sizeof inst.model);
    inst.color[0] = r->color.r;
    inst.color[1] = r->color.g;
    inst.color[2] = r->color.b;
    inst.color[3] = r->color.a;
    inst.unlit = r->unlit ? 1.0f : 0.0f;
    // Marks shapes whose bounding sphere touches a light's sphere, so that ExpandShapes runs its
    // loop over the lights for these alone. With a range of 10 and a radius of 2, a light 11 units
    // away counts, since 121 < 144. One hit is enough, and unlit shapes keep their 1.
    if (!r->unlit)
      for (int i = 0; i < light.pointCount; ++i) {
        const float reach = light.PointRange(i) + at.radius;
        if ((light.PointPosition(i) - at.centre).SqrMagnitude() < reach * reach) {
          inst.unlit = 2.0f;
          break;
        }
      }
    inst.depth = depth;
    // Primitive 3 in medium detail is kind 9; if it is also large enough for per-pixel shading, it
    // goes to list 9 + 18 = 27.
    int k = primitive + 6 * static_cast<int>(detail);
    if (detail == MeshDetail::Low) ++stats.coarse;
    if (at.radius > kPixelLitRadius) {
      k += kMeshKinds;
      ++stats.pixelLit;
    }
    (r->color.a < 1.0f ? seeThrough_[k] : solid_[k]).push_back(inst);
    ++stats.meshes;
  }
  // Solid shapes near to far, so hidden pixels fail the depth test before
  // they are shaded; see-through ones far to near, so they blend in order.
  for (int k = 0; k < 2 * kMeshKinds; ++k) {
    // This order is the final one for the lists shaded per pixel; ExpandShapes sorts the others
    // again across kinds.
    std::sort(solid_[k].begin(), solid_[k].end(),
              [](const MeshInstance& a, const MeshInstance& b) { return a.depth < b.depth; });
    std::sort(seeThrough_[k].begin(), seeThrough_[k].end(),
              [](const MeshInstance& a, const MeshInstance& b) { return a.depth > b.depth; });
  }
}

void GlMeshPass::DrawSolid(const Camera& cam, const SceneLighting& light, RenderStats& stats) {
  DrawBatches(cam, light, false, stats);
}

void GlMeshPass::DrawSeeThrough(const Camera& cam, const SceneLighting& light, RenderStats& stats) {
  DrawBatches(cam, light, true, stats);
}

// Both point light arrays are sent at full length whatever pointCount says, so they have to hold
// kMaxPointLights entries.
void GlMeshPass::UsePixelProgram(const Matrix4& viewProj, const SceneLighting& l) {
  glUseProgram(pixelProgram_);
  glUniformMatrix4fv(pixel_.viewProj, 1, GL_FALSE, viewProj.m);
  SetUniform(pixel_.camPos, l.camPos);
  SetUniform(pixel_.sunDir, l.sunDir);
  SetUniform(pixel_.sunColor, l.sunColor);
  SetUniform(pixel_.ambient, l.ambient);
  SetUniform(pixel_.ground, l.ground);
  glUniform1i(pixel_.pointCount, l.pointCount);
  glUniform4fv(pixel_.pointPosRange, SceneLighting::kMaxPointLights, l.pointPosRange);
  glUniform3fv(pixel_.pointColor, SceneLighting::kMaxPointLights, l.pointColor);
  SetUniform(pixel_.fogColor, l.fogColor);
  glUniform1f(pixel_.fogDensitySq, l.fogDensitySq);
}

// Draws one blending class: first the flat streams, then the instanced kinds. It takes lists
// already filled by Collect or Warm, and with nothing to draw it returns before touching any GL
// state.
void GlMeshPass::DrawBatches(const Camera& cam, const SceneLighting& light, bool seeThrough, RenderStats& stats) {
  std::vector<MeshInstance>* lists = seeThrough ? seeThrough_ : solid_;
  bool any = false;
  for (int i = 0; i < 2 * kMeshKinds; ++i) any = any || !lists[i].empty();
  if (!any) return;
  const Matrix4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The meshes' front faces wind clockwise, the opposite of GL's default; without this, culling
  // would remove the near sides.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  // See-through shapes are tested against depth but don't write it, so one of them can't hide
  // another that is drawn after it.
  if (seeThrough) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }

  ExpandShapes(cam, light, lists, seeThrough);
  if (!flatIndices_[0].empty() || !flatIndices_[1].empty()) {
    glUseProgram(flatProgram_);
    glUniformMatrix4fv(flatViewProj_, 1, GL_FALSE, viewProj.m);
    glBindVertexArray(flatVao_);
    // Stream 0 holds closed shapes and is drawn with back faces culled, stream 1 the planes and
    // quads. Both go through the same buffers in turn, since glBufferData gives the second upload
    // a store of its own.
    for (int twoSided = 0; twoSided < 2; ++twoSided) {
      if (flatIndices_[twoSided].empty()) continue;
      if (twoSided) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatVertices_[twoSided].size() * sizeof(FlatVertex)),
                   flatVertices_[twoSided].data(), GL_STREAM_DRAW);
      // Index buffer bindings belong to the bound vertex array, so this has to come after flatVao_
      // is bound. Indices are 32 bits here, because many shapes share a stream and can pass 65535
      // vertices together.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIndexBuffer_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatIndices_[twoSided].size() * sizeof(uint32_t)),
                   flatIndices_[twoSided].data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(flatIndices_[twoSided].size()), GL_UNSIGNED_INT, nullptr);
      ++stats.drawCalls;
      stats.vertices += static_cast<int>(flatVertices_[twoSided].size());
    }
  }
  bool anyPixelLit = false;
  // The second half of the lists holds the shapes shaded per pixel; list kMeshKinds + k uses mesh
  // k.
  for (int k = 0; k < kMeshKinds; ++k) anyPixelLit = anyPixelLit || !lists[kMeshKinds + k].empty();
  if (anyPixelLit) {
    UsePixelProgram(viewProj, light);
    for (int k = 0; k < kMeshKinds; ++k) {
      std::vector<MeshInstance>& list = lists[kMeshKinds + k];
      if (list.empty()) continue;
      // The flat shapes show both their sides.
      if (TwoSided(k)) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      glBindVertexArray(meshes_[k].vao);
      // The vertex arrays from Init take their instance attributes from this one buffer, so
      // refilling it before the draw is enough.
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(MeshInstance)), list.data(),
                   GL_STREAM_DRAW);
      glDrawElementsInstanced(GL_TRIANGLES, meshes_[k].indexCount, GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(list.size()));
      ++stats.drawCalls;
      stats.vertices += meshes_[k].vertexCount * static_cast<int>(list.size());
    }
  }
  // Depth writes have to be on again after a see-through pass, because clearing the depth buffer
  // obeys the mask too.
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
}

// Reads the first kMeshKinds lists and leaves the result in flatVertices_ and flatIndices_. They
// are emptied before the early return, so a pass without ordinary shapes can't draw the previous
// pass's triangles.
void GlMeshPass::ExpandShapes(const Camera& cam, const SceneLighting& light, const std::vector<MeshInstance>* lists,
                              bool seeThrough) {
  for (int i = 0; i < 2; ++i) {
    flatVertices_[i].clear();
    flatIndices_[i].clear();
  }
  // All kinds together, in the order the depth sort asks for.
  order_.clear();
  // Small records that point back into the lists are sorted in place of the instances, which are
  // 88 bytes each. The pointers into the lists are indices, so the lists must not change until the
  // loop below is done.
  for (int k = 0; k < kMeshKinds; ++k)
    for (size_t i = 0; i < lists[k].size(); ++i) order_.push_back({lists[k][i].depth, k, static_cast<int>(i)});
  if (order_.empty()) return;
  std::sort(order_.begin(), order_.end(), [seeThrough](const DrawOrder& a, const DrawOrder& b) {
    return seeThrough ? a.depth > b.depth : a.depth < b.depth;
  });

  const Vector3 camPos = cam.transform().position();
  // sunDir is the way the light travels, so it is turned round for the dot product with the
  // normals.
  const Vector3 toSun = -light.sunDir;
  const Color sunColor = light.sunColor, ground = light.ground, ambient = light.ambient, fog = light.fogColor;
  const float fogSq = light.fogDensitySq;

  for (const DrawOrder& o : order_) {
    const MeshInstance& inst = lists[o.kind][o.index];
    const MeshData& shape = shapes_[o.kind];
    const int stream = TwoSided(o.kind) ? 1 : 0;
    std::vector<FlatVertex>& out = flatVertices_[stream];
    std::vector<uint32_t>& idx = flatIndices_[stream];
    const float* m = inst.model;  // column-major
    const Vector3 c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]}, t{m[12], m[13], m[14]};
    // Normals go through the inverse-transpose: for rotation times scale,
    // the columns divided by their squared lengths.
    auto inv = [](Vector3 c) {
      float l = c.SqrMagnitude();
      return l > 1e-12f ? c / l : Vector3{};
    };
    // An axis scaled to nothing yields a zero vector here and drops out of the normal, where a
    // plain division would give infinities.
    const Vector3 n0 = inv(c0), n1 = inv(c1), n2 = inv(c2);
    // The flag is a float for the shader's sake, so it is compared with thresholds halfway between
    // 0, 1 and 2.
    const bool unlit = inst.unlit > 0.5f && inst.unlit < 1.5f, nearLight = inst.unlit > 1.5f;
    const Color base{inst.color[0], inst.color[1], inst.color[2], inst.color[3]};
    // The shape's indices count from 0, so they are shifted by what the stream already holds:
    // after 24 vertices, index 3 becomes 27.
    const auto first = static_cast<uint32_t>(out.size());
    for (const MeshVertex& v : shape.vertices) {
      const Vector3 p = v.position;
      const Vector3 w = c0 * p.x + c1 * p.y + c2 * p.z + t;
      // White leaves the base colour as it is; unlit shapes keep it, though fog still applies to
      // them below.
      Color lit{1, 1, 1, 1};
      if (!unlit) {
        const Vector3 n = (n0 * v.normal.x + n1 * v.normal.y + n2 * v.normal.z).Normalized();
        // The ambient blends from ground to sky by the normal's height: facing up gives 1 and the
        // full ambient colour, facing down 0 and the ground colour, sideways an even mix. Faces
        // turned from the sun get 0 from it, not a negative amount.
        const float up = 0.5f + 0.5f * n.y, sunLight = std::max(0.0f, Vector3::Dot(n, toSun));
        lit = {ground.r + (ambient.r - ground.r) * up + sunColor.r * sunLight,
                 ground.g + (ambient.g - ground.g) * up + sunColor.g * sunLight,
                 ground.b + (ambient.b - ground.b) * up + sunColor.b * sunLight, 1};
        if (nearLight)
          for (int pi = 0; pi < light.pointCount; ++pi) {
            const Vector3 d = light.PointPosition(pi) - w;
            const float dist = d.Magnitude();
            // Falls from 1 at the light to 0 at its range and is squared below, so halfway out a
            // quarter of the strength is left. The floor under dist there keeps a vertex lying on
            // the light from dividing by zero.
            const float att = Mathf::Clamp01(1.0f - dist / light.PointRange(pi));
            if (att <= 0) continue;
            const float k = att * att * std::max(0.0f, Vector3::Dot(n, d / std::max(dist, 1e-4f)));
            const float* c = &light.pointColor[pi * 3];
            lit.r += c[0] * k;
            lit.g += c[1] * k;
            lit.b += c[2] * k;
          }
      }
      // The share of the shape's own colour that survives the fog. With fogSq at 0.0001 and a
      // distance of 100, it is exp(-1), about 0.37, so the fog colour makes up the other 0.63.
      // Alpha is left out of it.
      const float f = std::exp(-fogSq * (w - camPos).SqrMagnitude());
      FlatVertex fv;
      fv.pos[0] = w.x;
      fv.pos[1] = w.y;
      fv.pos[2] = w.z;
      fv.color[0] = fog.r + (base.r * lit.r - fog.r) * f;
      fv.color[1] = fog.g + (base.g * lit.g - fog.g) * f;
      fv.color[2] = fog.b + (base.b * lit.b - fog.b) * f;
      fv.color[3] = base.a;
      out.push_back(fv);
    }
    for (uint16_t i : shape.indices) idx.push_back(first + i);
  }
}

// Colours the grid anew from the camera and the active settings, then draws it over the whole
// view. It has to follow the solid shapes, whose depth keeps it off their pixels.
void GlMeshPass::DrawSky(const Camera& cam, const SceneLighting& light, RenderStats& stats) {
  const RenderSettings& rs = RenderSettings::Active();
  glEnable(GL_DEPTH_TEST);
  // The grid lies exactly at the far plane, depth 1. A strict less-than test would reject it
  // against a depth buffer cleared to 1.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  // Half the height and half the width of the view at distance 1, so that right and up scaled by
  // them reach its edges.
  float ty = std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f), tx = ty * Camera::ScreenAspect();
  const Vector3 right = cam.transform().right() * tx, up = cam.transform().up() * ty, fwd = cam.transform().forward();
  float* v = skyVertices_;
  for (int r = 0; r <= kSkyRows; ++r)
    for (int c = 0; c <= kSkyCols; ++c) {
      // The same x and y serve as clip position and as offset of the view ray: column 0 is -1,
      // column 8 is 0 and column 16 is 1. Each point thus gets the colour of the direction seen
      // through it.
      float x = -1.0f + 2.0f * c / kSkyCols, y = -1.0f + 2.0f * r / kSkyRows;
      Vector3 dir = (fwd + right * x + up * y).Normalized();
      // The square root makes the sky change fastest near the horizon: a height of 0.25 is already
      // halfway to the top colour. Below the horizon the weight reaches 1 at a height of -1/6.
      Color col = dir.y >= 0 ? Color::Lerp(rs.skyHorizonColor, rs.skyTopColor, std::sqrt(dir.y))
                             : Color::Lerp(rs.skyHorizonColor, rs.groundColor, -dir.y * 6.0f);
      // 1 when looking straight at the sun, 0 from a right angle onwards. The power of 16 gives a
      // wide faint halo and that of 200 a tight bright core, adding up to 0.8 of the sun's colour
      // at the centre.
      float sunAmount = std::max(0.0f, -Vector3::Dot(dir, light.sunDir));
      float glow = std::pow(sunAmount, 16.0f) * 0.2f + std::pow(sunAmount, 200.0f) * 0.6f;
      *v++ = x;
      *v++ = y;
      *v++ = col.r + light.sunColor.r * glow;
      *v++ = col.g + light.sunColor.g * glow;
      *v++ = col.b + light.sunColor.b * glow;
    }
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof skyVertices_, skyVertices_);
  glDrawElements(GL_TRIANGLES, kSkyCols * kSkyRows * 6, GL_UNSIGNED_SHORT, nullptr);
  glDepthMask(GL_TRUE);
  ++stats.drawCalls;
}

// Needs Init, and draws into whatever framebuffer is bound. Lists left by an earlier Collect are
// lost.
void GlMeshPass::Warm(const Camera& cam, int height, const SceneLighting& light) {
  (void)height;
  // A speck just ahead of the view, drawn the ways play will draw shapes:
  // per vertex and per pixel, one- and two-sided, solid and see-through.
  const Transform& view = cam.transform();
  // One unit beyond the near plane, so the speck isn't clipped away by it.
  const Matrix4 m = Matrix4::TRS(view.position() + view.forward() * (cam.nearClipPlane + 1.0f), view.rotation(),
                                 Vector3{0.01f, 0.01f, 0.01f});
  for (int i = 0; i < 2 * kMeshKinds; ++i) {
    solid_[i].clear();
    seeThrough_[i].clear();
  }
  MeshInstance inst{};
  std::memcpy(inst.model, m.m, sizeof inst.model);
  inst.color[0] = inst.color[1] = inst.color[2] = 0.5f;
  // The value 2 also takes the vertices through the point light branch of ExpandShapes.
  inst.unlit = 2.0f;
  for (int shading = 0; shading < 2; ++shading)
    for (MeshPrimitive kind : {MeshPrimitive::Box, MeshPrimitive::Plane}) {
      // The first round fills the lists shaded per vertex, the second those shaded per pixel. Box
      // stands for the culled shapes and Plane for the two-sided ones, both in high detail, as no
      // detail offset is added.
      const int k = shading * kMeshKinds + static_cast<int>(kind);
      inst.color[3] = 1.0f;
      solid_[k].push_back(inst);
      inst.color[3] = 0.5f;
      seeThrough_[k].push_back(inst);
    }
  // Takes the counts of these draws, so that they don't show up in a frame's statistics.
  RenderStats ignored;
  DrawBatches(cam, light, false, ignored);
  DrawSky(cam, light, ignored);
  DrawBatches(cam, light, true, ignored);
  // Emptied so that a draw without a Collect before it doesn't show the specks.
  for (int i = 0; i < 2 * kMeshKinds; ++i) {
    solid_[i].clear();
    seeThrough_[i].clear();
  }
}

}  // namespace fl
