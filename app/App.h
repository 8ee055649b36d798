#pragma once
// One run of the game: the data folder and the preference store, the
// engine, the first scene of the build list, then the frame loop. Later
// front ends (the window, the bot, the script driver) hook into the steps
// below rather than into main().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/AutoplayBot.h"
#include "app/CampaignPlayer.h"
#include "app/ScriptDriver.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/FrameTimes.h"

namespace fl {

class SoakRun;
class WindowedRun;

enum AppExit : int {
  kExitOk = 0,
  kExitFailure = 1,   // the data folder or the preference store cannot be used
  kExitBadInput = 2,  // bad options, or a game file that does not load
  kStillRunning = -1, // not an exit status: the run goes on
};

// The --timing report: play frames, scene-load frames and the frames drawn
// under a level's loading cover apart, and the allocations of each play frame.
std::string TimingLine(const FrameTimes& play, const FrameTimes& loads, const FrameTimes& covered,
                       std::vector<uint64_t> allocations, double gameSeconds);

class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs to the end and returns the exit status. Never throws.
  int Run();

  // The same run in turns, for a frame loop that someone else drives (the
  // browser's): Begin, then Turn (about one frame each) while they answer
  // kStillRunning, then End with the status they answered. None throws.
  int Begin();
  int Turn();
  int End(int status);

 private:
  enum class Phase { EnteringLevel, Playing };

  template <class Step>
  int Guarded(Step step);
  int BeginWithStore();
  // The bot and the script come in once the run has reached where it plays.
  int StartPlaying();
  bool OpenPreferences();
  // Fills in what the chosen front end needs of the engine; false when the
  // window cannot be had and the run goes on headless.
  bool StartWindow(EngineOptions& engineOptions);
  EngineOptions MakeEngineOptions();
  // Loads the build list and its first scene; false (reported) on a bad file.
  bool LoadFirstScene();
  // The end of a run that no script plays: the screenshot and the timing.
  // The end-of-run screenshot and timing; false when the screenshot was not written.
  bool FinishLoop();
  void DumpPrefs() const;

  AppOptions options_;
  // Outlives the engine: components may still write while they are torn down.
  std::unique_ptr<PreferenceStore> store_;
  // Outlives the engine too: the renderer's GL objects go with the engine.
  std::unique_ptr<WindowedRun> window_;
  std::unique_ptr<ScopedPreferenceStore> currentStore_;
  std::unique_ptr<Engine> engine_;
  Phase phase_ = Phase::Playing;
  int entryFrames_ = 0;
  int64_t framesRun_ = 0;
  FrameTimes frameTimes_;  // play frames
  FrameTimes loadTimes_;   // frames that built a scene
  FrameTimes coverTimes_;  // frames shown under a level's loading cover
  std::vector<uint64_t> frameAllocations_;
  double timedGameStart_ = 0;
  // The first scene after the one the game starts in (the main menu, or the
  // level of --level) and when its first frame was done, in milliseconds
  // since the process started: what a player waits before the game answers.
  std::string shownScene_;
  double shownSceneMs_ = -1;
  Ref<AutoplayBot> bot_;
  Ref<CampaignPlayer> campaign_;
  std::unique_ptr<ScriptDriver> script_;
  std::unique_ptr<SoakRun> soak_;
  bool ended_ = false;
};

}  // namespace fl
