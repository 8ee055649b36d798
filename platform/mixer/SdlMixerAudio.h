#pragma once
// The sound device of the windowed game, on SDL2_mixer: every voice of the
// audio model plays on a mixer channel; a spatial voice is placed by its
// direction and distance from the listener. While the window is minimised
// the whole mixer is held, and it goes on where it was when the window is
// shown again. The mix is summed in floating point and passes a peak
// limiter on its way to the device, so a loud fight turns down instead of
// clipping.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/Limiter.h"
#include "platform/engine/Event.h"

struct Mix_Chunk;

namespace fl {

class Window;

class SdlMixerAudio : public AudioBackend {
 public:
  // Opens the sound device; null (with the reason) when there is none.
  static std::unique_ptr<SdlMixerAudio> Open(std::string* error);
  // The device alone, SDL's audio and the mixer: safe off the main thread
  // once SDL's video is up. An empty answer when it opened.
  static std::string OpenDevice();
  static void CloseDevice();
  // On the main thread, over an open device: channels, the limiter, and the
  // window's minimise and restore.
  static std::unique_ptr<SdlMixerAudio> Adopt();
  ~SdlMixerAudio() override;

  void StartVoice(VoiceId id, const VoiceStart& start) override;
  void StopVoice(VoiceId id) override;
  void PauseVoice(VoiceId id, bool paused) override;
  void SetVoiceVolume(VoiceId id, float volume) override;
  void SetVoicePosition(VoiceId id, Vector3 position) override;
  void SetListener(Vector3 position, Quaternion rotation) override;

 private:
  struct Voice {
    int channel = -1;  // -1: no channel (none free, or a clip without samples)
    float volume = 1;
    bool paused = false;
    bool spatial = false;
    Vector3 position;
    float minDistance = 1, maxDistance = 500;
  };

  SdlMixerAudio() = default;
  Mix_Chunk* Chunk(const std::string& file);
  // The voice still owns its channel (a finished channel may have been
  // handed to a newer voice).
  bool Owns(VoiceId id, const Voice& v) const;
  void Apply(VoiceId id, Voice& v);
  void OnMinimized(Window* sender, const EventArgs& args);
  void OnRestored(Window* sender, const EventArgs& args);
  // Runs on the audio thread, after the mixer has summed every channel.
  static void PostMix(void* self, unsigned char* stream, int bytes);

  std::unordered_map<VoiceId, Voice> voices_;
  std::vector<VoiceId> channelOwner_;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  Vector3 listenerPosition_;
  Quaternion listenerRotation_;
  bool held_ = false;  // the window is minimised
  Limiter limiter_;     // touched only by the audio thread once playing
  int channels_ = 2;
};

// The level a spatial sound is heard at by distance: full up to
// minDistance, falling in a straight line to nothing at maxDistance.
float DistanceGain(float distance, float minDistance, float maxDistance);

}  // namespace fl
