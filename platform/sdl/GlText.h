#pragma once
// Text drawn with SDL2_ttf into textures, one per distinct line set, kept
// while they are used and let go a little after they stop being drawn.
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>

struct _TTF_Font;
struct SDL_Surface;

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

  // A label as Get() takes it.
  struct Label {
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    int wrapWidth = 0, align = 0;
  };
  // Sets the labels not made yet in type on a thread of its own; the next
  // Get() takes what it made. (In the browser, which has no threads, Get()
  // makes them.)
  void Prefetch(const std::vector<Label>& labels, uint64_t frame);

 private:
  struct Typeset {
    std::string key;
    Label label;
    SDL_Surface* rgba = nullptr;
  };
  // A single line lines up on its own; the key of a label's texture.
  static int Align(const Label& label);
  static void MakeKey(std::string& key, const Label& label);
  // The label's pixels, RGBA; null when it cannot be made. Touches nothing
  // but the fonts, so it may run off the main thread while no Get() does.
  SDL_Surface* Render(const Label& label);
  TextTexture& Upload(const std::string& key, SDL_Surface* rgba, uint64_t frame);
  void TakeTypeset();
  _TTF_Font* Font(int pixelSize, bool bold);

  std::filesystem::path regular_, bold_;
  std::unordered_map<int, _TTF_Font*> fonts_;  // key: size * 2 + bold
  std::unordered_map<std::string, TextTexture> cache_;
  std::string key_;
  Label label_;  // kept from call to call, as the key is
  std::future<std::vector<Typeset>> typesetting_;
  uint64_t typesetFrame_ = 0;
};

}  // namespace fl
