#pragma once
// Everything the game remembers between launches, by key. Prefs owns the key
// names, the encodings and the defaults; it keeps no copy of any value, so
// a value another writer stored under the same key is what the next read
// sees. A write the store refuses throws PreferenceStoreError out of the
// operation that wrote: nothing after it runs as if the value were kept.
//
// Encodings: booleans are integers, written 1 or 0 and read as true only
// when exactly 1; per-level keys are a prefix plus the decimal level index,
// per-weapon keys a prefix plus the weaponName, with no separator.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Reflection.h"
#include "platform/engine/Singleton.h"
#include "platform/prefs/PreferenceStore.h"

namespace fl {

class Prefs : public Component, public Singleton<Prefs> {
 public:
  // Scene settings of the first scene.
  std::string defaultWeapon;   // owned from the first launch, selected while none is stored
  float defaultSensi = 1.0f;   // aim sensitivity while none is stored

  // Fixed at construction; never settable from a scene.
  const std::string k_levelNumber = "IsUnlockedLevelNumber";
  const std::string k_levelCleared = "IsClearedLevelNumber";
  const std::string k_hasWeapon = "HasWeaponNumber";
  const std::string k_selectedWeapon = "SelectedWeapon";
  const std::string k_cash = "Cash";
  const std::string k_soundState = "SoundState";
  const std::string k_musicState = "MusicState";
  const std::string k_startPopupShown = "StartPopupShown";
  const std::string k_gameEndPopupShown = "GameEndPopupShown";
  const std::string k_aimSensitivity = "AimSensitivity";
  const std::string k_launchCounter = "LaunchCounter";
  const std::string k_totalGames = "TotalGames";
  const std::string k_totalKills = "TotalKills";
  const std::string k_bestKills = "BestKills";
  const std::string k_totalHeadshots = "TotalHeadshots";
  const std::string k_bestHeadshots = "BestHeadshots";
  // The best result of a level: 1 to 3 stars, 0 while it has none.
  const std::string k_levelStars = "LevelStars";
  // A second FIRE button under the left thumb, for players who aim with the
  // right; off until the player turns it on.
  const std::string k_leftFireButton = "LeftFireButton";

  static void Reflect(Reflector<Prefs>& r) {
    r.Field("defaultWeapon", &Prefs::defaultWeapon);
    r.Field("defaultSensi", &Prefs::defaultSensi);
  }

  float AimSensitivity() const;
  void SetAimSensitivity(float value);
  std::string SelectedWeapon() const;
  void SetSelectedWeapon(const std::string& weaponName);
  // Stored as given, negative balances included.
  int32_t CurrentCash() const;
  void SetCurrentCash(int32_t value);

  bool IsSoundOn() const;
  void SetIsSoundOn(bool on);
  bool IsMusicOn() const;
  void SetIsMusicOn(bool on);
  bool IsStartPopupShown() const;
  void SetIsStartPopupShown(bool shown);
  bool IsGameEndPopupShown() const;
  void SetIsGameEndPopupShown(bool shown);
  bool IsLeftFireButtonOn() const;
  void SetIsLeftFireButtonOn(bool on);

  // Counted once per run by the first Prefs; nothing else writes it.
  int32_t LaunchCounter() const;
  void SetLaunchCounter(int32_t value);

  // Statistics slots.
  int32_t TotalGames() const;
  void SetTotalGames(int32_t value);
  int32_t TotalKills() const;
  void SetTotalKills(int32_t value);
  int32_t BestKills() const;
  void SetBestKills(int32_t value);
  int32_t TotalHeadshots() const;
  void SetTotalHeadshots(int32_t value);
  int32_t BestHeadshots() const;
  void SetBestHeadshots(int32_t value);

  // A balance plus an amount, held at the ends of the 32-bit range instead
  // of wrapping: every cash addition of the game goes through it.
  static int32_t AddCash(int32_t cash, int64_t amount);

  // Whether a row read back from a damaged store is a value this game
  // could have written under that key (the salvage filter of the store).
  static bool IsValidStoredValue(const PreferenceStore::Entry& entry);
  // What a salvage kept, for the player: "cash, level progress" and so on.
  static std::string DescribeKept(const std::vector<std::string>& keys);

  // Indices and names are not checked: any value forms a key.
  bool HasWeapon(const std::string& weaponName) const;
  // Stops at the first weapon not owned; true for an empty list.
  bool HasAllWeapons(const std::vector<std::string>& weaponNames) const;
  void SetHasWeaponStatus(const std::string& weaponName, bool status);
  void SetLevelUnlockStatus(int levelNumber, bool status);
  bool IsLevelUnlocked(int levelIdx) const;
  bool IsLevelCleared(int levelIdx) const;
  void MarkLevelClear(int levelIdx);
  int32_t LevelStars(int levelIdx) const;
  // Keeps the stored result unless `stars` beats it; true when it was stored.
  bool RecordLevelStars(int levelIdx, int32_t stars);

 protected:
  void onCreate() override;
  void onDestroy() override;
  // Offers the store the writes it refused (a full disk), now and then.
  void onUpdate() override;

 private:
  double nextRetry_ = 0;

  int32_t ReadInt(const std::string& key, int32_t def) const;
  void WriteInt(const std::string& key, int32_t value);
  bool ReadBool(const std::string& key, bool def) const;
  void WriteBool(const std::string& key, bool value);
};

}  // namespace fl
