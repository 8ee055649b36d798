#include "game/data/Prefs.h"

#include <limits>

#include "platform/prefs/PreferenceService.h"

namespace fl {
namespace {

// Writes with no store open are refused like any other refused write, so a
// scene that runs without a store cannot pretend its progress was kept.
PreferenceStore& StoreForWrite() {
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

// ---- encodings ----

int32_t Prefs::ReadInt(const std::string& key, int32_t def) const {
  const PreferenceStore* store = PreferenceService::Current();
  return store ? store->GetInt(key, def) : def;
}

void Prefs::WriteInt(const std::string& key, int32_t value) { StoreForWrite().SetInt(key, value); }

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
void Prefs::SetCurrentCash(int32_t value) { WriteInt(k_cash, value); }

bool Prefs::IsSoundOn() const { return ReadBool(k_soundState, true); }
void Prefs::SetIsSoundOn(bool on) { WriteBool(k_soundState, on); }
bool Prefs::IsMusicOn() const { return ReadBool(k_musicState, true); }
void Prefs::SetIsMusicOn(bool on) { WriteBool(k_musicState, on); }
bool Prefs::IsStartPopupShown() const { return ReadBool(k_startPopupShown, false); }
void Prefs::SetIsStartPopupShown(bool shown) { WriteBool(k_startPopupShown, shown); }
bool Prefs::IsGameEndPopupShown() const { return ReadBool(k_gameEndPopupShown, false); }
void Prefs::SetIsGameEndPopupShown(bool shown) { WriteBool(k_gameEndPopupShown, shown); }

int32_t Prefs::LaunchCounter() const { return ReadInt(k_launchCounter, 0); }
void Prefs::SetLaunchCounter(int32_t value) { WriteInt(k_launchCounter, value); }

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
  return ReadBool(k_hasWeapon + weaponName, weaponName == defaultWeapon);
}

bool Prefs::HasAllWeapons(const std::vector<std::string>& weaponNames) const {
  for (const std::string& name : weaponNames)
    if (!HasWeapon(name)) return false;
  return true;
}

void Prefs::SetHasWeaponStatus(const std::string& weaponName, bool status) {
  WriteBool(k_hasWeapon + weaponName, status);
}

void Prefs::SetLevelUnlockStatus(int levelNumber, bool status) {
  WriteBool(k_levelNumber + std::to_string(levelNumber), status);
}

bool Prefs::IsLevelUnlocked(int levelIdx) const {
  return ReadBool(k_levelNumber + std::to_string(levelIdx), levelIdx == 0);
}

bool Prefs::IsLevelCleared(int levelIdx) const { return ReadBool(k_levelCleared + std::to_string(levelIdx), false); }

void Prefs::MarkLevelClear(int levelIdx) { WriteBool(k_levelCleared + std::to_string(levelIdx), true); }

int32_t Prefs::LevelStars(int levelIdx) const { return ReadInt(k_levelStars + std::to_string(levelIdx), 0); }

bool Prefs::RecordLevelStars(int levelIdx, int32_t stars) {
  if (stars <= LevelStars(levelIdx)) return false;
  WriteInt(k_levelStars + std::to_string(levelIdx), stars);
  return true;
}

}  // namespace fl
