#pragma once
// What the audio model asks of a sound device. The model (AudioPlayback,
// AudioSource, AudioListener) decides everything — which voices exist,
// when they end, how loud they are, whether they are held by a pause — and
// tells the backend; a backend only makes it heard.
//
// Install one with Engine::InstallSystem<AudioBackend>(...) before the
// first sound; without one the model installs NullAudioBackend, which
// records instead of playing.
//
// Contract:
// - Voice ids are never reused within one engine. Calls name only voices
//   that StartVoice announced and StopVoice has not ended.
// - StartVoice begins the clip from its start, at `volume`, held if
//   `paused`. A non-looping voice is stopped by the model once its clip has
//   been heard to the end (in real time, not counting time held); a backend
//   whose channel finishes a moment earlier just stays quiet until then.
// - `volume` is always the final level, 0..1: source volume, times the
//   listener volume unless the source ignores it, times a one-shot's scale,
//   0 while muted. A spatial voice is further attenuated by the backend with
//   distance from the listener (full up to minDistance, silent at
//   maxDistance).
// - The engine destroys its objects (stopping their voices) before its
//   systems, so a backend outliving a voice is never asked about it.
#include <cstdint>
#include <memory>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/Math.h"
#include "platform/audio/AudioClip.h"

namespace fl {

using VoiceId = uint32_t;

struct VoiceStart {
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  float volume = 1.0f;
  bool paused = false;
  bool spatial = false;
  Vector3 position;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
};

class AudioBackend : public EngineSystem {
 public:
  virtual void StartVoice(VoiceId id, const VoiceStart& start) = 0;
  // The voice is over (ended, stopped or its source gone).
  virtual void StopVoice(VoiceId id) = 0;
  // Held voices keep their place in the clip and go on from there.
  virtual void PauseVoice(VoiceId id, bool paused) = 0;
  virtual void SetVoiceVolume(VoiceId id, float volume) = 0;
  // Spatial voices only; sent when their source has moved.
  virtual void SetVoicePosition(VoiceId id, Vector3 position) = 0;
  // Where the ears are (the active AudioListener), sent when it has moved.
  virtual void SetListener(Vector3 position, Quaternion rotation) = 0;
};

}  // namespace fl
