#pragma once
// Runs one battlefield level from the moment its scene loads to its one
// conclusion. It sits on the same object as the player's route mover and the
// enemy spawner, finds everything else by name or by type when it is created,
// and is the only driver of the mission: nothing calls it, it calls the waves,
// the route movers, the loading cover, the dialogs and the audio.
//
// A mission concludes exactly once: cleared when the last wave's last enemy
// dies, failed when the player dies or both weapons are dry. The conclusion is
// raised as MissionCleared or MissionFailed (the conclusion travels as the
// sender); the outcome handlers on this same component (LevelManagerOutcome.cpp)
// pay the cash, show the result screen and record the progress.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

class AimLook;
class EnemySpawner;
class GameUI;
class InputLocks;
class NPCAutoMovement;
class PlayerAutoMovement;
class PlayerCharacter;
class PlayerWeaponRack;
class SoldierBrain;
class Weapon;
class WeaponHandler;
class WeaponsInfo;

class LevelManager : public Component {
 public:
  enum class LevelConclusion : int32_t { OUT_OF_AMMO = 0, PLAYER_DIED = 1, ALL_ENEMIES_KILLED = 2 };

  // ---- scene values ----
  float enemyShootRange = 0.0f;
  float enemyAttackRange = 0.0f;
  float enemyListenRange = 0.0f;
  std::string startingInfoHeading;
  std::string startingInfoMsg;
  std::string gameEndHeading;
  std::string gameEndMsg;
  float inGameBGMusicVolume = 0.2f;
  // Below this height a soldier or the player has fallen out of the world
  // (through the ground, off its edge): the fall kills. A soldier nobody can
  // reach would otherwise keep its wave, and the mission, from ever ending.
  float worldFloor = -50.0f;
  std::shared_ptr<ObjectTemplate> levelClearScreenTemplate;
  std::shared_ptr<ObjectTemplate> levelFailScreenTemplate;

  // ---- notifications; the sender is the conclusion ----
  Event<LevelConclusion> MissionCleared;
  Event<LevelConclusion> MissionFailed;

  // ---- found or computed when the component is created ----
  Ref<PlayerCharacter> player;
  Ref<PlayerAutoMovement> playerMovementController;
  std::vector<Ref<NPCAutoMovement>> npcMovementControllers;
  Ref<EnemySpawner> enemySpawner;
  // Allies and enemies alike, every brain active when the level was created.
  std::vector<Ref<SoldierBrain>> npcAIs;
  std::shared_ptr<WeaponsInfo> weaponsInfo;
  Ref<GameUI> gameUI;
  std::shared_ptr<Weapon> primaryWeapon;
  std::shared_ptr<Weapon> secondaryWeapon;
  Ref<WeaponHandler> primaryWB;
  Ref<WeaponHandler> secondaryWB;

  // ---- mission state ----
  int32_t waveCounter = 0;               // index of the wave being fought
  int32_t currentWaveEnemiesKilled = 0;  // enemy deaths since that wave began
  int32_t alliesAlive = 0;
  bool missionConcluded = false;
  int32_t levelClearCash = 0;
  int32_t headshotCash = 0;
  // Cash for each enemy killed by a headshot; the clear screen counts the
  // headshots back from headshotCash with it.
  static constexpr int32_t kHeadshotReward = 10;

  static void Reflect(Reflector<LevelManager>& r);

  // ---- the mission ----
  // Ends the mission once; later calls do nothing. The outcome handler runs
  // inside this call, before the mission counts as concluded.
  void ConcludeMission(bool clear, LevelConclusion conclusion);
  void SetAimSensi();
  void SetupWeapons();
  void SelectWeapon();
  WeaponHandler* GetWeaponHandler(const std::string& name) const;
  void MoveNPCsToNextDest(float delay);
  // The level's opening: loading cover, first wave, briefing, setting off.
  Routine StartSequenceCo();
  Routine ShowStartingMsgCo(float delay);

  void SubscribeAmmoFinish();
  void UnsubscribeAmmoFinish();
  void SubscribeNPCDeath();
  void UnsubscribeNPCDeath();

  void OnPlayerReachedDestination(PlayerAutoMovement* sender, const EventArgs& args);
  void OnPlayerDied(PlayerCharacter* sender, const EventArgs& args);
  void OnAmmoFinished(WeaponHandler* sender, const EventArgs& args);
  void OnNPCDied(SoldierBrain* sender, const EventArgs& args);
  void OnHeadshotDelivered(SoldierBrain* sender, const EventArgs& args);

  // ---- the outcome ----
  void OnMissionCleared(LevelConclusion sender, const EventArgs& args);
  void OnMissionFailed(LevelConclusion sender, const EventArgs& args);
  Routine LevelClearScreenCo(float delay);
  Routine LevelFailScreenCo(std::string reason, float delay);
  void ShowGameEndMsg();

  // The failed screen's line for a conclusion (empty for any other value).
  static std::string FailReason(LevelConclusion conclusion);
  // A clear's result: one star, one more for ending with at least half of
  // the health, one more for a headshot on at least a quarter of the enemies.
  static int32_t MissionStars(float healthLeft, float maxHealth, int32_t headshots, int32_t enemies);

  // The kit's parts of the player, however far the player's own set-up has got.
  InputLocks* PlayerInput() const;
  AimLook* PlayerLook() const;
  PlayerWeaponRack* PlayerRack() const;

 protected:
  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

 private:
  void KillTheFallen();

  // Set while the conclusion is being raised, so a conclusion reached from
  // inside an outcome handler is ignored too.
  bool concluding_ = false;
  // The stored cash at the last kill, before the clear paid.
  int32_t cashBeforeClear_ = 0;
};

}  // namespace fl
