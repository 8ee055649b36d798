#include "platform/sdl/GlText.h"

#include <cstdio>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "platform/engine/Log.h"

namespace fl {

namespace {
constexpr uint64_t kKeepFrames = 120;
constexpr int kMaxPixelSize = 256;
}  // namespace

GlText::~GlText() {
  for (auto& [key, t] : cache_) glDeleteTextures(1, &t.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (TTF_WasInit()) TTF_Quit();
}

bool GlText::Init(const std::filesystem::path& folder, std::string* error) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    *error = std::string("text: ") + TTF_GetError();
    return false;
  }
  regular_ = folder / "DejaVuSans.ttf";
  bold_ = folder / "DejaVuSans-Bold.ttf";
  if (!std::filesystem::exists(bold_)) bold_ = regular_;
  if (!Font(16, false)) {
    *error = "text: cannot open the font " + regular_.string() + ": " + TTF_GetError();
    return false;
  }
  return true;
}

_TTF_Font* GlText::Font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, kMaxPixelSize);
  int key = pixelSize * 2 + (bold ? 1 : 0);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont((bold ? bold_ : regular_).c_str(), pixelSize);
  if (!f) f = bold ? Font(pixelSize, false) : nullptr;
  if (f) fonts_[key] = f;
  return f;
}

const TextTexture* GlText::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align,
                               uint64_t frame) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  bool multiline = wrapWidth > 0 || text.find('\n') != std::string::npos;
  if (!multiline) align = 0;
  // The key is built in a string kept from call to call: a frame looks up
  // every label it shows, and a fresh string each time would allocate.
  char head[48];
  const int n = std::snprintf(head, sizeof head, "%d%c%da%d|", pixelSize, bold ? 'b' : 'r', std::max(0, wrapWidth), align);
  std::string& key = key_;
  key.assign(head, static_cast<size_t>(std::max(0, n)));
  key += text;
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second.lastUsed = frame;
    return &it->second;
  }
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = nullptr;
  if (multiline) {
    TTF_SetFontWrappedAlign(font, align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_LEFT);
    // Width 0 breaks only at new lines.
    s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(std::max(0, wrapWidth)));
  } else {
    s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  }
  if (!s) return nullptr;
  // Bytes R, G, B, A in memory whatever the machine's byte order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return nullptr;
  TextTexture t;
  t.width = rgba->w;
  t.height = rgba->h;
  t.lastUsed = frame;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return &(cache_[key] = t);
}

void GlText::Trim(uint64_t frame) {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (frame - it->second.lastUsed > kKeepFrames) {
      glDeleteTextures(1, &it->second.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace fl
