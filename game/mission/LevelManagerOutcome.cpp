// What follows a mission's conclusion: the cash of a clear, the frozen game
// behind a result screen, the progress bookkeeping and, once in the whole
// game, the popup that greets the clear of the last level. The two handlers
// run inside ConcludeMission; everything on screen waits for the delay in
// game time.
//
// A clear's whole result (the cash, the cleared mark, the next level's
// unlock) is stored in one commit at the moment of the last kill, not the
// unlock two seconds later with the screen: a player who pauses and goes
// home in between, or whose phone takes the game away, keeps all of it or
// none. A store that refuses the commit (a full disk) never stops the
// game: it holds the result in memory until it can take it, and the clear
// screen says that the progress is not saved yet.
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
#include "platform/prefs/PreferenceService.h"

namespace fl {

namespace {
constexpr int32_t kLevelClearReward = 1000;

void PlayDialogButtonSound() {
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
  Prefs* prefs = Prefs::Instance();
  if (prefs && PreferenceService::Current()) {
    cashBeforeClear_ = prefs->CurrentCash();
    PreferenceTransaction tx;
    prefs->SetCurrentCash(Prefs::AddCash(cashBeforeClear_, static_cast<int64_t>(levelClearCash) + headshotCash));
    // The result is judged at the last kill too: what happens during the
    // delay before the screen does not change it.
    if (LevelLoader* loader = LevelLoader::Instance()) {
      loader->ClearCurrentLevel();
      loader->UnlockNextLevel();
      int32_t enemies = 0;
      if (EnemySpawner* spawner = enemySpawner.get())
        for (const Ref<EnemyWave>& wave : spawner->enemyWaves)
          if (EnemyWave* w = wave.get()) enemies += static_cast<int32_t>(w->enemies.size());
      PlayerCharacter* body = player.get();
      const float health = body ? body->hitPoints() : 0.0f;
      const float maxHealth = body ? body->maxHitPoints : 0.0f;
      prefs->RecordLevelStars(loader->GetLevelIdx(),
                              MissionStars(health, maxHealth, headshotCash / LevelManager::kHeadshotReward, enemies));
    }
    tx.CommitOrKeep();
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

  Prefs* prefs = PreferenceService::Current() ? Prefs::Instance() : nullptr;
  if (SceneObject* screen = Instantiate(levelClearScreenTemplate))
    if (LevelClearScreen* view = screen->GetComponent<LevelClearScreen>()) {
      // Without a preference store nothing was credited: the screen counts
      // up from nothing. Held writes read back like stored ones.
      const int32_t cashAfter =
          prefs ? prefs->CurrentCash() : Prefs::AddCash(levelClearCash, static_cast<int64_t>(headshotCash));
      view->SetTotalCashTxt(std::to_string(prefs ? cashBeforeClear_ : 0));
      view->SetRewards(levelClearCash, headshotCash, headshotCash / LevelManager::kHeadshotReward, cashAfter);
    }

  SetMusicVolume(1.0f);

  LevelLoader* loader = LevelLoader::Instance();
  if (loader && prefs && loader->LevelsCleared() == loader->TotalLevels() && !prefs->IsGameEndPopupShown()) {
    ShowGameEndMsg();
    PreferenceTransaction tx;
    prefs->SetIsGameEndPopupShown(true);
    tx.CommitOrKeep();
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
        PlayDialogButtonSound();
        if (AppStoreManager* store = AppStoreManager::Instance()) store->OpenMoreGames();
        HideDialog();
      },
      [] {
        PlayDialogButtonSound();
        if (AppStoreManager* store = AppStoreManager::Instance()) store->OpenRatingPage();
        HideDialog();
      },
      [] {
        PlayDialogButtonSound();
        HideDialog();
      });
}

}  // namespace fl
