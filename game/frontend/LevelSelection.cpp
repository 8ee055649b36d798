/*
 * Runs the level choice screen: shows the cash and the grid of levels, holds one selected level
 * and starts it. Start-up loads the level and weapon catalogues before the first selection,
 * because selecting fills the detail texts from them. Level clicks and the start-up choice both go
 * through SelectLevel, which turns down a locked level and otherwise repaints the grid. The start
 * button then weighs the equipped weapon against the recommended one and either loads the level or
 * asks through a popup first. Levels are zero-based indices here; LevelLoader alone turns them
 * into build indices.
 */
#include "game/frontend/LevelSelection.h"

#include "game/data/Prefs.h"
#include "game/frontend/FrontendCalls.h"
#include "game/frontend/LevelLoader.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace fl {

namespace {

void HidePopup() {
  if (PopupManager* popups = PopupManager::Instance()) popups->HidePopup();
}

void GoToWeaponSelection() {
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToWeaponSelection();
}

// Zero without a loader, so the repaint loop in SelectLevel touches no grid entry.
int TotalLevels() {
  LevelLoader* loader = LevelLoader::Instance();
  return loader ? loader->TotalLevels() : 0;
}

bool IsLevelUnlocked(int levelIdx) {
  LevelLoader* loader = LevelLoader::Instance();
  return loader && loader->IsLevelUnlocked(levelIdx);
}

// The grid lists come from the scene and may be shorter than the level count; an index past the
// end or an unset slot gives null, and the caller skips that element.
template <class T>
T* At(const std::vector<Ref<T>>& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

}  // namespace

void LevelSelection::Reflect(Reflector<LevelSelection>& r) {
  r.Field("cashTxt", &LevelSelection::cashTxt);
  r.Field("levelsScrollRect", &LevelSelection::levelsScrollRect);
  r.Field("levelBGImgs", &LevelSelection::levelBGImgs);
  r.Field("levelNumberTxts", &LevelSelection::levelNumberTxts);
  r.Field("levelStarsTxts", &LevelSelection::levelStarsTxts);
  r.Field("levelNameTxt", &LevelSelection::levelNameTxt);
  r.Field("levelObjectiveTxt", &LevelSelection::levelObjectiveTxt);
  r.Field("normalLvlBG", &LevelSelection::normalLvlBG);
  r.Field("selectedLvlBG", &LevelSelection::selectedLvlBG);
  r.Field("lockedLvlBG", &LevelSelection::lockedLvlBG);
  r.Field("completionRewardTxt", &LevelSelection::completionRewardTxt);
  r.Field("headshotRewardTxt", &LevelSelection::headshotRewardTxt);
  r.Field("levelLockedHeading", &LevelSelection::levelLockedHeading);
  r.Field("levelLockedMsg", &LevelSelection::levelLockedMsg);
  r.Field("weaponWarningHeading", &LevelSelection::weaponWarningHeading);
  r.Field("weaponWarningMsg", &LevelSelection::weaponWarningMsg);
  r.Method("Level_OnClick", &LevelSelection::Level_OnClick);
  r.Method("StartBtn_OnClick", &LevelSelection::StartBtn_OnClick);
  r.Method("WeaponsBtn_OnClick", &LevelSelection::WeaponsBtn_OnClick);
  r.Method("BackBtn_OnClick", &LevelSelection::BackBtn_OnClick);
  r.Method("SelectLevel", &LevelSelection::SelectLevel);
  r.Method("ScrollToCurrentLevel", &LevelSelection::ScrollToCurrentLevel);
}

void LevelSelection::onStart() {
  // Scene loads leave the time scale as it was, so a pause or slow motion from the previous scene
  // would otherwise carry on here.
  Time::SetTimeScale(1);
  levelsInfo = Resources::Load<LevelsInfo>(LevelsInfo::kResourcePath);
  weaponsInfo = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  Prefs* prefs = Prefs::Instance();
  SetCashTxt(std::to_string(prefs ? prefs->CurrentCash() : 0));
  // Must come after the catalogue loads, which fill the details, and before the scroll, which
  // reads the selected index.
  if (LevelLoader* loader = LevelLoader::Instance()) SelectLevel(loader->GetCurrentLevel());
  ScrollToCurrentLevel();
  if (AudioManager* audio = AudioManager::Instance()) audio->SetBGMusicVolume(1);
}

// Null covers a catalogue that did not load, an index outside it and an empty slot alike, so
// callers need one test.
std::shared_ptr<Level> LevelSelection::LevelAt(int levelIdx) const {
  if (!levelsInfo || levelIdx < 0 || levelIdx >= static_cast<int>(levelsInfo->levels.size())) return nullptr;
  return levelsInfo->levels[static_cast<size_t>(levelIdx)];
}

// The argument is the zero-based index despite its name: the third level passes 2.
void LevelSelection::Level_OnClick(int levelNumber) {
  frontend::PlayBtnSound();
  SelectLevel(levelNumber);
}

void LevelSelection::SelectLevel(int levelIdx) {
  // Choosing the selected level again repaints nothing.
  if (levelIdx == selectedLvlIdx) return;
  if (!IsLevelUnlocked(levelIdx)) {
    if (PopupManager* popups = PopupManager::Instance())
      popups->ShowPopup(
          levelLockedHeading, levelLockedMsg, "OK", "",
          [] {
            frontend::PlayBtnSound();
            HidePopup();
          },
          nullptr, nullptr);
    // The earlier selection stays, with its highlight and details; the popup's button only closes
    // it.
    return;
  }
  selectedLvlIdx = levelIdx;
  const int total = TotalLevels();
  for (int i = 0; i < total; ++i) {
    // The selected level has just passed the lock test, so it is not looked up again.
    const bool unlocked = i == selectedLvlIdx || IsLevelUnlocked(i);
    if (Image* bg = At(levelBGImgs, i))
      bg->sprite = i == selectedLvlIdx ? selectedLvlBG : (unlocked ? normalLvlBG : lockedLvlBG);
    if (Text* number = At(levelNumberTxts, i)) number->sceneObject().SetActive(unlocked);
    // A locked level shows no stars even if a result is stored for it.
    if (Text* stars = At(levelStarsTxts, i)) {
      Prefs* prefs = Prefs::Instance();
      stars->text = StarsText(prefs && unlocked ? prefs->LevelStars(i) : 0);
    }
  }
  UpdateLvlInfo(selectedLvlIdx);
}

void LevelSelection::UpdateLvlInfo(int levelNumber) {
  std::shared_ptr<Level> level = LevelAt(levelNumber);
  // Without a catalogue entry the detail texts keep what they last showed, though the selection
  // has already moved.
  if (!level) return;
  if (completionRewardTxt) completionRewardTxt->text = std::to_string(level->clearReward);
  if (headshotRewardTxt) headshotRewardTxt->text = std::to_string(level->rewardPerHeadshot);
  // Shown counting from one: index 0 with no name reads "1. MISSION".
  if (levelNameTxt)
    levelNameTxt->text = std::to_string(levelNumber + 1) + ". " + (level->levelName.empty() ? "MISSION" : level->levelName);
  if (levelObjectiveTxt) levelObjectiveTxt->text = level->levelObjective;
}

// Two stars give two filled and one hollow; no result gives an empty text rather than three hollow
// stars, and anything above three shows as three.
std::string LevelSelection::StarsText(int stars) {
  if (stars <= 0) return "";
  constexpr int kMaxStars = 3;
  std::string text;
  for (int i = 0; i < kMaxStars; ++i) text += i < stars ? "\u2605" : "\u2606";
  return text;
}

void LevelSelection::ScrollToCurrentLevel() {
  if (!levelsScrollRect) return;
  // Integer division gives the row. If a row held 5 of 20 levels, level 7 would be in row 1 with
  // last row 3, a third of the way down.
  const int row = selectedLvlIdx / kLevelsPerRow;
  const int lastRow = (TotalLevels() - 1) / kLevelsPerRow;
  // Everything in the first row: the top of the list.
  ScrollTo(levelsScrollRect.get(), lastRow == 0 ? 0.0f : static_cast<float>(row) / static_cast<float>(lastRow));
}

// The value runs from 0 at the top to 1 at the bottom, while the view counts the other way, so 0
// becomes 1.
void LevelSelection::ScrollTo(ScrollView* view, float value) {
  if (view) view->SetVerticalNormalizedPosition(1.0f - value);
}

void LevelSelection::SetCashTxt(const std::string& txt) {
  if (cashTxt) cashTxt->text = txt;
}

void LevelSelection::StartBtn_OnClick() {
  frontend::PlayBtnSound();
  std::shared_ptr<Level> level = LevelAt(selectedLvlIdx);
  if (!level) return;
  // Strength is judged by price alone, and an equal price passes. A level
  // that recommends nothing asks for nothing; a selection that names no
  // weapon counts as the cheapest.
  const int32_t recommended = level->recommendedWeapon ? level->recommendedWeapon->price : 0;
  std::shared_ptr<Weapon> equipped = weaponsInfo ? weaponsInfo->SelectedWeapon() : nullptr;
  const int32_t equippedPrice = equipped ? equipped->price : 0;
  // With a recommended weapon priced 500, an equipped one at 500 starts the level and one at 499
  // brings up the warning.
  if (equippedPrice >= recommended) {
    LoadSelectedLevel();
    return;
  }
  PopupManager* popups = PopupManager::Instance();
  if (!popups) return;
  // The popup keeps its callbacks after this function returns, so the screen is captured as a Ref
  // and tested before use instead of as a bare pointer.
  Ref<LevelSelection> self = this;
  popups->ShowPopup(
      weaponWarningHeading, weaponWarningMsg, "WEAPONS", "START",
      [] {
        frontend::PlayBtnSound();
        HidePopup();
        GoToWeaponSelection();
      },
      [self] {
        frontend::PlayBtnSound();
        HidePopup();
        if (self) self->LoadSelectedLevel();
      },
      [] {
        frontend::PlayBtnSound();
        HidePopup();
      });
}

// Passes the level index, not a build index: with firstLevelIndex 3, level 2 opens scene 5. This
// route also brings up the loading screen, which the menu changes do not.
void LevelSelection::LoadSelectedLevel() {
  if (LevelLoader* loader = LevelLoader::Instance()) loader->LoadLevel(selectedLvlIdx);
}

void LevelSelection::WeaponsBtn_OnClick() {
  frontend::PlayBtnSound();
  GoToWeaponSelection();
}

void LevelSelection::BackBtn_OnClick() {
  frontend::PlayBtnSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToMainMenu();
}

FL_REGISTER_COMPONENT(LevelSelection)

}  // namespace fl
