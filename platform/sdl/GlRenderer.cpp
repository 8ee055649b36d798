#include "platform/sdl/GlRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Frustum.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

// Static: the interface module may carry its own copy of the reader.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fl {
namespace {

constexpr int kMaxPointLights = 8;

// Very large shapes (the ground) are shaded per pixel: point lights and fog
// change across a face that spans the battlefield. Everything else is lit
// on the CPU (see ExpandShapes).
const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aUnlit;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uGround;
out vec3 vEye;
out vec3 vNormal;
out vec4 vColor;
out vec3 vLight;
out float vUnlit;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Inverse-transpose of rotation * scale without a matrix inverse.
  vec3 s2 = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  // aUnlit: 0 lit, 1 unlit, 2 lit and near a point light.
  bool unlit = aUnlit > 0.5 && aUnlit < 1.5;
  vLight = unlit ? vec3(1.0) : mix(uGround, uAmbient, 0.5 + 0.5 * n.y) + uSunColor * max(dot(n, -uSunDir), 0.0);
  vEye = w.xyz - uCamPos;
  vNormal = n;
  vColor = aColor;
  vUnlit = unlit ? 1.0 : 0.0;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 300 es
precision highp float;
in vec3 vEye;
in vec3 vNormal;
in vec4 vColor;
in vec3 vLight;
in float vUnlit;
uniform vec3 uCamPos;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
uniform vec3 uFogColor;
uniform float uFogDensitySq;
out vec4 oColor;
void main() {
  vec3 light = vLight;
  if (uPointCount > 0 && vUnlit < 0.5) {
    vec3 n = gl_FrontFacing ? vNormal : -vNormal;
    vec3 world = uCamPos + vEye;
    for (int i = 0; i < 8; ++i) {
      if (i >= uPointCount) break;
      vec3 d = uPointPosRange[i].xyz - world;
      float dist = length(d);
      float att = clamp(1.0 - dist / uPointPosRange[i].w, 0.0, 1.0);
      light += uPointColor[i] * (att * att) * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
  }
  // exp(-(density * distance)^2) without the square root.
  oColor = vec4(mix(uFogColor, vColor.rgb * light, exp(-uFogDensitySq * dot(vEye, vEye))), vColor.a);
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

const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Three interface shaders: a plain colour (most panels), a tinted picture,
// and a picture shown as a pie; each pixel pays only for what it needs.
const char* kUiSolidFs = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = uColor; }
)";

const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * uColor; }
)";

const char* kUiRadialFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform float uRadial;
uniform vec4 uUvRect;
out vec4 oColor;
void main() {
  // A pie from the top, clockwise, over the picture's own square.
  vec2 q = (vUv - uUvRect.xy) / max(uUvRect.zw - uUvRect.xy, vec2(1e-6));
  vec2 d = vec2(q.x - 0.5, 0.5 - q.y);
  float a = atan(d.x, d.y);
  if (a < 0.0) a += 6.2831853;
  if (a > uRadial * 6.2831853) discard;
  oColor = texture(uTex, vUv) * uColor;
}
)";

GLuint Compile(GLenum type, const char* src, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string* error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    *error = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLint U(GLuint program, const char* name) { return glGetUniformLocation(program, name); }
void SetVec3(GLuint p, const char* n, Vector3 v) { glUniform3f(U(p, n), v.x, v.y, v.z); }
void SetColor3(GLuint p, const char* n, Color c) { glUniform3f(U(p, n), c.r, c.g, c.b); }

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Matrix4 WorldMatrix(const Transform& t) { return Matrix4::TRS(t.position(), t.rotation(), t.lossyScale()); }

struct Sun {
  Vector3 dir{0.35f, -0.8f, 0.45f};
  Color color{0.8f, 0.78f, 0.72f, 1};
};

Sun FindSun() {
  Sun sun;
  sun.dir = sun.dir.Normalized();
  float best = -1;
  for (Light* l : FindAll<Light>()) {
    if (!l->enabled() || l->lightType != LightType::Directional || l->intensity <= best) continue;
    best = l->intensity;
    sun.dir = l->transform().forward();
    sun.color = l->color * l->intensity;
  }
  return sun;
}

}  // namespace

GlRenderer::GlRenderer(SDL_Window* window, std::string lastFrameFile)
    : window_(window), lastFrameFile_(std::move(lastFrameFile)), keepLastFrame_(!lastFrameFile_.empty()) {
  const char* p = std::getenv("FL_RENDER_PROFILE");
  profile_ = p && *p && *p != '0';
}

namespace {
double NowSeconds() { return static_cast<double>(SDL_GetPerformanceCounter()) / SDL_GetPerformanceFrequency(); }
const char* kPassNames[8] = {"clear", "sky", "meshes", "particles", "widgets", "overlay", "swap", "collect"};
}  // namespace

void GlRenderer::Mark(int slot) {
  if (!profile_) return;
  glFinish();
  double now = NowSeconds();
  if (slot >= 0) profileSums_[slot] += now - markStart_;
  markStart_ = now;
}

GlRenderer::~GlRenderer() {
  if (!lastFrameFile_.empty() && framePresented_ && !SaveScreenshot(lastFrameFile_))
    LogError("cannot write the screenshot " + lastFrameFile_);
  for (MeshBuffers& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [path, t] : sprites_) glDeleteTextures(1, &t.id);
  GLuint buffers[] = {instanceBuffer_, particleCorners_, particleBuffer_, uiBuffer_, skyBuffer_, skyIndices_};
  glDeleteBuffers(6, buffers);
  GLuint vaos[] = {skyVao_, particleVao_, uiVao_};
  glDeleteVertexArrays(3, vaos);
  glDeleteTextures(1, &whiteTexture_);
  for (GLuint p : {meshPixelProgram_, flatProgram_, skyProgram_, particleProgram_, uiProgram_,
                   uiSolidProgram_, uiRadialProgram_})
    glDeleteProgram(p);
  GLuint flatBuffers[] = {flatBuffer_, flatIndexBuffer_};
  glDeleteBuffers(2, flatBuffers);
  glDeleteVertexArrays(1, &flatVao_);
  glDeleteFramebuffers(1, &frameBuffer_);
  GLuint rbs[] = {colorBuffer_, depthBuffer_};
  glDeleteRenderbuffers(2, rbs);
}

bool GlRenderer::Init(const std::filesystem::path& fontFolder, std::string* error) {
  if (!(flatProgram_ = Link(kFlatVs, kFlatFs, error))) return false;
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
  glBindVertexArray(0);
  if (!(meshPixelProgram_ = Link(kMeshVs, kMeshFs, error))) return false;
  if (!models_.Init(error)) return false;
  if (!(skyProgram_ = Link(kSkyVs, kSkyFs, error))) return false;
  if (!(particleProgram_ = Link(kParticleVs, kParticleFs, error))) return false;
  if (!(uiProgram_ = Link(kUiVs, kUiFs, error))) return false;
  if (!(uiSolidProgram_ = Link(kUiVs, kUiSolidFs, error))) return false;
  if (!(uiRadialProgram_ = Link(kUiVs, kUiRadialFs, error))) return false;

  glGenBuffers(1, &instanceBuffer_);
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
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.vertexCount = static_cast<int>(data.vertices.size());
    shapes_[i] = data;
    // The instances' placement and colour come from one shared buffer,
    // refilled for each batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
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
  glBufferData(GL_ARRAY_BUFFER, (kSkyCols + 1) * (kSkyRows + 1) * 5 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  {
    std::vector<uint16_t> idx;
    for (int r = 0; r < kSkyRows; ++r)
      for (int c = 0; c < kSkyCols; ++c) {
        auto i0 = static_cast<uint16_t>(r * (kSkyCols + 1) + c);
        auto i1 = static_cast<uint16_t>(i0 + 1), i2 = static_cast<uint16_t>(i0 + kSkyCols + 1),
             i3 = static_cast<uint16_t>(i0 + kSkyCols + 2);
        for (uint16_t i : {i0, i1, i2, i1, i3, i2}) idx.push_back(i);
      }
    glGenBuffers(1, &skyIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
                 GL_STATIC_DRAW);
  }

  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &particleCorners_);
  glBindBuffer(GL_ARRAY_BUFFER, particleCorners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &particleBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                        reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
  glVertexAttribDivisor(2, 1);

  glGenVertexArrays(1, &uiVao_);
  glBindVertexArray(uiVao_);
  glGenBuffers(1, &uiBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  if (!text_.Init(fontFolder, error)) return false;
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    *error = "GL error " + std::to_string(e) + " while setting up";
    return false;
  }
  return true;
}

void GlRenderer::EnsureFrame(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  if (!keepLastFrame_) return;
  GLint w = 0, h = 0;
  if (colorBuffer_) {
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
  }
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
  framePresented_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);  // 0, the window, unless the last frame is kept
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);

  Camera* cam = Camera::main();
  if (!cam || cam->clearFlags != CameraClear::SolidColor) glClearColor(0, 0, 0, 1);
  else glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1);
  Mark(-1);
  // The sky covers whatever the scene leaves uncovered, so its frame needs
  // no colour cleared.
  bool sky = cam && cam->clearFlags == CameraClear::Sky;
  glClear(sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Mark(0);
  if (cam) {
    DrawMeshes(*cam, false);
    Mark(2);
    // After the solid shapes: only the pixels they left at the far plane are shaded.
    if (sky) DrawSky(*cam);
    Mark(1);
    DrawMeshes(*cam, true);
    Mark(2);
    DrawParticles(*cam);
    Mark(3);
  }
}

void GlRenderer::DrawSky(const Camera& cam) {
  const RenderSettings& rs = RenderSettings::Active();
  Sun sun = FindSun();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  float ty = std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f), tx = ty * Camera::ScreenAspect();
  const Vector3 right = cam.transform().right() * tx, up = cam.transform().up() * ty, fwd = cam.transform().forward();
  float* v = skyVertices_;
  for (int r = 0; r <= kSkyRows; ++r)
    for (int c = 0; c <= kSkyCols; ++c) {
      float x = -1.0f + 2.0f * c / kSkyCols, y = -1.0f + 2.0f * r / kSkyRows;
      Vector3 dir = (fwd + right * x + up * y).Normalized();
      Color col = dir.y >= 0 ? Color::Lerp(rs.skyHorizonColor, rs.skyTopColor, std::sqrt(dir.y))
                             : Color::Lerp(rs.skyHorizonColor, rs.groundColor, -dir.y * 6.0f);
      float sunAmount = std::max(0.0f, -Vector3::Dot(dir, sun.dir));
      float glow = std::pow(sunAmount, 16.0f) * 0.2f + std::pow(sunAmount, 200.0f) * 0.6f;
      *v++ = x;
      *v++ = y;
      *v++ = col.r + sun.color.r * glow;
      *v++ = col.g + sun.color.g * glow;
      *v++ = col.b + sun.color.b * glow;
    }
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof skyVertices_, skyVertices_);
  glDrawElements(GL_TRIANGLES, kSkyCols * kSkyRows * 6, GL_UNSIGNED_SHORT, nullptr);
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

void GlRenderer::DrawMeshes(const Camera& cam, bool transparentPass) {
  if (!transparentPass) {
    double start = profile_ ? NowSeconds() : 0;
    CollectMeshes(cam);
    if (profile_) profileSums_[7] += NowSeconds() - start;
  }
  if (!transparentPass) DrawModels(cam);
  bool any = false;
  for (int i = 0; i < 2 * kMeshKinds; ++i) any = any || !(transparentPass ? transparent_ : opaque_)[i].empty();
  if (!any) return;
  DrawMeshBatches(cam, transparentPass);
}

void GlRenderer::DrawModels(const Camera& cam) {
  std::vector<ModelRenderer*> renderers = FindAll<ModelRenderer>();
  if (renderers.empty()) return;
  const RenderSettings& rs = RenderSettings::Active();
  Sun sun = FindSun();
  float posRange[kMaxPointLights * 4] = {};
  float colors[kMaxPointLights * 3] = {};
  for (size_t i = 0; i < points_.size() && i < static_cast<size_t>(kMaxPointLights); ++i) {
    posRange[i * 4] = points_[i].pos.x;
    posRange[i * 4 + 1] = points_[i].pos.y;
    posRange[i * 4 + 2] = points_[i].pos.z;
    posRange[i * 4 + 3] = points_[i].range;
    colors[i * 3] = points_[i].color.r;
    colors[i * 3 + 1] = points_[i].color.g;
    colors[i * 3 + 2] = points_[i].color.b;
  }
  SceneLighting light;
  light.camPos = cam.transform().position();
  light.sunDir = sun.dir;
  light.sunColor = sun.color;
  light.ambient = rs.ambientColor;
  light.ground = rs.groundColor * 0.6f;
  light.fogColor = rs.fogColor;
  light.fogDensitySq = rs.fog ? rs.fogDensity * rs.fogDensity : 0.0f;
  light.pointCount = static_cast<int>(std::min(points_.size(), static_cast<size_t>(kMaxPointLights)));
  light.pointPosRange = posRange;
  light.pointColor = colors;
  Matrix4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
  stats_.drawCalls += models_.Draw(renderers, viewProj, Frustum::FromViewProjection(viewProj), light);
}

void GlRenderer::CollectMeshes(const Camera& cam) {
  for (int i = 0; i < 2 * kMeshKinds; ++i) {
    opaque_[i].clear();
    transparent_[i].clear();
  }
  Frustum view = Frustum::FromViewProjection(cam.ProjectionMatrix() * cam.ViewMatrix());
  const Vector3 camPos = cam.transform().position(), camFwd = cam.transform().forward();

  // The point lights that matter most here: bright and near the view.
  points_.clear();
  for (Light* l : FindAll<Light>()) {
    if (!l->enabled() || l->lightType != LightType::Point || l->intensity <= 0 || l->range <= 0) continue;
    Vector3 p = l->transform().position();
    float d = std::max(0.0f, Vector3::Distance(p, camPos) - l->range);
    points_.push_back({p, l->range, l->color * l->intensity, l->intensity / (1.0f + d * d * 0.01f)});
  }
  std::sort(points_.begin(), points_.end(), [](const PointLight& a, const PointLight& b) { return a.weight > b.weight; });
  if (points_.size() > kMaxPointLights) points_.resize(kMaxPointLights);
  stats_.pointLights = static_cast<int>(points_.size());

  // Pixels per world unit at distance 1.
  const float pixelsPerUnit = static_cast<float>(height_) * 0.5f / std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f);
  for (MeshRenderer* r : FindAll<MeshRenderer>()) {
    if (!r->ShouldDraw() || r->color.a <= 0.0f) continue;
    Matrix4 m = WorldMatrix(r->transform()) *
                Matrix4::TRS(r->offset, Quaternion::Euler(r->rotationOffset), r->size);
    // What lies wholly outside the view costs the rasteriser nothing if never sent.
    float scale = 0;
    for (int c = 0; c < 3; ++c)
      scale = std::max(scale, std::sqrt(m.At(0, c) * m.At(0, c) + m.At(1, c) * m.At(1, c) + m.At(2, c) * m.At(2, c)));
    const Vector3 centre{m.At(0, 3), m.At(1, 3), m.At(2, 3)};
    const float radius = scale * PrimitiveBoundingRadius(r->mesh);
    if (!view.IntersectsSphere(centre, radius)) {
      ++stats_.culled;
      continue;
    }
    // The detail follows the shape's size on screen.
    float depth = Vector3::Dot(centre - camPos, camFwd);
    float onScreen = depth > radius ? radius * pixelsPerUnit / depth : 1e9f;
    // Smaller than a pixel or two, a shape adds nothing worth its vertices.
    if (onScreen < kTooSmallPixels) {
      ++stats_.culled;
      continue;
    }
    MeshDetail detail = onScreen > kHighAbovePixels ? MeshDetail::High
                        : onScreen < kLowBelowPixels ? MeshDetail::Low
                                                     : MeshDetail::Medium;
    MeshInstance inst;
    std::memcpy(inst.model, m.m, sizeof inst.model);
    inst.color[0] = r->color.r;
    inst.color[1] = r->color.g;
    inst.color[2] = r->color.b;
    inst.color[3] = r->color.a;
    // 0: lit, 1: unlit, 2: lit and within reach of a point light.
    inst.unlit = r->unlit ? 1.0f : 0.0f;
    if (!r->unlit)
      for (const PointLight& p : points_)
        if ((p.pos - centre).SqrMagnitude() < (p.range + radius) * (p.range + radius)) {
          inst.unlit = 2.0f;
          break;
        }
    inst.depth = depth;
    int k = static_cast<int>(r->mesh);
    if (k < 0 || k >= 6) continue;
    k += 6 * static_cast<int>(detail);
    if (detail == MeshDetail::Low) ++stats_.coarse;
    if (radius > kPixelLitRadius) {
      k += kMeshKinds;
      ++stats_.pixelLit;
    }
    (r->color.a < 1.0f ? transparent_[k] : opaque_[k]).push_back(inst);
    ++stats_.meshes;
  }
  // Solid shapes near to far, so hidden pixels fail the depth test before
  // they are shaded; see-through ones far to near, so they blend in order.
  for (int k = 0; k < 2 * kMeshKinds; ++k) {
    std::sort(opaque_[k].begin(), opaque_[k].end(),
              [](const MeshInstance& a, const MeshInstance& b) { return a.depth < b.depth; });
    std::sort(transparent_[k].begin(), transparent_[k].end(),
              [](const MeshInstance& a, const MeshInstance& b) { return a.depth > b.depth; });
  }
}

void GlRenderer::DrawMeshBatches(const Camera& cam, bool transparentPass) {
  const RenderSettings& rs = RenderSettings::Active();
  Sun sun = FindSun();
  Vector3 camPos = cam.transform().position();

  const std::vector<PointLight>& points = points_;
  float posRange[kMaxPointLights * 4] = {};
  float colors[kMaxPointLights * 3] = {};
  for (size_t i = 0; i < points.size(); ++i) {
    posRange[i * 4] = points[i].pos.x;
    posRange[i * 4 + 1] = points[i].pos.y;
    posRange[i * 4 + 2] = points[i].pos.z;
    posRange[i * 4 + 3] = points[i].range;
    colors[i * 3] = points[i].color.r;
    colors[i * 3 + 1] = points[i].color.g;
    colors[i * 3 + 2] = points[i].color.b;
  }

  Matrix4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
  auto useProgram = [&](GLuint p) {
    glUseProgram(p);
    glUniformMatrix4fv(U(p, "uViewProj"), 1, GL_FALSE, viewProj.m);
    SetVec3(p, "uCamPos", camPos);
    SetVec3(p, "uSunDir", sun.dir);
    SetColor3(p, "uSunColor", sun.color);
    SetColor3(p, "uAmbient", rs.ambientColor);
    SetColor3(p, "uGround", rs.groundColor * 0.6f);
    glUniform1i(U(p, "uPointCount"), static_cast<int>(points.size()));
    glUniform4fv(U(p, "uPointPosRange"), kMaxPointLights, posRange);
    glUniform3fv(U(p, "uPointColor"), kMaxPointLights, colors);
    SetColor3(p, "uFogColor", rs.fogColor);
    glUniform1f(U(p, "uFogDensitySq"), rs.fog ? rs.fogDensity * rs.fogDensity : 0.0f);
  };

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  auto drawBatches = [&](std::vector<MeshInstance>* lists) {
    ExpandShapes(cam, lists, transparentPass);
    if (!flatIndices_[0].empty() || !flatIndices_[1].empty()) {
      glUseProgram(flatProgram_);
      glUniformMatrix4fv(U(flatProgram_, "uViewProj"), 1, GL_FALSE, viewProj.m);
      glBindVertexArray(flatVao_);
      for (int twoSided = 0; twoSided < 2; ++twoSided) {
        if (flatIndices_[twoSided].empty()) continue;
        if (twoSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        glBindBuffer(GL_ARRAY_BUFFER, flatBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatVertices_[twoSided].size() * sizeof(FlatVertex)),
                     flatVertices_[twoSided].data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIndexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatIndices_[twoSided].size() * sizeof(uint32_t)),
                     flatIndices_[twoSided].data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(flatIndices_[twoSided].size()), GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.vertices += static_cast<int>(flatVertices_[twoSided].size());
      }
    }
    for (int shading = 1; shading < 2; ++shading) {
      bool any = false;
      for (int k = 0; k < kMeshKinds; ++k) any = any || !lists[shading * kMeshKinds + k].empty();
      if (!any) continue;
      useProgram(meshPixelProgram_);
      for (int k = 0; k < kMeshKinds; ++k) {
        std::vector<MeshInstance>& list = lists[shading * kMeshKinds + k];
        if (list.empty()) continue;
        // The flat shapes show both their sides.
        bool flat = k % 6 == static_cast<int>(MeshPrimitive::Plane) || k % 6 == static_cast<int>(MeshPrimitive::Quad);
        if (flat) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        glBindVertexArray(meshes_[k].vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(MeshInstance)), list.data(),
                     GL_STREAM_DRAW);
        glDrawElementsInstanced(GL_TRIANGLES, meshes_[k].indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(list.size()));
        ++stats_.drawCalls;
        stats_.vertices += meshes_[k].vertexCount * static_cast<int>(list.size());
      }
    }
  };
  if (!transparentPass) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawBatches(opaque_);
  } else {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(transparent_);
    glDepthMask(GL_TRUE);
  }
  glDisable(GL_CULL_FACE);
}

void GlRenderer::ExpandShapes(const Camera& cam, const std::vector<MeshInstance>* lists, bool seeThrough) {
  for (int i = 0; i < 2; ++i) {
    flatVertices_[i].clear();
    flatIndices_[i].clear();
  }
  // All kinds together, in the order the depth sort asks for.
  order_.clear();
  for (int k = 0; k < kMeshKinds; ++k)
    for (size_t i = 0; i < lists[k].size(); ++i) order_.push_back({lists[k][i].depth, k, static_cast<int>(i)});
  if (order_.empty()) return;
  std::sort(order_.begin(), order_.end(), [seeThrough](const DrawOrder& a, const DrawOrder& b) {
    return seeThrough ? a.depth > b.depth : a.depth < b.depth;
  });

  const RenderSettings& rs = RenderSettings::Active();
  const Sun sun = FindSun();
  const Vector3 camPos = cam.transform().position();
  const Vector3 toSun = -sun.dir;
  const Color ground = rs.groundColor * 0.6f, ambient = rs.ambientColor, fog = rs.fogColor;
  const float fogSq = rs.fog ? rs.fogDensity * rs.fogDensity : 0.0f;

  for (const DrawOrder& o : order_) {
    const MeshInstance& inst = lists[o.kind][o.index];
    const MeshData& shape = shapes_[o.kind];
    const int kind = o.kind % 6;
    const int stream = kind == static_cast<int>(MeshPrimitive::Plane) || kind == static_cast<int>(MeshPrimitive::Quad);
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
    const Vector3 n0 = inv(c0), n1 = inv(c1), n2 = inv(c2);
    const bool unlit = inst.unlit > 0.5f && inst.unlit < 1.5f, nearLight = inst.unlit > 1.5f;
    const Color base{inst.color[0], inst.color[1], inst.color[2], inst.color[3]};
    const auto first = static_cast<uint32_t>(out.size());
    for (const MeshVertex& v : shape.vertices) {
      const Vector3 p = v.position;
      const Vector3 w = c0 * p.x + c1 * p.y + c2 * p.z + t;
      Color light{1, 1, 1, 1};
      if (!unlit) {
        const Vector3 n = (n0 * v.normal.x + n1 * v.normal.y + n2 * v.normal.z).Normalized();
        const float up = 0.5f + 0.5f * n.y, sunLight = std::max(0.0f, Vector3::Dot(n, toSun));
        light = {ground.r + (ambient.r - ground.r) * up + sun.color.r * sunLight,
                 ground.g + (ambient.g - ground.g) * up + sun.color.g * sunLight,
                 ground.b + (ambient.b - ground.b) * up + sun.color.b * sunLight, 1};
        if (nearLight)
          for (const PointLight& pl : points_) {
            const Vector3 d = pl.pos - w;
            const float dist = d.Magnitude();
            const float att = Mathf::Clamp01(1.0f - dist / pl.range);
            if (att <= 0) continue;
            const float k = att * att * std::max(0.0f, Vector3::Dot(n, d / std::max(dist, 1e-4f)));
            light.r += pl.color.r * k;
            light.g += pl.color.g * k;
            light.b += pl.color.b * k;
          }
      }
      const float f = std::exp(-fogSq * (w - camPos).SqrMagnitude());
      FlatVertex fv;
      fv.pos[0] = w.x;
      fv.pos[1] = w.y;
      fv.pos[2] = w.z;
      fv.color[0] = fog.r + (base.r * light.r - fog.r) * f;
      fv.color[1] = fog.g + (base.g * light.g - fog.g) * f;
      fv.color[2] = fog.b + (base.b * light.b - fog.b) * f;
      fv.color[3] = base.a;
      out.push_back(fv);
    }
    for (uint16_t i : shape.indices) idx.push_back(first + i);
  }
}

void GlRenderer::DrawParticles(const Camera& cam) {
  const RenderSettings& rs = RenderSettings::Active();
  Vector3 camPos = cam.transform().position();
  Matrix4 viewProj = cam.ProjectionMatrix() * cam.ViewMatrix();
  std::vector<ParticleInstance>& additive = additiveParticles_;
  additive.clear();
  particles_.clear();
  for (ParticleEffect* fx : FindAll<ParticleEffect>()) {
    if (!fx->enabled() || fx->particles().empty()) continue;
    const Transform& t = fx->transform();
    Matrix4 local = fx->worldSpace ? Matrix4::Identity() : WorldMatrix(t);
    float sizeScale = fx->worldSpace ? 1.0f : t.lossyScale().x;
    auto& out = fx->additive ? additive : particles_;
    for (const Particle& p : fx->particles()) {
      Vector3 w = fx->worldSpace ? p.position : local.MultiplyPoint3x4(p.position);
      out.push_back({{w.x, w.y, w.z, p.size * sizeScale}, {p.color.r, p.color.g, p.color.b, p.color.a}});
    }
  }
  if (particles_.empty() && additive.empty()) return;
  stats_.particles = static_cast<int>(particles_.size() + additive.size());
  // Back to front, so that smoke in front hides smoke behind.
  Vector3 fwd = cam.transform().forward();
  auto depthOf = [&](const ParticleInstance& p) {
    return (p.posSize[0] - camPos.x) * fwd.x + (p.posSize[1] - camPos.y) * fwd.y + (p.posSize[2] - camPos.z) * fwd.z;
  };
  std::sort(particles_.begin(), particles_.end(),
            [&](const ParticleInstance& a, const ParticleInstance& b) { return depthOf(a) > depthOf(b); });

  glUseProgram(particleProgram_);
  glUniformMatrix4fv(U(particleProgram_, "uViewProj"), 1, GL_FALSE, viewProj.m);
  SetVec3(particleProgram_, "uRight", cam.transform().right());
  SetVec3(particleProgram_, "uUp", cam.transform().up());
  glUniform1f(U(particleProgram_, "uPixelSize"),
              2.0f * std::tan(cam.fieldOfView * Mathf::Deg2Rad * 0.5f) / static_cast<float>(std::max(1, height_)));
  SetVec3(particleProgram_, "uCamPos", camPos);
  SetColor3(particleProgram_, "uFogColor", rs.fogColor);
  glUniform1f(U(particleProgram_, "uFogDensitySq"), rs.fog ? rs.fogDensity * rs.fogDensity : 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(particleVao_);
  auto draw = [&](const std::vector<ParticleInstance>& list, bool add) {
    if (list.empty()) return;
    glUniform1f(U(particleProgram_, "uAdditive"), add ? 1.0f : 0.0f);
    glBlendFunc(GL_SRC_ALPHA, add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(ParticleInstance)), list.data(),
                 GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list.size()));
    ++stats_.drawCalls;
  };
  draw(particles_, false);
  draw(additive, true);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::BeginInterface() {
  uiCurrent_ = 0;  // the next quad binds its program afresh
  uiBlending_ = true;
  glBindVertexArray(uiVao_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::DrawQuad(float x, float y, float w, float h, GLuint texture, const float color[4], float u0, float v0,
                          float u1, float v1, float radialFill) {
  if (w <= 0 || h <= 0 || color[3] <= 0) return;
  // Corners: lower left, lower right, upper left, upper right.
  const float verts[16] = {x, y, u0, v1, x + w, y, u1, v1, x, y + h, u0, v0, x + w, y + h, u1, v0};
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof verts, verts);
  GLuint program = radialFill >= 0 ? uiRadialProgram_ : texture == whiteTexture_ ? uiSolidProgram_ : uiProgram_;
  if (program != uiCurrent_) {
    glUseProgram(program);
    glUniform2f(U(program, "uScreen"), static_cast<float>(width_), static_cast<float>(height_));
    uiCurrent_ = program;
  }
  if (program != uiSolidProgram_) glBindTexture(GL_TEXTURE_2D, texture);
  glUniform4fv(U(program, "uColor"), 1, color);
  if (radialFill >= 0) {
    glUniform1f(U(program, "uRadial"), radialFill);
    glUniform4f(U(program, "uUvRect"), u0, v0, u1, v1);
  }
  // Opaque plain rectangles need no blending.
  bool blend = program != uiSolidProgram_ || color[3] < 1.0f;
  if (blend != uiBlending_) {
    if (blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    uiBlending_ = blend;
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.drawCalls;
}

void GlRenderer::DrawTextIn(const std::string& text, float x, float y, float w, float h, int pixelSize, bool bold,
                            bool wrap, int anchor, const float color[4]) {
  int col = anchor % 3, row = anchor / 3;
  const TextTexture* t = text_.Get(text, pixelSize, bold, wrap ? static_cast<int>(w) : 0, col, frame_);
  if (!t) return;
  float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  float tx = x + (w - tw) * 0.5f * static_cast<float>(col);
  float ty = row == 0 ? y + h - th : row == 1 ? y + (h - th) * 0.5f : y;
  // Whole pixels keep the glyphs sharp.
  DrawQuad(std::round(tx), std::round(ty), tw, th, t->texture, color);
}

void GlRenderer::SetScissor(float x, float y, float w, float h) {
  glScissor(static_cast<GLint>(std::floor(x)), static_cast<GLint>(std::floor(y)),
            static_cast<GLsizei>(std::max(0.0f, std::ceil(w))), static_cast<GLsizei>(std::max(0.0f, std::ceil(h))));
}

const GlRenderer::Texture* GlRenderer::SpriteTexture(const std::string& file) {
  auto it = sprites_.find(file);
  if (it != sprites_.end()) return it->second.id ? &it->second : nullptr;
  Texture& t = sprites_[file];  // a file that fails is remembered as such
  int n = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &t.width, &t.height, &n, 4);
  if (!pixels) {
    LogWarning("renderer: cannot read the picture " + file);
    return nullptr;
  }
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  stbi_image_free(pixels);
  return &t;
}

void GlRenderer::DrawWidgets() {
  UiSystem* ui = UiSystem::Find();
  if (!ui) return;
  std::vector<UiNode>& nodes = uiNodes_;
  ui->CollectDrawList(nodes);
  if (nodes.empty()) return;
  BeginInterface();
  glEnable(GL_SCISSOR_TEST);
  for (const UiNode& n : nodes) DrawWidget(n);
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::DrawWidget(const UiNode& node) {
  const SceneObject& o = *node.object;
  Image* image = o.GetComponent<Image>();
  Text* text = o.GetComponent<Text>();
  if (image && !image->enabled()) image = nullptr;
  if (text && !text->enabled()) text = nullptr;
  if (!image && !text) return;
  ++stats_.widgets;

  // A button tints its own picture and the label directly inside it.
  Color tint = Color::White();
  if (Button* b = o.GetComponent<Button>()) tint = b->CurrentTint();
  else if (Transform* p = o.transform().parent())
    if (Button* pb = p->sceneObject().GetComponent<Button>(); pb && text && !image) tint = pb->CurrentTint();

  UiRect clip = node.ScreenClip();
  if (clip.empty()) return;
  SetScissor(clip.x, clip.y, clip.width, clip.height);
  UiRect r = node.ScreenRect();

  if (image) {
    Color c = Mul(image->color, tint);
    const float col[4] = {c.r, c.g, c.b, c.a};
    UiRect d = image->DrawRect(r);
    GLuint tex = whiteTexture_;
    if (image->sprite && !image->sprite->file().empty())
      if (const Texture* t = SpriteTexture(image->sprite->file().string())) tex = t->id;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1, radial = -1;
    float fa = image->fillAmount();
    switch (image->fillMethod) {
      case FillMethod::None: break;
      case FillMethod::Horizontal:
        if (image->fillOrigin == 0) {
          u1 = fa;
        } else {
          d.x += d.width * (1 - fa);
          u0 = 1 - fa;
        }
        d.width *= fa;
        break;
      case FillMethod::Vertical:
        if (image->fillOrigin == 0) {
          v0 = 1 - fa;
        } else {
          d.y += d.height * (1 - fa);
          v1 = fa;
        }
        d.height *= fa;
        break;
      case FillMethod::Radial: radial = fa; break;
    }
    DrawQuad(d.x, d.y, d.width, d.height, tex, col, u0, v0, u1, v1, radial);
  }
  if (text && !text->text.empty()) {
    Color c = Mul(text->color, tint);
    const float col[4] = {c.r, c.g, c.b, c.a};
    int px = static_cast<int>(std::lround(text->fontSize * node.scale));
    DrawTextIn(text->text, r.x, r.y, r.width, r.height, px, text->bold, text->wrap,
               static_cast<int>(text->alignment), col);
  }
}

void GlRenderer::DrawOverlay(const std::vector<GuiCommand>& commands) {
  glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
  glViewport(0, 0, width_, height_);
  DrawGuiLayer(commands, GuiLayer::UnderInterface);
  Mark(5);
  DrawWidgets();
  Mark(4);
  DrawGuiLayer(commands, GuiLayer::OverInterface);
  Mark(5);
}

void GlRenderer::DrawGuiLayer(const std::vector<GuiCommand>& commands, GuiLayer layer) {
  BeginInterface();
  glDisable(GL_SCISSOR_TEST);
  for (const GuiCommand& c : commands) {
    if (c.layer != layer) continue;
    // Immediate-mode rectangles count from the top left.
    float y = static_cast<float>(height_) - c.rect.y - c.rect.height;
    const float col[4] = {c.color.r, c.color.g, c.color.b, c.color.a};
    if (c.kind == GuiCommand::Kind::Rect)
      DrawQuad(c.rect.x, y, c.rect.width, c.rect.height, whiteTexture_, col);
    else
      DrawTextIn(c.text, c.rect.x, y, c.rect.width, c.rect.height, c.fontSize, false, false,
                 static_cast<int>(c.alignment), col);
  }
}

bool GlRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  // Once shown, the window's own frame is gone; only a kept frame remains.
  if (width_ <= 0 || (framePresented_ && !frameBuffer_)) return false;
  width = width_;
  height = height_;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL counts rows from the bottom; pictures start at the top.
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return glGetError() == GL_NO_ERROR;
}

void GlRenderer::SwapFrame() {
  if (frameBuffer_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  SDL_GL_SwapWindow(window_);
  framePresented_ = true;
  if (frame_ % 60 == 0) text_.Trim(frame_);
  Mark(6);
  if (profile_ && frame_ % 120 == 0) {
    std::string line = "render profile (ms per frame):";
    double total = 0;
    for (int i = 0; i < 8; ++i) {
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
