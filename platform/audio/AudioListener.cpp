/*
 * Forwards the static volume and pause calls, and each listener's enabling and disabling, to the
 * engine's AudioPlayback, which holds the state.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"

namespace fl {

void AudioListener::SetVolume(float volume) {
  if (Engine::Current()) AudioPlayback::Get().SetListenerVolume(volume);
}

float AudioListener::volume() {
  // Find does not create the model, so a mere query leaves the engine untouched and reports the
  // starting value 1.
  AudioPlayback* p = AudioPlayback::Find();
  return p ? p->listenerVolume() : 1.0f;
}

void AudioListener::SetPause(bool paused) {
  if (Engine::Current()) AudioPlayback::Get().SetListenerPaused(paused);
}

bool AudioListener::pause() {
  AudioPlayback* p = AudioPlayback::Find();
  return p && p->listenerPaused();
}

AudioListener* AudioListener::Current() {
  AudioPlayback* p = AudioPlayback::Find();
  return p ? p->CurrentListener() : nullptr;
}

void AudioListener::onEnable() { AudioPlayback::Get().ListenerEnabled(*this); }

void AudioListener::onDisable() {
  if (AudioPlayback* p = AudioPlayback::Find()) p->ListenerDisabled(*this);
}

FL_REGISTER_COMPONENT(AudioListener)

}  // namespace fl
