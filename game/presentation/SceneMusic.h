#pragma once
// The tune a scene plays under everything: the menus share one, the
// battlefields another. It asks the surviving audio manager when the scene
// starts, so going from menu to menu keeps the music running.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class SceneMusic : public Component {
 public:
  std::shared_ptr<AudioClip> music;

  static void Reflect(Reflector<SceneMusic>& r);

 protected:
  void onStart() override;
};

}  // namespace fl
