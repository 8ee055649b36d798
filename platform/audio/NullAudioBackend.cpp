#include "platform/audio/NullAudioBackend.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace fl {

NullAudioBackend* NullAudioBackend::Use(Engine& engine) {
  if (AudioBackend* b = engine.FindSystem<AudioBackend>()) return dynamic_cast<NullAudioBackend*>(b);
  return static_cast<NullAudioBackend*>(&engine.InstallSystem<AudioBackend>(std::make_unique<NullAudioBackend>()));
}

NullAudioBackend::Event& NullAudioBackend::EventLog::Next() {
  if (ring_.size() < kMaxEvents && count_ == ring_.size()) {
    // Still filling (or filling again after a clear that left room at the
    // end): the entries stay in order from head_.
    if (head_ == 0) {
      ++count_;
      return ring_.emplace_back();
    }
  }
  if (count_ < ring_.size()) return ring_[(head_ + count_++) % ring_.size()];
  // Full: the oldest goes.
  Event& e = ring_[head_];
  head_ = (head_ + 1) % ring_.size();
  return e;
}

void NullAudioBackend::Record(EventKind kind, VoiceId id, float volume, Vector3 position) {
  Event& e = events_.Next();
  e.kind = kind;
  e.voice = id;
  if (auto it = voices_.find(id); it != voices_.end()) e.clip.assign(it->second.clip);
  else e.clip.clear();
  e.volume = volume;
  e.position = position;
  e.time = 0;
  e.frame = 0;
  if (Engine::Current()) {
    e.time = Time::unscaledTime();
    e.frame = Time::frameCount();
  }
}

void NullAudioBackend::StartVoice(VoiceId id, const VoiceStart& start) {
  Voice v;
  v.id = id;
  v.clip = start.clip ? start.clip->assetPath() : std::string();
  v.loop = start.loop;
  v.volume = start.volume;
  v.paused = start.paused;
  v.spatial = start.spatial;
  v.position = start.position;
  voices_[id] = v;
  Record(EventKind::Start, id, start.volume, start.position);
}

void NullAudioBackend::StopVoice(VoiceId id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  Record(EventKind::Stop, id, it->second.volume, it->second.position);
  voices_.erase(it);
}

void NullAudioBackend::PauseVoice(VoiceId id, bool paused) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.paused = paused;
  Record(paused ? EventKind::Pause : EventKind::Resume, id, it->second.volume, it->second.position);
}

void NullAudioBackend::SetVoiceVolume(VoiceId id, float volume) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.volume = volume;
  Record(EventKind::Volume, id, volume, it->second.position);
}

void NullAudioBackend::SetVoicePosition(VoiceId id, Vector3 position) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.position = position;
  Record(EventKind::Position, id, it->second.volume, position);
}

void NullAudioBackend::SetListener(Vector3 position, Quaternion rotation) {
  listenerPosition_ = position;
  listenerRotation_ = rotation;
  Record(EventKind::Listener, 0, 0, position);
}

size_t NullAudioBackend::CountEvents(EventKind kind, std::string_view clip) const {
  size_t n = 0;
  for (const Event& e : events_)
    if (e.kind == kind && (clip.empty() || e.clip == clip)) ++n;
  return n;
}

std::vector<NullAudioBackend::Voice> NullAudioBackend::Voices() const {
  std::vector<Voice> out;
  for (const auto& [id, v] : voices_) out.push_back(v);
  return out;
}

std::vector<NullAudioBackend::Voice> NullAudioBackend::Audible() const {
  std::vector<Voice> out;
  for (const auto& [id, v] : voices_)
    if (!v.paused && v.volume > 0) out.push_back(v);
  return out;
}

bool NullAudioBackend::IsAudible(std::string_view clip) const { return AudibleVolume(clip) > 0; }

float NullAudioBackend::AudibleVolume(std::string_view clip) const {
  float loudest = 0;
  for (const auto& [id, v] : voices_)
    if (!v.paused && v.clip == clip) loudest = std::max(loudest, v.volume);
  return loudest;
}

}  // namespace fl
