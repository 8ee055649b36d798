/*
 * Draws the interface one quad at a time: plain rectangles, pictures and text all end in
 * DrawQuad(). After Init(), a frame goes through BeginFrame(), which sets the size and frame
 * number the draws rely on, then DrawWidgets() and DrawCommands(), then EndFrame(). current_ and
 * blending_ mirror the GL state from quad to quad, so BeginInterface() has to run before each
 * batch to bring the two in line. When a scene starts, ReadAhead() sends picture reading and
 * typesetting to other threads before the widgets are drawn.
 */
#include "platform/sdl/GlUiPass.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace fl {
namespace {

// Takes pixels counted from the bottom left to clip space: on a screen 800 wide, x = 200 becomes
// 200 / 800 * 2 - 1 = -0.5.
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

// Text uses this one too: its texels are white, so uColor gives the colour and the texel's alpha
// the shape of the glyph.
const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * uColor; }
)";

// q runs from 0 to 1 across the quad, from its upper left; d points from the centre with y up.
// Passing x first to atan measures the angle from the top, clockwise: the middle of the right edge
// has d = (0.5, 0), a quarter turn, and is kept from uRadial 0.25 on. The max() avoids dividing by
// zero when the texture rectangle has no extent.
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

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// GL ignores the name 0, so a pass whose Init() stopped halfway can be destroyed as well. The
// context must still be current, also for text_, whose destructor runs after this body.
GlUiPass::~GlUiPass() {
  glDeleteBuffers(1, &buffer_);
  glDeleteVertexArrays(1, &vao_);
  GLuint textures[] = {whiteTexture_, warmTexture_};
  glDeleteTextures(2, textures);
  for (const Program* p : {&textured_, &solid_, &radial_}) glDeleteProgram(p->id);
}

// A uniform the program does not declare gets location -1, which GL ignores when set, so one
// struct serves all three programs.
bool GlUiPass::Build(Program& p, const char* fs, const char* what, std::string* error) {
  if (!(p.id = LinkProgram(kUiVs, fs, what, error))) return false;
  p.screen = Uniform(p.id, "uScreen");
  p.color = Uniform(p.id, "uColor");
  p.radial = Uniform(p.id, "uRadial");
  p.uvRect = Uniform(p.id, "uUvRect");
  return true;
}

bool GlUiPass::Init(const std::filesystem::path& fontFolder, std::string* error) {
  if (!Build(textured_, kUiFs, "interface picture", error) || !Build(solid_, kUiSolidFs, "interface", error) ||
      !Build(radial_, kUiRadialFs, "interface pie", error))
    return false;
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // Room for one quad, four corners of x, y, u, v; DrawQuad() overwrites it for each draw.
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);

  // DrawQuad() takes this texture's id as the sign for a plain rectangle and picks the program
  // that samples nothing.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Sampled the way pictures are (with smaller sizes), for the warm-up.
  glGenTextures(1, &warmTexture_);
  glBindTexture(GL_TEXTURE_2D, warmTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // One texel is a whole mipmap chain by itself, so this filter works without further levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Draws made outside a frame count into ignored_, so DrawQuad() needs no null check.
  stats_ = &ignored_;
  return text_.Init(fontFolder, error);
}

void GlUiPass::BeginFrame(int width, int height, uint64_t frame, RenderStats& stats) {
  width_ = width;
  height_ = height;
  frame_ = frame;
  // Borrowed until EndFrame() turns stats_ back to ignored_; the caller's object has to live that
  // long.
  stats_ = &stats;
}

void GlUiPass::EndFrame() {
  // Trim() runs on every 60th frame, so with frames counted one by one a text goes between 121 and
  // 180 frames after its last use.
  if (frame_ % 60 == 0) text_.Trim(frame_);
  stats_ = &ignored_;
}

void GlUiPass::Warm() {
  BeginInterface();
  // Half alpha makes the plain colour blend and full alpha makes it skip blending, so DrawQuad()
  // goes through both of its states.
  const float see[4] = {1, 1, 1, 0.5f}, opaque[4] = {1, 1, 1, 1};
  for (bool scissor : {false, true}) {
    if (scissor) {
      glEnable(GL_SCISSOR_TEST);
      SetScissor(0, 0, 2, 2);
    }
    DrawQuad(0, 0, 1, 1, whiteTexture_, opaque);
    DrawQuad(0, 0, 1, 1, whiteTexture_, see);
    DrawQuad(0, 0, 1, 1, warmTexture_, see);
    DrawQuad(0, 0, 1, 1, warmTexture_, see, 0, 0, 1, 1, 0.5f);
    DrawTextIn("0", 0, 0, 8, 8, 8, false, false, 0, see);
    glDisable(GL_SCISSOR_TEST);
  }
}

// Other passes may have left their own program, vertex array and tests behind. blending_ has to
// agree with the glEnable(GL_BLEND) below, or DrawQuad() would skip a switch it needs.
void GlUiPass::BeginInterface() {
  current_ = nullptr;  // the next quad binds its program afresh
  blending_ = true;
  glBindVertexArray(vao_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlUiPass::DrawQuad(float x, float y, float w, float h, GLuint texture, const float color[4], float u0, float v0,
                        float u1, float v1, float radialFill) {
  // A horizontal or vertical fill of 0 arrives with no width or height and ends here.
  if (w <= 0 || h <= 0 || color[3] <= 0) return;
  // Corners: lower left, lower right, upper left, upper right.
  const float verts[16] = {x, y, u0, v1, x + w, y, u1, v1, x, y + h, u0, v0, x + w, y + h, u1, v0};
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof verts, verts);
  // Any radialFill from 0 up picks the pie, even with the white texture; the default -1 means no
  // pie.
  const Program& p = radialFill >= 0 ? radial_ : texture == whiteTexture_ ? solid_ : textured_;
  // The screen size is uploaded only on a program switch. That is enough because it changes only
  // in BeginFrame(), and BeginInterface() clears current_ before the next batch.
  if (&p != current_) {
    glUseProgram(p.id);
    glUniform2f(p.screen, static_cast<float>(width_), static_cast<float>(height_));
    current_ = &p;
  }
  if (&p != &solid_) glBindTexture(GL_TEXTURE_2D, texture);
  glUniform4fv(p.color, 1, color);
  if (radialFill >= 0) {
    glUniform1f(p.radial, radialFill);
    glUniform4f(p.uvRect, u0, v0, u1, v1);
  }
  // Opaque plain rectangles need no blending.
  const bool blend = &p != &solid_ || color[3] < 1.0f;
  // Pictures, pies and text blend even at full alpha, as their texels may be transparent.
  if (blend != blending_) {
    if (blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    blending_ = blend;
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_->drawCalls;
}

// The anchor counts by rows from the upper left: 5 is column 2, row 1, so right edge and middle
// height. Half the free width times the column places the text: 40 pixels in a box of 100 start at
// 0, 30 or 60.
void GlUiPass::DrawTextIn(const std::string& text, float x, float y, float w, float h, int pixelSize, bool bold,
                            bool wrap, int anchor, const float color[4]) {
  int col = anchor % 3, row = anchor / 3;
  // The column also serves as the alignment of the lines within a text of several lines.
  const TextTexture* t = text_.Get(text, pixelSize, bold, wrap ? static_cast<int>(w) : 0, col, frame_);
  if (!t) return;
  float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  float tx = x + (w - tw) * 0.5f * static_cast<float>(col);
  float ty = row == 0 ? y + h - th : row == 1 ? y + (h - th) * 0.5f : y;
  // Whole pixels keep the glyphs sharp.
  DrawQuad(std::round(tx), std::round(ty), tw, th, t->texture, color);
}

// A negative width or height is a GL error that would leave the old box in force, hence the clamp
// to 0.
void GlUiPass::SetScissor(float x, float y, float w, float h) {
  glScissor(static_cast<GLint>(std::floor(x)), static_cast<GLint>(std::floor(y)),
            static_cast<GLsizei>(std::max(0.0f, std::ceil(w))), static_cast<GLsizei>(std::max(0.0f, std::ceil(h))));
}

void GlUiPass::DrawWidgets() {
  UiSystem* ui = UiSystem::Find();
  if (!ui) return;
  std::vector<UiNode>& nodes = nodes_;
  ui->CollectDrawList(nodes);
  // Returning before the check below leaves readAhead_ set until a frame has widgets to read for.
  if (nodes.empty()) return;
  if (readAhead_) ReadAhead(nodes);
  BeginInterface();
  glEnable(GL_SCISSOR_TEST);
  // Depth testing is off, so the order of the list decides what lies on top.
  for (const UiNode& n : nodes) DrawWidget(n);
  glDisable(GL_SCISSOR_TEST);
}

// Two passes over the nodes: the first starts the pictures, the second gathers labels, and only if
// a picture was started. With none to wait for, DrawWidget() makes the labels itself as it reaches
// them.
void GlUiPass::ReadAhead(const std::vector<UiNode>& nodes) {
  // Cleared at once, so this runs for one frame until ReadAheadNextFrame() asks again.
  readAhead_ = false;
  // The same widgets, pictures and labels DrawWidget shows.
  auto shown = [](const UiNode& n, Image** image, Text** text) {
    const SceneObject& o = *n.object;
    *image = o.GetComponent<Image>();
    *text = o.GetComponent<Text>();
    if (*image && !(*image)->enabled()) *image = nullptr;
    if (*text && !(*text)->enabled()) *text = nullptr;
    return (*image || *text) && !n.ScreenClip().empty();
  };
  bool reading = false;
  for (const UiNode& n : nodes) {
    Image* image = nullptr;
    Text* text = nullptr;
    if (shown(n, &image, &text) && image && image->sprite && !image->sprite->file().empty())
      reading |= pictures_.Prefetch(image->sprite->file().native());
  }
  if (!reading) return;
  std::vector<GlText::Label> labels;
  for (const UiNode& n : nodes) {
    Image* image = nullptr;
    Text* text = nullptr;
    if (!shown(n, &image, &text) || !text || text->text.empty()) continue;
    // Size, wrap width and alignment must come out as in DrawWidget() and DrawTextIn(), or the
    // cache key differs and the label is made twice. A font size of 14 at scale 1.5 gives 21 in
    // both.
    const int px = static_cast<int>(std::lround(text->fontSize * n.scale));
    const int wrap = text->wrap ? static_cast<int>(n.ScreenRect().width) : 0;
    labels.push_back({text->text, px, text->bold, wrap, static_cast<int>(text->alignment) % 3});
  }
  text_.Prefetch(labels, frame_);
  if (firstDrawPaid_) return;
  // The software rasteriser builds its drawing code on the first draw of a
  // context, about ten milliseconds: a draw that covers no pixel, in the
  // state of a picture, pays for that while the pictures and labels are made.
  firstDrawPaid_ = true;
  BeginInterface();
  glEnable(GL_SCISSOR_TEST);
  // An empty box lets no pixel through, yet the draw call is still made.
  glScissor(0, 0, 0, 0);
  const float opaque[4] = {1, 1, 1, 1};
  DrawQuad(0, 0, 1, 1, warmTexture_, opaque);
  // Takes back the count DrawQuad() added; the quad has a size and full alpha, so it did not
  // return early.
  --stats_->drawCalls;
  glDisable(GL_SCISSOR_TEST);
}

void GlUiPass::DrawWidget(const UiNode& node) {
  const SceneObject& o = *node.object;
  Image* image = o.GetComponent<Image>();
  Text* text = o.GetComponent<Text>();
  if (image && !image->enabled()) image = nullptr;
  if (text && !text->enabled()) text = nullptr;
  if (!image && !text) return;
  // Counted before the clip test, so widgets clipped away entirely are included.
  ++stats_->widgets;

  // A button tints its own picture and the label directly inside it.
  Color tint = Color::White();
  // A button on the node itself comes first. The parent's tint reaches only a child with a label
  // and no picture; a child that shows a picture keeps its own colours.
  if (Button* b = o.GetComponent<Button>()) tint = b->CurrentTint();
  else if (Transform* p = o.transform().parent())
    if (Button* pb = p->sceneObject().GetComponent<Button>(); pb && text && !image) tint = pb->CurrentTint();

  UiRect clip = node.ScreenClip();
  if (clip.empty()) return;
  SetScissor(clip.x, clip.y, clip.width, clip.height);
  // The clip only sets the scissor; layout uses the whole rectangle, so a partly hidden widget is
  // cut off and not squeezed.
  UiRect r = node.ScreenRect();

  if (image) {
    Color c = Mul(image->color, tint);
    const float col[4] = {c.r, c.g, c.b, c.a};
    UiRect d = image->DrawRect(r);
    // Stays in place when there is no sprite or its file cannot be read: the widget then shows as
    // a plain rectangle in its colour.
    GLuint tex = whiteTexture_;
    if (image->sprite && !image->sprite->file().empty())
      // native() lends the path's own string; string() made a copy of
      // every picture's path on every frame.
      if (const GlTexture* t = pictures_.Get(image->sprite->file().native())) tex = t->id;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1, radial = -1;
    float fa = image->fillAmount();
    // A straight fill cuts the rectangle and the texture coordinates by the same share, so the
    // picture is cropped and not squashed.
    switch (image->fillMethod) {
      case FillMethod::None: break;
      case FillMethod::Horizontal:
        if (image->fillOrigin == 0) {
          u1 = fa;
        } else {
          // Filled from the right: 200 wide at 0.25 moves x by 150, starts u at 0.75 and leaves a
          // width of 50. The shift needs the full width, so it comes before the scaling below.
          d.x += d.width * (1 - fa);
          u0 = 1 - fa;
        }
        d.width *= fa;
        break;
      case FillMethod::Vertical:
        if (image->fillOrigin == 0) {
          // Filled from the bottom: y goes up the screen but v goes down the picture, so at 0.25
          // the rectangle keeps its y and shows v from 0.75 to 1.
          v0 = 1 - fa;
        } else {
          d.y += d.height * (1 - fa);
          v1 = fa;
        }
        d.height *= fa;
        break;
      // The rectangle stays whole; the shader discards what lies outside the pie.
      case FillMethod::Radial: radial = fa; break;
    }
    DrawQuad(d.x, d.y, d.width, d.height, tex, col, u0, v0, u1, v1, radial);
  }
  // Drawn after the picture, so the label lies on top of it.
  if (text && !text->text.empty()) {
    Color c = Mul(text->color, tint);
    const float col[4] = {c.r, c.g, c.b, c.a};
    int px = static_cast<int>(std::lround(text->fontSize * node.scale));
    DrawTextIn(text->text, r.x, r.y, r.width, r.height, px, text->bold, text->wrap,
               static_cast<int>(text->alignment), col);
  }
}

// Flips y into the space DrawQuad() uses: on a screen 600 high, a rectangle at y = 10 and 40 high
// has its lower edge at 550. Commands carry no clip here, so the scissor is off.
void GlUiPass::DrawCommands(const std::vector<GuiCommand>& commands, GuiLayer layer) {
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

}  // namespace fl
