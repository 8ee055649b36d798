/*
 * Checks the queries of WeaponsInfo, a list of weapons searched for the best in one property, the
 * shop's selection, the selected weapon and the secondary one. Catalogues are built in memory from
 * short rows, and results are compared as pointers into the catalogue or as names. Only
 * SelectedWeapon depends on anything outside the list: it takes the name from the running Prefs,
 * which the fixture starts over an empty store.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Prefs.h"
#include "game/data/WeaponsInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/prefs/PreferenceService.h"
#include "support/TempDir.h"

namespace fl {
namespace {

// Rows fill this by position, so reordering the fields would silently change every table below:
// {"Carbine", 0, 20, 100, 30, 0.5f} is price 0, damage 20, ammo 100, magazine 30 and inaccuracy
// 0.5.
struct Stats {
  const char* name;
  int32_t price = 0;
  float damage = 0;
  int32_t ammo = 0;
  int32_t magazineSize = 0;
  float inaccuracy = 1;  // a poor spread unless a case says otherwise
  bool availableInShop = true;
  bool isSecondary = false;
};

std::shared_ptr<Weapon> MakeWeapon(const Stats& s) {
  auto w = std::make_shared<Weapon>();
  w->weaponName = s.name;
  w->price = s.price;
  w->damage = s.damage;
  w->ammo = s.ammo;
  w->magazineSize = s.magazineSize;
  w->inaccuracy = s.inaccuracy;
  w->availableInShop = s.availableInShop;
  w->isSecondary = s.isSecondary;
  return w;
}

// Keeps the entries in the given order, which the tie and first-match rules depend on, and which
// lets a test name an expected result as weapons[i].
WeaponsInfo Catalogue(const std::vector<Stats>& entries) {
  WeaponsInfo info;
  for (const Stats& s : entries) info.weapons.push_back(MakeWeapon(s));
  return info;
}

std::vector<std::string> Names(const std::vector<std::shared_ptr<Weapon>>& list) {
  std::vector<std::string> out;
  for (const auto& w : list) out.push_back(w->weaponName);
  return out;
}

// Turns a null result into text, so a wrong answer fails with a readable message where a
// dereference would crash.
std::string NameOf(const std::shared_ptr<Weapon>& w) { return w ? w->weaponName : "<none>"; }

// Holds a pointer to a const member function, called as (info.*q.query)(), so one loop can put
// every such query through the same check.
struct BestQuery {
  const char* name;
  std::shared_ptr<Weapon> (WeaponsInfo::*query)() const;
};

// The tie test picks these by index, so a change of order must be made there too.
const std::vector<BestQuery> kBestQueries = {
    {"BestDamageWeapon", &WeaponsInfo::BestDamageWeapon},
    {"BestAmmoWeapon", &WeaponsInfo::BestAmmoWeapon},
    {"BestMagazineWeapon", &WeaponsInfo::BestMagazineWeapon},
    {"BestAccuracyWeapon", &WeaponsInfo::BestAccuracyWeapon},
};

// A running Prefs (for SelectedWeapon) over a fresh store.
class WeaponsInfoTest : public ::testing::Test {
 protected:
  // Does its checks here and not in a constructor because the fatal ASSERT macros need a function
  // returning void. Carbine becomes the name SelectedWeapon looks for while nothing is stored.
  void SetUp() override {
    Json doc = Json::parse(
        R"({"objects": [{"name": "Prefs", "components": [{"type": "Prefs", "defaultWeapon": "Carbine"}]}]})");
    std::vector<SceneObject*> roots;
    std::string error;
    ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "prefs.json", &roots, &error)) << error;
    SceneLoader::Awaken(roots);
    prefs_ = Prefs::Instance();
    ASSERT_NE(prefs_, nullptr);
  }

  test::TempDir dir_;
  std::unique_ptr<PreferenceStore> store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  Engine engine_;
  ScopedPreferenceStore current_{store_.get()};
  Prefs* prefs_ = nullptr;
};

TEST_F(WeaponsInfoTest, AnEmptyCatalogueAnswersNothing) {
  // Prefs does supply a name here, Carbine, but no entry can match it, so the answer is null like
  // the others.
  WeaponsInfo empty;
  EXPECT_TRUE(empty.ShopWeapons().empty());
  EXPECT_EQ(empty.SelectedWeapon(), nullptr);
  EXPECT_EQ(empty.SecondaryWeapon(), nullptr);
  for (const BestQuery& q : kBestQueries) EXPECT_EQ((empty.*q.query)(), nullptr) << q.name;
}

TEST_F(WeaponsInfoTest, AOneWeaponCatalogueIsBestAtEverything) {
  WeaponsInfo one = Catalogue({{"Carbine", 0, 20, 100, 30, 0.5f}});
  for (const BestQuery& q : kBestQueries) EXPECT_EQ((one.*q.query)(), one.weapons[0]) << q.name;
  EXPECT_EQ(one.SecondaryWeapon(), nullptr);
}

// Two entries equal in the compared value: the first wins even though the
// second is better at everything else.
TEST_F(WeaponsInfoTest, TiesGoToTheEntryListedFirst) {
  // In each row the two entries are equal only in the property being compared, for example damage
  // 30 and 30 in the first. A query using "at least as good" in place of "better" would move on to
  // Second.
  const std::vector<std::pair<BestQuery, std::vector<Stats>>> cases = {
      {kBestQueries[0], {{"First", 0, 30, 10, 5, 0.9f}, {"Second", 0, 30, 99, 99, 0.1f}}},
      {kBestQueries[1], {{"First", 0, 1, 200, 5, 0.9f}, {"Second", 0, 99, 200, 99, 0.1f}}},
      {kBestQueries[2], {{"First", 0, 1, 10, 40, 0.9f}, {"Second", 0, 99, 99, 40, 0.1f}}},
      {kBestQueries[3], {{"First", 0, 1, 10, 5, 0.2f}, {"Second", 0, 99, 99, 99, 0.2f}}},
  };
  for (const auto& [q, entries] : cases) {
    WeaponsInfo info = Catalogue(entries);
    EXPECT_EQ(NameOf((info.*q.query)()), "First") << q.name;
  }
}

TEST_F(WeaponsInfoTest, EachBestQueryFindsTheRightExtreme) {
  // No winner stands first in the list, so a query that just returned the first entry would fail.
  // Sniper leads with damage 110 and spread 0.004, LMG with ammo 400 and magazine 100.
  WeaponsInfo info = Catalogue({
      {"Carbine", 0, 24, 180, 30, 0.03f},
      {"Sniper", 4000, 110, 35, 5, 0.004f},
      {"LMG", 6000, 36, 400, 100, 0.04f},
      {"Shotgun", 1500, 70, 48, 8, 0.09f},
  });
  EXPECT_EQ(NameOf(info.BestDamageWeapon()), "Sniper");
  EXPECT_EQ(NameOf(info.BestAmmoWeapon()), "LMG");
  EXPECT_EQ(NameOf(info.BestMagazineWeapon()), "LMG");
  // Accuracy is best where the spread is smallest.
  EXPECT_EQ(NameOf(info.BestAccuracyWeapon()), "Sniper");
}

TEST_F(WeaponsInfoTest, ShopWeaponsAreTheShopsOwnCheapestFirst) {
  // Pistol also costs 0 and is listed before Carbine, so it would turn up in the shop list if the
  // filter missed it. The rest sort as 0, 250, 500.
  WeaponsInfo info = Catalogue({
      {"Rifle", 500},
      {"Pistol", 0, 999, 999, 999, 0.0f, /*shop*/ false, /*secondary*/ true},
      {"Carbine", 0},
      {"SMG", 250},
  });
  EXPECT_EQ(Names(info.ShopWeapons()), (std::vector<std::string>{"Carbine", "SMG", "Rifle"}));

  // Every call is a new list; changing one leaves the catalogue and the next call alone.
  auto list = info.ShopWeapons();
  list.clear();
  EXPECT_EQ(info.ShopWeapons().size(), 3u);
  // The catalogue keeps its own order, so the sorting was done on the returned list.
  EXPECT_EQ(Names(info.weapons), (std::vector<std::string>{"Rifle", "Pistol", "Carbine", "SMG"}));

  // Kept out of the shop, still in every other query.
  for (const BestQuery& q : kBestQueries) EXPECT_EQ(NameOf((info.*q.query)()), "Pistol") << q.name;
  EXPECT_EQ(info.SecondaryWeapon(), info.weapons[1]);
  prefs_->SetSelectedWeapon("Pistol");
  EXPECT_EQ(info.SelectedWeapon(), info.weapons[1]);
}

TEST_F(WeaponsInfoTest, SelectedWeaponMatchesTheStoredNameExactly) {
  // Carbine is listed twice, at indices 1 and 2, to show that the first match is taken.
  WeaponsInfo info = Catalogue({{"SMG", 250}, {"Carbine"}, {"Carbine", 999}});
  // Nothing stored: the default weapon's name, the first entry of that name.
  EXPECT_EQ(info.SelectedWeapon(), info.weapons[1]);
  prefs_->SetSelectedWeapon("SMG");
  EXPECT_EQ(info.SelectedWeapon(), info.weapons[0]);
  prefs_->SetSelectedWeapon("smg");
  EXPECT_EQ(info.SelectedWeapon(), nullptr);
  prefs_->SetSelectedWeapon("Flamethrower");  // since removed from the catalogue
  EXPECT_EQ(info.SelectedWeapon(), nullptr);
  // Ownership is not this query's business.
  prefs_->SetSelectedWeapon("SMG");
  // Makes sure the case is the intended one: SMG is selected yet not owned.
  ASSERT_FALSE(prefs_->HasWeapon("SMG"));
  EXPECT_EQ(info.SelectedWeapon(), info.weapons[0]);
}

TEST_F(WeaponsInfoTest, SecondaryWeaponIsTheFirstFlagged) {
  // Both flagged entries are also kept out of the shop, so the query must look at the flag alone;
  // index 1 wins over index 2.
  WeaponsInfo info = Catalogue({{"Carbine"}, {"Pistol", 0, 0, 0, 0, 0, false, true}, {"Revolver", 0, 0, 0, 0, 0, false, true}});
  EXPECT_EQ(info.SecondaryWeapon(), info.weapons[1]);
}

// Uses no fixture, so no Prefs is started. The ASSERT also confirms that no instance is left from
// an earlier test. Without one there is no name to look for, and the answer is null.
TEST(WeaponsInfoWithoutPrefs, SelectedWeaponIsNone) {
  Engine engine;
  WeaponsInfo info = Catalogue({{"Carbine"}});
  ASSERT_EQ(Prefs::Instance(), nullptr);
  EXPECT_EQ(info.SelectedWeapon(), nullptr);
}

}  // namespace
}  // namespace fl
