/*
 * Keeps a table of voices and a bounded log of events instead of making sound. Each voice call
 * finds its slot by id, updates it and records the change through Record, which fills the next log
 * entry and takes the clip's name from the slot. Calls for an id that is not live change nothing
 * and leave no event. The queries read the table or the log and alter neither.
 */
#include "platform/audio/NullAudioBackend.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace fl {

NullAudioBackend* NullAudioBackend::Use(Engine& engine) {
  if (AudioBackend* b = engine.FindSystem<AudioBackend>()) return dynamic_cast<NullAudioBackend*>(b);
  return static_cast<NullAudioBackend*>(&engine.InstallSystem<AudioBackend>(std::make_unique<NullAudioBackend>()));
}

NullAudioBackend::Event& NullAudioBackend::EventLog::Next() {
  // Below the limit, the vector's reserved room takes the new entry, so entries do not move.
  if (ring_.size() < kMaxEvents) {
    // Still filling: the ring has not wrapped, so it starts at 0.
    ++count_;
    return ring_.emplace_back();
  }
  // Full: the oldest goes.
  Event& e = ring_[head_];
  // The slot just handed out is now the newest, so the one after it is the oldest. From head_ 4095
  // in a full ring of 4096, (4095 + 1) % 4096 wraps to 0.
  head_ = (head_ + 1) % ring_.size();
  return e;
}

// The entry may still hold an old event, so every field is written, with time and frame set to 0
// when no engine is current.
void NullAudioBackend::Record(EventKind kind, VoiceId id, float volume, Vector3 position) {
  Event& e = events_.Next();
  e.kind = kind;
  e.voice = id;
  const Voice* v = FindVoice(id);
  e.clip = v ? v->clip : std::string_view{};
  e.volume = volume;
  e.position = position;
  e.time = 0;
  e.frame = 0;
  if (Engine::Current()) {
    e.time = Time::unscaledTime();
    e.frame = Time::frameCount();
  }
}

std::string_view NullAudioBackend::ClipName(std::string_view name) {
  for (const std::string& kept : clipNames_)
    if (kept == name) return kept;
  // A deque does not move its elements when it grows at the end, which keeps earlier views valid
  // even for short strings stored inside the string object.
  return clipNames_.emplace_back(name);
}

NullAudioBackend::Voice* NullAudioBackend::FindVoice(VoiceId id) {
  // Id 0 marks a free slot, so looking it up must not match one. Listener events pass 0 and so get
  // an empty clip name.
  if (id == 0) return nullptr;
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void NullAudioBackend::StartVoice(VoiceId id, const VoiceStart& start) {
  // A stopped voice's slot (and the room of its clip name) takes the next
  // one: every shot starts a voice.
  Voice* v = FindVoice(id);
  // An id that is already live keeps its slot and is overwritten, so it is never listed twice.
  if (!v)
    for (Voice& slot : voices_)
      if (slot.id == 0) {
        v = &slot;
        break;
      }
  if (!v) v = &voices_.emplace_back();
  v->id = id;
  v->clip = start.clip ? ClipName(start.clip->assetPath()) : std::string_view{};
  v->loop = start.loop;
  v->volume = start.volume;
  v->paused = start.paused;
  v->spatial = start.spatial;
  v->position = start.position;
  Record(EventKind::Start, id, start.volume, start.position);
}

void NullAudioBackend::StopVoice(VoiceId id) {
  Voice* v = FindVoice(id);
  if (!v) return;
  // Recorded before the id is cleared, since Record looks the voice up to name its clip.
  Record(EventKind::Stop, id, v->volume, v->position);
  v->id = 0;
}

void NullAudioBackend::PauseVoice(VoiceId id, bool paused) {
  Voice* v = FindVoice(id);
  if (!v) return;
  v->paused = paused;
  Record(paused ? EventKind::Pause : EventKind::Resume, id, v->volume, v->position);
}

void NullAudioBackend::SetVoiceVolume(VoiceId id, float volume) {
  Voice* v = FindVoice(id);
  if (!v) return;
  v->volume = volume;
  Record(EventKind::Volume, id, volume, v->position);
}

void NullAudioBackend::SetVoicePosition(VoiceId id, Vector3 position) {
  Voice* v = FindVoice(id);
  if (!v) return;
  v->position = position;
  Record(EventKind::Position, id, v->volume, position);
}

void NullAudioBackend::SetListener(Vector3 position, Quaternion rotation) {
  listenerPosition_ = position;
  listenerRotation_ = rotation;
  Record(EventKind::Listener, 0, 0, position);
}

// Counts only what the log still holds, so the answer never exceeds kMaxEvents.
size_t NullAudioBackend::CountEvents(EventKind kind, std::string_view clip) const {
  size_t n = 0;
  for (const Event& e : events_)
    if (e.kind == kind && (clip.empty() || e.clip == clip)) ++n;
  return n;
}

std::vector<NullAudioBackend::Voice> NullAudioBackend::Voices() const {
  std::vector<Voice> out;
  // Reused slots break age order: with 1, 2, 3 live, stopping 1 and starting 4 leaves 4, 2, 3,
  // which the sort returns as 2, 3, 4.
  for (const Voice& v : voices_)
    if (v.id != 0) out.push_back(v);
  // Ids are handed out in order: oldest first.
  std::sort(out.begin(), out.end(), [](const Voice& a, const Voice& b) { return a.id < b.id; });
  return out;
}

std::vector<NullAudioBackend::Voice> NullAudioBackend::Audible() const {
  std::vector<Voice> out;
  for (const Voice& v : Voices())
    if (!v.paused && v.volume > 0) out.push_back(v);
  return out;
}

bool NullAudioBackend::IsAudible(std::string_view clip) const { return AudibleVolume(clip) > 0; }

// Voices of one clip are not summed: at 0.3 and 0.8 the answer is 0.8. An empty name matches only
// voices without a clip name, unlike in CountEvents.
float NullAudioBackend::AudibleVolume(std::string_view clip) const {
  float loudest = 0;
  for (const Voice& v : voices_)
    if (v.id != 0 && !v.paused && v.clip == clip) loudest = std::max(loudest, v.volume);
  return loudest;
}

}  // namespace fl
