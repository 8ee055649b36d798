#pragma once
// A diagnostic overlay for any scene: the smoothed frame time in
// milliseconds and the frame rate, in dark blue at the top left, at 2 % of
// the screen height. Nothing calls it.
//
// The average starts from 0, so the first frames read a very high rate that
// falls towards the real one. It follows the real frame length, so a game
// frozen under a dialog still reads what the device is doing. Players do not
// see it unless they ask: F3 shows and hides it for the rest of the run.
#include <string>

#include "platform/engine/ReflectionFwd.h"

namespace fl {

class FPSDisplay : public Component {
 public:
  // Smoothed frame length in seconds (exponential average, factor 0.1).
  float deltaTime = 0.0f;

  static void Reflect(Reflector<FPSDisplay>& r);

  // "33.3 ms (30 fps)" for the current average.
  std::string Label() const;
  // Shown in every scene that carries one; off until turned on.
  static bool Shown();
  static void SetShown(bool shown);

 protected:
  void onUpdate() override;
  void onGui() override;
};

}  // namespace fl
