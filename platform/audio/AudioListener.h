#pragma once
// The ears (on the player's camera), and the game-wide volume and pause.
// The global volume scales every sound except those of sources that ignore
// it; the global pause holds every sound except those of sources that
// ignore it. Both belong to the running engine and start at 1 and off.
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class AudioListener : public Component {
 public:
  static void SetVolume(float volume);
  static float volume();
  static void SetPause(bool paused);
  static bool pause();

  // The listener that hears: the one enabled most recently of those that
  // are enabled and active now; null when there is none.
  static AudioListener* Current();

  static void Reflect(Reflector<AudioListener>& r) { (void)r; }

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace fl
