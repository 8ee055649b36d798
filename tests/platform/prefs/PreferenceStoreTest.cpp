/*
 * Exercises a persistent key-value store of ints, floats and strings through its public calls, on
 * a real database file in a temporary folder. A test of persistence writes through one store,
 * destroys it, then opens the same path again, so the second read comes from the file and not from
 * memory. That order matters because a second store on a file that is still open is refused with
 * an exception. The round-trip tests pass the getters a default that differs from the stored
 * values, so a lost entry shows up as a mismatch.
 */
#include "platform/prefs/PreferenceStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "support/TempDir.h"

namespace fl {
namespace {

using namespace std::string_literals;

// googletest builds a new fixture object for each TEST_F, so keys written by one test are not seen
// by the next.
class PreferenceStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.Path() / "prefs.sqlite"; }
  // The caller owns the store and must destroy it before calling this again in the same test,
  // since both calls name the same file.
  std::unique_ptr<PreferenceStore> Open() { return PreferenceStore::Open(File()); }

  // Outlives the stores, which are locals of the test body and so are destroyed before the
  // fixture's members.
  test::TempDir dir_;
};

TEST_F(PreferenceStoreTest, IntsRoundTripAcrossTheWholeRange) {
  const int32_t values[] = {0, 1, -1, 42, -123456789, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()};
  {
    // The inner scope closes this store before the file is opened again below.
    auto store = Open();
    for (int32_t v : values) {
      // The value is part of the key ("Int-1", "Int42"), so the values sit side by side instead of
      // overwriting one another.
      store->SetInt("Int" + std::to_string(v), v);
      EXPECT_EQ(store->GetInt("Int" + std::to_string(v), 7), v) << v;
    }
  }
  auto reopened = Open();
  for (int32_t v : values) EXPECT_EQ(reopened->GetInt("Int" + std::to_string(v), 7), v) << v;
}

TEST_F(PreferenceStoreTest, FloatsReadBackBitForBit) {
  // NaN, its payload and the sign of zero survive too: floats are kept as
  // their bit pattern, never through SQLite's REAL conversions.
  const float values[] = {0.0f,
                          -0.0f,
                          0.1f,
                          0.5f,
                          -3.75f,
                          1e10f,
                          FLT_MIN,
                          std::numeric_limits<float>::denorm_min(),
                          FLT_MAX,
                          -FLT_MAX,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          std::bit_cast<float>(0x7fa00001u),
                          std::bit_cast<float>(0xffc00000u)};
  {
    auto store = Open();
    for (size_t i = 0; i < std::size(values); ++i) store->SetFloat("Float" + std::to_string(i), values[i]);
  }
  auto store = Open();
  for (size_t i = 0; i < std::size(values); ++i) {
    const float got = store->GetFloat("Float" + std::to_string(i), 99.0f);
    // Compared as bits because == would hide the cases that matter: NaN never equals itself, and
    // 0.0f equals -0.0f.
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(values[i])) << "value " << values[i];
  }
}

TEST_F(PreferenceStoreTest, StringsAreStoredUnchanged) {
  // The s suffix keeps the bytes after the embedded nul; a plain literal would be cut to
  // "embedded" on conversion to std::string.
  const std::string values[] = {
      "",
      "AK47",
      "Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac",
      "'); DROP TABLE prefs; --",
      "\"quoted\" and 'single' ; semi",
      "line\nbreak\ttab\\slash",
      "embedded\0nul"s,
      std::string(200000, 'x'),
  };
  {
    auto store = Open();
    for (size_t i = 0; i < std::size(values); ++i) store->SetString("Str" + std::to_string(i), values[i]);
  }
  auto store = Open();
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(store->GetString("Str" + std::to_string(i), "default"), values[i]) << "case " << i;
  }
}

TEST_F(PreferenceStoreTest, KeysAreDataNotSql) {
  const std::string keys[] = {
      "'; DROP TABLE prefs; --",
      "Robert\"); DELETE FROM prefs WHERE (\"1\"=\"1",
      "key with spaces; and semicolons",
      "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87",  // Cyrillic
      "?1",
      "",
      "nul\0inside"s,
  };
  auto store = Open();
  // An unrelated row that would be lost or changed if one of the keys ran as SQL.
  store->SetInt("Sentinel", 5);
  // The stored number carries the index, so a mix-up between keys is visible: the empty key, at
  // index 5, must read back 105.
  for (size_t i = 0; i < std::size(keys); ++i) store->SetInt(keys[i], static_cast<int32_t>(100 + i));
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_TRUE(store->HasKey(keys[i])) << "case " << i;
    EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int32_t>(100 + i)) << "case " << i;
  }
  EXPECT_EQ(store->GetInt("Sentinel", -1), 5);
  // Seven keys and the sentinel make eight entries; fewer would mean that two keys had been
  // merged.
  EXPECT_EQ(store->All().size(), std::size(keys) + 1);
  // "nul\0inside" is its own key, not a prefix match of "nul".
  EXPECT_FALSE(store->HasKey("nul"));
}

TEST_F(PreferenceStoreTest, KeysAreCaseSensitive) {
  auto store = Open();
  store->SetInt("HasWeaponNumberAK47", 1);
  EXPECT_EQ(store->GetInt("HasWeaponNumberAK47", 0), 1);
  EXPECT_EQ(store->GetInt("HasWeaponNumberak47", 0), 0);
  EXPECT_FALSE(store->HasKey("hasweaponnumberak47"));
}

TEST_F(PreferenceStoreTest, AbsentKeysReadTheirDefault) {
  auto store = Open();
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_EQ(store->GetInt("Cash", -17), -17);
  EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat("AimSensitivity", 0.25f)), std::bit_cast<uint32_t>(0.25f));
  EXPECT_EQ(store->GetString("SelectedWeapon", "Pistol"), "Pistol");
  // Reading does not create the key.
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_TRUE(store->All().empty());
}

TEST_F(PreferenceStoreTest, ReadingAnotherTypeGivesTheDefault) {
  auto store = Open();
  store->SetInt("I", 5);
  store->SetFloat("F", 2.5f);
  // Text that looks like a number, so a getter that converted it would return 12 and not the
  // default.
  store->SetString("S", "12");

  EXPECT_EQ(store->GetFloat("I", -1.0f), -1.0f);
  EXPECT_EQ(store->GetString("I", "d"), "d");
  EXPECT_EQ(store->GetInt("F", -1), -1);
  EXPECT_EQ(store->GetString("F", "d"), "d");
  EXPECT_EQ(store->GetInt("S", -1), -1);
  EXPECT_EQ(store->GetFloat("S", -1.0f), -1.0f);
  // A key counts as present whatever its type, even though the getters of the other types fall
  // back to their defaults.
  for (const char* key : {"I", "F", "S"}) EXPECT_TRUE(store->HasKey(key)) << key;

  // A later write of another type replaces the value and its type.
  store->SetString("I", "now a string");
  EXPECT_EQ(store->GetInt("I", -1), -1);
  EXPECT_EQ(store->GetString("I", "d"), "now a string");
}

TEST_F(PreferenceStoreTest, LastWriteWins) {
  auto store = Open();
  store->SetInt("Cash", 100);
  store->SetInt("Cash", 300);
  EXPECT_EQ(store->GetInt("Cash", 0), 300);
  // Closes the file, without which the Open below would throw.
  store.reset();
  EXPECT_EQ(Open()->GetInt("Cash", 0), 300);
}

TEST_F(PreferenceStoreTest, AllListsEntriesInKeyOrderWithPrintableValues) {
  auto store = Open();
  store->SetString("SelectedWeapon", "AK47");
  store->SetInt("Cash", -7);
  store->SetFloat("AimSensitivity", 0.5f);
  store->SetFloat("b", 0.1f);
  store->SetFloat("c", -0.0f);
  store->SetFloat("d", 1e10f);
  store->SetInt("a", 2147483647);

  const auto all = store->All();
  // Fatal on a mismatch, because the loop indexes expected by all's size and a later check reads
  // all[4].
  ASSERT_EQ(all.size(), 7u);
  // The order is by byte value, so keys starting with a capital come before "a".
  const std::pair<std::string, std::string> expected[] = {
      {"AimSensitivity", "float\t0.5"}, {"Cash", "int\t-7"},   {"SelectedWeapon", "string\tAK47"},
      {"a", "int\t2147483647"},         {"b", "float\t0.1"},   {"c", "float\t-0"},
      {"d", "float\t1e+10"}};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].key, expected[i].first);
    EXPECT_EQ(all[i].type + "\t" + all[i].value, expected[i].second);
  }
  // The printed float reads back as the same value.
  EXPECT_EQ(std::strtof(all[4].value.c_str(), nullptr), 0.1f);
}

TEST_F(PreferenceStoreTest, DumpLinesStayOnOneLine) {
  PreferenceStore::Entry e{"odd\tkey\n", "string", "a\\b\tc\rd\x01"};
  // Tabs inside the key and value become a backslash and a t, which leaves real tabs as field
  // separators only. The backslash itself is doubled, so an escaped tab and a literal backslash
  // followed by t stay distinct.
  EXPECT_EQ(FormatDumpLine(e), "odd\\tkey\\n\tstring\ta\\\\b\\tc\\rd\\x01");
  EXPECT_EQ(FormatDumpLine({"Cash", "int", "200"}), "Cash\tint\t200");
}

TEST_F(PreferenceStoreTest, ReportsItsFile) {
  auto store = Open();
  EXPECT_EQ(store->File(), File());
  EXPECT_TRUE(std::filesystem::exists(File()));
}

TEST_F(PreferenceStoreTest, OpeningInAMissingFolderThrows) {
  // The parent folder is not created on the way.
  EXPECT_THROW(PreferenceStore::Open(dir_.Path() / "missing" / "prefs.sqlite"), PreferenceStoreError);
}

TEST_F(PreferenceStoreTest, ASecondStoreOnAnOpenFileIsRefusedNotInterleaved) {
  auto first = Open();
  first->SetInt("Cash", 10);
  // A try block and not EXPECT_THROW, because the text of the exception is checked as well.
  try {
    PreferenceStore::Open(File());
    // Reached only if the second Open returns instead of throwing.
    ADD_FAILURE() << "two stores had the same file open";
  } catch (const PreferenceStoreError& e) {
    EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
  }
  // The refused open neither damaged nor set aside the file.
  first->SetInt("Cash", 20);
  first.reset();
  EXPECT_EQ(Open()->GetInt("Cash", 0), 20);
  for (const auto& f : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(f.path().filename().string().find("corrupt"), std::string::npos) << f.path();
  }
}

}  // namespace
}  // namespace fl
