#include "game/frontend/LevelLoader.h"

#include "game/data/Prefs.h"
#include "game/frontend/LoadingScreenManager.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {

namespace {
// Progress lives in the preference store; without a Prefs there is nothing
// to read (every level reads locked and uncleared) and nothing to write.
Prefs* ThePrefs() { return Prefs::Instance(); }
}  // namespace

void LevelLoader::Reflect(Reflector<LevelLoader>& r) {
  r.Field("totalLevels", &LevelLoader::totalLevels).Range(1, 1000);
  r.Field("firstLevelIndex", &LevelLoader::firstLevelIndex).Range(0, 1000);
  r.Validate([](const LevelLoader& l, std::string* why) {
    const size_t scenes = SceneManager::BuildList().size();
    if (static_cast<size_t>(l.firstLevelIndex) + static_cast<size_t>(l.totalLevels) <= scenes) return true;
    *why = std::to_string(l.totalLevels) + " levels from build index " + std::to_string(l.firstLevelIndex) +
           " need " + std::to_string(l.firstLevelIndex + l.totalLevels) + " scenes in the build list, which has " +
           std::to_string(scenes);
    return false;
  });
  r.Method("LoadLevel", &LevelLoader::LoadLevel);
  r.Method("LoadLevelDirect", &LevelLoader::LoadLevelDirect);
  r.Method("RestartLevel", &LevelLoader::RestartLevel);
  r.Method("GoToMainMenu", &LevelLoader::GoToMainMenu);
  r.Method("GoToLevelSelection", &LevelLoader::GoToLevelSelection);
  r.Method("GoToWeaponSelection", &LevelLoader::GoToWeaponSelection);
  r.Method("UnlockLevel", &LevelLoader::UnlockLevel);
  r.Method("UnlockNextLevel", &LevelLoader::UnlockNextLevel);
  r.Method("UnlockAllLevels", &LevelLoader::UnlockAllLevels);
  r.Method("ClearLevel", &LevelLoader::ClearLevel);
  r.Method("ClearCurrentLevel", &LevelLoader::ClearCurrentLevel);
  r.Method("ClearAllLevels", &LevelLoader::ClearAllLevels);
}

void LevelLoader::onCreate() {
  if (!ClaimInstance(this)) return;
}

void LevelLoader::onDestroy() { ReleaseInstance(this); }

void LevelLoader::LoadLevel(int levelIdx) { LoadLevelDirect(levelIdx + firstLevelIndex); }

void LevelLoader::LoadLevelDirect(int sceneIndex) {
  // The tip is drawn before the overlay is made so the overlay of the scene
  // change and the cover at the level's start show the same one.
  if (LoadingScreenManager* loading = LoadingScreenManager::Instance()) {
    loading->RandomizeTip();
    loading->ShowLoadingScreen();
  }
  SceneManager::LoadScene(sceneIndex);
}

void LevelLoader::RestartLevel() { LoadLevelDirect(SceneManager::ActiveSceneBuildIndex()); }

void LevelLoader::GoToMainMenu() { SceneManager::LoadScene("MainMenu"); }
void LevelLoader::GoToLevelSelection() { SceneManager::LoadScene("LevelSelection"); }
void LevelLoader::GoToWeaponSelection() { SceneManager::LoadScene("WeaponSelection"); }

int LevelLoader::GetLevelIdx() const { return SceneManager::ActiveSceneBuildIndex() - firstLevelIndex; }

bool LevelLoader::IsLevelUnlocked(int levelIdx) const {
  Prefs* prefs = ThePrefs();
  return prefs && prefs->IsLevelUnlocked(levelIdx);
}

bool LevelLoader::IsEveryLevelUnlocked() const {
  for (int i = 0; i < totalLevels; ++i)
    if (!IsLevelUnlocked(i)) return false;
  return true;
}

int LevelLoader::GetCurrentLevel() const {
  // The end of the unbroken run of unlocked levels from level 0: a level
  // unlocked behind a locked one does not make it current.
  int current = 0;
  for (int i = 0; i < totalLevels; ++i) {
    if (!IsLevelUnlocked(i)) break;
    current = i;
  }
  return current;
}

void LevelLoader::UnlockLevel(int levelIdx) {
  if (!InRange(levelIdx)) return;
  if (Prefs* prefs = ThePrefs()) prefs->SetLevelUnlockStatus(levelIdx, true);
}

void LevelLoader::UnlockNextLevel() { UnlockLevel(GetLevelIdx() + 1); }

void LevelLoader::UnlockAllLevels() {
  // All the levels or none of them.
  PreferenceTransaction tx;
  for (int i = 0; i < totalLevels; ++i) UnlockLevel(i);
  tx.Commit();
}

void LevelLoader::ClearLevel(int levelIdx) {
  if (!InRange(levelIdx)) return;
  if (Prefs* prefs = ThePrefs()) prefs->MarkLevelClear(levelIdx);
}

void LevelLoader::ClearCurrentLevel() { ClearLevel(GetLevelIdx()); }

void LevelLoader::ClearAllLevels() {
  PreferenceTransaction tx;
  for (int i = 0; i < totalLevels; ++i) ClearLevel(i);
  tx.Commit();
}

int LevelLoader::LevelsCleared() const {
  Prefs* prefs = ThePrefs();
  int count = 0;
  for (int i = 0; prefs && i < totalLevels; ++i)
    if (prefs->IsLevelCleared(i)) ++count;
  return count;
}

int LevelLoader::LevelsUnlocked() const {
  int count = 0;
  for (int i = 0; i < totalLevels; ++i)
    if (IsLevelUnlocked(i)) ++count;
  return count;
}

FL_REGISTER_COMPONENT(LevelLoader)

}  // namespace fl
