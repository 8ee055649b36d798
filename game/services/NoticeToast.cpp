#include "game/services/NoticeToast.h"

#include <algorithm>

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/os/OsServices.h"
#include "platform/render/Gui.h"

namespace fl {

void NoticeToast::Reflect(Reflector<NoticeToast>& r) {
  r.Field("shownFor", &NoticeToast::shownFor);
  r.Field("heightFraction", &NoticeToast::heightFraction);
  r.Field("boxColor", &NoticeToast::boxColor);
  r.Field("textColor", &NoticeToast::textColor);
}

void NoticeToast::onCreate() {
  if (!ClaimInstance(this)) return;
}

void NoticeToast::onDestroy() { ReleaseInstance(this); }

void NoticeToast::Show(const std::string& text) {
  text_ = text;
  left_ = shownFor;
}

void NoticeToast::onUpdate() {
  // This frame's time counts against a notice shown before it, not against
  // one posted during it.
  left_ = std::max(0.0f, left_ - Time::unscaledDeltaTime());
  if (std::optional<std::string> notice = OsServices::Get().TakeNotice()) Show(*notice);
}

void NoticeToast::onGui() {
  if (!IsShowing()) return;
  const float w = static_cast<float>(Input::ScreenWidth());
  const float h = static_cast<float>(Input::ScreenHeight());
  const float boxHeight = std::max(1.0f, h * heightFraction);
  const int fontSize = std::max(1, static_cast<int>(boxHeight * 0.6f));
  // Wide enough for the text at roughly 0.6 of the font size a letter,
  // never wider than the screen.
  const float boxWidth = std::min(w, boxHeight * 1.5f + static_cast<float>(text_.size()) * fontSize * 0.6f);
  // Centred a little over a third of the way down: clear of the menus' buttons and of the
  // combat controls low on the screen.
  const GuiRect box{(w - boxWidth) / 2, h * 0.35f - boxHeight / 2, boxWidth, boxHeight};
  Gui::DrawRect(box, boxColor);
  GuiStyle style;
  style.fontSize = fontSize;
  style.textColor = textColor;
  style.alignment = GuiAnchor::MiddleCenter;
  Gui::Label(box, text_, style);
}

FL_REGISTER_COMPONENT(NoticeToast)

}  // namespace fl
