#pragma once
// Tells the engine's operating-system services where this run stands: the
// data folder it keeps its files in and, for a windowed run, that someone
// is in front of it (addresses open in the system browser, shares reach the
// clipboard, full-screen ads wait for their close button).
#include "app/AppOptions.h"
#include "platform/engine/Engine.h"

namespace fl {

void SetUpPlatformServices(Engine& engine, const AppOptions& options);

}  // namespace fl
