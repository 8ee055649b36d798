#pragma once
// Text drawn with SDL2_ttf into textures, one per distinct line set, kept
// while they are used and let go a little after they stop being drawn.
#include <filesystem>
#include <string>
#include <unordered_map>

#include <GLES3/gl3.h>

struct _TTF_Font;

namespace fl {

struct TextTexture {
  GLuint texture = 0;
  int width = 0, height = 0;  // pixels
  uint64_t lastUsed = 0;
};

class GlText {
 public:
  GlText() = default;
  ~GlText();
  GlText(const GlText&) = delete;
  GlText& operator=(const GlText&) = delete;

  // Finds the regular and bold fonts in `folder`; false (with a reason) when
  // the regular one cannot be opened.
  bool Init(const std::filesystem::path& folder, std::string* error);

  // White text with alpha, ready to be tinted; null for empty text. A
  // positive wrapWidth breaks lines at that many pixels; lines of a
  // wrapped text line up by `align` (0 left, 1 centre, 2 right).
  const TextTexture* Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align,
                         uint64_t frame);
  // Forgets textures not drawn for a while.
  void Trim(uint64_t frame);

 private:
  _TTF_Font* Font(int pixelSize, bool bold);

  std::filesystem::path regular_, bold_;
  std::unordered_map<int, _TTF_Font*> fonts_;  // key: size * 2 + bold
  std::unordered_map<std::string, TextTexture> cache_;
  std::string key_;
};

}  // namespace fl
