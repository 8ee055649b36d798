#include "game/hud/FPSDisplay.h"

#include <cmath>
#include <cstdio>

#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/render/Gui.h"

namespace fl {

void FPSDisplay::Reflect(Reflector<FPSDisplay>& r) { r.Field("deltaTime", &FPSDisplay::deltaTime); }

void FPSDisplay::onUpdate() { deltaTime += (Time::deltaTime() - deltaTime) * 0.1f; }

std::string FPSDisplay::Label() const {
  const double ms = static_cast<double>(deltaTime) * 1000.0;
  const double fps = 1.0 / static_cast<double>(deltaTime);
  char buf[96];
  if (std::isfinite(fps))
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", ms, fps);
  else  // a game frozen from its first frame has no frame length to invert
    std::snprintf(buf, sizeof buf, "%.1f ms (Infinity fps)", ms);
  return buf;
}

void FPSDisplay::onGui() {
  // Integer arithmetic on purpose: 2 % of the height, truncated.
  const int w = Input::ScreenWidth();
  const int h = Input::ScreenHeight() * 2 / 100;
  GuiStyle style;
  style.alignment = GuiAnchor::UpperLeft;
  style.fontSize = h;
  style.textColor = Color(0.0f, 0.0f, 0.5f, 1.0f);
  Gui::Label(GuiRect{0, 0, static_cast<float>(w), static_cast<float>(h)}, Label(), style);
}

FL_REGISTER_COMPONENT(FPSDisplay)

}  // namespace fl
