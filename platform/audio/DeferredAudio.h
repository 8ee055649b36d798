#pragma once
// A sound device that is slow to open must not hold back the first frame: a
// sound server takes a moment to answer, and a machine without one spends
// about a tenth of a second finding that out. This stands in for the device
// while it opens elsewhere. It keeps the voices the game starts meanwhile,
// with every change made to them, and once the device is there it hands
// over the listener and then each voice still alive, in the order they were
// started. From then on every call goes straight to the device. A device
// that never opens leaves the game silent.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace fl {

class DeferredAudio : public AudioBackend {
 public:
  // Asked once a frame until it settles: false while the device is still
  // opening; true once it has, with the device in `device`, or with none and
  // the reason in `error`.
  using Poll = std::function<bool(std::unique_ptr<AudioBackend>* device, std::string* error)>;

  explicit DeferredAudio(Poll poll);
  ~DeferredAudio() override;

  // Settled: the device is in use, or there is none.
  bool settled() const { return !poll_; }
  AudioBackend* device() const { return device_.get(); }

  void FixedStep(float dt) override;
  void PollPlatform() override;
  void DeliverInput() override;
  void Render() override;
  void Present() override;
  void SceneLoaded() override;

  void StartVoice(VoiceId id, const VoiceStart& start) override;
  void StopVoice(VoiceId id) override;
  void PauseVoice(VoiceId id, bool paused) override;
  void SetVoiceVolume(VoiceId id, float volume) override;
  void SetVoicePosition(VoiceId id, Vector3 position) override;
  void SetListener(Vector3 position, Quaternion rotation) override;

 private:
  struct Waiting {
    VoiceId id = 0;
    VoiceStart start;  // with every later change folded in
  };
  Waiting* Find(VoiceId id);
  void Settle();

  Poll poll_;  // empty once settled
  std::unique_ptr<AudioBackend> device_;
  std::vector<Waiting> waiting_;  // start order
  bool listenerSet_ = false;
  Vector3 listenerPosition_;
  Quaternion listenerRotation_;
};

}  // namespace fl
