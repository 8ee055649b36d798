// Reflection and small behaviour of the plain widgets (labels, pictures).
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace fl {

bool ReadNamedEnum(int* out, const Json& j, LoadContext& ctx, std::initializer_list<const char*> names) {
  int count = static_cast<int>(names.size());
  if (j.is_number_integer()) {
    int v = j.get<int>();
    if (v < 0 || v >= count) return ctx.Fail("expected a value from 0 to " + std::to_string(count - 1));
    *out = v;
    return true;
  }
  std::string list;
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    int i = 0;
    for (const char* n : names) {
      if (s == n) {
        *out = i;
        return true;
      }
      ++i;
    }
  }
  for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
  return ctx.Fail("expected one of " + list);
}

bool Codec<TextAlignment>::Read(TextAlignment& out, const Json& j, LoadContext& ctx) {
  int v = 0;
  if (!ReadNamedEnum(&v, j, ctx,
                     {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                      "LowerLeft", "LowerCenter", "LowerRight"}))
    return false;
  out = static_cast<TextAlignment>(v);
  return true;
}

bool Codec<FillMethod>::Read(FillMethod& out, const Json& j, LoadContext& ctx) {
  int v = 0;
  if (!ReadNamedEnum(&v, j, ctx, {"None", "Horizontal", "Vertical", "Radial"})) return false;
  out = static_cast<FillMethod>(v);
  return true;
}

void Text::Reflect(Reflector<Text>& r) {
  r.Field("text", &Text::text);
  r.Field("color", &Text::color);
  r.Field("fontSize", &Text::fontSize);
  r.Field("alignment", &Text::alignment);
  r.Field("bold", &Text::bold);
  r.Field("wrap", &Text::wrap);
  r.Field("raycastTarget", &Text::raycastTarget);
}

void Image::Reflect(Reflector<Image>& r) {
  r.Field("sprite", &Image::sprite);
  r.Field("color", &Image::color);
  r.Field("fillMethod", &Image::fillMethod);
  r.Field("fillOrigin", &Image::fillOrigin);
  r.Field("fillAmount", &Image::fillAmount_);
  r.Field("preserveAspect", &Image::preserveAspect);
  r.Field("raycastTarget", &Image::raycastTarget);
}

UiRect Image::DrawRect(const UiRect& rect) const {
  if (!preserveAspect || !sprite || sprite->width() <= 0 || sprite->height() <= 0 || rect.empty()) return rect;
  float aspect = sprite->aspect();
  float w = rect.width, h = rect.height;
  if (w / h > aspect) w = h * aspect;
  else h = w / aspect;
  return {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
}

FL_REGISTER_COMPONENT(Text)
FL_REGISTER_COMPONENT(Image)

}  // namespace fl
