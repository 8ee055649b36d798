/*
 * Keeps the player's progress and settings in whichever preference store is open. Getters fall
 * back to a default when there is none, while setters go through StoreForWrite and throw. Flags
 * and counters pass through the integer helpers, and level and weapon keys are a prefix followed
 * by an index or a name. The instance that claims the role counts the launch, and updates retry
 * pending writes. The static checks judge stored entries by key, apart from any store.
 */
#include "game/data/Prefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/engine/NumberText.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {
namespace {

// Writes with no store open are refused like any other refused write, so a
// scene that runs without a store cannot pretend its progress was kept.
PreferenceStore& StoreForWrite() {
  // Looked up for each write and not cached, so a change of store takes effect with the next
  // write.
  PreferenceStore* store = PreferenceService::Current();
  if (!store) throw PreferenceStoreError("no preference store is open");
  return *store;
}

}  // namespace

FL_REGISTER_COMPONENT(Prefs)

void Prefs::onCreate() {
  if (!ClaimInstance(this)) return;
  // A read then a write, once per run: the first Prefs of the run counts it.
  // At the top of the range it stays there rather than wrapping negative.
  int32_t launches = LaunchCounter();
  SetLaunchCounter(launches == std::numeric_limits<int32_t>::max() ? launches : launches + 1);
}

void Prefs::onDestroy() { ReleaseInstance(this); }

void Prefs::onUpdate() {
  PreferenceStore* store = PreferenceService::Current();
  // Unscaled time keeps the retries going while game time is slowed or stopped.
  if (!store || !store->HasPendingWrites() || Time::unscaledTime() < nextRetry_) return;
  constexpr double kRetrySeconds = 1.0;
  // Set before the attempt, so one that throws still waits its full second before the next.
  nextRetry_ = Time::unscaledTime() + kRetrySeconds;
  store->RetryPendingWrites();
}

int32_t Prefs::AddCash(int32_t cash, int64_t amount) {
  // Added in 64 bits so the sum can pass the int32 range before it is clamped: 2000000000 plus
  // 500000000 gives 2147483647, not a negative balance.
  const int64_t sum = static_cast<int64_t>(cash) + amount;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

namespace {

// The keys below are the same as the k_ members and the keys the ads and
// store-listing services write themselves.
bool IsDecimalIndex(std::string_view s) {
  // A leading zero is refused so that an index has one spelling: "0" and "7" pass, "07" does not.
  // Ten characters are enough for the largest int32.
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses trailing characters, as in "12a". Parsing into 64 bits lets "3000000000"
  // be read in full and then fail the int32 bound.
  return ec == std::errc() && end == s.data() + s.size() && v <= std::numeric_limits<int32_t>::max();
}

// A key shorter than the prefix gives a shorter piece, which compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Each kind stands for one rule on type and value in IsValidStoredValue; a new key needs a kind
// here and a match in KindOf, or its entries count as invalid.
enum class KeyKind { Unknown, Flag, Count, Integer, Weapon, Sensitivity, RewardResult, Stars };

// A matching prefix settles the answer at once, so a bad suffix means Unknown and no later rule is
// tried: "LevelStars3" is Stars, "LevelStars03" is Unknown.
KeyKind KindOf(std::string_view key) {
  for (std::string_view prefix : {"IsUnlockedLevelNumber", "IsClearedLevelNumber"})
    if (StartsWith(key, prefix)) return IsDecimalIndex(key.substr(prefix.size())) ? KeyKind::Flag : KeyKind::Unknown;
  if (StartsWith(key, "LevelStars")) return IsDecimalIndex(key.substr(10)) ? KeyKind::Stars : KeyKind::Unknown;
  // Weapon names are free text, so the only demand is that something follows the 15 characters of
  // the prefix.
  if (StartsWith(key, "HasWeaponNumber")) return key.size() > 15 ? KeyKind::Flag : KeyKind::Unknown;
  for (std::string_view flag : {"SoundState", "MusicState", "StartPopupShown", "GameEndPopupShown",
                                "IsStoreListingVisited", "LeftFireButton"})
    if (key == flag) return KeyKind::Flag;
  for (std::string_view count : {"LaunchCounter", "TotalGames", "TotalKills", "BestKills", "TotalHeadshots",
                                 "BestHeadshots"})
    if (key == count) return KeyKind::Count;
  if (key == "Cash") return KeyKind::Integer;
  if (key == "SelectedWeapon") return KeyKind::Weapon;
  if (key == "AimSensitivity") return KeyKind::Sensitivity;
  if (key == "rewardvdo") return KeyKind::RewardResult;
  return KeyKind::Unknown;
}

}  // namespace

// Compares type and value as text, so a flag must be exactly "0" or "1". An entry under an unknown
// key is invalid whatever it holds.
bool Prefs::IsValidStoredValue(const PreferenceStore::Entry& e) {
  switch (KindOf(e.key)) {
    case KeyKind::Flag: return e.type == "int" && (e.value == "0" || e.value == "1");
    case KeyKind::Count: return e.type == "int" && !e.value.empty() && e.value[0] != '-';
    case KeyKind::Integer: return e.type == "int";
    case KeyKind::RewardResult: return e.type == "int" && (e.value == "1" || e.value == "2");
    // A missing key already reads as 0 stars, so only 1 to 3 are accepted as stored values.
    case KeyKind::Stars: return e.type == "int" && e.value.size() == 1 && e.value[0] >= '1' && e.value[0] <= '3';
    case KeyKind::Weapon: return e.type == "string" && !e.value.empty() && e.value.size() <= 256;
    case KeyKind::Sensitivity: {
      if (e.type != "float") return false;
      double read = 0;
      if (!ParseDecimal(e.value, &read)) return false;
      const float v = static_cast<float>(read);
      // Tested after narrowing to float, because a tiny positive number such as 1e-60 becomes 0
      // there and must fail.
      return std::isfinite(v) && v > 0;
    }
    case KeyKind::Unknown: return false;
  }
  return false;
}

// Sums up keys as groups, each named once and in a fixed order: "LevelStars2", "Cash" and
// "LevelStars5" give "cash, level progress". Keys outside the four groups, such as "TotalKills",
// add nothing, so the text can be empty.
std::string Prefs::DescribeKept(const std::vector<std::string>& keys) {
  bool cash = false, levels = false, weapons = false, settings = false;
  for (const std::string& key : keys) {
    cash = cash || key == "Cash";
    levels = levels || StartsWith(key, "IsUnlockedLevelNumber") || StartsWith(key, "IsClearedLevelNumber") ||
             StartsWith(key, "LevelStars");
    weapons = weapons || StartsWith(key, "HasWeaponNumber") || key == "SelectedWeapon";
    settings = settings || key == "SoundState" || key == "MusicState" || key == "AimSensitivity" ||
               key == "LeftFireButton";
  }
  std::string out;
  auto add = [&](bool kept, const char* what) {
    if (kept) out += (out.empty() ? "" : ", ") + std::string(what);
  };
  add(cash, "cash");
  add(levels, "level progress");
  add(weapons, "weapons");
  add(settings, "settings");
  return out;
}

// ---- encodings ----

int32_t Prefs::ReadInt(const std::string& key, int32_t def) const {
  const PreferenceStore* store = PreferenceService::Current();
  return store ? store->GetInt(key, def) : def;
}

void Prefs::WriteInt(const std::string& key, int32_t value) { StoreForWrite().SetInt(key, value); }

// Only a stored 1 is true; any other stored number reads as false, even where the default is true.
bool Prefs::ReadBool(const std::string& key, bool def) const { return ReadInt(key, def ? 1 : 0) == 1; }

void Prefs::WriteBool(const std::string& key, bool value) { WriteInt(key, value ? 1 : 0); }

// ---- properties ----

float Prefs::AimSensitivity() const {
  const PreferenceStore* store = PreferenceService::Current();
  return store ? store->GetFloat(k_aimSensitivity, defaultSensi) : defaultSensi;
}

void Prefs::SetAimSensitivity(float value) { StoreForWrite().SetFloat(k_aimSensitivity, value); }

std::string Prefs::SelectedWeapon() const {
  const PreferenceStore* store = PreferenceService::Current();
  return store ? store->GetString(k_selectedWeapon, defaultWeapon) : defaultWeapon;
}

void Prefs::SetSelectedWeapon(const std::string& weaponName) {
  StoreForWrite().SetString(k_selectedWeapon, weaponName);
}

int32_t Prefs::CurrentCash() const { return ReadInt(k_cash, 0); }
// Stores the value as given; AddCash is the way to form a sum that stays in range.
void Prefs::SetCurrentCash(int32_t value) { WriteInt(k_cash, value); }

// With nothing stored, sound and music are on, the left fire button is off and neither popup
// counts as shown.
bool Prefs::IsSoundOn() const { return ReadBool(k_soundState, true); }
void Prefs::SetIsSoundOn(bool on) { WriteBool(k_soundState, on); }
bool Prefs::IsMusicOn() const { return ReadBool(k_musicState, true); }
void Prefs::SetIsMusicOn(bool on) { WriteBool(k_musicState, on); }
bool Prefs::IsLeftFireButtonOn() const { return ReadBool(k_leftFireButton, false); }
void Prefs::SetIsLeftFireButtonOn(bool on) { WriteBool(k_leftFireButton, on); }
bool Prefs::IsStartPopupShown() const { return ReadBool(k_startPopupShown, false); }
void Prefs::SetIsStartPopupShown(bool shown) { WriteBool(k_startPopupShown, shown); }
bool Prefs::IsGameEndPopupShown() const { return ReadBool(k_gameEndPopupShown, false); }
void Prefs::SetIsGameEndPopupShown(bool shown) { WriteBool(k_gameEndPopupShown, shown); }

int32_t Prefs::LaunchCounter() const { return ReadInt(k_launchCounter, 0); }
void Prefs::SetLaunchCounter(int32_t value) { WriteInt(k_launchCounter, value); }

// The totals and bests below are plain storage: no setter adds to a total or compares a best with
// the old one, so the caller must do both.
int32_t Prefs::TotalGames() const { return ReadInt(k_totalGames, 0); }
void Prefs::SetTotalGames(int32_t value) { WriteInt(k_totalGames, value); }
int32_t Prefs::TotalKills() const { return ReadInt(k_totalKills, 0); }
void Prefs::SetTotalKills(int32_t value) { WriteInt(k_totalKills, value); }
int32_t Prefs::BestKills() const { return ReadInt(k_bestKills, 0); }
void Prefs::SetBestKills(int32_t value) { WriteInt(k_bestKills, value); }
int32_t Prefs::TotalHeadshots() const { return ReadInt(k_totalHeadshots, 0); }
void Prefs::SetTotalHeadshots(int32_t value) { WriteInt(k_totalHeadshots, value); }
int32_t Prefs::BestHeadshots() const { return ReadInt(k_bestHeadshots, 0); }
void Prefs::SetBestHeadshots(int32_t value) { WriteInt(k_bestHeadshots, value); }

// ---- operations ----

bool Prefs::HasWeapon(const std::string& weaponName) const {
  // The default weapon is owned without a stored key, but a stored 0 still overrides that.
  return ReadBool(k_hasWeapon + weaponName, weaponName == defaultWeapon);
}

bool Prefs::HasAllWeapons(const std::vector<std::string>& weaponNames) const {
  for (const std::string& name : weaponNames)
    if (!HasWeapon(name)) return false;
  // Also the answer for an empty list.
  return true;
}

void Prefs::SetHasWeaponStatus(const std::string& weaponName, bool status) {
  WriteBool(k_hasWeapon + weaponName, status);
}

void Prefs::SetLevelUnlockStatus(int levelNumber, bool status) {
  // levelNumber is the same zero-based index that IsLevelUnlocked takes, since both build the same
  // key from it.
  WriteBool(k_levelNumber + std::to_string(levelNumber), status);
}

bool Prefs::IsLevelUnlocked(int levelIdx) const {
  // Level 0 is open from the start; the others need a stored 1.
  return ReadBool(k_levelNumber + std::to_string(levelIdx), levelIdx == 0);
}

bool Prefs::IsLevelCleared(int levelIdx) const { return ReadBool(k_levelCleared + std::to_string(levelIdx), false); }

// Records the clear only; unlocking the next level takes a separate SetLevelUnlockStatus call.
void Prefs::MarkLevelClear(int levelIdx) { WriteBool(k_levelCleared + std::to_string(levelIdx), true); }

int32_t Prefs::LevelStars(int levelIdx) const { return ReadInt(k_levelStars + std::to_string(levelIdx), 0); }

bool Prefs::RecordLevelStars(int levelIdx, int32_t stars) {
  // Keeps the best result: with 2 stored, a 1 or another 2 returns false and writes nothing, while
  // a 3 is written and returns true.
  if (stars <= LevelStars(levelIdx)) return false;
  WriteInt(k_levelStars + std::to_string(levelIdx), stars);
  return true;
}

}  // namespace fl
