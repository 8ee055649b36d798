#pragma once
// The door between the window's module and the sound backend (SDL2_mixer).
// On the desktop the backend is a module of its own, loaded by the thread
// that opens the sound device: SDL2_mixer and the decoder and sound-server
// libraries it pulls in are half of what the window's module would map
// otherwise, and mapping them on the main thread held back the first frame.
// This header is the module's public side: it names nothing of SDL.
//
// Like the window's module, it resolves the engine against the executable
// that loads it.
#include <string>

namespace fl {

class AudioBackend;

// What the module does, found under one name.
struct SoundDeviceEntry {
  // Opens SDL's audio and the mixer; safe off the main thread once SDL's
  // video is up. Writes the reason and returns false when there is no device.
  bool (*open)(std::string* error);
  // On the main thread, over an open device: the game's sound backend.
  AudioBackend* (*adopt)();
  // Closes an open device nobody adopted.
  void (*close)();
};

using SoundDeviceEntryFn = const SoundDeviceEntry* (*)();
inline constexpr const char* kSoundDeviceEntrySymbol = "fl_SoundDeviceEntry";
inline constexpr const char* kSoundModuleFile = "forwardline-sound.so";

}  // namespace fl
