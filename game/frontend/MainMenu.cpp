/*
 * Runs the main menu: each button handler plays the click sound and hands the work to a manager or
 * to the operating system's services. Managers are looked up at each use and may be absent, in
 * which case that action is skipped. On start the menu restores the music volume and shows a
 * pending notice about the saved progress; each frame it reads the back key, which closes a
 * visible popup or else asks whether to quit.
 */
#include "game/frontend/MainMenu.h"

#include "game/data/Prefs.h"
#include "game/frontend/FrontendCalls.h"
#include "game/frontend/LevelLoader.h"
#include "game/frontend/Settings.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "game/services/AppStoreManager.h"
#include "game/services/ShareManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/os/OsServices.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {

namespace {

constexpr const char* kShareText = "I'm playing this game:";
constexpr const char* kShareChooserTitle = "Share via...";

void QuitApplication() { OsServices::Get().QuitApplication(); }

}  // namespace

void MainMenu::Reflect(Reflector<MainMenu>& r) {
  r.Field("exitHeading", &MainMenu::exitHeading);
  r.Field("exitMsg", &MainMenu::exitMsg);
  r.Field("settingsTemplate", &MainMenu::settingsTemplate).Required();
  r.Field("storeNoticeTxt", &MainMenu::storeNoticeTxt);
  r.Method("PlayBtn_OnClick", &MainMenu::PlayBtn_OnClick);
  r.Method("SettingsBtn_OnClick", &MainMenu::SettingsBtn_OnClick);
  r.Method("ApplicationQuitBtn_OnClick", &MainMenu::ApplicationQuitBtn_OnClick);
  r.Method("ShareBtn_OnClick", &MainMenu::ShareBtn_OnClick);
  r.Method("RateUsBtn_OnClick", &MainMenu::RateUsBtn_OnClick);
  r.Method("PrivacyPolicyBtn_OnClick", &MainMenu::PrivacyPolicyBtn_OnClick);
}

void MainMenu::onStart() {
  if (AudioManager* audio = AudioManager::Instance()) audio->SetBGMusicVolume(1);
  // Told once per launch, at the first visit of the menu.
  PreferenceStore* store = PreferenceService::Current();
  // The label is checked before the recovery is taken, so a menu without one does not use the
  // notice up.
  Text* notice = storeNoticeTxt.get();
  if (!store || !notice) return;
  if (std::optional<PreferenceStore::Recovery> recovery = store->TakeRecovery()) {
    notice->text = StoreNotice(*recovery);
    notice->sceneObject().SetActive(true);
  }
}

// The kind is tested first, because nothing is kept from a foreign file and its key list has no
// say in the text. For a damaged store the list decides: an empty description gives the "nothing
// could be kept" sentence, otherwise the description is set between "Kept what could be read: "
// and the full stop.
std::string MainMenu::StoreNotice(const PreferenceStore::Recovery& recovery) {
  if (recovery.kind == PreferenceStore::Recovery::Kind::Foreign)
    return "Another program's file was where your progress is saved. It was moved aside, untouched; the game "
           "starts fresh.";
  const std::string kept = Prefs::DescribeKept(recovery.keptKeys);
  if (kept.empty()) return "Your saved progress was damaged and nothing of it could be kept; the game starts fresh.";
  return "Your saved progress was damaged. Kept what could be read: " + kept + ".";
}

// One press does one thing: after hiding a popup it returns, so the same press cannot open the
// exit question as well. Without a popup manager the key does nothing.
void MainMenu::onUpdate() {
  if (!Input::BackPressed()) return;
  PopupManager* popups = PopupManager::Instance();
  if (!popups) return;
  if (popups->IsPopupVisible()) {
    popups->HidePopup();
    return;
  }
  ShowExitPopup();
}

// The button actions capture nothing and look the popup manager up again when pressed, so they
// hold no pointer to this menu.
void MainMenu::ShowExitPopup() {
  PopupManager* popups = PopupManager::Instance();
  if (!popups) return;
  popups->ShowPopup(
      exitHeading, exitMsg, "YES", "NO",
      [] {
        frontend::PlayBtnSound();
        QuitApplication();
      },
      [] {
        frontend::PlayBtnSound();
        if (PopupManager* p = PopupManager::Instance()) p->HidePopup();
      },
      nullptr);
}

void MainMenu::PlayBtn_OnClick() {
  frontend::PlayBtnSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToLevelSelection();
}

void MainMenu::SettingsBtn_OnClick() {
  frontend::PlayBtnSound();
  SceneObject* panel = Instantiate(settingsTemplate);
  if (!panel) return;
  if (Settings* settings = panel->GetComponent<Settings>()) {
    // Each panel's done button closes that panel and no other, so two
    // panels opened one after the other close one by one.
    Ref<SceneObject> self = panel;
    // The action captures a reference that is tested before use, so pressing done after the panel
    // has gone destroys nothing.
    settings->SetDoneBtnAction([self] {
      frontend::PlayBtnSound();
      if (self) Destroy(self.get());
    });
  }
}

// Quits at once; within this class only the back key goes through the confirmation.
void MainMenu::ApplicationQuitBtn_OnClick() {
  frontend::PlayBtnSound();
  QuitApplication();
}

void MainMenu::ShareBtn_OnClick() {
  frontend::PlayBtnSound();
  if (ShareManager* share = ShareManager::Instance()) share->Share(kShareText, true, "", kShareChooserTitle);
}

void MainMenu::RateUsBtn_OnClick() {
  frontend::PlayBtnSound();
  if (AppStoreManager* store = AppStoreManager::Instance()) store->OpenRatingPage();
}

void MainMenu::PrivacyPolicyBtn_OnClick() {
  frontend::PlayBtnSound();
  // The maker's page is a setting of the application, not of the scene.
  OsServices& os = OsServices::Get();
  os.OpenAddress(os.PrivacyPolicyAddress());
}

FL_REGISTER_COMPONENT(MainMenu)

}  // namespace fl
