#include "game/hud/FPSDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/render/Gui.h"

namespace fl {

void FPSDisplay::Reflect(Reflector<FPSDisplay>& r) { r.Field("deltaTime", &FPSDisplay::deltaTime); }

namespace {
bool shown = false;
}  // namespace

bool FPSDisplay::Shown() { return shown; }
void FPSDisplay::SetShown(bool value) { shown = value; }

void FPSDisplay::onUpdate() {
  // Real time: with the game frozen the game-time step is 0, and the rate
  // read from it would be nonsense.
  deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f;
  if (Input::GetKeyDown(Key::F3)) shown = !shown;
}

namespace {

// Written into the caller's buffer: the label is drawn every frame and
// longer than a string keeps without the heap.
std::string_view FormatLabel(float deltaTime, char (&buf)[96]) {
  const double ms = static_cast<double>(deltaTime) * 1000.0;
  const double fps = 1.0 / static_cast<double>(deltaTime);
  int n;
  if (std::isfinite(fps))
    n = std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", ms, fps);
  else  // a game frozen from its first frame has no frame length to invert
    n = std::snprintf(buf, sizeof buf, "%.1f ms (Infinity fps)", ms);
  return std::string_view(buf, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

}  // namespace

std::string FPSDisplay::Label() const {
  char buf[96];
  return std::string(FormatLabel(deltaTime, buf));
}

void FPSDisplay::onGui() {
  if (!shown) return;
  // Integer arithmetic on purpose: 2 % of the height, truncated.
  const int w = Input::ScreenWidth();
  const int h = Input::ScreenHeight() * 2 / 100;
  GuiStyle style;
  style.alignment = GuiAnchor::UpperLeft;
  style.fontSize = h;
  style.textColor = Color(0.0f, 0.0f, 0.5f, 1.0f);
  char label[96];
  Gui::Label(GuiRect{0, 0, static_cast<float>(w), static_cast<float>(h)}, FormatLabel(deltaTime, label), style);
}

FL_REGISTER_COMPONENT(FPSDisplay)

}  // namespace fl
