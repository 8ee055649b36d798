/*
 * Passes audio calls through to a device that arrives late. poll_ and device_ together give the
 * state: while the poll is set, voice calls edit the waiting list; once Settle has a device they
 * are forwarded; with neither, new voices are dropped. PollPlatform drives the change, so it has
 * to keep being called until the poll settles.
 */
#include "platform/audio/DeferredAudio.h"

#include <algorithm>

#include "platform/engine/Log.h"

namespace fl {

DeferredAudio::DeferredAudio(Poll poll) : poll_(std::move(poll)) {}

// The device goes before the poll: a poll may own what the device plays through.
DeferredAudio::~DeferredAudio() {
  device_.reset();
  poll_ = nullptr;
}

void DeferredAudio::FixedStep(float dt) {
  if (device_) device_->FixedStep(dt);
}

void DeferredAudio::PollPlatform() {
  // Settling comes first, so a device that has just arrived gets its own PollPlatform in this same
  // call.
  if (poll_) Settle();
  if (device_) device_->PollPlatform();
}

void DeferredAudio::DeliverInput() {
  if (device_) device_->DeliverInput();
}

void DeferredAudio::Render() {
  if (device_) device_->Render();
}

void DeferredAudio::Present() {
  if (device_) device_->Present();
}

void DeferredAudio::SceneLoaded() {
  if (device_) device_->SceneLoaded();
}

void DeferredAudio::Settle() {
  std::unique_ptr<AudioBackend> device;
  std::string error;
  if (!poll_(&device, &error)) return;
  // Clearing the poll makes settled() true and keeps Settle from running again, whether or not a
  // device came.
  poll_ = nullptr;
  // Without a device the list ends with this local, and the voices in it are never started.
  std::vector<Waiting> waiting = std::move(waiting_);
  waiting_.clear();
  if (!device) {
    LogInfo((error.empty() ? std::string("no sound device") : error) + "; the game plays without sound");
    return;
  }
  device_ = std::move(device);
  // The ears first, so that a placed voice starts at its level.
  if (listenerSet_) device_->SetListener(listenerPosition_, listenerRotation_);
  for (const Waiting& w : waiting) device_->StartVoice(w.id, w.start);
}

// The pointer leads into waiting_, so it holds only until a voice is added or erased.
DeferredAudio::Waiting* DeferredAudio::Find(VoiceId id) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; });
  return it == waiting_.end() ? nullptr : &*it;
}

void DeferredAudio::StartVoice(VoiceId id, const VoiceStart& start) {
  if (device_) device_->StartVoice(id, start);
  else if (poll_) waiting_.push_back({id, start});
}

void DeferredAudio::StopVoice(VoiceId id) {
  if (device_) {
    device_->StopVoice(id);
    return;
  }
  // Erasing keeps the others in start order, and a voice stopped this early never reaches the
  // device.
  std::erase_if(waiting_, [id](const Waiting& w) { return w.id == id; });
}

void DeferredAudio::PauseVoice(VoiceId id, bool paused) {
  if (device_) device_->PauseVoice(id, paused);
  else if (Waiting* w = Find(id)) w->start.paused = paused;
}

void DeferredAudio::SetVoiceVolume(VoiceId id, float volume) {
  if (device_) device_->SetVoiceVolume(id, volume);
  else if (Waiting* w = Find(id)) w->start.volume = volume;
}

void DeferredAudio::SetVoicePosition(VoiceId id, Vector3 position) {
  if (device_) device_->SetVoicePosition(id, position);
  else if (Waiting* w = Find(id)) w->start.position = position;
}

void DeferredAudio::SetListener(Vector3 position, Quaternion rotation) {
  if (device_) {
    device_->SetListener(position, rotation);
    return;
  }
  listenerSet_ = true;
  listenerPosition_ = position;
  listenerRotation_ = rotation;
}

}  // namespace fl
