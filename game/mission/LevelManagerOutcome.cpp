// What follows a mission's conclusion: the cash of a clear, the frozen game
// behind a result screen, the progress bookkeeping and, once in the whole
// game, the popup that greets the clear of the last level. The two handlers
// run inside ConcludeMission, so the cash is stored before the mission counts
// as concluded; everything on screen waits for the delay in game time.
#include <string>

#include "game/data/Prefs.h"
#include "game/frontend/LevelLoader.h"
#include "game/hud/GameUI.h"
#include "game/mission/LevelClearScreen.h"
#include "game/mission/EnemySpawner.h"
#include "game/mission/EnemyWave.h"
#include "game/mission/LevelFailScreen.h"
#include "game/mission/LevelManager.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "game/services/AppStoreManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"

namespace fl {

namespace {
constexpr int32_t kLevelClearReward = 1000;
constexpr int32_t kHeadshotReward = 10;

void PlayButtonSound() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
}
void HideDialog() {
  if (PopupManager* popups = PopupManager::Instance()) popups->HidePopup();
}
void SetMusicVolume(float volume) {
  if (AudioManager* audio = AudioManager::Instance()) audio->SetBGMusicVolume(volume);
}
}  // namespace

std::string LevelManager::FailReason(LevelConclusion conclusion) {
  switch (conclusion) {
    case LevelConclusion::OUT_OF_AMMO: return "You ran out of ammo!";
    case LevelConclusion::PLAYER_DIED: return "You were killed by the enemies!";
    default: return "";
  }
}

int32_t LevelManager::MissionStars(float healthLeft, float maxHealth, int32_t headshots, int32_t enemies) {
  int32_t stars = 1;
  if (maxHealth > 0 && healthLeft * 2.0f >= maxHealth) ++stars;
  if (enemies > 0 && headshots * 4 >= enemies) ++stars;
  return stars;
}

void LevelManager::OnMissionCleared(LevelConclusion, const EventArgs&) {
  levelClearCash += kLevelClearReward;
  // Credited at the moment of the last kill, before the screen shows it.
  Prefs* prefs = Prefs::Instance();
  if (prefs) prefs->SetCurrentCash(prefs->CurrentCash() + levelClearCash + headshotCash);
  // The result is judged at the last kill too: what happens during the
  // delay before the screen does not change it.
  LevelLoader* loader = LevelLoader::Instance();
  if (prefs && loader) {
    int32_t enemies = 0;
    if (EnemySpawner* spawner = enemySpawner.get())
      for (const Ref<EnemyWave>& wave : spawner->enemyWaves)
        if (EnemyWave* w = wave.get()) enemies += static_cast<int32_t>(w->enemies.size());
    PlayerCharacter* body = player.get();
    const float health = body ? body->hitPoints() : 0.0f;
    const float maxHealth = body ? body->maxHitPoints : 0.0f;
    prefs->RecordLevelStars(loader->GetLevelIdx(), MissionStars(health, maxHealth, headshotCash / kHeadshotReward, enemies));
  }
  StartRoutine(LevelClearScreenCo(2.0f));
}

void LevelManager::OnMissionFailed(LevelConclusion sender, const EventArgs&) {
  const bool known = sender == LevelConclusion::OUT_OF_AMMO || sender == LevelConclusion::PLAYER_DIED;
  StartRoutine(LevelFailScreenCo(FailReason(sender), known ? 2.0f : 0.0f));
}

Routine LevelManager::LevelClearScreenCo(float delay) {
  co_await WaitSeconds(delay);
  Time::SetTimeScale(0.0f);
  if (GameUI* hud = gameUI.get()) hud->EnableUI(false);

  if (SceneObject* screen = Instantiate(levelClearScreenTemplate))
    if (LevelClearScreen* view = screen->GetComponent<LevelClearScreen>()) {
      Prefs* prefs = Prefs::Instance();
      // Without a preference store nothing was credited: the screen counts
      // up from nothing.
      const int32_t cashAfter = prefs ? prefs->CurrentCash() : levelClearCash + headshotCash;
      view->SetTotalCashTxt(std::to_string(cashAfter - levelClearCash - headshotCash));
      view->SetRewards(levelClearCash, headshotCash, headshotCash / kHeadshotReward, cashAfter);
    }

  // The bookkeeping runs whether or not the screen could be filled.
  LevelLoader* loader = LevelLoader::Instance();
  if (loader) {
    loader->ClearCurrentLevel();
    loader->UnlockNextLevel();
  }
  SetMusicVolume(1.0f);

  Prefs* prefs = Prefs::Instance();
  if (loader && prefs && loader->LevelsCleared() == loader->TotalLevels() && !prefs->IsGameEndPopupShown()) {
    ShowGameEndMsg();
    prefs->SetIsGameEndPopupShown(true);
  }
}

Routine LevelManager::LevelFailScreenCo(std::string reason, float delay) {
  co_await WaitSeconds(delay);
  Time::SetTimeScale(0.0f);
  if (GameUI* hud = gameUI.get()) hud->EnableUI(false);
  if (SceneObject* screen = Instantiate(levelFailScreenTemplate))
    if (LevelFailScreen* view = screen->GetComponent<LevelFailScreen>()) view->SetReasonTxt(reason);
  SetMusicVolume(1.0f);
}

void LevelManager::ShowGameEndMsg() {
  PopupManager* popups = PopupManager::Instance();
  if (!popups) return;
  // The actions reach everything through the singletons: the popup may
  // outlive this level.
  popups->ShowPopup(
      gameEndHeading, gameEndMsg, "MORE GAMES", "RATE US",
      [] {
        PlayButtonSound();
        if (AppStoreManager* store = AppStoreManager::Instance()) store->OpenMoreGames();
        HideDialog();
      },
      [] {
        PlayButtonSound();
        if (AppStoreManager* store = AppStoreManager::Instance()) store->OpenRatingPage();
        HideDialog();
      },
      [] {
        PlayButtonSound();
        HideDialog();
      });
}

}  // namespace fl
