/*
 * Holds a source's settings and turns its calls into voices of AudioPlayback, which reads the
 * settings back through the source whenever it syncs. The setters for volume, mute and the ignore
 * flags therefore store first and then call Refresh. The source remembers only the voice begun by
 * Play; one-shots are found through their link to the source, so Stop ends both kinds while a new
 * Play replaces only the main one.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Reflection.h"

namespace fl {

void AudioSource::Reflect(Reflector<AudioSource>& r) {
  r.Field("clip", &AudioSource::clip_);
  r.Field("volume", &AudioSource::volume_);
  r.Field("mute", &AudioSource::mute_);
  r.Field("loop", &AudioSource::loop_);
  r.Field("playOnCreate", &AudioSource::playOnCreate);
  r.Field("ignoreListenerVolume", &AudioSource::ignoreListenerVolume_);
  r.Field("ignoreListenerPause", &AudioSource::ignoreListenerPause_);
  r.Field("spatial", &AudioSource::spatial_);
  r.Field("minDistance", &AudioSource::minDistance);
  r.Field("maxDistance", &AudioSource::maxDistance);
}

void AudioSource::Refresh() {
  if (AudioPlayback* p = AudioPlayback::Find()) p->RefreshVoicesOf(*this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again leaves its sound running.
  if (clip == clip_) return;
  clip_ = std::move(clip);
  if (mainVoice_ != 0) {
    if (AudioPlayback* p = AudioPlayback::Find()) p->StopVoice(mainVoice_);
    mainVoice_ = 0;
  }
}

void AudioSource::SetVolume(float volume) {
  volume_ = Mathf::Clamp01(volume);
  Refresh();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  Refresh();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore) {
  ignoreListenerVolume_ = ignore;
  Refresh();
}

void AudioSource::SetIgnoreListenerPause(bool ignore) {
  ignoreListenerPause_ = ignore;
  Refresh();
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  AudioPlayback& p = AudioPlayback::Get();
  // Stopped before the hold is lifted, or the old voice would be resumed for a moment; the refresh
  // below then lets held one-shots go on.
  if (mainVoice_ != 0) p.StopVoice(mainVoice_);
  // Play starts afresh: a hold from Pause does not carry over.
  if (paused_) {
    paused_ = false;
    p.RefreshVoicesOf(*this);
  }
  mainVoice_ = p.StartSourceVoice(*this, clip_, loop_, 1.0f);
}

void AudioSource::Stop() {
  mainVoice_ = 0;
  paused_ = false;
  if (AudioPlayback* p = AudioPlayback::Find()) p->StopVoicesOf(*this);
}

void AudioSource::Pause() {
  paused_ = true;
  Refresh();
}

void AudioSource::UnPause() {
  paused_ = false;
  Refresh();
}

bool AudioSource::isPlaying() const {
  AudioPlayback* p = AudioPlayback::Find();
  return p && p->HasPlayingVoice(*this);
}

double AudioSource::playbackPosition() const {
  AudioPlayback* p = AudioPlayback::Find();
  // mainVoice_ can outlast its voice, since the model does not clear it; IsLive ends finished
  // voices first, giving 0 once the clip is over.
  if (!p || mainVoice_ == 0 || !p->IsLive(mainVoice_)) return 0.0;
  return p->PlayedSeconds(mainVoice_);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip || !isActiveAndEnabled()) return;
  AudioPlayback::Get().StartSourceVoice(*this, clip, false, volumeScale);
}

void AudioSource::onEnable() {
  // onDisable has stopped every voice, so enabling again starts the clip from its beginning.
  if (playOnCreate) Play();
}

void AudioSource::onDisable() { Stop(); }

void AudioSource::onDestroy() { Stop(); }

FL_REGISTER_COMPONENT(AudioSource)

}  // namespace fl
