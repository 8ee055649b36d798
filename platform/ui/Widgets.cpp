// Reflection and small behaviour of the plain widgets (labels, pictures).
#include "platform/engine/Reflection.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace fl {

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

// Fits the largest rectangle of the sprite's proportions into `rect` and centres it. A square
// sprite in a 200 by 100 rect at x 0 is drawn 100 by 100 from x 50.
UiRect Image::DrawRect(const UiRect& rect) const {
  // The size checks also keep the divisions below away from zero; in these cases the picture
  // simply fills `rect`.
  if (!preserveAspect || !sprite || sprite->width() <= 0 || sprite->height() <= 0 || rect.empty()) return rect;
  float aspect = sprite->aspect();
  float w = rect.width, h = rect.height;
  // A rect wider than the sprite keeps its height and loses width; otherwise the width stays and
  // the height shrinks.
  if (w / h > aspect) w = h * aspect;
  else h = w / aspect;
  return {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
}

FL_REGISTER_COMPONENT(Text)
FL_REGISTER_COMPONENT(Image)

}  // namespace fl
