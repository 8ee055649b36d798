/*
 * Checks when the rating offer comes up, what its buttons do and which addresses the store manager
 * hands to the system. A test puts the launch counter and the visited flag into the preference
 * store, launches the boot scene, clicks a popup button by its object name and reads back the
 * flag, the log and the popup. The store outlives the engine, so a second launch sees what the
 * first one wrote, and cases in a loop must write both values afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "game/presentation/PopupManager.h"
#include "game/services/AppStoreManager.h"
#include "platform/os/OsServices.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl {
namespace {

// The first scene's part that the rating offer needs: the launch counter,
// the dialog and the button sound, then the store manager.
constexpr const char* kBootScene = R"({"objects": [
  {"name": "Prefs", "components": [{"type": "Prefs", "defaultWeapon": "Carbine"}]},
  {"name": "PopupManager", "components": [{"type": "PopupManager", "popupTemplate": {"template": "Templates/Popup"}}]},
  {"name": "AudioManager", "components": [{"type": "AudioManager",
     "soundsSource": {"ref": "/AudioManager/SoundsSource", "component": "AudioSource"},
     "btnSound": {"asset": "sounds/button_click"}}],
   "children": [{"name": "SoundsSource", "components": [{"type": "AudioSource"}]}]},
  {"name": "AppStoreManager", "components": [{"type": "AppStoreManager",
     "ratePopupHeading": "RATE US", "ratePopupMsg": "Do you like it?",
     "ratePopupPositiveBtnTxt": "RATE", "ratePopupNegativeBtnTxt": "LATER",
     "showRatePopupAfterLaunches": 3}]}
]})";

class AppStoreManagerTest : public test::ServicesTest {
 protected:
  // One launch of the game: a fresh engine over the same store.
  void Launch() {
    // The old engine goes first, so that no manager or popup of the last run is left. Loading the
    // scene then counts the launch: a stored 3 becomes 4 before the offer is decided.
    engine_.reset();
    WriteScene("Boot", kBootScene);
    Load("Boot");
    Frames(1);
  }
  // A missing popup manager counts as no popup, so a check for false also holds in a scene without
  // one.
  static bool PopupUp() { return PopupManager::Instance() && PopupManager::Instance()->IsPopupVisible(); }
  static std::string Label(const char* name) {
    SceneObject* o = SceneObject::Find(name);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
};

// The offer needs a counter above the scene's 3, after this launch has been added. A stored 2
// becomes 3 and gives nothing, while a stored 3 becomes 4 and gives the popup, unless the flag is
// exactly 1.
TEST_F(AppStoreManagerTest, TheRatingPopupComesFromTheLaunchAfterTheThresholdUntilAccepted) {
  struct Case {
    int launchesBefore;     // the counter as the previous run left it
    const char* visited;    // stored "IsStoreListingVisited", or null
    bool offered;
  };
  const Case cases[] = {
      {0, nullptr, false}, {2, nullptr, false},  // launches 1 and 3: not greater than 3
      {3, nullptr, true},  {9, nullptr, true},   // launches 4 and 10
      {3, "1", false},                           // accepted once: never again
      {3, "2", true},      {3, "0", true},       // only 1 counts as visited
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.launchesBefore << " " << (c.visited ? c.visited : "-"));
    store_->SetInt("LaunchCounter", c.launchesBefore);
    // Null is written as 0 and not skipped, because the store still holds the flag of the case
    // before.
    store_->SetInt("IsStoreListingVisited", c.visited ? std::stoi(c.visited) : 0);
    Launch();
    EXPECT_EQ(PopupUp(), c.offered);
    if (c.offered) {
      EXPECT_EQ(Label("HeadingTxt"), "RATE US");
      EXPECT_EQ(Label("MsgTxt"), "Do you like it?");
      EXPECT_EQ(Label("PositiveBtnTxt"), "RATE");
      EXPECT_EQ(Label("NegativeBtnTxt"), "LATER");
    }
  }
}

TEST_F(AppStoreManagerTest, AcceptingOpensTheStorePageAndEndsTheOffers) {
  store_->SetInt("LaunchCounter", 3);
  Launch();
  ASSERT_TRUE(PopupUp());
  // The click opens the address and sets the flag at once, but the popup's objects need the frames
  // below to go away.
  ASSERT_TRUE(UiSystem::Get().ClickButton("PositiveBtn"));
  EXPECT_EQ(LogCount("open-address: market://details?id=org.example.shooter"), 1u);
  EXPECT_EQ(Stored("IsStoreListingVisited"), "1");
  Frames(2);
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(SceneObject::Find("PositiveBtn"), nullptr);

  // The counter is now 5, well over the threshold, so the flag alone holds the offer back.
  Launch();
  EXPECT_FALSE(PopupUp());
}

// With a store application the store's own scheme is used, otherwise the web address with the same
// package id. The flag follows the answer of whatever opens the address, so a failed attempt
// leaves the offer open for the next launch.
TEST_F(AppStoreManagerTest, EachPlatformOpensTheListingItCanAndOnlyAnOpenedOneCountsAsVisited) {
  struct Case {
    const char* what;
    bool storeApp;   // a phone (and a headless run) has the store application
    bool opens;      // the platform hands the address on
    const char* address;
    const char* visited;
  };
  const Case cases[] = {
      {"phone", true, true, "market://details?id=org.example.shooter", "1"},
      {"desktop or browser", false, true, "https://forwardline.example.org/app?id=org.example.shooter", "1"},
      {"nothing could open it", false, false, "https://forwardline.example.org/app?id=org.example.shooter", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_->SetInt("LaunchCounter", 3);
    store_->SetInt("IsStoreListingVisited", 0);
    Launch();
    std::vector<std::string> opened;
    OsServices& os = OsServices::Get();
    os.SetHasStoreApp(c.storeApp);
    os.SetOpensWithSystemBrowser(true);
    // The hook stands in for the system: it records the address and its result says whether
    // something opened. It refers to variables of this turn of the loop and must not be called
    // after it.
    os.SetOpenHook([&](const std::string& address) {
      opened.push_back(address);
      return c.opens;
    });
    ASSERT_TRUE(PopupUp());
    ASSERT_TRUE(UiSystem::Get().ClickButton("PositiveBtn"));
    EXPECT_EQ(opened, std::vector<std::string>{c.address});
    EXPECT_EQ(Stored("IsStoreListingVisited"), c.visited);
    Frames(2);
    EXPECT_FALSE(PopupUp());
    // The offer comes back on the next launch only when nothing opened.
    Launch();
    // The counter has gone from 3 to 5 over the two launches, so only the flag decides here.
    EXPECT_EQ(PopupUp(), std::string(c.visited) == "0");
  }
}

// Both ways of refusing close the popup, open no address and keep the flag at 0. The counter goes
// from 5 to 6 and then 7, so the offer returns on the next launch.
TEST_F(AppStoreManagerTest, DecliningOrClosingChangesNothingStored) {
  for (const char* button : {"NegativeBtn", "CloseBtn"}) {
    SCOPED_TRACE(button);
    store_->SetInt("LaunchCounter", 5);
    store_->SetInt("IsStoreListingVisited", 0);
    Launch();
    ASSERT_TRUE(PopupUp());
    ASSERT_TRUE(UiSystem::Get().ClickButton(button));
    Frames(2);
    EXPECT_FALSE(PopupUp());
    EXPECT_EQ(Stored("IsStoreListingVisited"), "0");
    EXPECT_EQ(LogCount("open-address: market://details?id=org.example.shooter"), 0u);

    Launch();
    EXPECT_TRUE(PopupUp());
  }
}

// Opening the pages directly does not touch the flag. It stays absent from the store, which reads
// as not visited, until the setter writes 1 or 0.
TEST_F(AppStoreManagerTest, OpeningThePagesElsewhereLeavesTheFlag) {
  Launch();
  AppStoreManager* store = AppStoreManager::Instance();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->StoreListingLink(), "market://details?id=org.example.shooter");
  EXPECT_EQ(store->MoreGamesLink(), "https://example.org/more");
  store->OpenRatingPage();
  store->OpenMoreGames();
  EXPECT_EQ(LogCount("open-address: market://details?id=org.example.shooter"), 1u);
  EXPECT_EQ(LogCount("open-address: https://example.org/more"), 1u);
  EXPECT_FALSE(store->IsStoreListingVisited());
  EXPECT_EQ(Stored("IsStoreListingVisited"), "absent");

  store->SetIsStoreListingVisited(true);
  EXPECT_EQ(Stored("IsStoreListingVisited"), "1");
  EXPECT_TRUE(store->IsStoreListingVisited());
  store->SetIsStoreListingVisited(false);
  EXPECT_EQ(Stored("IsStoreListingVisited"), "0");
}

TEST_F(AppStoreManagerTest, TheSceneMayNameItsOwnAddresses) {
  WriteScene("Own", R"({"objects": [{"name": "AppStoreManager", "components": [{"type": "AppStoreManager",
      "storeListingLinkPrefixAndroid": "https://store.example.org/app?id=",
      "moreGamesLinkAndroid": "ftp://example.org/more"}]}]})");
  Load("Own");
  AppStoreManager* store = AppStoreManager::Instance();
  ASSERT_NE(store, nullptr);
  // The link is the scene's prefix followed directly by the config's package id, so a prefix has
  // to end where the id begins.
  EXPECT_EQ(store->StoreListingLink(), "https://store.example.org/app?id=org.example.shooter");
  // Only http, https and the store's own scheme are opened.
  store->OpenMoreGames();
  EXPECT_EQ(LogCount("open-address: ftp://example.org/more"), 0u);
  EXPECT_TRUE(log_.Contains("open-address refused"));
}

// The first manager outlives the scene change, and the copy that comes with the reloaded scene
// gives way to it.
TEST_F(AppStoreManagerTest, ALaterCopyRemovesItselfAndOffersNothing) {
  store_->SetInt("LaunchCounter", 3);
  Launch();
  AppStoreManager* first = AppStoreManager::Instance();
  ASSERT_TRUE(PopupUp());
  // Takes down the first manager's popup, so that one seen after the reload could only come from
  // the copy.
  PopupManager::Instance()->HidePopup();
  Frames(1);
  SceneManager::SetBuildList({"Boot"});
  ASSERT_TRUE(SceneManager::LoadScene("Boot"));
  // Leaves time for the scene to change and for the copy to be removed before the managers are
  // counted.
  Frames(3);
  EXPECT_EQ(AppStoreManager::Instance(), first);
  EXPECT_FALSE(PopupUp());
  int managers = 0;
  for (AppStoreManager* m : FindAll<AppStoreManager>()) managers += m != nullptr;
  EXPECT_EQ(managers, 1);
}

}  // namespace
}  // namespace fl
