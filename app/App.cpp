#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "app/AllocationCount.h"
#include "app/AutoplayBot.h"
#include "app/CampaignPlayer.h"
#include "app/PlatformSetup.h"
#include "app/ScriptDriver.h"
#include "app/Soak.h"
#include "app/WindowedRun.h"
#include "game/data/Prefs.h"
#include "game/data/WeaponsInfo.h"
#include "game/frontend/LevelLoader.h"
#include "game/frontend/LoadingScreenManager.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/os/DataFolder.h"
#include "platform/os/InstallPaths.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/render/FrameTimes.h"
#include "platform/render/RendererBackend.h"

namespace fl {
namespace {

// Taken while the program's statics are set up, before main runs: as near
// the start of the process as the game itself can see.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

constexpr const char* kPrefsFileName = "prefs.sqlite";

// The script driver's "autoplay on|off" hands the level to the bot.
void InstallAutoplayHook() {
  SetAutoplayHook([](bool on, std::string*) {
    if (on) {
      AutoplayOptions options;
      options.quitWhenDone = false;
      options.resumeFromPause = false;
      options.seed = Engine::Get().options().seed;
      AutoplayBot::Attach(std::move(options));
    } else {
      AutoplayBot::Detach();
    }
    return true;
  });
}

// The first scene has handed over to the menus, as it does at every start.
bool PastFirstScene() { return SceneManager::ActiveSceneBuildIndex() > 0 && !SceneManager::LoadPending(); }

// What the shop does when a weapon is bought and equipped.
bool EquipWeapon(const std::string& name) {
  auto catalogue = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  Prefs* prefs = Prefs::Instance();
  bool known = false;
  if (catalogue)
    for (const auto& w : catalogue->weapons)
      if (w && w->weaponName == name && !w->isSecondary) known = true;
  if (!known || !prefs) {
    LogError("--weapon " + name + ": no such weapon in the catalogue");
    return false;
  }
  prefs->SetHasWeaponStatus(name, true);
  prefs->SetSelectedWeapon(name);
  return true;
}

// Goes into a level the way the level selection's Start does.
bool EnterLevel(int level, const std::optional<std::string>& weapon) {
  LevelLoader* loader = LevelLoader::Instance();
  if (!loader) {
    LogError("--level: the first scene has no level loader");
    return false;
  }
  const int total = loader->TotalLevels();
  // Summed wide: the level comes from the command line and may be anything.
  const int64_t scene = static_cast<int64_t>(loader->firstLevelIndex) + level;
  if (level >= total || scene >= static_cast<int64_t>(SceneManager::BuildList().size())) {
    LogError("--level " + std::to_string(level) + ": the game has " + std::to_string(total) + " levels, 0 to " +
             std::to_string(total - 1));
    return false;
  }
  if (weapon && !EquipWeapon(*weapon)) return false;
  loader->LoadLevel(level);
  return true;
}

// Whether the frame just drawn showed a level's loading cover.
bool CoverShown() {
  LoadingScreenManager* loading = LoadingScreenManager::Instance();
  return loading && loading->loadingScreen && loading->loadingScreen->activeInHierarchy();
}

}  // namespace

std::string TimingLine(const FrameTimes& play, const FrameTimes& loads, const FrameTimes& covered,
                       std::vector<uint64_t> allocations, double gameSeconds) {
  const double wall = play.TotalSeconds() + loads.TotalSeconds() + covered.TotalSeconds();
  std::sort(allocations.begin(), allocations.end());
  // Nearest rank, as for the frame times.
  const uint64_t allocP50 = allocations.empty() ? 0 : allocations[(allocations.size() + 1) / 2 - 1];
  const uint64_t allocMax = allocations.empty() ? 0 : allocations.back();
  char line[400];
  std::snprintf(line, sizeof line,
                "timing: %zu frames, %.1f s game time, %.1f ms wall, %.0fx real time, play %s, "
                "allocs/frame p50 %llu max %llu, load frames %zu took %.3f ms, "
                "under the loading cover %zu frames max %.3f ms",
                play.count() + loads.count() + covered.count(), gameSeconds, wall * 1000.0,
                wall > 0 ? gameSeconds / wall : 0.0, play.Report().c_str(), static_cast<unsigned long long>(allocP50),
                static_cast<unsigned long long>(allocMax), loads.count(), loads.TotalSeconds() * 1000.0,
                covered.count(), covered.PercentileMs(1.0));
  return line;
}

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() {
  End(kExitOk);
  if (PreferenceService::Current() == store_.get()) PreferenceService::SetCurrent(nullptr);
}

// Exceptions stop the run here, reported, instead of ending the process.
template <class Step>
int App::Guarded(Step step) {
  try {
    return step();
  } catch (const PreferenceStoreError& e) {
    // A refused write stops the operation that made it; here it stops the run.
    LogError(std::string("a preference write was refused: ") + e.what());
  } catch (const std::exception& e) {
    LogError(std::string("the game stopped: ") + e.what());
  }
  return kExitFailure;
}

int App::Run() {
  int status = Begin();
  while (status == kStillRunning) status = Turn();
  return End(status);
}

int App::Begin() {
  int status = Guarded([this] { return BeginWithStore(); });
  if (status != kStillRunning) return status;
  // Caught inside the engine's lifetime so that tearing the objects down
  // never happens while an exception is already on its way out.
  return Guarded([this]() -> int {
    if (!LoadFirstScene()) return kExitBadInput;
    InstallAutoplayHook();
    phase_ = options_.level ? Phase::EnteringLevel : Phase::Playing;
    if (phase_ == Phase::Playing) return StartPlaying();
    return kStillRunning;
  });
}

// Asked before the run, so a run that cannot leave its picture fails at once
// rather than after it has played (the window writes its last frame as it
// closes, too late to change the exit status).
static bool CanWriteFile(const std::string& file) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);
  if (ec || (existed && !std::filesystem::is_regular_file(file, ec))) return false;
  bool ok = static_cast<bool>(std::ofstream(file, std::ios::binary | std::ios::app));
  if (ok && !existed) std::filesystem::remove(file, ec);
  return ok;
}

int App::BeginWithStore() {
  if (options_.screenshot && !CanWriteFile(*options_.screenshot)) {
    LogError("cannot write the screenshot " + *options_.screenshot);
    return kExitFailure;
  }
  if (!OpenPreferences()) return kExitFailure;
  EngineOptions engineOptions = MakeEngineOptions();
  engine_ = std::make_unique<Engine>(engineOptions);
  currentStore_ = std::make_unique<ScopedPreferenceStore>(store_.get());
  if (window_) {
    std::string error;
    if (!window_->Attach(*engine_, &error)) {
      LogError("the window cannot draw: " + error);
      return kExitFailure;
    }
  }
  SetUpPlatformServices(*engine_, options_);
  return kStillRunning;
}

int App::StartPlaying() {
  phase_ = Phase::Playing;
  if (options_.autoplay) {
    AutoplayOptions autoplay;
    autoplay.seed = options_.seed;
    autoplay.passive = options_.passive;
    // A script decides for itself when the run is over, and so do a
    // campaign and a soak.
    autoplay.quitWhenDone = !options_.script && !options_.campaign && !options_.soak;
    autoplay.resumeFromPause = !options_.script;
    // A soak prints its own figures, not a line per wave.
    if (options_.soak) autoplay.print = [](const std::string&) {};
    bot_ = AutoplayBot::Attach(std::move(autoplay));
    if (options_.campaign) campaign_ = CampaignPlayer::Attach();
    if (options_.soak) soak_ = std::make_unique<SoakRun>(*options_.soak, bot_);
  }
  if (options_.script) {
    script_ = LoadScriptFile(*options_.script);
    if (!script_) return kExitFailure;
  }
  return kStillRunning;
}

int App::Turn() {
  return Guarded([this]() -> int {
    Engine& engine = *engine_;
    if (phase_ == Phase::EnteringLevel) {
      if (PastFirstScene() || entryFrames_ >= 600 || engine.quitRequested()) {
        if (!EnterLevel(*options_.level, options_.weapon)) return kExitBadInput;
        return StartPlaying();
      }
      ++entryFrames_;
      engine.Frame();
      return kStillRunning;
    }
    if (script_) {
      std::optional<int> status = script_->Advance(engine);
      return status ? *status : kStillRunning;
    }
    const bool over = engine.quitRequested() || (options_.frames && framesRun_ >= *options_.frames);
    if (!over) {
      if (framesRun_ == 0) timedGameStart_ = Time::time();
      const uint64_t loadsBefore = SceneManager::LoadCount();
      const uint64_t allocationsBefore = AllocationCount();
      auto start = std::chrono::steady_clock::now();
      engine.Frame();
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const uint64_t made = AllocationCount() - allocationsBefore;
      // Frames that built a scene are kept apart from play: a load costs tens
      // of milliseconds and allocates thousands of times, and would otherwise
      // be every run's "max".
      const bool built = SceneManager::LoadCount() != loadsBefore;
      if (soak_) {
        // A soak keeps its own figures, a hundred missions at a time: every
        // frame of a thousand missions kept here would be memory growing
        // with the run, the very thing the soak looks for.
        if (soak_->AfterFrame(seconds, built)) engine.RequestQuit();
      } else if (built) {
        loadTimes_.Add(seconds);
      } else if (options_.timing && CoverShown()) {
        // The first frame of a level draws every shader variant once while
        // the cover hides it: the player sees a still cover, not a stall,
        // and what counts is every frame after the cover lifts.
        coverTimes_.Add(seconds);
      } else {
        frameTimes_.Add(seconds);
        if (options_.timing) frameAllocations_.push_back(made);
      }
      if (options_.timing && !built && shownSceneMs_ < 0) {
        const std::string& scene = SceneManager::ActiveSceneName();
        const auto& list = SceneManager::BuildList();
        if (!scene.empty() && (list.empty() || scene != list.front())) {
          shownScene_ = scene;
          shownSceneMs_ =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
        }
      }
      ++framesRun_;
      return kStillRunning;
    }
    const bool finished = FinishLoop();
    if (!engine.fatalError().empty()) return kExitBadInput;
    if (!finished) return kExitFailure;
    if (campaign_) return campaign_->won() ? kExitOk : kExitFailure;
    // A bot that gave up on a level did not play it through.
    if (bot_ && !bot_->results().empty() && bot_->results().back().stalled) return kExitFailure;
    return kExitOk;
  });
}

int App::End(int status) {
  if (ended_) return status;
  ended_ = true;
  script_.reset();
  soak_.reset();
  bot_ = {};
  campaign_ = {};
  engine_.reset();
  currentStore_.reset();
  // A last chance for what a full disk refused while the game ran.
  if (store_ && store_->HasPendingWrites() && !store_->RetryPendingWrites())
    LogError("the preference store still refuses writes; the latest progress is lost when the game ends");
  if (options_.dumpPrefs && store_) Guarded([this] { DumpPrefs(); return kExitOk; });
  return status;
}

bool App::OpenPreferences() {
  std::filesystem::path folder = ResolveDataFolder(options_.dataDir);
  std::string error;
  if (!EnsureDataFolder(folder, &error)) {
    LogError("no data folder: " + error);
    return false;
  }
  try {
    PreferenceStore::OpenOptions open;
    open.keep = Prefs::IsValidStoredValue;
    store_ = PreferenceStore::Open(folder / kPrefsFileName, open);
  } catch (const PreferenceStoreError& e) {
    LogError(std::string("cannot open the preference store: ") + e.what());
    return false;
  }
  return true;
}

bool App::StartWindow(EngineOptions& engineOptions) {
  std::string error;
  window_ = WindowedRun::Start(options_, engineOptions, &error);
  if (!window_) std::fprintf(stderr, "forwardline: %s; running headless\n", error.c_str());
  return window_ != nullptr;
}

EngineOptions App::MakeEngineOptions() {
  EngineOptions engineOptions;
  engineOptions.assetsRoot = ResolveAssetsFolder(options_.assetsDir, RunningExecutable());
  if (!options_.headless && !StartWindow(engineOptions)) options_.headless = true;
  // Headless, the interface is laid out for a screen of the window's size,
  // so its layout can be checked at any size without a display.
  if (options_.headless && options_.windowSize) {
    engineOptions.screenWidth = options_.windowSize->first;
    engineOptions.screenHeight = options_.windowSize->second;
  }
  // A player's game differs from play to play; headless runs and any run
  // given --seed repeat exactly.
  if (!options_.headless && !options_.seedGiven)
    options_.seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                          std::chrono::system_clock::now().time_since_epoch().count());
  engineOptions.seed = options_.seed;
  // Headless runs take fixed frames so that a run is the same every time.
  engineOptions.wallClock = !options_.headless;
  return engineOptions;
}

bool App::LoadFirstScene() {
  std::string error;
  if (!SceneManager::ReadBuildList(&error)) {
    LogError(error);
    return false;
  }
  const std::string& first = SceneManager::BuildList().front();
  if (!SceneManager::LoadSceneNow(first, &error)) {
    LogError(error);
    return false;
  }
  return true;
}

bool App::FinishLoop() {
  bool ok = true;
  if (options_.screenshot && !RendererBackend::Get().SaveScreenshot(*options_.screenshot)) {
    LogError("cannot write the screenshot " + *options_.screenshot);
    ok = false;
  }
  if (options_.timing) {
    std::printf("%s\n",
                TimingLine(frameTimes_, loadTimes_, coverTimes_, frameAllocations_, Time::time() - timedGameStart_)
                    .c_str());
    if (window_) {
      std::printf("timing: drawn by %s", window_->Describe().c_str());
      if (shownSceneMs_ >= 0) std::printf(", first frame of %s %.1f ms after start", shownScene_.c_str(), shownSceneMs_);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  return ok;
}

void App::DumpPrefs() const {
  for (const PreferenceStore::Entry& entry : store_->All()) std::printf("%s\n", FormatDumpLine(entry).c_str());
  std::fflush(stdout);
}

}  // namespace fl
