#pragma once
// The immediate-mode pass: components draw from onGui, every frame anew.
// What they draw is collected during the pass and laid over the scene when
// the frame is presented: over the interface, or under it for marks that
// belong to the view (a crosshair must not show through a dialog or the
// loading cover).
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace fl {

// Screen pixels with the origin at the top left, as immediate-mode layouts count.
struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;
};

enum class GuiAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

struct GuiStyle {
  int fontSize = 14;  // pixels
  Color textColor = Color::White();
  GuiAnchor alignment = GuiAnchor::UpperLeft;
};

enum class GuiLayer { OverInterface, UnderInterface };

struct GuiCommand {
  enum class Kind { Rect, Label };
  Kind kind = Kind::Rect;
  GuiLayer layer = GuiLayer::OverInterface;
  GuiRect rect;
  Color color;
  std::string text;
  int fontSize = 0;
  GuiAnchor alignment = GuiAnchor::UpperLeft;
};

class Gui {
 public:
  static void Label(const GuiRect& rect, std::string_view text, const GuiStyle& style = {});
  static void DrawRect(const GuiRect& rect, Color color, GuiLayer layer = GuiLayer::OverInterface);

  // What has been drawn so far this frame.
  static const std::vector<GuiCommand>& Pending();
  // What the last presented frame showed (tests read the overlay from here).
  static const std::vector<GuiCommand>& LastFrame();
};

}  // namespace fl
