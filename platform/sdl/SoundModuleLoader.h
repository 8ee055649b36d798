#pragma once
// The desktop's sound device, opened on a thread of its own while the game
// goes on, once the menu's first frame is out. That thread also loads the
// sound backend's module (see platform/mixer/SoundModule.h), so the main
// thread never maps SDL2_mixer and what it pulls in.
#include "platform/audio/DeferredAudio.h"

namespace fl {

// The poll for a DeferredAudio: it settles with the device once it is open,
// or with none and the reason (no module, no device).
DeferredAudio::Poll OpenSoundInBackground();

}  // namespace fl
