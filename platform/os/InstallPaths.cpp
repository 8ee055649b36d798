/*
 * Finds the shipped assets and loadable modules from the path of the running executable, then
 * opens a module and fetches one symbol from it. An empty executable path means unknown, and the
 * lookups then fall back to places that need no such path. Nothing is cached, so each module load
 * probes the disk afresh.
 */
#include "platform/os/InstallPaths.h"

#include <string>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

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
    // With the default layout, /opt/g/bin/game gives /opt/g/bin/../share/forwardline, which
    // normalises to /opt/g/share/forwardline without touching the disk.
    fs::path installed = (executable.parent_path() / FL_INSTALLED_ASSETS).lexically_normal();
    std::error_code ec;
    // A missing or unreadable build.json counts as not installed, since the error_code form does
    // not throw.
    if (fs::is_regular_file(installed / "build.json", ec)) return installed;
  }
  return FL_ASSETS_DIR;
}

std::vector<fs::path> WindowModulePlaces(const fs::path& executable, std::string_view moduleFile) {
  if (executable.empty()) return {fs::path(moduleFile)};
  const fs::path folder = executable.parent_path();
  return {folder / moduleFile, (folder / FL_INSTALLED_MODULES / moduleFile).lexically_normal()};
}

#ifndef __EMSCRIPTEN__
void* LoadModuleEntry(std::string_view moduleFile, const char* symbol, std::string_view what, std::string* error) {
  const std::string name = std::string("the ") + std::string(what) + " module";
  fs::path file;
  std::string looked;
  for (const fs::path& place : WindowModulePlaces(RunningExecutable(), moduleFile)) {
    std::error_code ec;
    if (fs::exists(place, ec)) {
      file = place;
      break;
    }
    looked += (looked.empty() ? "" : ", ") + place.string();
  }
  if (file.empty()) {
    *error = "cannot find " + name + " (looked for " + looked + ")";
    return nullptr;
  }
  // RTLD_NOW resolves the module's function symbols here, so an unresolved one fails with a
  // message instead of at a later call. The handle is never closed, which keeps the returned entry
  // valid.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    *error = "cannot load " + name + " " + file.string() + ": " + (why ? why : "unknown reason");
    return nullptr;
  }
  void* entry = dlsym(module, symbol);
  if (!entry) *error = name + " " + file.string() + " has no " + symbol;
  return entry;
}
#endif

}  // namespace fl
