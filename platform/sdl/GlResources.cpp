/*
 * Builds shader programs, holds the lighting code the lit passes share, and turns PNG files into
 * textures with all their smaller sizes. A picture is loaded in two stages: Read decodes and
 * shrinks it without touching GL, so it may run on another thread, and Get uploads the result, so
 * it needs the GL context. Prefetch starts the first stage early and Get picks up its result, or
 * reads the file itself. Both maps are used only by the calling thread, so they have no lock.
 */
#include "platform/sdl/GlResources.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/Log.h"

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

// Returns 0 on failure, with the compiler's log in error, which must not be null. The shader is
// deleted here in that case, so the caller has nothing to free.
GLuint Compile(GLenum type, const char* src, const char* what, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    *error = std::string(what) + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The next smaller size of an RGBA picture, each pixel the mean of the (up
// to) four it covers.
std::vector<uint8_t> HalfSize(const uint8_t* src, int w, int h, int* outW, int* outH) {
  // Sizes round down but never below 1: 5 by 3 becomes 2 by 1, and the odd last column and row are
  // left out.
  const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
  std::vector<uint8_t> out(static_cast<size_t>(nw) * nh * 4);
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      // The clamp matters when a side is already 1: both samples then fall on the same pixel,
      // which simply counts twice.
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int px, int py) { return static_cast<int>(src[(static_cast<size_t>(py) * w + px) * 4 + c]); };
        // Adding 2 rounds to the nearest value: 10, 11, 11 and 11 sum to 43, which gives 11 where
        // plain division would give 10.
        out[(static_cast<size_t>(y) * nw + x) * 4 + c] =
            static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
    }
  *outW = nw;
  *outH = nh;
  return out;
}

}  // namespace

// This has neither a version line nor a main, so a vertex shader has to supply both, the version
// ahead of this text. A normal pointing straight up gets uAmbient, straight down uGround, and a
// level one the mean of the two. uSunDir is the way the light travels, hence the minus sign.
const char* const kLitVertexShared = R"(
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
vec3 SkyAndSun(vec3 n) {
  return mix(uGround, uAmbient, 0.5 + 0.5 * n.y) + uSunColor * max(dot(n, -uSunDir), 0.0);
}
)";

// Shared by the shape and model passes: the vertex stage brings the sun and
// ambient light, this adds the point lights and the fog per pixel.
const char* const kLitFragmentShader = R"(#version 300 es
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

// Returns the program, or 0 with the reason in error; each failing path deletes what was made
// before it.
GLuint LinkProgram(const char* vs, const char* fs, const char* what, std::string* error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, what, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, what, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here and go when the program does, so callers
  // have just the program to delete.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    *error = std::string(what) + " program: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Files that could not be read have the id 0, which GL ignores. A read still under way is waited
// for when reading_ is destroyed, because a future from std::async blocks until its task ends.
GlPictures::~GlPictures() {
  for (auto& [file, t] : textures_) glDeleteTextures(1, &t.id);
}

// Gives the full picture first, then each half size; an empty list means the file could not be
// read. The 4 asks for RGBA whatever the file holds.
std::vector<GlPictures::Level> GlPictures::Read(const std::string& file) {
  std::vector<Level> levels;
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!pixels) return levels;
  levels.push_back({w, h, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * h * 4)});
  stbi_image_free(pixels);
  // The chain runs until both sides are 1: an 8 by 2 picture gives 8x2, 4x1, 2x1 and 1x1.
  while (levels.back().width > 1 || levels.back().height > 1) {
    // This reference is valid only until the push_back below, which may move the levels.
    const Level& last = levels.back();
    Level next;
    next.rgba = HalfSize(last.rgba.data(), last.width, last.height, &next.width, &next.height);
    levels.push_back(std::move(next));
  }
  return levels;
}

// True only if a read was started. On the web build it is never started, and Get reads the file
// when it is first asked for.
bool GlPictures::Prefetch(const std::string& file) {
#ifdef __EMSCRIPTEN__
  (void)file;
  return false;
#else
  // A file that failed is in textures_ as well, so it is not tried again.
  if (textures_.count(file) || reading_.count(file)) return false;
  reading_.emplace(file, std::async(std::launch::async, &GlPictures::Read, file));
  return true;
#endif
}

const GlTexture* GlPictures::Get(const std::string& file) {
  auto it = textures_.find(file);
  // An id of 0 marks a file that failed earlier: the caller gets null again without another read
  // or warning.
  if (it != textures_.end()) return it->second.id ? &it->second : nullptr;
  std::vector<Level> levels;
  if (auto r = reading_.find(file); r != reading_.end()) {
    // Waits if the read has not finished. The result is moved out, so the entry is erased.
    levels = r->second.get();
    reading_.erase(r);
  } else {
    levels = Read(file);
  }
  GlTexture& t = textures_[file];  // a file that fails is remembered as such
  if (levels.empty()) {
    LogWarning("renderer: cannot read the picture " + file);
    return nullptr;
  }
  t.width = levels[0].width;
  t.height = levels[0].height;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The levels must halve just as GL expects, down to 1 by 1, because the mipmap filter set below
  // treats a texture with a missing or wrong level as incomplete.
  for (size_t mip = 0; mip < levels.size(); ++mip)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(mip), GL_RGBA8, levels[mip].width, levels[mip].height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, levels[mip].rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps the filter from mixing in colours from the opposite edge of the picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return &t;
}

}  // namespace fl
