/*
 * Draws the enabled model renderers from GPU copies made the first time a model comes into view.
 * Draw culls by a bounding sphere, gets the buffers from Upload, which caches them per model, and
 * picks the rigid or the skinned program; UseProgram sends the camera and light values when the
 * program changes. Init has to link both programs before Draw or Warm, and all of it needs a
 * current GL context.
 */
#include "platform/sdl/GlModelPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Frustum.h"
#include "platform/render/Model.h"
#include "platform/render/ModelRenderer.h"
#include "platform/sdl/GlResources.h"

namespace fl {
namespace {

// Uploaded as it stands, so the attribute tables in Upload and Warm and the shader's locations 0
// to 4 have to follow this field order. Joint numbers are floats here and turned back into
// integers in the shader.
struct Vertex {
  float pos[3];
  float normal[3];
  float color[4];
  float joints[4];
  float weights[4];
};

// The same lighting as the renderer's per-pixel meshes (the shared vertex
// part and fragment stage): sun, sky and ground ambient per vertex, point
// lights and fog per pixel.
const char* kModelVsHead = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aJoints;
layout(location = 4) in vec4 aWeights;
uniform mat4 uModel;
uniform vec4 uTint;
uniform float uUnlit;
)";

// Weights are expected to add up to 1, so a sum below 0.5 means a vertex that Upload baked with
// zero weights; it gets the identity instead of collapsing to a point. The array length has to
// cover the kMaxJoints matrices that Draw may send.
const char* kModelVsSkin = R"(
uniform mat4 uJoints[32];
mat4 Skin() {
  // Vertices of a rigid part inside a skinned model carry no weights.
  if (dot(aWeights, vec4(1.0)) < 0.5) return mat4(1.0);
  return uJoints[int(aJoints.x)] * aWeights.x + uJoints[int(aJoints.y)] * aWeights.y +
         uJoints[int(aJoints.z)] * aWeights.z + uJoints[int(aJoints.w)] * aWeights.w;
}
)";

// Has the same signature as the skinned version, so one body serves both programs and rigid models
// pay for no joint uniforms.
const char* kModelVsRigid = R"(
mat4 Skin() { return mat4(1.0); }
)";

// Skinning applies first, within the model's own frame, and uModel then places the result in the
// world.
const char* kModelVsBody = R"(
void main() {
  mat4 m = uModel * Skin();
  vec4 w = m * vec4(aPos, 1.0);
  vec3 n = normalize(mat3(m) * aNormal);
  bool unlit = uUnlit > 0.5;
  vLight = unlit ? vec3(1.0) : SkyAndSun(n);
  vEye = w.xyz - uCamPos;
  vNormal = n;
  vColor = aColor * uTint;
  vUnlit = unlit ? 1.0 : 0.0;
  gl_Position = uViewProj * w;
}
)";

// Gives -1 for a name the program doesn't use, and GL ignores values sent to -1.
GLint U(GLuint p, const char* name) { return glGetUniformLocation(p, name); }

Matrix4 WorldOf(const Transform& t) { return Matrix4::TRS(t.position(), t.rotation(), t.lossyScale()); }

}  // namespace

GlModelPass::~GlModelPass() {
  for (auto& [model, gpu] : cache_) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
  }
  glDeleteVertexArrays(1, &warmVao_);
  glDeleteBuffers(1, &warmBuffer_);
  if (rigid_) glDeleteProgram(rigid_);
  if (skinned_) glDeleteProgram(skinned_);
}

// Tries both links even when the first fails, and succeeds if both did.
bool GlModelPass::Init(std::string* error) {
  const std::string head = std::string(kModelVsHead) + kLitVertexShared;
  const std::string rigid = head + kModelVsRigid + kModelVsBody;
  const std::string skinned = head + kModelVsSkin + kModelVsBody;
  rigid_ = LinkProgram(rigid.c_str(), kLitFragmentShader, "rigid model", error);
  skinned_ = LinkProgram(skinned.c_str(), kLitFragmentShader, "skinned model", error);
  return rigid_ && skinned_;
}

// The key is the model's address, and a hit returns at once, so changes made to a model's meshes
// after its first draw don't reach the GPU. On a miss it builds the buffers, leaves no vertex
// array bound and returns the new entry.
GlModelPass::Gpu* GlModelPass::Upload(const std::shared_ptr<Model>& model) {
  auto it = cache_.find(model.get());
  if (it != cache_.end()) return &it->second;
  // Every primitive of every mesh goes into one buffer. A rigid model's nodes
  // are baked in their rest placement; a skinned one's vertices are already
  // in the model's frame and the joints move them.
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  ModelPose rest = model->RestPose();
  std::vector<Matrix4> world;
  model->WorldMatrices(rest, world);
  // A model with more than kMaxJoints joints is treated as rigid: its parts are baked in the rest
  // pose and it is drawn without animation.
  bool skinned = model->skinned() && model->joints.size() <= static_cast<size_t>(kMaxJoints);
  for (size_t ni = 0; ni < model->nodes.size(); ++ni) {
    int mi = model->nodes[ni].mesh;
    // Nodes without a mesh hold a negative index. A mesh used by two nodes is stored twice, as the
    // two placements are baked into the vertices.
    if (mi < 0) continue;
    for (const ModelPrimitive& p : model->meshes[mi].primitives) {
      uint32_t base = static_cast<uint32_t>(vertices.size());
      // True for everything in a model treated as rigid, and for the rigid parts of a skinned one.
      // The zero weights written below then tell the skinned shader to leave such vertices where
      // they are.
      bool bake = !(p.skinned && skinned);
      for (const ModelVertex& v : p.vertices) {
        Vertex out{};
        Vector3 pos = bake ? world[ni].MultiplyPoint3x4(v.position) : v.position;
        Vector3 n = bake ? world[ni].MultiplyVector(v.normal).Normalized() : v.normal;
        out.pos[0] = pos.x, out.pos[1] = pos.y, out.pos[2] = pos.z;
        out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
        out.color[0] = p.baseColor.r, out.color[1] = p.baseColor.g, out.color[2] = p.baseColor.b;
        out.color[3] = p.baseColor.a;
        for (int k = 0; k < 4; ++k) {
          out.joints[k] = bake ? 0.0f : static_cast<float>(v.joints[k]);
          out.weights[k] = bake ? 0.0f : v.weights[k];
        }
        vertices.push_back(out);
      }
      // Primitives number their vertices from 0: if 100 came before this one, its index 2 becomes
      // 102.
      for (uint32_t i : p.indices) indices.push_back(base + i);
    }
  }
  Gpu gpu;
  gpu.skinned = skinned;
  gpu.keep = model;
  // May be 0 for a model without geometry; the entry is cached all the same, and Draw skips it.
  gpu.indexCount = static_cast<GLsizei>(indices.size());
  glGenVertexArrays(1, &gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glGenBuffers(1, &gpu.ibo);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  // Bound while the vertex array is, so that the array remembers it and Draw needs to bind nothing
  // else.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(Vertex);
  const size_t offsets[] = {offsetof(Vertex, pos), offsetof(Vertex, normal), offsetof(Vertex, color),
                            offsetof(Vertex, joints), offsetof(Vertex, weights)};
  const GLint sizes[] = {3, 3, 4, 4, 4};
  for (GLuint a = 0; a < 5; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsets[a]));
  }
  glBindVertexArray(0);
  return &cache_.emplace(model.get(), std::move(gpu)).first->second;
}

void GlModelPass::UseProgram(GLuint p, const Matrix4& viewProj, const SceneLighting& l) {
  glUseProgram(p);
  glUniformMatrix4fv(U(p, "uViewProj"), 1, GL_FALSE, viewProj.m);
  glUniform3f(U(p, "uCamPos"), l.camPos.x, l.camPos.y, l.camPos.z);
  glUniform3f(U(p, "uSunDir"), l.sunDir.x, l.sunDir.y, l.sunDir.z);
  glUniform3f(U(p, "uSunColor"), l.sunColor.r, l.sunColor.g, l.sunColor.b);
  glUniform3f(U(p, "uAmbient"), l.ambient.r, l.ambient.g, l.ambient.b);
  glUniform3f(U(p, "uGround"), l.ground.r, l.ground.g, l.ground.b);
  glUniform3f(U(p, "uFogColor"), l.fogColor.r, l.fogColor.g, l.fogColor.b);
  glUniform1f(U(p, "uFogDensitySq"), l.fogDensitySq);
  // Keeps the count within the length of the shader's arrays; with no lights, the arrays aren't
  // sent.
  int points = std::min(l.pointCount, kMaxPointLights);
  glUniform1i(U(p, "uPointCount"), points);
  if (points > 0) {
    glUniform4fv(U(p, "uPointPosRange"), points, l.pointPosRange);
    glUniform3fv(U(p, "uPointColor"), points, l.pointColor);
  }
}

// Returns how many models were drawn. Depth writes are left as the caller set them, so they have
// to be on for the models to hide what lies behind them; GlMeshPass turns them back on after its
// passes.
int GlModelPass::Draw(const Matrix4& viewProj, const Frustum& view, const SceneLighting& light) {
  int drawn = 0;
  // No program has the name 0, so the first model drawn sends the shared values; later ones do so
  // when rigid and skinned alternate.
  GLuint current = 0;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  for (ModelRenderer* r : Enabled<ModelRenderer>()) {
    if (!r->ShouldDraw()) continue;
    Matrix4 m = WorldOf(r->transform()) * r->LocalMatrix();
    // A sphere round the rest pose, with room for poses that reach out of it
    // (a soldier lying down).
    const Model& model = *r->model;
    Vector3 centre = m.MultiplyPoint3x4((model.boundsMin + model.boundsMax) * 0.5f);
    // The longest of the matrix's three axis columns is the largest scale, so the sphere still
    // covers a model stretched along one axis.
    float scale = 0;
    for (int c = 0; c < 3; ++c)
      scale = std::max(scale, std::sqrt(m.At(0, c) * m.At(0, c) + m.At(1, c) * m.At(1, c) + m.At(2, c) * m.At(2, c)));
    // Half the box's diagonal encloses a rigid model; a skinned one gets 0.9 of it. A box of 1 by
    // 2 by 2 has a diagonal of 3, giving radii of 1.5 and 2.7 at scale 1.
    float radius = (model.boundsMax - model.boundsMin).Magnitude() * scale * (model.skinned() ? 0.9f : 0.5f);
    if (!view.IntersectsSphere(centre, radius)) continue;
    // Comes after the culling, so a model that has yet to be seen takes no GPU memory, and its
    // first visible frame bears the upload.
    Gpu* gpu = Upload(r->model);
    if (!gpu || gpu->indexCount == 0) continue;
    GLuint program = gpu->skinned ? skinned_ : rigid_;
    if (program != current) {
      UseProgram(program, viewProj, light);
      current = program;
    }
    glUniformMatrix4fv(U(program, "uModel"), 1, GL_FALSE, m.m);
    glUniform4f(U(program, "uTint"), r->tint.r, r->tint.g, r->tint.b, r->tint.a);
    glUniform1f(U(program, "uUnlit"), r->unlit ? 1.0f : 0.0f);
    if (gpu->skinned) {
      const std::vector<Matrix4>& joints = r->JointMatrices();
      // The matrices are packed into one run of 16 floats apiece, as a single uniform call wants
      // them, and cut off at the shader's limit.
      size_t n = std::min(joints.size(), static_cast<size_t>(kMaxJoints));
      jointScratch_.resize(n * 16);
      for (size_t j = 0; j < n; ++j) std::memcpy(&jointScratch_[j * 16], joints[j].m, sizeof(float) * 16);
      glUniformMatrix4fv(U(program, "uJoints"), static_cast<GLsizei>(n), GL_FALSE, jointScratch_.data());
    }
    glBindVertexArray(gpu->vao);
    glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawn;
  }
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  return drawn;
}

// Sends one triangle through both programs with the GL state Draw uses, so the driver meets the
// same combinations. Its three corners coincide, so it has no area and colours no pixel.
void GlModelPass::Warm(const Matrix4& viewProj, const SceneLighting& light) {
  // The buffer is made on the first call and kept for later ones.
  if (!warmVao_) {
    const Vertex none[3] = {};
    glGenVertexArrays(1, &warmVao_);
    glGenBuffers(1, &warmBuffer_);
    glBindVertexArray(warmVao_);
    glBindBuffer(GL_ARRAY_BUFFER, warmBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof none, none, GL_STATIC_DRAW);
    const size_t offsets[] = {offsetof(Vertex, pos), offsetof(Vertex, normal), offsetof(Vertex, color),
                              offsetof(Vertex, joints), offsetof(Vertex, weights)};
    const GLint sizes[] = {3, 3, 4, 4, 4};
    for (GLuint a = 0; a < 5; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsets[a]));
    }
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glBindVertexArray(warmVao_);
  const Matrix4 identity = Matrix4::Identity();
  for (GLuint program : {rigid_, skinned_}) {
    UseProgram(program, viewProj, light);
    glUniformMatrix4fv(U(program, "uModel"), 1, GL_FALSE, identity.m);
    glUniform4f(U(program, "uTint"), 1, 1, 1, 1);
    glUniform1f(U(program, "uUnlit"), 0);
    // One matrix will do, since the vertices have zero weights and the shader takes the identity
    // for them.
    if (program == skinned_) glUniformMatrix4fv(U(program, "uJoints"), 1, GL_FALSE, identity.m);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
}

}  // namespace fl
