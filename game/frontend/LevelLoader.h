#pragma once
// The one place that changes scenes, and the one place that turns "the level
// being played" into progress bookkeeping. Level scenes sit in one block of
// build indices: level i is the scene at firstLevelIndex + i, so any scene's
// level index is its build index minus firstLevelIndex (negative or past the
// end for menu scenes, which every progress write then ignores).
#include <cstdint>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/Singleton.h"

namespace fl {

class LevelLoader : public Component, public Singleton<LevelLoader> {
 public:
  // Scene settings of the first scene.
  int32_t totalLevels = 0;
  int32_t firstLevelIndex = 0;

  static void Reflect(Reflector<LevelLoader>& r);

  // Navigation. Loads take effect after the current frame's callbacks; none
  // of them touches the time scale.
  void LoadLevel(int levelIdx);
  void LoadLevelDirect(int sceneIndex);
  void RestartLevel();
  void GoToMainMenu();
  void GoToLevelSelection();
  void GoToWeaponSelection();

  // Progress.
  int TotalLevels() const { return totalLevels; }
  int GetLevelIdx() const;
  bool IsLevelUnlocked(int levelIdx) const;
  bool IsEveryLevelUnlocked() const;
  int GetCurrentLevel() const;
  void UnlockLevel(int levelIdx);
  void UnlockNextLevel();
  void UnlockAllLevels();
  void ClearLevel(int levelIdx);
  void ClearCurrentLevel();
  void ClearAllLevels();
  int LevelsCleared() const;
  int LevelsUnlocked() const;

 protected:
  void onCreate() override;
  void onDestroy() override;

 private:
  bool InRange(int levelIdx) const { return levelIdx >= 0 && levelIdx < totalLevels; }
};

}  // namespace fl
