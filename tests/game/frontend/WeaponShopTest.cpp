/*
 * Runs the weapon shop with its real catalogue and checks that screen, stored preferences and
 * display stand agree. A test sets the cash, opens the scene, clicks the weapon, buy and equip
 * buttons, and compares short strings that sum up the row and the offered buttons. Ownership, cash
 * and the equipped weapon live in the preferences and outlast the scene, so a newly opened shop
 * has to reflect them. The bar tests at the end call the scaling function directly, mostly on
 * catalogues small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "game/data/WeaponsInfo.h"
#include "game/frontend/WeaponSelection.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Asset.h"
#include "support/FullDisk.h"

namespace fl {
namespace {

// The shipped shop over the shipped catalogue. Shop positions, cheapest
// first: 0 Carbine (free, the default weapon), 1 SMG 800, 2 Shotgun 1500,
// 3 AssaultRifle 2500, 4 Sniper 4000, 5 LMG 6000.
class WeaponShopTest : public test::MenuTest {
 protected:
  // The order matters: the boot provides the preferences, and the cash has to be stored before the
  // scene opens so that the shop starts with it.
  void OpenShop(int cash = 0) {
    Boot();
    ThePrefs().SetCurrentCash(cash);
    Open("WeaponSelection");
  }
  static WeaponSelection& Shop() { return *FindFirst<WeaponSelection>(); }
  static PopupManager& Popups() { return *PopupManager::Instance(); }
  // Loading the same name again gives the same object, which is why tests can compare pointers
  // with selectedWeapon and why a change made through W() reaches the shop.
  static std::shared_ptr<Weapon> W(const std::string& name) { return Resources::Load<Weapon>("Data/Weapons/" + name); }

  // Which buttons the detail view offers: "buy", "equip" or "" (neither).
  static std::string Offer() {
    const bool buy = Active("BuyWeaponBtn"), equip = Active("EquipBtn");
    // "both" should not occur. It has its own word so that such a state fails a comparison instead
    // of passing as "buy".
    return buy && equip ? "both" : buy ? "buy" : equip ? "equip" : "";
  }
  // The equipped markers along the row, '1' where shown.
  static std::string Markers() {
    std::string out;
    for (const auto& m : Shop().weaponsEquipImgs) out += m->sceneObject().activeSelf() ? '1' : '0';
    return out;
  }
  // The highlighted button along the row, '1' where opaque.
  static std::string Highlight() {
    std::string out;
    // An opacity that is neither the configured one nor 0 gives '?', so a half-finished highlight
    // cannot match an expected string.
    for (const auto& bg : Shop().weaponBtnBGs)
      out += bg->color.a == Shop().weaponBtnBGOpacity ? '1' : (bg->color.a == 0 ? '0' : '?');
    return out;
  }
  // Names of the models on the display stand, not counting those going.
  static std::string Models() {
    std::string out;
    Transform& stand = Shop().weaponsPresenter->transform();
    for (int i = 0; i < stand.childCount(); ++i) {
      SceneObject& m = stand.GetChild(i)->sceneObject();
      // A replaced model stays a child of the stand until its queued destruction is carried out.
      // Leaving it out lets tests check the new model straight after the click.
      if (!m.IsDestroyQueued()) out += (out.empty() ? "" : ",") + m.name();
    }
    return out;
  }
};

TEST_F(WeaponShopTest, AFreshPlayerSeesTheEquippedFreeCarbineOwnedWithNothingToBuy) {
  OpenShop(350);
  EXPECT_EQ(Shop().selectedWeapon, W("Carbine"));
  EXPECT_EQ(TextOf("CashTxt"), "350");
  EXPECT_EQ(TextOf("WeaponName"), "CARBINE");
  EXPECT_EQ(Offer(), "") << "owned and equipped: neither buy nor equip";
  EXPECT_FALSE(Active("PriceTag"));
  EXPECT_EQ(Markers(), "100000");
  EXPECT_EQ(Highlight(), "100000");
  EXPECT_EQ(Models(), "CarbineModel");
  // Each button shows its weapon's picture.
  const auto shop = Shop().weaponsInfo->ShopWeapons();
  // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(Shop().weaponBtnImgs.size(), shop.size());
  for (size_t i = 0; i < shop.size(); ++i) {
    EXPECT_NE(shop[i]->weaponImage, nullptr) << shop[i]->weaponName;
    EXPECT_EQ(Shop().weaponBtnImgs[i]->sprite, shop[i]->weaponImage) << i;
  }
  EXPECT_EQ(AdRequests("interstitial show"), 1u) << "the shop asks for an interstitial when it opens";
}

TEST_F(WeaponShopTest, ShowingAWeaponMovesTheHighlightReplacesTheModelAndFillsTheDetails) {
  OpenShop();
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("WeaponBtn4"));
  EXPECT_EQ(Shop().selectedWeapon, W("Sniper"));
  EXPECT_EQ(TextOf("WeaponName"), "SNIPER");
  EXPECT_EQ(TextOf("WeaponPriceTxt"), "4000");
  EXPECT_TRUE(Active("PriceTag"));
  EXPECT_EQ(Offer(), "buy");
  EXPECT_EQ(Highlight(), "000010");
  EXPECT_EQ(Markers(), "100000") << "the equipped marker stays on the carbine";
  EXPECT_EQ(Models(), "SniperModel");
  // After this frame the carbine's model is really gone, and the same answer as before shows that
  // the new model did not go with it.
  Frames(1);
  EXPECT_EQ(Models(), "SniperModel");
  EXPECT_EQ(ClicksHeard(), clicks + 1);

  // The button of the weapon already shown only clicks.
  ASSERT_TRUE(Click("WeaponBtn4"));
  // Pressing the same button again must neither add a second sniper model nor leave the stand
  // empty.
  EXPECT_EQ(Models(), "SniperModel");
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 2);
}

// Each weapon reads the same on its button and in the detail panel.
TEST_F(WeaponShopTest, TheDetailPanelNamesEachWeaponAsItsButtonDoes) {
  OpenShop();
  // Taken from the catalogue, so a weapon added there is covered too, as long as its button
  // follows the "WeaponBtn" plus index naming.
  const size_t count = Shop().weaponsInfo->ShopWeapons().size();
  for (size_t i = 0; i < count; ++i) {
    const std::string button = "WeaponBtn" + std::to_string(i);
    ASSERT_TRUE(Click(button));
    Transform* label = SceneObject::Find(button)->transform().Find("WeaponLabel");
    ASSERT_NE(label, nullptr) << button;
    EXPECT_EQ(TextOf("WeaponName"), label->sceneObject().GetComponent<Text>()->text) << button;
  }
}

TEST_F(WeaponShopTest, PurchasesSpendExactlyThePriceOrExplainWhyNot) {
  struct Case {
    int button;
    int cash;
    bool bought;
    int cashAfter;
  };
  const Case cases[] = {
      {1, 800, true, 0},      // exactly the price leaves nothing
      {1, 5000, true, 4200},
      {1, 799, false, 799},   // one short: the notice, nothing changes
      {5, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << ", cash " << c.cash);
    // Ends the previous case's engine, since OpenShop boots again. The preference store is not
    // reset here, so purchases from earlier cases are still recorded.
    engine_.reset();
    OpenShop(c.cash);
    const std::string name = Shop().weaponsInfo->ShopWeapons()[static_cast<size_t>(c.button)]->weaponName;
    // The first case buys the SMG, so its ownership has to be taken back for the later ones. This
    // must come before the weapon button is clicked, because that click decides whether buy is
    // offered.
    ThePrefs().SetHasWeaponStatus(name, false);
    ASSERT_TRUE(Click("WeaponBtn" + std::to_string(c.button)));
    ASSERT_TRUE(Click("BuyWeaponBtn"));

    EXPECT_EQ(ThePrefs().HasWeapon(name), c.bought);
    // With 5000 in cash and a price of 800, 4200 remain. With 799 the purchase is refused and the
    // full 799 stay.
    EXPECT_EQ(ThePrefs().CurrentCash(), c.cashAfter);
    EXPECT_EQ(TextOf("CashTxt"), std::to_string(c.cashAfter));
    EXPECT_EQ(ThePrefs().SelectedWeapon(), "Carbine") << "buying never equips";
    EXPECT_EQ(Popups().IsPopupVisible(), !c.bought);
    if (c.bought) {
      EXPECT_EQ(Offer(), "equip");
      EXPECT_TRUE(Active("PriceTag")) << "the tag keeps its state until the weapon is shown again";
      EXPECT_EQ(Markers(), "100000");
    } else {
      PopupHandler& notice = *Popups().popupHandler;
      EXPECT_EQ(notice.headingTxt->text, Shop().noCashHeading);
      EXPECT_EQ(notice.msgTxt->text, Shop().noCashMsg);
      EXPECT_EQ(notice.positiveBtnTxt->text, "OK");
      EXPECT_FALSE(Active("NegativeBtn"));
      EXPECT_FALSE(Active("CloseBtn"));
      EXPECT_EQ(Offer(), "buy");
      // A popup does not close when a button is pressed, so its disappearance shows that the shop
      // gave OK an action that hides it.
      ASSERT_TRUE(Click("PositiveBtn"));
      Frames(1);
      EXPECT_FALSE(Popups().IsPopupVisible());
    }
  }
}

TEST_F(WeaponShopTest, APurchaseTheStoreRefusesKeepsBothTheCashAndTheWeaponAsTheyWere) {
  // Opened again behind the shim, so that its writes can be refused.
  test::FullDisk::Install();
  // The service must let go of the store before the store is destroyed in the next line, or it
  // would be left with a pointer to a dead object.
  PreferenceService::SetCurrent(nullptr);
  store_.reset();
  store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  PreferenceService::SetCurrent(store_.get());
  OpenShop(5000);
  ASSERT_TRUE(Click("WeaponBtn1"));
  {
    // Writes are refused only while this object lives, so the end of the block makes room again
    // for the second attempt.
    test::FullDisk full;
    // Called directly and not through a click, so the exception arrives here and can be checked.
    EXPECT_THROW(Shop().BuyWeapon(W("SMG")), PreferenceStoreError);
  }
  EXPECT_FALSE(ThePrefs().HasWeapon("SMG"));
  EXPECT_EQ(ThePrefs().CurrentCash(), 5000);
  EXPECT_EQ(TextOf("CashTxt"), "5000");
  EXPECT_EQ(Offer(), "buy") << "the shop still offers the weapon";
  // Nothing may stay queued, or the refused purchase could still be written later, once there is
  // room.
  EXPECT_FALSE(store_->HasPendingWrites()) << "a purchase is refused, not held";
  // With room again the same button buys it.
  Shop().BuyWeapon(W("SMG"));
  EXPECT_TRUE(ThePrefs().HasWeapon("SMG"));
  EXPECT_EQ(ThePrefs().CurrentCash(), 4200);
}

TEST_F(WeaponShopTest, EquippingMovesTheMarkerAndHidesTheButtonAndTheNextShopOpensOnIt) {
  OpenShop(3000);
  ASSERT_TRUE(Click("WeaponBtn2"));
  ASSERT_TRUE(Click("BuyWeaponBtn"));
  ASSERT_TRUE(Click("EquipBtn"));
  EXPECT_EQ(ThePrefs().SelectedWeapon(), "Shotgun");
  EXPECT_EQ(Markers(), "001000");
  EXPECT_EQ(Offer(), "");

  // Back on the carbine: owned but no longer equipped, so it can be equipped.
  ASSERT_TRUE(Click("WeaponBtn0"));
  EXPECT_EQ(Offer(), "equip");

  // Opening the scene again builds a new shop that knows only what was stored. From 3000 the
  // shotgun took 1500, which leaves the 1500 shown below.
  Open("WeaponSelection");
  EXPECT_EQ(Shop().selectedWeapon, W("Shotgun"));
  EXPECT_EQ(TextOf("CashTxt"), "1500");
  EXPECT_EQ(Highlight(), "001000");
  EXPECT_FALSE(Active("PriceTag")) << "an owned weapon shows no price";
}

TEST_F(WeaponShopTest, BuyOnAnOwnedWeaponAndEquipOnAMissingOneDoNothing) {
  OpenShop(10000);
  ThePrefs().SetHasWeaponStatus("SMG", true);
  WeaponSelection& shop = Shop();
  shop.SelectWeapon(W("SMG"));
  // Calls the handler directly, since the buy button is not offered for an owned weapon. The cash
  // would cover the price of 800, so an unguarded purchase would show up as 9200.
  shop.BuyWeaponBtn_OnClick();
  EXPECT_EQ(ThePrefs().CurrentCash(), 10000);

  shop.SelectWeapon(W("LMG"));
  // The LMG is not owned, so the handler must leave both the equipped weapon and the ownership as
  // they are.
  shop.EquipBtn_OnClick();
  EXPECT_EQ(ThePrefs().SelectedWeapon(), "Carbine");
  EXPECT_FALSE(ThePrefs().HasWeapon("LMG"));
}

TEST_F(WeaponShopTest, AFreeWeaponNotYetOwnedHasNoPriceTagButCanBeBoughtWithNoCash) {
  OpenShop(0);
  ThePrefs().SetHasWeaponStatus("SMG", false);
  // Alters the shared weapon object itself. It has to happen before the click, which is when the
  // price tag is filled in and shown or hidden.
  W("SMG")->price = 0;
  ASSERT_TRUE(Click("WeaponBtn1"));
  EXPECT_FALSE(Active("PriceTag"));
  // Price and ownership are separate questions: a price of 0 hides the tag, but the weapon still
  // has to be bought before it counts as owned.
  EXPECT_EQ(Offer(), "buy");
  ASSERT_TRUE(Click("BuyWeaponBtn"));
  EXPECT_TRUE(ThePrefs().HasWeapon("SMG"));
  EXPECT_EQ(ThePrefs().CurrentCash(), 0);
}

TEST_F(WeaponShopTest, AStoredSelectionThatNamesNoWeaponOpensOnNothing) {
  Boot();
  ThePrefs().SetSelectedWeapon("Bazooka");
  Open("WeaponSelection");
  // There is no fallback to the default carbine: an unknown name leaves the selection null, and
  // everything that depends on it stays blank.
  EXPECT_EQ(Shop().selectedWeapon, nullptr);
  EXPECT_EQ(Highlight(), "000000");
  EXPECT_EQ(Models(), "");
  EXPECT_EQ(Markers(), "000000");
  EXPECT_EQ(TextOf("WeaponName"), "") << "the detail view as the scene left it";
}

TEST_F(WeaponShopTest, BackLeadsToTheLevelSelectionAndFreeCashAsksForTheVideoWithoutAClick) {
  OpenShop();
  Frames(5);  // the shop's own interstitial has come and gone
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("FreeCoins"));
  EXPECT_EQ(AdRequests("rewarded show"), 1u);
  // A click sound would have been heard by the end of this frame, so the unchanged count is
  // meaningful.
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks);

  ASSERT_TRUE(Click("BackBtn"));
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "LevelSelection");
}

// The bars over small catalogues made in the test.
std::shared_ptr<Weapon> MakeWeapon(const char* name, float damage, int ammo, int magazine, float inaccuracy) {
  auto w = std::make_shared<Weapon>();
  w->weaponName = name;
  w->damage = damage;
  w->ammo = ammo;
  w->magazineSize = magazine;
  w->inaccuracy = inaccuracy;
  return w;
}

TEST(WeaponShopBars, EachBarIsScaledByTheBestWeaponOfItsQuality) {
  WeaponsInfo catalogue;
  auto strong = MakeWeapon("Strong", 100, 10, 40, 0.01f);
  auto weak = MakeWeapon("Weak", 25, 3, 10, 0.04f);
  // The weaker weapon comes first, so the best value has to be searched for and cannot simply be
  // taken from the first entry.
  catalogue.weapons = {weak, strong};

  // The best weapon: a quarter of headroom on three bars, the ammunition's
  // a whole quarter (10 + 2), the magazine none.
  WeaponSelection::Bars best = WeaponSelection::BarsFor(*strong, catalogue);
  // The top of the scale is 100 * 1.25 = 125, and 100 / 125 gives 0.8. For ammunition the headroom
  // is an integer quarter: 10 / 4 is 2, so the scale ends at 12 and not at 12.5.
  EXPECT_FLOAT_EQ(best.damage, 0.8f);
  EXPECT_FLOAT_EQ(best.ammo, 10.0f / 12.0f);
  EXPECT_FLOAT_EQ(best.magazineSize, 1.0f);
  EXPECT_FLOAT_EQ(best.accuracy, 0.8f);

  WeaponSelection::Bars other = WeaponSelection::BarsFor(*weak, catalogue);
  EXPECT_FLOAT_EQ(other.damage, 25.0f / 125.0f);
  EXPECT_FLOAT_EQ(other.ammo, 3.0f / 12.0f);
  EXPECT_FLOAT_EQ(other.magazineSize, 0.25f);
  // Accuracy is the inverse of inaccuracy: 1 / 0.04 = 25 against a best of 1 / 0.01 = 100, so the
  // bar is 25 / 125 = 0.2. A small tolerance allows for rounding in the two divisions.
  EXPECT_NEAR(other.accuracy, (1 / 0.04f) / (100.0f * 1.25f), 1e-6f);
}

TEST(WeaponShopBars, ABestAmmunitionOfThreeHasNoHeadroomAndFillsTheBar) {
  WeaponsInfo catalogue;
  auto only = MakeWeapon("Only", 10, 3, 5, 0.1f);
  catalogue.weapons = {only};
  // In integers 3 / 4 is 0, so the scale ends at 3 and the bar shows 3 / 3.
  EXPECT_FLOAT_EQ(WeaponSelection::BarsFor(*only, catalogue).ammo, 1.0f);
}

TEST(WeaponShopBars, ACatalogueThatDividesByZeroShowsEmptyBars) {
  WeaponsInfo catalogue;
  auto zero = MakeWeapon("Zero", 0, 0, 0, 0);
  catalogue.weapons = {zero};
  // With all values zero the plain formulas would divide 0 by 0 and 1 by 0. A NaN equals nothing,
  // not even itself, so the checks below also prove that none reaches the bars.
  WeaponSelection::Bars bars = WeaponSelection::BarsFor(*zero, catalogue);
  EXPECT_EQ(bars.damage, 0.0f);
  EXPECT_EQ(bars.ammo, 0.0f);
  EXPECT_EQ(bars.magazineSize, 0.0f);
  EXPECT_EQ(bars.accuracy, 0.0f);
}

TEST_F(WeaponShopTest, TheShownWeaponsBarsAreTheComputedOnes) {
  OpenShop();
  ASSERT_TRUE(Click("WeaponBtn3"));
  // Computed from the same catalogue the open shop uses. The first four checks compare the screen
  // with the function, the last three the function with the shipped numbers.
  WeaponSelection::Bars bars = WeaponSelection::BarsFor(*W("AssaultRifle"), *Shop().weaponsInfo);
  EXPECT_FLOAT_EQ(Shop().damageBar->fillAmount(), bars.damage);
  EXPECT_FLOAT_EQ(Shop().ammoBar->fillAmount(), bars.ammo);
  EXPECT_FLOAT_EQ(Shop().magazineSizeBar->fillAmount(), bars.magazineSize);
  EXPECT_FLOAT_EQ(Shop().accuracyBar->fillAmount(), bars.accuracy);
  // Against the shipped best weapons: the sniper's damage (110), the LMG's
  // ammunition (400 + 100) and magazine (100), the sniper's accuracy.
  EXPECT_FLOAT_EQ(bars.damage, 32.0f / 137.5f);
  EXPECT_FLOAT_EQ(bars.ammo, 210.0f / 500.0f);
  EXPECT_FLOAT_EQ(bars.magazineSize, 0.3f);
}

}  // namespace
}  // namespace fl
