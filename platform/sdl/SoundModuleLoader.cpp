#include "platform/sdl/SoundModuleLoader.h"

#include <chrono>
#include <future>

#include "platform/mixer/SoundModule.h"
#include "platform/os/InstallPaths.h"

namespace fl {
namespace {

struct Opened {
  const SoundDeviceEntry* device = nullptr;  // set once the device is open
  std::string error;
};

// The module sits beside the window's: beside the executable in the build
// tree, in the game's module folder once installed. Kept loaded for the rest
// of the process, as the window's module is.
Opened LoadAndOpen() {
  Opened r;
  auto entry = reinterpret_cast<SoundDeviceEntryFn>(
      LoadModuleEntry(kSoundModuleFile, kSoundDeviceEntrySymbol, "sound", &r.error));
  if (!entry) {
    r.error = "no sound: " + r.error;
    return r;
  }
  const SoundDeviceEntry* device = entry();
  if (device->open(&r.error)) r.device = device;
  return r;
}

// Polls before the thread starts: the first scene's frame and the menu's
// first frame come out first. Mapping the mixer and its decoders beside them
// held them back (the first frames' drawing faults in fresh memory, and the
// kernel makes page faults wait for a mapping under way).
constexpr int kPollsBeforeOpening = 2;

// The thread that opens the device. Whatever it opened and nobody took (the
// game closed first) is closed when the last poll goes.
struct DeviceOpening {
  int polls = 0;
  std::future<Opened> result;
  ~DeviceOpening() {
    if (!result.valid()) return;
    const Opened r = result.get();
    if (r.device) r.device->close();
  }
};

}  // namespace

DeferredAudio::Poll OpenSoundInBackground() {
  auto opening = std::make_shared<DeviceOpening>();
  return [opening](std::unique_ptr<AudioBackend>* device, std::string* error) {
    if (++opening->polls <= kPollsBeforeOpening) return false;
    if (!opening->result.valid()) opening->result = std::async(std::launch::async, &LoadAndOpen);
    if (opening->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    const Opened r = opening->result.get();
    if (r.device) device->reset(r.device->adopt());
    else *error = r.error;
    return true;
  };
}

}  // namespace fl
