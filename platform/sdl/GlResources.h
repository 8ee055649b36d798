#pragma once
// GL objects the passes share: programs built from source, and pictures
// read from PNG files into textures once.
#include <GLES3/gl3.h>

#include <cstdint>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.h"

namespace fl {

// A program from vertex and fragment source; 0 with the reason (`what`
// names it in the message).
GLuint LinkProgram(const char* vs, const char* fs, const char* what, std::string* error);

// What the vertex stage of every shaded mesh shares, after its own inputs:
// the camera and light uniforms, the outputs the lit fragment stage reads,
// and SkyAndSun(n), the sun plus sky-to-ground ambient on a world normal.
extern const char* const kLitVertexShared;

// The lit fragment stage of every shaded mesh (inputs vEye, vNormal, vColor,
// vLight, vUnlit): point lights and fog.
extern const char* const kLitFragmentShader;

inline GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }
inline void SetUniform(GLint at, Vector3 v) { glUniform3f(at, v.x, v.y, v.z); }
inline void SetUniform(GLint at, Color c) { glUniform3f(at, c.r, c.g, c.b); }

struct GlTexture {
  GLuint id = 0;
  int width = 0, height = 0;
};

// Pictures by file, loaded on first use and kept. Their smaller sizes are
// made on the CPU: the software rasteriser builds mipmaps by drawing, and
// its first glGenerateMipmap compiles the shaders for that (a few hundred
// milliseconds, in the middle of the first frame of the main menu).
class GlPictures {
 public:
  GlPictures() = default;
  GlPictures(const GlPictures&) = delete;
  GlPictures& operator=(const GlPictures&) = delete;
  ~GlPictures();

  // Null (logged once) for a file that cannot be read.
  const GlTexture* Get(const std::string& file);
  // Starts reading a picture not yet read on a thread of its own, for a
  // Get() soon after; true when it did. (In the browser, which has no
  // threads, Get() reads it.)
  bool Prefetch(const std::string& file);

 private:
  struct Level {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
  };
  // Every size down to one pixel, largest first; none when unreadable.
  static std::vector<Level> Read(const std::string& file);

  std::unordered_map<std::string, GlTexture> textures_;
  std::unordered_map<std::string, std::future<std::vector<Level>>> reading_;
};

}  // namespace fl
