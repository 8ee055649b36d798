/*
 * Builds one temporary assets folder per process and runs a single engine on it. The folder and
 * the engine are statics made on first use, so a target that only calls EmptyScratch never starts
 * an engine. Inputs are written into real folders inside a tree of links, and the asset cache is
 * dropped after each write.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <fstream>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneLoader.h"

namespace fl::fuzz {
namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the trailing XXXXXX in place, so `name` holds the real folder afterwards.
fs::path MakeTempFolder(const char* pattern) {
  std::string name = (fs::temp_directory_path() / pattern).string();
  if (!mkdtemp(name.data())) abort();
  return name;
}

// Links every entry of `from` into `to`, except those named in `skip`.
void LinkEntries(const fs::path& from, const fs::path& to, const char* skip) {
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().filename() != skip) fs::create_directory_symlink(entry.path(), to / entry.path().filename());
}

struct Scratch {
  Scratch() {
    root = MakeTempFolder("forwardline-fuzz-XXXXXX");
    assets = root / "assets";
    fs::create_directories(assets / "Resources" / "Fuzz");
    fs::create_directories(assets / "Fuzz");
    // Resources is a real folder here, since writing through a link to it would land in the
    // shipped assets.
    LinkEntries(FL_ASSETS_DIR, assets, "Resources");
    LinkEntries(fs::path(FL_ASSETS_DIR) / "Resources", assets / "Resources", "Fuzz");
  }
  ~Scratch() {
    std::error_code ec;
    // remove_all deletes links without following them, so the shipped files stay.
    fs::remove_all(root, ec);
  }
  fs::path root;
  fs::path assets;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

const fs::path& Assets() { return TheScratch().assets; }

void StartEngine() {
  static std::unique_ptr<Engine> engine;
  if (engine) return;
  SetLogSink([](LogLevel, std::string_view) {});
  EngineOptions options;
  // Assets() creates the scratch folder before the exit handler below is registered; handlers run
  // in reverse order, so the engine goes first.
  options.assetsRoot = Assets();
  options.seed = 1;
  engine = std::make_unique<Engine>(options);
  // Ended before the scratch folder goes: both are statics of this file.
  atexit([] { engine.reset(); });
}

void WriteInput(const fs::path& file, const uint8_t* data, size_t size) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // cache is cleared.
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  Assets::ClearCache();
}

fs::path EmptyScratch() {
  fs::path dir = TheScratch().root / "scratch";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

}  // namespace fl::fuzz
