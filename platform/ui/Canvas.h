#pragma once
// The root of a tree of widgets. A canvas lays its widgets out on a
// reference resolution (1280x720 by default) and scales the layout to the
// screen, so the same scene fits any phone. Canvases with a higher
// sortOrder draw over (and take pointers before) lower ones; inside a
// canvas later siblings are on top of earlier ones.
//
// Only a canvas with no canvas above it is a root: a canvas nested inside
// another is an ordinary member of its parent's tree (placed by its own
// RectPlacement), except that disabling it hides what it holds.
#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/UiTypes.h"

namespace fl {

class Canvas : public Component {
 public:
  Vector2 referenceResolution{1280, 720};
  // How the scale follows the screen: 0 follows the width, 1 the height,
  // in between a blend (geometric, so halfway between the two is fair).
  float matchHeight = 0.5f;
  int sortOrder = 0;

  static void Reflect(Reflector<Canvas>& r);

  // Screen pixels per canvas unit of the root canvas this one belongs to.
  float ScaleFactor() const;
  // The root canvas's size in canvas units (the screen divided by the scale).
  Vector2 Size() const;
  // The root canvas's own rectangle, from (0, 0), in canvas units.
  UiRect CanvasRect() const { return {0, 0, Size().x, Size().y}; }

  bool IsRoot() const { return RootCanvas() == this; }
  // The outermost canvas at or above this one.
  const Canvas* RootCanvas() const;

  // Scale for a reference resolution on a screen of the given size.
  static float ScaleFor(Vector2 reference, float matchHeight, int screenWidth, int screenHeight);

 protected:
  // A canvas brings the interface system into the engine, so its widgets
  // get pointer delivery without anyone asking for it.
  void onEnable() override;
};

// The outermost canvas at or above an object, or null off any canvas.
const Canvas* RootCanvasOf(const SceneObject& object);

}  // namespace fl
