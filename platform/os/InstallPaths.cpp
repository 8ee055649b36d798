#include "platform/os/InstallPaths.h"

#include <system_error>

// The installed layout, relative to the folder of the executable; the build
// sets both from its install folders.
#ifndef FL_INSTALLED_ASSETS
#define FL_INSTALLED_ASSETS "../share/forwardline"
#endif
#ifndef FL_INSTALLED_MODULES
#define FL_INSTALLED_MODULES "../lib/forwardline"
#endif

namespace fl {

namespace fs = std::filesystem;

fs::path RunningExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ResolveAssetsFolder(const std::optional<fs::path>& assetsOption, const fs::path& executable) {
  if (assetsOption) return *assetsOption;
  if (!executable.empty()) {
    fs::path installed = (executable.parent_path() / FL_INSTALLED_ASSETS).lexically_normal();
    std::error_code ec;
    if (fs::is_regular_file(installed / "build.json", ec)) return installed;
  }
  return FL_ASSETS_DIR;
}

std::vector<fs::path> WindowModulePlaces(const fs::path& executable, std::string_view moduleFile) {
  if (executable.empty()) return {fs::path(moduleFile)};
  const fs::path folder = executable.parent_path();
  return {folder / moduleFile, (folder / FL_INSTALLED_MODULES / moduleFile).lexically_normal()};
}

}  // namespace fl
