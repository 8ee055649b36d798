/*
 * Keeps the list of playing voices and turns source, listener and global settings into calls on
 * the backend. Starting a voice records what the backend was told in its sent fields; Sync later
 * compares these with the current state and sends only differences. Clip time is reckoned from
 * unscaled time, not asked of the backend, and EndFinished uses it to remove voices. Present runs
 * both steps, ending before syncing, while setters and queries run what they need of them in
 * between.
 */
#include "platform/audio/AudioPlayback.h"

#include <algorithm>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace fl {
namespace {

// Frame lengths add up in floating point; a clip due to end "now" must not
// run a frame longer for a rounding error.
constexpr double kEndSlack = 1e-6;

}  // namespace

AudioPlayback& AudioPlayback::Get() { return Engine::Get().System<AudioPlayback>(); }

AudioPlayback* AudioPlayback::Find() {
  Engine* e = Engine::Current();
  return e ? e->FindSystem<AudioPlayback>() : nullptr;
}

AudioBackend& AudioPlayback::backend() {
  Engine& e = Engine::Get();
  // A backend installed earlier wins; the null one is put in only at the first need, and later
  // calls then find it.
  if (AudioBackend* b = e.FindSystem<AudioBackend>()) return *b;
  return e.InstallSystem<AudioBackend>(std::make_unique<NullAudioBackend>());
}

// ---- what a voice sounds like ----

float AudioPlayback::EffectiveVolume(const Voice& v) const {
  if (!v.fromSource) return Mathf::Clamp01(v.scale) * listenerVolume_;
  const AudioSource* s = v.source.get();
  if (!s || s->mute()) return 0.0f;
  float global = s->ignoreListenerVolume() ? 1.0f : listenerVolume_;
  // Clamped after multiplying, so a scale above 1 can lift a quiet source: 0.4 times 2 gives 0.8.
  // A sound at a point clamps its scale first and so never exceeds the listener volume.
  return Mathf::Clamp01(s->volume() * global * std::max(0.0f, v.scale));
}

bool AudioPlayback::Held(const Voice& v) const {
  if (!v.fromSource) return listenerPaused_;
  const AudioSource* s = v.source.get();
  // A voice whose source is gone stays held and silent until EndFinished removes it.
  if (!s) return true;
  return s->paused() || (listenerPaused_ && !s->ignoreListenerPause());
}

Vector3 AudioPlayback::PositionOf(const Voice& v) const {
  if (!v.fromSource) return v.position;
  const AudioSource* s = v.source.get();
  return s ? s->transform().position() : v.sentPosition;
}

double AudioPlayback::Played(const Voice& v, double now) const {
  // Started at 10 and held at 12.5, a voice keeps 2.5 in playedBefore; resumed at 20, it has
  // played 3.5 by 21.
  return v.playedBefore + (v.running ? now - v.runningSince : 0.0);
}

bool AudioPlayback::Over(const Voice& v, double now) const {
  if (v.fromSource && !v.source) return true;
  // A looping voice ends only by being stopped or losing its source.
  if (v.loop || !v.clip) return false;
  return Played(v, now) >= v.clip->length() - kEndSlack;
}

void AudioPlayback::Sync(Voice& v, double now) {
  bool held = Held(v);
  if (held != v.sentHeld) {
    if (held) {
      // Settled while running is still true, since Played adds the current stretch only then.
      v.playedBefore = Played(v, now);
      v.running = false;
    } else {
      v.runningSince = now;
      v.running = true;
    }
    v.sentHeld = held;
    backend().PauseVoice(v.id, held);
  }
  float volume = EffectiveVolume(v);
  if (volume != v.sentVolume) {
    v.sentVolume = volume;
    backend().SetVoiceVolume(v.id, volume);
  }
  if (v.spatial) {
    Vector3 p = PositionOf(v);
    if (!(p == v.sentPosition)) {
      v.sentPosition = p;
      backend().SetVoicePosition(v.id, p);
    }
  }
}

// ---- starting and ending ----

VoiceId AudioPlayback::Start(Voice v) {
  // Ids start at 1, leaving 0 to mean no voice.
  v.id = nextVoice_++;
  double now = Time::unscaledTime();
  v.sentHeld = Held(v);
  v.running = !v.sentHeld;
  v.runningSince = now;
  v.sentVolume = EffectiveVolume(v);
  v.sentPosition = PositionOf(v);
  VoiceStart start;
  start.clip = v.clip;
  start.loop = v.loop;
  start.volume = v.sentVolume;
  start.paused = v.sentHeld;
  start.spatial = v.spatial;
  start.position = v.sentPosition;
  // Sounds at a point have no source and keep VoiceStart's distances, 1 and 500.
  if (const AudioSource* s = v.source.get()) {
    start.minDistance = s->minDistance;
    start.maxDistance = s->maxDistance;
  }
  // Copied out because v is moved into the list before the backend is told.
  VoiceId id = v.id;
  voices_.push_back(std::move(v));
  backend().StartVoice(id, start);
  return id;
}

VoiceId AudioPlayback::StartSourceVoice(AudioSource& source, const std::shared_ptr<AudioClip>& clip, bool loop,
                                        float scale) {
  Voice v;
  v.fromSource = true;
  v.source = &source;
  v.clip = clip;
  v.loop = loop;
  v.scale = scale;
  v.spatial = source.spatial();
  return Start(std::move(v));
}

VoiceId AudioPlayback::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume) {
  if (!clip) return 0;
  Voice v;
  v.clip = clip;
  v.scale = volume;
  v.position = position;
  v.spatial = true;
  return Get().Start(std::move(v));
}

void AudioPlayback::StopVoice(VoiceId id) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  if (it == voices_.end()) return;
  voices_.erase(it);
  backend().StopVoice(id);
}

void AudioPlayback::StopVoicesOf(const AudioSource& source) {
  // The ids are gathered first, as StopVoice erases from the list being walked.
  std::vector<VoiceId> ids;
  for (const Voice& v : voices_)
    if (v.fromSource && v.source.get() == &source) ids.push_back(v.id);
  for (VoiceId id : ids) StopVoice(id);
}

void AudioPlayback::EndFinished(const AudioSource* only) {
  double now = Time::unscaledTime();
  // Kept for its room: asked every frame. Stopping a voice reaches only the
  // backend, never back here.
  static std::vector<VoiceId> ended;
  ended.clear();
  // Taken out in one pass, the others keeping their order: in a battle
  // dozens of shots end each frame among hundreds of voices, and taking
  // them out one by one walked the list for each.
  std::erase_if(voices_, [&](const Voice& v) {
    if ((only && v.source.get() != only) || !Over(v, now)) return false;
    ended.push_back(v.id);
    return true;
  });
  for (VoiceId id : ended) backend().StopVoice(id);
}

void AudioPlayback::RefreshVoicesOf(const AudioSource& source) {
  // Finished voices go first, so a new pause cannot hold one that was already heard to its end.
  EndFinished(&source);
  double now = Time::unscaledTime();
  for (Voice& v : voices_)
    if (v.source.get() == &source) Sync(v, now);
}

bool AudioPlayback::HasPlayingVoice(const AudioSource& source) {
  EndFinished(&source);
  // Only the source's own pause counts here; a voice held by the global pause still counts as
  // playing.
  for (const Voice& v : voices_)
    if (v.source.get() == &source && !source.paused()) return true;
  return false;
}

bool AudioPlayback::IsLive(VoiceId id) {
  // Without this, a voice whose clip ran out since the last Present would still count as live.
  EndFinished(nullptr);
  return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

double AudioPlayback::PlayedSeconds(VoiceId id) const {
  for (const Voice& v : voices_)
    if (v.id == id) return Played(v, Time::unscaledTime());
  return 0.0;
}

// ---- global state ----

void AudioPlayback::SetListenerVolume(float volume) {
  listenerVolume_ = Mathf::Clamp01(volume);
  double now = Time::unscaledTime();
  for (Voice& v : voices_) Sync(v, now);
}

void AudioPlayback::SetListenerPaused(bool paused) {
  // Time heard so far is settled first, so a hold starts from the right place.
  EndFinished(nullptr);
  listenerPaused_ = paused;
  double now = Time::unscaledTime();
  for (Voice& v : voices_) Sync(v, now);
}

void AudioPlayback::ListenerEnabled(AudioListener& listener) {
  // Removing first avoids a duplicate and moves a re-enabled listener to the back, where
  // CurrentListener looks first.
  ListenerDisabled(listener);
  listeners_.emplace_back(&listener);
}

void AudioPlayback::ListenerDisabled(AudioListener& listener) {
  std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return !r || r.get() == &listener; });
}

AudioListener* AudioPlayback::CurrentListener() const {
  for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
    if (AudioListener* l = it->get(); l && l->isActiveAndEnabled()) return l;
  return nullptr;
}

void AudioPlayback::Present() {
  EndFinished(nullptr);
  double now = Time::unscaledTime();
  for (Voice& v : voices_) Sync(v, now);
  if (AudioListener* l = CurrentListener()) {
    Vector3 p = l->transform().position();
    Quaternion q = l->transform().rotation();
    // The flag forces the first send even when the ears stand at the initial position and
    // rotation.
    if (!listenerSent_ || !(p == sentListenerPosition_) || !(q == sentListenerRotation_)) {
      listenerSent_ = true;
      sentListenerPosition_ = p;
      sentListenerRotation_ = q;
      backend().SetListener(p, q);
    }
  }
}

}  // namespace fl
