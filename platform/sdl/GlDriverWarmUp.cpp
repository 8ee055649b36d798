#include "platform/sdl/GlDriverWarmUp.h"

#ifdef __EMSCRIPTEN__

namespace fl {

// The browser has the page's WebGL and nothing to load.
void GlDriverWarmUp::Start() {}
void GlDriverWarmUp::Finish() {}

}  // namespace fl

#else

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fl {
namespace {

struct WarmUp {
  std::thread thread;
  std::vector<void*> loaded;  // our own references, dropped by Finish
};

// Never destroyed: a run can end inside SDL (an X error exits the process
// from the window's own set-up), and a thread still joinable among the
// statics would turn that exit into an abort.
WarmUp& State() {
  static WarmUp* state = new WarmUp;
  return *state;
}

void* Load(WarmUp* w, const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) w->loaded.push_back(handle);
  return handle;
}

// Where Mesa's loader looks for its drivers: the folders of
// LIBGL_DRIVERS_PATH when it is set, else the "dri" folder beside Mesa's
// own libraries, where Mesa installs them by default.
std::vector<std::filesystem::path> DriverFolders(const std::string& driversPath, void* mesaGlx) {
  std::vector<std::filesystem::path> folders;
  for (size_t start = 0; !driversPath.empty() && start <= driversPath.size();) {
    size_t end = driversPath.find(':', start);
    if (end == std::string::npos) end = driversPath.size();
    if (end > start) folders.emplace_back(driversPath.substr(start, end - start));
    start = end + 1;
  }
  if (!folders.empty()) return folders;
  link_map* map = nullptr;
  if (mesaGlx && dlinfo(mesaGlx, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
    folders.push_back(std::filesystem::path(map->l_name).parent_path() / "dri");
  return folders;
}

void Run(WarmUp* w, std::string driversPath) {
  // The names SDL and the GL dispatch library open, so that each is the
  // same copy when they ask for it.
  if (!Load(w, "libGL.so.1")) return;
  void* mesaGlx = Load(w, "libGLX_mesa.so.0");
  // The software rasteriser's driver, which Mesa's GLX takes when the
  // display offers no direct rendering (Xvfb, a remote or virtual desktop).
  // It brings LLVM, the bulk of the time.
  for (const std::filesystem::path& folder : DriverFolders(driversPath, mesaGlx))
    if (Load(w, (folder / "swrast_dri.so").string())) break;
}

}  // namespace

void GlDriverWarmUp::Start() {
  WarmUp& w = State();
  if (w.thread.joinable()) return;
  // Read here, on the thread that owns the environment.
  const char* driversPath = std::getenv("LIBGL_DRIVERS_PATH");
  w.thread = std::thread(Run, &w, std::string(driversPath ? driversPath : ""));
}

void GlDriverWarmUp::Finish() {
  WarmUp& w = State();
  if (!w.thread.joinable()) return;
  w.thread.join();
  for (auto it = w.loaded.rbegin(); it != w.loaded.rend(); ++it) dlclose(*it);
  w.loaded.clear();
}

}  // namespace fl

#endif
