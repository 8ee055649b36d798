#pragma once
// Where the game keeps what it remembers between launches (preferences,
// screenshots). Tests and automation pass --data-dir so they never touch a
// player's own folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

// Reads one environment variable; std::nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
std::optional<std::string> SystemEnv(std::string_view name);

// The data folder, first match wins:
//   1. the --data-dir value, made absolute against the working folder;
//   2. $XDG_DATA_HOME/forwardline when XDG_DATA_HOME is set, non-empty and absolute;
//   3. $HOME/.local/share/forwardline when HOME is set and absolute.
// An empty path when none applies (an empty --data-dir, no usable HOME);
// EnsureDataFolder reports that case.
std::filesystem::path ResolveDataFolder(const std::optional<std::string>& dataDirOption,
                                        const EnvLookup& env = SystemEnv);

// Creates `folder` and any missing parents, each readable by the owner
// only (0700); folders that already exist keep their permissions. Returns
// false with a message in `error` (when given) if the folder cannot be
// created or is not a writable folder.
bool EnsureDataFolder(const std::filesystem::path& folder, std::string* error);

}  // namespace fl
