#pragma once
// The audio backend of headless runs and tests: plays nothing and records
// what would be heard — every call as an event, and the live voices with
// their current state — so a test can ask "is the click audible now?".
#include <cstddef>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace fl {

class Engine;

class NullAudioBackend : public AudioBackend {
 public:
  enum class EventKind { Start, Stop, Pause, Resume, Volume, Position, Listener };
  struct Event {
    EventKind kind = EventKind::Start;
    VoiceId voice = 0;      // 0 for listener moves
    std::string_view clip;  // the clip's asset path (see ClipName)
    float volume = 0;
    Vector3 position;
    double time = 0;  // real time of the engine when it happened
    uint64_t frame = 0;
  };
  struct Voice {
    VoiceId id = 0;
    std::string_view clip;  // see ClipName
    bool loop = false;
    float volume = 0;
    bool paused = false;
    bool spatial = false;
    Vector3 position;
  };

  // The events kept: the most recent ones, so a long headless run stays small.
  static constexpr size_t kMaxEvents = 4096;

  // The kept events, oldest first. A ring: once it is full the oldest entry
  // takes the next event, so recording allocates nothing however long the
  // run.
  class EventLog {
   public:
    class const_iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Event;
      using difference_type = std::ptrdiff_t;
      using pointer = const Event*;
      using reference = const Event&;
      const_iterator(const EventLog* log, size_t i) : log_(log), i_(i) {}
      const Event& operator*() const { return (*log_)[i_]; }
      const Event* operator->() const { return &(*log_)[i_]; }
      const_iterator& operator++() {
        ++i_;
        return *this;
      }
      bool operator==(const const_iterator& o) const { return i_ == o.i_; }

     private:
      const EventLog* log_;
      size_t i_;
    };
    // Room for every entry is taken at once, so that the first few
    // thousand events of a run allocate nothing either; the entries are made
    // as events come (memory never written costs a run nothing).
    EventLog() { ring_.reserve(kMaxEvents); }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Event& operator[](size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
    const Event& front() const { return (*this)[0]; }
    const Event& back() const { return (*this)[count_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

   private:
    friend class NullAudioBackend;
    // The entry for the next event, the oldest one once the ring is full.
    Event& Next();
    void Clear() {
      ring_.clear();  // keeps its room
      head_ = 0;
      count_ = 0;
    }
    std::vector<Event> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
  };

  // The installed null backend, installing one if the engine has no
  // backend yet; null when another kind of backend is installed.
  static NullAudioBackend* Use(Engine& engine);

  void StartVoice(VoiceId id, const VoiceStart& start) override;
  void StopVoice(VoiceId id) override;
  void PauseVoice(VoiceId id, bool paused) override;
  void SetVoiceVolume(VoiceId id, float volume) override;
  void SetVoicePosition(VoiceId id, Vector3 position) override;
  void SetListener(Vector3 position, Quaternion rotation) override;

  const EventLog& Events() const { return events_; }
  void ClearEvents() { events_.Clear(); }
  // Events of one kind for one clip (all clips when `clip` is empty).
  size_t CountEvents(EventKind kind, std::string_view clip = {}) const;

  // Every live voice, held or silent ones included, oldest first.
  std::vector<Voice> Voices() const;
  // The voices one would hear now: live, not held, volume above 0.
  std::vector<Voice> Audible() const;
  bool IsAudible(std::string_view clip) const;
  // The loudest audible voice of a clip (0 when none is heard).
  float AudibleVolume(std::string_view clip) const;

  Vector3 listenerPosition() const { return listenerPosition_; }
  Quaternion listenerRotation() const { return listenerRotation_; }

 private:
  void Record(EventKind kind, VoiceId id, float volume, Vector3 position);
  // The one copy of a clip's name that voices and events point at: a name
  // is kept once for the backend's life, so an event names its clip
  // without a string of its own (a run's events once took 4096 allocations
  // and half a megabyte at the first level's load). Views of a name taken
  // from Events() or Voices() stay good while the backend lives.
  std::string_view ClipName(std::string_view name);
  Voice* FindVoice(VoiceId id);
  const Voice* FindVoice(VoiceId id) const { return const_cast<NullAudioBackend*>(this)->FindVoice(id); }

  // Live voices, and stopped ones (id 0) kept for their room.
  std::vector<Voice> voices_;
  std::deque<std::string> clipNames_;
  EventLog events_;
  Vector3 listenerPosition_;
  Quaternion listenerRotation_;
};

}  // namespace fl
