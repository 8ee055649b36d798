#pragma once
// One run of the game: the data folder and the preference store, the
// engine, the first scene of the build list, then the frame loop. Later
// front ends (the window, the bot, the script driver) hook into the steps
// below rather than into main().
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"

namespace fl {

class WindowedRun;

enum AppExit : int {
  kExitOk = 0,
  kExitFailure = 1,   // the data folder or the preference store cannot be used
  kExitBadInput = 2,  // bad options, or a game file that does not load
};

class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs to the end and returns the exit status. Never throws.
  int Run();

 private:
  template <class Step>
  int Guarded(Step step);
  int RunWithStore();
  bool OpenPreferences();
  // Fills in what the chosen front end needs of the engine; false when the
  // window cannot be had and the run goes on headless.
  bool StartWindow(EngineOptions& engineOptions);
  EngineOptions MakeEngineOptions();
  // Loads the build list and its first scene; false (reported) on a bad file.
  bool LoadFirstScene();
  void RunLoop(Engine& engine);
  void DumpPrefs() const;

  AppOptions options_;
  // Outlives the engine: components may still write while they are torn down.
  std::unique_ptr<PreferenceStore> store_;
  // Outlives the engine too: the renderer's GL objects go with the engine.
  std::unique_ptr<WindowedRun> window_;
};

}  // namespace fl
