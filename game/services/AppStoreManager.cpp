#include "game/services/AppStoreManager.h"

#include "game/data/Prefs.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/os/OsServices.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {

void AppStoreManager::Reflect(Reflector<AppStoreManager>& r) {
  r.Field("ratePopupHeading", &AppStoreManager::ratePopupHeading);
  r.Field("ratePopupMsg", &AppStoreManager::ratePopupMsg);
  r.Field("ratePopupPositiveBtnTxt", &AppStoreManager::ratePopupPositiveBtnTxt);
  r.Field("ratePopupNegativeBtnTxt", &AppStoreManager::ratePopupNegativeBtnTxt);
  r.Field("showRatePopupAfterLaunches", &AppStoreManager::showRatePopupAfterLaunches);
  r.Field("moreGamesLinkAndroid", &AppStoreManager::moreGamesLinkAndroid);
  r.Field("storeListingLinkPrefixAndroid", &AppStoreManager::storeListingLinkPrefixAndroid);
  r.Method("OpenRatingPage", &AppStoreManager::OpenRatingPage);
  r.Method("OpenMoreGames", &AppStoreManager::OpenMoreGames);
  r.Method("ShowRatingPopup", &AppStoreManager::ShowRatingPopup);
}

const OsConfig& AppStoreManager::ConfiguredOs() {
  static const OsConfig defaults;
  return Engine::Current() ? OsServices::Get().config() : defaults;
}

void AppStoreManager::onCreate() {
  if (!ClaimInstance(this)) return;
}

void AppStoreManager::onDestroy() { ReleaseInstance(this); }

void AppStoreManager::onStart() {
  // A copy that lost the claim is already deactivated and never starts;
  // the check keeps the offer to the registered manager all the same.
  if (Instance() != this) return;
  Prefs* prefs = Prefs::Instance();
  if (!prefs) return;
  if (prefs->LaunchCounter() <= showRatePopupAfterLaunches) return;
  if (IsStoreListingVisited()) return;
  ShowRatingPopup();
}

bool AppStoreManager::IsStoreListingVisited() const {
  const PreferenceStore* store = PreferenceService::Current();
  return store && store->GetInt(k_storeListingVisited, 0) == 1;
}

void AppStoreManager::SetIsStoreListingVisited(bool visited) {
  PreferenceStore* store = PreferenceService::Current();
  if (!store) throw PreferenceStoreError("no preference store is open");
  store->SetInt(k_storeListingVisited, visited ? 1 : 0);
}

std::string AppStoreManager::StoreListingLink() const {
  const OsServices& os = OsServices::Get();
  // The Android prefix is the store application's scheme; a platform
  // without the application gets the store's web page instead.
  return (os.hasStoreApp() ? storeListingLinkPrefixAndroid : os.config().storeWebListingPrefix) + os.PackageId();
}

void AppStoreManager::OpenRatingPage() { OpenStoreListing(); }

bool AppStoreManager::OpenStoreListing() { return OsServices::Get().OpenAddress(StoreListingLink()); }

void AppStoreManager::OpenMoreGames() { OsServices::Get().OpenAddress(moreGamesLinkAndroid); }

void AppStoreManager::ShowRatingPopup() {
  PopupManager* popups = PopupManager::Instance();
  if (!popups) return;
  // The actions outlive nothing they touch: the popup goes with its scene
  // and this manager survives every scene, but a handle keeps them honest.
  Ref<AppStoreManager> self(this);
  auto decline = [] {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
    if (PopupManager* p = PopupManager::Instance()) p->HidePopup();
  };
  auto accept = [self] {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
    // Only a page that was handed on counts as visited: one that could not
    // be opened leaves the offer for a later launch.
    if (AppStoreManager* m = self.get(); m && m->OpenStoreListing()) m->SetIsStoreListingVisited(true);
    if (PopupManager* p = PopupManager::Instance()) p->HidePopup();
  };
  popups->ShowPopup(ratePopupHeading, ratePopupMsg, ratePopupPositiveBtnTxt, ratePopupNegativeBtnTxt, accept, decline,
                    decline);
}

FL_REGISTER_COMPONENT(AppStoreManager)

}  // namespace fl
