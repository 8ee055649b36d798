#include "platform/os/DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace fl {

namespace fs = std::filesystem;

std::optional<std::string> SystemEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

fs::path ResolveDataFolder(const std::optional<std::string>& dataDirOption, const EnvLookup& env) {
  if (dataDirOption) {
    if (dataDirOption->empty()) return {};
    // Absolute now, so a later change of working folder cannot move it.
    std::error_code ec;
    fs::path p = fs::absolute(*dataDirOption, ec);
    return ec ? fs::path(*dataDirOption) : p;
  }
  // Relative values are ignored, as the XDG base directory rules require.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "forwardline";
  }
  // Without an absolute HOME there is no safe default: a relative one would
  // scatter the player's progress into whatever folder the game ran from.
  if (auto home = env("HOME"); home && !home->empty() && fs::path(*home).is_absolute()) {
    return fs::path(*home) / ".local" / "share" / "forwardline";
  }
  return {};
}

namespace {

bool Report(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool IsFolder(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool EnsureDataFolder(const fs::path& folder, std::string* error) {
  if (folder.empty()) {
    return Report(error, "no data folder: --data-dir is empty, or HOME is not set to an absolute path");
  }
  fs::path prefix;
  for (const fs::path& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    prefix /= part;
    if (prefix == prefix.root_path()) continue;
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return Report(error, "data folder " + folder.string() + ": " + prefix.string() + " is not a folder");
      continue;
    }
    if (errno != ENOENT) {
      return Report(error, "data folder " + folder.string() + ": cannot inspect " + prefix.string() + ": " + std::strerror(errno));
    }
    if (::mkdir(prefix.c_str(), 0700) != 0) {
      // Someone else may have made it in the meantime; that is fine.
      if (errno == EEXIST && IsFolder(prefix)) continue;
      return Report(error, "cannot create data folder " + prefix.string() + ": " + std::strerror(errno));
    }
    // The umask could only have narrowed 0700; make it exactly that so the
    // owner can always use what we created.
    ::chmod(prefix.c_str(), 0700);
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return Report(error, "data folder " + folder.string() + " is not writable: " + std::strerror(errno));
  }
  return true;
}

}  // namespace fl
