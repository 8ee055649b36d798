#pragma once
// A sound emitter on a scene object. It plays its own clip (Play: from the
// start, replacing what it was playing) and any number of one-shots over
// it (PlayOneShot). What is heard:
//   volume x listener volume (unless ignoreListenerVolume) x one-shot scale,
//   nothing while muted (the clip keeps running, so unmuting resumes it
//   where it has got to);
// and a global pause (AudioListener::SetPause) holds it unless it has
// ignoreListenerPause. A non-looping clip ends after its length of real
// time (time scale 0 does not stop sound; time held does not count).
//
// A source plays only while enabled on an active object: disabling or
// deactivating it stops everything it plays. With playOnCreate it starts
// its clip each time it becomes enabled and active, the first time right
// after it is created.
#include <memory>

#include "platform/engine/ReflectionFwd.h"
#include "platform/audio/AudioBackend.h"

namespace fl {

class AudioSource : public Component {
 public:
  bool playOnCreate = false;
  // Spatial sources are heard from their object's position; the backend
  // fades them with distance from minDistance to maxDistance.
  float minDistance = 1.0f;
  float maxDistance = 500.0f;

  static void Reflect(Reflector<AudioSource>& r);

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the old one if it was playing.
  void SetClip(std::shared_ptr<AudioClip> clip);
  float volume() const { return Mathf::Clamp01(volume_); }
  void SetVolume(float volume);
  bool mute() const { return mute_; }
  void SetMute(bool mute);
  // Taken by the next Play.
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool ignoreListenerVolume() const { return ignoreListenerVolume_; }
  void SetIgnoreListenerVolume(bool ignore);
  bool ignoreListenerPause() const { return ignoreListenerPause_; }
  void SetIgnoreListenerPause(bool ignore);
  bool spatial() const { return spatial_; }
  // Taken by the next Play or PlayOneShot.
  void SetSpatial(bool spatial) { spatial_ = spatial; }

  // From the start of the clip (nothing without a clip or while disabled).
  void Play();
  // Ends the clip and every one-shot of this source.
  void Stop();
  // Holds everything this source plays, in place; UnPause goes on from there.
  void Pause();
  void UnPause();
  bool paused() const { return paused_; }
  // The clip or a one-shot is playing and not held by Pause. A global
  // pause does not change the answer: the sound is still under way.
  bool isPlaying() const;
  // Seconds of the clip heard so far (0 when it is not playing).
  double playbackPosition() const;
  // Plays `clip` once over whatever this source plays, at volume x scale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioPlayback;
  void Refresh();

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  bool mute_ = false;
  bool loop_ = false;
  bool ignoreListenerVolume_ = false;
  bool ignoreListenerPause_ = false;
  bool spatial_ = false;
  bool paused_ = false;
  VoiceId mainVoice_ = 0;
};

}  // namespace fl
