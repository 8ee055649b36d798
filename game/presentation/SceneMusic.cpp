/*
 * Hands the scene's clip to the audio manager at start; without a manager the request is dropped.
 */
#include "game/presentation/SceneMusic.h"

#include "game/presentation/AudioManager.h"

namespace fl {

void SceneMusic::Reflect(Reflector<SceneMusic>& r) { r.Field("music", &SceneMusic::music); }

void SceneMusic::onStart() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayMusic(music);
}

FL_REGISTER_COMPONENT(SceneMusic)

}  // namespace fl
