/*
 * Turns the screen size into a canvas's scale and its size in canvas units. Both are computed on
 * each call from the outermost canvas's settings, so a nested canvas's own reference resolution
 * and match have no effect.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/UiSystem.h"

namespace fl {

void Canvas::Reflect(Reflector<Canvas>& r) {
  r.Field("referenceResolution", &Canvas::referenceResolution);
  r.Field("matchHeight", &Canvas::matchHeight);
  r.Field("sortOrder", &Canvas::sortOrder);
}

// Blends the ratios as logarithms, so doubling one side and halving the other cancel out at a
// match of 0.5. Reference 1280x720 on a 2560x720 screen at 0.5: logs 1 and 0 blend to 0.5, giving
// about 1.41. A size of zero or less gives 1, which keeps Size() from dividing by zero.
float Canvas::ScaleFor(Vector2 reference, float matchHeight, int screenWidth, int screenHeight) {
  if (reference.x <= 0 || reference.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0f;
  float byWidth = std::log2(static_cast<float>(screenWidth) / reference.x);
  float byHeight = std::log2(static_cast<float>(screenHeight) / reference.y);
  return std::exp2(Mathf::LerpUnclamped(byWidth, byHeight, Mathf::Clamp01(matchHeight)));
}

void Canvas::onEnable() { UiSystem::Get(); }

const Canvas* Canvas::RootCanvas() const {
  const Canvas* root = this;
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (const Canvas* c = t->sceneObject().GetComponent<Canvas>()) root = c;
  return root;
}

float Canvas::ScaleFactor() const {
  const Canvas* root = RootCanvas();
  return ScaleFor(root->referenceResolution, root->matchHeight, Input::ScreenWidth(), Input::ScreenHeight());
}

Vector2 Canvas::Size() const {
  float s = ScaleFactor();
  return {static_cast<float>(Input::ScreenWidth()) / s, static_cast<float>(Input::ScreenHeight()) / s};
}

// Null when neither the object nor an ancestor has a canvas.
const Canvas* RootCanvasOf(const SceneObject& object) {
  const Canvas* root = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (const Canvas* c = t->sceneObject().GetComponent<Canvas>()) root = c;
  return root;
}

FL_REGISTER_COMPONENT(Canvas)

}  // namespace fl
