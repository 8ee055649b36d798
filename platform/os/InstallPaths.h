#pragma once
// Where the game finds what it ships. An installed game (cmake --install)
// keeps its assets and its window module at fixed places relative to its
// executable, so it runs whatever folder it is started from and whatever
// prefix it was installed under; a game run from its build tree reads the
// source tree's assets and finds the window module beside itself.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

// The running program's file (/proc/self/exe); empty when it cannot be told.
std::filesystem::path RunningExecutable();

// The assets folder, first match wins:
//   1. the --assets value;
//   2. the installed layout, relative to the executable's folder, when it
//      holds the build list (assets/build.json's installed copy);
//   3. the source tree's assets folder the program was built from.
std::filesystem::path ResolveAssetsFolder(const std::optional<std::filesystem::path>& assetsOption,
                                          const std::filesystem::path& executable);

// Where the window module may be, in the order to try: beside the
// executable (the build tree), then the installed module folder.
std::vector<std::filesystem::path> WindowModulePlaces(const std::filesystem::path& executable,
                                                      std::string_view moduleFile);

// Loads `moduleFile` from the first of its places that holds it and returns
// its entry point `symbol`, the module kept loaded for the rest of the
// process (what it made may outlive any one caller). Null with `error`
// saying why, naming the module as `what` ("window", "sound"). Not in the
// browser, where every backend is linked in.
void* LoadModuleEntry(std::string_view moduleFile, const char* symbol, std::string_view what, std::string* error);

}  // namespace fl
