/*
 * Plays each voice on an SDL2_mixer channel and keeps its settings in voices_, so a setter changes
 * the record and lets Apply push it to the channel. channelOwner_ says which voice last took a
 * channel; Apply and StopVoice leave the channel alone once another voice has it. The device has
 * to be open before Adopt builds the backend, and the destructor closes it. Open does both steps
 * in one call, while the exported entry at the end offers them separately.
 */
#include "platform/mixer/SdlMixerAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <type_traits>

#include "platform/engine/Log.h"
#include "platform/render/Window.h"

namespace fl {
namespace {
// StartVoice doubles the count when no channel is free, up to the maximum: 32, 64, then 96 rather
// than 128.
constexpr int kChannels = 32;
constexpr int kMaxChannels = 96;
}  // namespace

// The second test also guards the division, as it catches an empty or reversed range. With limits
// 10 and 110, a source at 60 gets (110 - 60) / 100 = 0.5.
float DistanceGain(float d, float minD, float maxD) {
  if (d <= minD) return 1.0f;
  if (maxD <= minD || d >= maxD) return 0.0f;
  return (maxD - d) / (maxD - minD);
}

std::string SdlMixerAudio::OpenDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string("no sound device: ") + SDL_GetError();
  Mix_Init(0);  // WAV needs no decoder library
  // Float samples: the mixer then sums voices without clamping, and the
  // limiter sees the whole of a loud moment before it leaves for the device.
  if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
    // Read before the shutdown calls below, which could replace the message.
    std::string error = std::string("no sound device: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return error;
  }
  return {};
}

void SdlMixerAudio::CloseDevice() {
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open(std::string* error) {
  *error = OpenDevice();
  return error->empty() ? Adopt() : nullptr;
}

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Adopt() {
  std::unique_ptr<SdlMixerAudio> a(new SdlMixerAudio());
  a->channelOwner_.assign(static_cast<size_t>(Mix_AllocateChannels(kChannels)), 0);
  Window::Minimized().Add(a.get(), &SdlMixerAudio::OnMinimized);
  Window::Restored().Add(a.get(), &SdlMixerAudio::OnRestored);
  // The window may have been minimised before the handlers above were added, and that event will
  // not be repeated.
  if (Window::isMinimized()) a->OnMinimized(nullptr, EventArgs::Empty());
  int rate = 44100, channels = 2;
  Uint16 format = 0;
  // PostMix reads the stream as floats, so the limiter is hooked in only when the device runs in
  // that format. It is set up before the hook, as the audio thread may call PostMix at once.
  if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_F32SYS) {
    a->limiter_ = Limiter(0.94f, 0.15f, rate);
    a->channels_ = channels;
    Mix_SetPostMix(&SdlMixerAudio::PostMix, a.get());
  }
  return a;
}


void SdlMixerAudio::PostMix(void* self, unsigned char* stream, int bytes) {
  auto* a = static_cast<SdlMixerAudio*>(self);
  // A frame is one sample for each channel: 8192 bytes in stereo are 8192 / (4 * 2) = 1024 frames.
  const size_t frames = static_cast<size_t>(bytes) / (sizeof(float) * static_cast<size_t>(a->channels_));
  a->limiter_.Process(reinterpret_cast<float*>(stream), frames, a->channels_);
}

SdlMixerAudio::~SdlMixerAudio() {
  // The hook goes first because it points at this object; the channels are halted before the
  // chunks they play are freed.
  Mix_SetPostMix(nullptr, nullptr);
  Window::Minimized().Remove(this, &SdlMixerAudio::OnMinimized);
  Window::Restored().Remove(this, &SdlMixerAudio::OnRestored);
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : chunks_) Mix_FreeChunk(chunk);
  CloseDevice();
}

Mix_Chunk* SdlMixerAudio::Chunk(const std::string& file) {
  auto it = chunks_.find(file);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(file.c_str());
  if (!c) LogWarning("sound: cannot play " + file + ": " + Mix_GetError());
  chunks_[file] = c;  // a file that fails stays silent without asking again
  return c;
}

// Nothing clears the entry when a sound ends by itself, so a finished voice counts as owner until
// it is stopped or its channel is reused.
bool SdlMixerAudio::Owns(VoiceId id, const Voice& v) const {
  return v.channel >= 0 && static_cast<size_t>(v.channel) < channelOwner_.size() && channelOwner_[v.channel] == id;
}

void SdlMixerAudio::StartVoice(VoiceId id, const VoiceStart& start) {
  Voice v;
  v.volume = start.volume;
  v.paused = start.paused;
  v.spatial = start.spatial;
  v.position = start.position;
  v.minDistance = start.minDistance;
  v.maxDistance = start.maxDistance;
  Mix_Chunk* chunk = start.clip && !start.clip->file().empty() ? Chunk(start.clip->file().string()) : nullptr;
  if (chunk) {
    // Silent until placed, so the first samples are not heard at the wrong level.
    int ch = Mix_GroupAvailable(-1);
    if (ch < 0 && channelOwner_.size() < static_cast<size_t>(kMaxChannels)) {
      int old = static_cast<int>(channelOwner_.size());
      channelOwner_.resize(static_cast<size_t>(Mix_AllocateChannels(std::min(kMaxChannels, old * 2))), 0);
      ch = Mix_GroupAvailable(-1);
    }
    if (ch >= 0) {
      Mix_Volume(ch, 0);
      if (Mix_PlayChannel(ch, chunk, start.loop ? -1 : 0) == ch) {
        v.channel = ch;
        // Apply below ignores a voice that is not the owner, so this has to be set first.
        channelOwner_[ch] = id;
      }
    }
  }
  auto& stored = voices_[id] = v;
  Apply(id, stored);
}

void SdlMixerAudio::Apply(VoiceId id, Voice& v) {
  if (!Owns(id, v)) return;
  float gain = v.volume;
  if (v.spatial) {
    // Into the listener's own axes, x to the right and z ahead: a source straight to the left, at
    // local (-5, 0, 0), gives an angle of -90, which becomes 270 below.
    Vector3 local = Quaternion::Inverse(listenerRotation_) * (v.position - listenerPosition_);
    float d = local.Magnitude();
    gain *= DistanceGain(d, v.minDistance, v.maxDistance);
    // SDL_mixer's angles: 0 ahead, 90 to the right, clockwise seen from above.
    float angle = d > 1e-3f ? std::atan2(local.x, local.z) * Mathf::Rad2Deg : 0.0f;
    if (angle < 0) angle += 360.0f;
    // Distance is already in the gain; the position only pans (and muffles what is behind).
    Mix_SetPosition(v.channel, static_cast<Sint16>(std::lround(angle)) % 360, 0);
  } else {
    Mix_SetPosition(v.channel, 0, 0);  // no placement: the effect is removed
  }
  // Clamped because Mix_Volume takes a negative value as a query and sets nothing; a gain of 0.5
  // becomes 64 of 128.
  Mix_Volume(v.channel, static_cast<int>(std::lround(Mathf::Clamp01(gain) * MIX_MAX_VOLUME)));
  // The voice's own pause and the minimised window each hold the channel, so it resumes only when
  // both are gone.
  bool hold = v.paused || held_;
  if (hold && !Mix_Paused(v.channel)) Mix_Pause(v.channel);
  if (!hold && Mix_Paused(v.channel)) Mix_Resume(v.channel);
}

void SdlMixerAudio::StopVoice(VoiceId id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  if (Owns(id, it->second)) {
    Mix_HaltChannel(it->second.channel);
    channelOwner_[it->second.channel] = 0;
  }
  voices_.erase(it);
}

void SdlMixerAudio::PauseVoice(VoiceId id, bool paused) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.paused = paused;
  Apply(id, it->second);
}

void SdlMixerAudio::SetVoiceVolume(VoiceId id, float volume) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.volume = volume;
  Apply(id, it->second);
}

void SdlMixerAudio::SetVoicePosition(VoiceId id, Vector3 position) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.position = position;
  Apply(id, it->second);
}

void SdlMixerAudio::SetListener(Vector3 position, Quaternion rotation) {
  listenerPosition_ = position;
  listenerRotation_ = rotation;
  for (auto& [id, v] : voices_)
    if (v.spatial) Apply(id, v);
}

void SdlMixerAudio::OnMinimized(Window*, const EventArgs&) {
  // Set so that Apply also holds voices started or changed while the window is minimised.
  held_ = true;
  Mix_Pause(-1);
}

void SdlMixerAudio::OnRestored(Window*, const EventArgs&) {
  held_ = false;
  // Voice by voice rather than all channels at once, so those the game paused stay paused.
  for (auto& [id, v] : voices_) Apply(id, v);
}

}  // namespace fl

#ifndef __EMSCRIPTEN__
#include "platform/mixer/SoundModule.h"

// Declared here, not in SoundModule.h: the window's module finds it by name, never links it.
extern "C" const fl::SoundDeviceEntry* fl_SoundDeviceEntry();

extern "C" __attribute__((visibility("default"))) const fl::SoundDeviceEntry* fl_SoundDeviceEntry() {
  static const fl::SoundDeviceEntry entry = {
      [](std::string* error) {
        *error = fl::SdlMixerAudio::OpenDevice();
        return error->empty();
      },
      []() -> fl::AudioBackend* { return fl::SdlMixerAudio::Adopt().release(); },
      &fl::SdlMixerAudio::CloseDevice,
  };
  return &entry;
}

// The symbol is found by name at run time, so no linker compares the types; this check does.
static_assert(std::is_same_v<decltype(&fl_SoundDeviceEntry), fl::SoundDeviceEntryFn>);
#endif
