#pragma once
// The game's page in the phone's app store and the more-games page: opens
// them, gives out the store link that is shared with friends, and asks the
// player to rate the game. From a set number of launches on the rating
// popup comes at every launch until the player accepts it once.
//
// The store prefix and the more-games address start as the configured ones
// (assets/config.json) unless the scene names others.
#include <cstdint>
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/Singleton.h"
#include "platform/os/OsConfig.h"

namespace fl {

class AppStoreManager : public Component, public Singleton<AppStoreManager> {
 public:
  // Scene settings of the first scene.
  std::string ratePopupHeading;
  std::string ratePopupMsg;
  std::string ratePopupPositiveBtnTxt;
  std::string ratePopupNegativeBtnTxt;
  // The popup is offered only when the launch counter is greater than this.
  int32_t showRatePopupAfterLaunches = 0;
  std::string moreGamesLinkAndroid = ConfiguredOs().moreGamesAddress;

  const std::string k_storeListingVisited = "IsStoreListingVisited";
  // Ends so that the package identifier can follow it directly ("...?id=").
  std::string storeListingLinkPrefixAndroid = ConfiguredOs().storeListingPrefix;

  static void Reflect(Reflector<AppStoreManager>& r);

  // True exactly when "IsStoreListingVisited" holds 1.
  bool IsStoreListingVisited() const;
  void SetIsStoreListingVisited(bool visited);
  // The prefix followed by the application's package identifier.
  std::string StoreListingLink() const;
  const std::string& MoreGamesLink() const { return moreGamesLinkAndroid; }

  // Neither changes anything stored: only accepting the rating popup does.
  void OpenRatingPage();
  // The same; false when the address was refused or could not be handed on.
  bool OpenStoreListing();
  void OpenMoreGames();
  void ShowRatingPopup();

 protected:
  void onCreate() override;
  // The rating offer, before the manager's first frame.
  void onStart() override;
  void onDestroy() override;

 private:
  // The running engine's platform settings (defaults without an engine).
  static const OsConfig& ConfiguredOs();
};

}  // namespace fl
