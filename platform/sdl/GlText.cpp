/*
 * Turns labels into GL textures and keeps them in cache_ under a key of everything that changes
 * their look. Get() answers from the cache, or renders and uploads on the spot. Prefetch() only
 * renders on a worker; the upload waits for TakeTypeset() on the calling thread, because GL calls
 * need the thread that holds the context. The worker opens and uses the fonts too, so Get(),
 * Prefetch() and the destructor collect a pending batch before they go on.
 */
#include "platform/sdl/GlText.h"

#include <cstdio>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "platform/engine/Log.h"

namespace fl {

namespace {
// Measured in the frame numbers callers pass in: about two seconds at 60 frames a second.
constexpr uint64_t kKeepFrames = 120;
constexpr int kMaxPixelSize = 256;
}  // namespace

GlText::~GlText() {
  // get() waits for the worker, which still uses the fonts closed below. Its surfaces never
  // reached cache_, so they are freed here.
  if (typesetting_.valid())
    for (Typeset& t : typesetting_.get()) SDL_FreeSurface(t.rgba);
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
  // Opening one size is the test that the regular file works; the font stays in fonts_ for later
  // labels.
  if (!Font(16, false)) {
    *error = "text: cannot open the font " + regular_.string() + ": " + TTF_GetError();
    return false;
  }
  return true;
}

// One open font per size and weight: 16 regular has key 32, 16 bold has 33. The size is clamped
// before the key is built, so requests for 300 and 400 pixels share the font of 256.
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

// A single line has nothing to line up against, so its alignment counts as 0 and labels that
// differ only in that share one texture.
int GlText::Align(const Label& label) {
  const bool multiline = label.wrapWidth > 0 || label.text.find('\n') != std::string::npos;
  return multiline ? label.align : 0;
}

// "Hi" at 24 pixels, bold, wrapped at 200 and centred becomes "24b200a1|Hi". The bar ends the
// numbers, so a text that starts with digits cannot run into them. Three ints of at most 11
// characters and three separators fit the buffer.
void GlText::MakeKey(std::string& key, const Label& label) {
  char head[48];
  const int n = std::snprintf(head, sizeof head, "%d%c%da%d|", label.pixelSize, label.bold ? 'b' : 'r',
                              std::max(0, label.wrapWidth), Align(label));
  key.assign(head, static_cast<size_t>(std::max(0, n)));
  key += label.text;
}

SDL_Surface* GlText::Render(const Label& label) {
  TTF_Font* font = Font(label.pixelSize, label.bold);
  if (!font) return nullptr;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = nullptr;
  if (label.wrapWidth > 0 || label.text.find('\n') != std::string::npos) {
    const int align = Align(label);
    // The alignment is state of the font, which labels of the same size and weight share, so it is
    // set before each wrapped render.
    TTF_SetFontWrappedAlign(font, align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                  : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_LEFT);
    // Width 0 breaks only at new lines.
    s = TTF_RenderUTF8_Blended_Wrapped(font, label.text.c_str(), white,
                                       static_cast<Uint32>(std::max(0, label.wrapWidth)));
  } else {
    s = TTF_RenderUTF8_Blended(font, label.text.c_str(), white);
  }
  if (!s) return nullptr;
  // Bytes R, G, B, A in memory whatever the machine's byte order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return rgba;
}

// Takes over the surface and frees it once GL has its copy. Callers check that the key is not in
// the cache yet, as the assignment would lose the id of an older texture. The reference survives
// later insertions and ends when Trim() erases the entry.
TextTexture& GlText::Upload(const std::string& key, SDL_Surface* rgba, uint64_t frame) {
  TextTexture t;
  t.width = rgba->w;
  t.height = rgba->h;
  t.lastUsed = frame;
  glGenTextures(1, &t.texture);
  glBindTexture(GL_TEXTURE_2D, t.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Rows may be padded: the pitch is in bytes, GL counts pixels of four bytes, so a pitch of 416
  // gives 104. The setting is global to the context and is put back to 0 for later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return cache_[key] = t;
}

void GlText::Prefetch(const std::vector<Label>& labels, uint64_t frame) {
#ifdef __EMSCRIPTEN__
  (void)labels;
  (void)frame;
#else
  // Collecting the old batch first keeps the fonts to one worker at a time, and keeps its surfaces
  // from being lost when typesetting_ is replaced.
  if (typesetting_.valid()) TakeTypeset();
  std::vector<Typeset> work;
  for (const Label& l : labels) {
    if (l.text.empty() || l.pixelSize <= 0) continue;
    Typeset t;
    MakeKey(t.key, l);
    if (cache_.count(t.key) ||
        std::any_of(work.begin(), work.end(), [&](const Typeset& w) { return w.key == t.key; }))
      continue;
    t.label = l;
    work.push_back(std::move(t));
  }
  if (work.empty()) return;
  // TakeTypeset() stamps the textures with this frame, whichever frame collects them.
  typesetFrame_ = frame;
  typesetting_ = std::async(std::launch::async, [this, work = std::move(work)]() mutable {
    for (Typeset& t : work) t.rgba = Render(t.label);
    return std::move(work);
  });
#endif
}

// Blocks until the worker is done, and get() leaves typesetting_ invalid, so a batch is taken
// once. It uploads, so it belongs on the thread with the GL context.
void GlText::TakeTypeset() {
  for (Typeset& t : typesetting_.get()) {
    if (!t.rgba) continue;  // Get() tries it again, and says nothing either
    if (cache_.count(t.key)) SDL_FreeSurface(t.rgba);
    else Upload(t.key, t.rgba, typesetFrame_);
  }
}

const TextTexture* GlText::Get(const std::string& text, int pixelSize, bool bold, int wrapWidth, int align,
                               uint64_t frame) {
  if (text.empty() || pixelSize <= 0) return nullptr;
  // The fonts are the typesetting thread's until it is done.
  if (typesetting_.valid()) TakeTypeset();
  // The label and its key are built in members kept from call to call: a
  // frame looks up every label it shows, and fresh strings would allocate.
  Label& label = label_;
  label.text.assign(text);
  label.pixelSize = pixelSize;
  label.bold = bold;
  label.wrapWidth = wrapWidth;
  label.align = align;
  MakeKey(key_, label);
  auto it = cache_.find(key_);
  if (it != cache_.end()) {
    it->second.lastUsed = frame;
    return &it->second;
  }
  // A failure is not cached: a label that cannot be made is tried again on each call.
  SDL_Surface* rgba = Render(label);
  if (!rgba) return nullptr;
  return &Upload(key_, rgba, frame);
}

// At frame 300 an entry last used at 180 stays and one from 179 goes. The difference is unsigned,
// so lastUsed must not be ahead of `frame`, or it wraps to a huge age.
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
