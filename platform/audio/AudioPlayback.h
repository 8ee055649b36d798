#pragma once
// The audio model of the running engine: every voice that is playing, the
// global volume and pause, and the one-shot sounds at a point. It drives
// the AudioBackend (see AudioBackend.h) and, once a frame (after drawing),
// ends voices whose clip is over and passes on moved sources and ears.
#include <memory>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/Object.h"
#include "platform/audio/AudioBackend.h"

namespace fl {

class AudioSource;
class AudioListener;

class AudioPlayback : public EngineSystem {
 public:
  // The running engine's audio model (made on first use).
  static AudioPlayback& Get();
  static AudioPlayback* Find();

  // Plays `clip` once, heard from `position`, at volume x the listener
  // volume, held by the global pause. It does not belong to any scene, so
  // it plays out across a scene load. Returns its voice (0 without a clip).
  static VoiceId PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume = 1.0f);

  float listenerVolume() const { return listenerVolume_; }
  void SetListenerVolume(float volume);
  bool listenerPaused() const { return listenerPaused_; }
  void SetListenerPaused(bool paused);

  // The installed backend; the null backend when none was installed.
  AudioBackend& backend();

  // Voices of the model, live ones only.
  size_t VoiceCount() const { return voices_.size(); }
  bool IsLive(VoiceId id);
  // Seconds of its clip a voice has been heard (not counting time held).
  double PlayedSeconds(VoiceId id) const;

  void Present() override;

  // ---- for AudioSource and AudioListener ----
  VoiceId StartSourceVoice(AudioSource& source, const std::shared_ptr<AudioClip>& clip, bool loop, float scale);
  void StopVoice(VoiceId id);
  void StopVoicesOf(const AudioSource& source);
  // Ends what is over, then brings volumes and holds up to date.
  void RefreshVoicesOf(const AudioSource& source);
  bool HasPlayingVoice(const AudioSource& source);
  void ListenerEnabled(AudioListener& listener);
  void ListenerDisabled(AudioListener& listener);
  AudioListener* CurrentListener() const;

 private:
  struct Voice {
    VoiceId id = 0;
    bool fromSource = false;
    Ref<AudioSource> source;
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float scale = 1.0f;  // one-shot scale, or the volume of a sound at a point
    Vector3 position;    // of a sound at a point
    bool spatial = false;
    double playedBefore = 0;
    double runningSince = 0;
    bool running = true;
    float sentVolume = 0;
    bool sentHeld = false;
    Vector3 sentPosition;
  };

  float EffectiveVolume(const Voice& v) const;
  bool Held(const Voice& v) const;
  Vector3 PositionOf(const Voice& v) const;
  double Played(const Voice& v, double now) const;
  bool Over(const Voice& v, double now) const;
  void Sync(Voice& v, double now);
  VoiceId Start(Voice v);
  // Ends voices that are over or have lost their source (of one source, or all).
  void EndFinished(const AudioSource* only);

  std::vector<Voice> voices_;
  VoiceId nextVoice_ = 1;
  float listenerVolume_ = 1.0f;
  bool listenerPaused_ = false;
  std::vector<Ref<AudioListener>> listeners_;
  bool listenerSent_ = false;
  Vector3 sentListenerPosition_;
  Quaternion sentListenerRotation_;
};

}  // namespace fl
