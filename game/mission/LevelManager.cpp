#include "game/mission/LevelManager.h"

#include "game/data/Prefs.h"
#include "game/data/Weapon.h"
#include "game/data/WeaponsInfo.h"
#include "game/frontend/LoadingScreenManager.h"
#include "game/hud/GameUI.h"
#include "game/mission/EnemySpawner.h"
#include "game/mission/EnemyWave.h"
#include "game/movement/NPCAutoMovement.h"
#include "game/movement/PlayerAutoMovement.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/kit/SoldierGrid.h"
#include "platform/kit/WeaponHandler.h"

namespace fl {

namespace {
constexpr int kAllyFaction = 1;
constexpr int kEnemyFaction = 2;
}  // namespace

void LevelManager::Reflect(Reflector<LevelManager>& r) {
  r.Field("enemyShootRange", &LevelManager::enemyShootRange);
  r.Field("enemyAttackRange", &LevelManager::enemyAttackRange);
  r.Field("enemyListenRange", &LevelManager::enemyListenRange);
  r.Field("startingInfoHeading", &LevelManager::startingInfoHeading);
  r.Field("startingInfoMsg", &LevelManager::startingInfoMsg);
  r.Field("gameEndHeading", &LevelManager::gameEndHeading);
  r.Field("gameEndMsg", &LevelManager::gameEndMsg);
  r.Field("inGameBGMusicVolume", &LevelManager::inGameBGMusicVolume);
  r.Field("worldFloor", &LevelManager::worldFloor);
  r.Field("levelClearScreenTemplate", &LevelManager::levelClearScreenTemplate).Required();
  r.Field("levelFailScreenTemplate", &LevelManager::levelFailScreenTemplate).Required();
}

// ---- creation ----

void LevelManager::onCreate() {
  if (SceneObject* body = SceneObject::Find("FPS Player")) player = body->GetComponent<PlayerCharacter>();
  playerMovementController = GetComponent<PlayerAutoMovement>();
  enemySpawner = GetComponent<EnemySpawner>();

  // Enemies are still active here: their waves hide them only before the
  // first frame, so every soldier of the level is found now.
  npcMovementControllers.clear();
  for (NPCAutoMovement* mover : FindAll<NPCAutoMovement>()) npcMovementControllers.emplace_back(mover);
  npcAIs.clear();
  for (SoldierBrain* brain : FindAll<SoldierBrain>()) npcAIs.emplace_back(brain);

  if (SceneObject* hud = SceneObject::Find("GameUI")) gameUI = hud->GetComponent<GameUI>();
  alliesAlive = static_cast<int32_t>(npcMovementControllers.size());

  weaponsInfo = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  primaryWeapon = weaponsInfo ? weaponsInfo->SelectedWeapon() : nullptr;
  // A stored selection that names no catalogue weapon (an old name, another
  // letter case) is the default weapon, the one every player owns: never
  // the rack template's whole unbought arsenal.
  const bool fellBack = weaponsInfo && !primaryWeapon;
  if (fellBack)
    if (Prefs* prefs = Prefs::Instance())
      for (const auto& w : weaponsInfo->weapons)
        if (w && w->weaponName == prefs->defaultWeapon) primaryWeapon = w;
  secondaryWeapon = weaponsInfo ? weaponsInfo->SecondaryWeapon() : nullptr;
  primaryWB = primaryWeapon ? GetWeaponHandler(primaryWeapon->weaponName) : nullptr;
  secondaryWB = secondaryWeapon ? GetWeaponHandler(secondaryWeapon->weaponName) : nullptr;

  // Both entries are needed to equip the player; without one of them the
  // rack keeps the loadout its template gives, and the player can still fight.
  if (!weaponsInfo)
    LogWarning("LevelManager: no weapon catalogue at \"" + std::string(WeaponsInfo::kResourcePath) +
               "\"; the player keeps the rack's own weapons");
  else if (!primaryWeapon)
    LogWarning("LevelManager: neither the stored weapon selection nor the default weapon names a catalogue entry");
  else if (fellBack)
    LogWarning("LevelManager: the stored weapon selection names no catalogue entry; the player carries the default "
               "weapon " + primaryWeapon->weaponName);
  if (weaponsInfo && !secondaryWeapon) LogWarning("LevelManager: the weapon catalogue has no secondary weapon");

  // The grid of where soldiers stand, built once now with every soldier of
  // the level standing, so that its lists have their room before the fight
  // (it is built again whenever a soldier moves, joins or leaves).
  SoldierGrid::Current();

  // What the level shows later is built now, behind the loading cover: a
  // screen built mid-level costs hundreds of allocations in the one frame.
  PrepareCopies(levelClearScreenTemplate);
  PrepareCopies(levelFailScreenTemplate);
  if (Prefs* prefs = Prefs::Instance(); !prefs || !prefs->IsStartPopupShown())
    if (PopupManager* popups = PopupManager::Instance()) PrepareCopies(popups->popupTemplate);
}

InputLocks* LevelManager::PlayerInput() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (InputLocks* in = p->inputLocks.get()) return in;
  return p->sceneObject().GetComponentInChildren<InputLocks>(true);
}

AimLook* LevelManager::PlayerLook() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (AimLook* look = p->aimLook.get()) return look;
  return p->sceneObject().GetComponentInChildren<AimLook>(true);
}

PlayerWeaponRack* LevelManager::PlayerRack() const {
  PlayerCharacter* p = player.get();
  if (!p) return nullptr;
  if (PlayerWeaponRack* rack = p->weaponRack.get()) return rack;
  return p->sceneObject().GetComponentInChildren<PlayerWeaponRack>(true);
}

WeaponHandler* LevelManager::GetWeaponHandler(const std::string& name) const {
  PlayerWeaponRack* rack = PlayerRack();
  if (!rack) return nullptr;
  for (const Ref<SceneObject>& slot : rack->weaponOrder) {
    SceneObject* weapon = slot.get();
    if (weapon && weapon->name() == name) return weapon->GetComponent<WeaponHandler>();
  }
  return nullptr;
}

// ---- subscriptions ----

void LevelManager::onEnable() {
  if (PlayerAutoMovement* mover = playerMovementController.get())
    mover->PlayerReachedDest.Add(this, &LevelManager::OnPlayerReachedDestination);
  if (PlayerCharacter* p = player.get()) p->Died.Add(this, &LevelManager::OnPlayerDied);
  SubscribeAmmoFinish();
  SubscribeNPCDeath();
  if (PlayerCharacter* p = player.get()) p->HeadshotDelivered.Add(this, &LevelManager::OnHeadshotDelivered);
  MissionCleared.Add(this, &LevelManager::OnMissionCleared);
  MissionFailed.Add(this, &LevelManager::OnMissionFailed);
}

void LevelManager::onDisable() {
  // The outcome handlers stay: they are this component's own.
  if (PlayerAutoMovement* mover = playerMovementController.get())
    mover->PlayerReachedDest.Remove(this, &LevelManager::OnPlayerReachedDestination);
  if (PlayerCharacter* p = player.get()) p->Died.Remove(this, &LevelManager::OnPlayerDied);
  UnsubscribeAmmoFinish();
  UnsubscribeNPCDeath();
  if (PlayerCharacter* p = player.get()) p->HeadshotDelivered.Remove(this, &LevelManager::OnHeadshotDelivered);
}

void LevelManager::SubscribeAmmoFinish() {
  if (WeaponHandler* w = primaryWB.get()) w->AmmoFinished.Add(this, &LevelManager::OnAmmoFinished);
  if (WeaponHandler* w = secondaryWB.get()) w->AmmoFinished.Add(this, &LevelManager::OnAmmoFinished);
}

void LevelManager::UnsubscribeAmmoFinish() {
  if (WeaponHandler* w = primaryWB.get()) w->AmmoFinished.Remove(this, &LevelManager::OnAmmoFinished);
  if (WeaponHandler* w = secondaryWB.get()) w->AmmoFinished.Remove(this, &LevelManager::OnAmmoFinished);
}

void LevelManager::SubscribeNPCDeath() {
  for (const Ref<SoldierBrain>& ref : npcAIs)
    if (SoldierBrain* brain = ref.get()) brain->Died.Add(this, &LevelManager::OnNPCDied);
}

void LevelManager::UnsubscribeNPCDeath() {
  // The dead are gone already, and their notifications with them.
  for (const Ref<SoldierBrain>& ref : npcAIs)
    if (SoldierBrain* brain = ref.get()) brain->Died.Remove(this, &LevelManager::OnNPCDied);
}

// ---- start sequence ----

void LevelManager::onStart() { StartRoutine(StartSequenceCo()); }

Routine LevelManager::StartSequenceCo() {
  if (LoadingScreenManager* loading = LoadingScreenManager::Instance()) loading->ShowLoadingScreenFor(2.0f);
  if (InputLocks* in = PlayerInput()) in->SetEnabled(false);
  SetAimSensi();
  SetupWeapons();
  if (EnemySpawner* spawner = enemySpawner.get()) spawner->SpawnNextWave(0.5f);
  // The music is exempt from the global pause and plays on under the cover.
  AudioListener::SetPause(true);

  co_await WaitSeconds(2.0);

  AudioListener::SetPause(false);
  if (InputLocks* in = PlayerInput()) in->SetEnabled(true);
  if (AudioManager* audio = AudioManager::Instance()) audio->SetBGMusicVolume(inGameBGMusicVolume);

  Prefs* prefs = Prefs::Instance();
  if (!prefs || !prefs->IsStartPopupShown()) {
    co_await ShowStartingMsgCo(0.5f);
    if (Prefs* p = Prefs::Instance()) p->SetIsStartPopupShown(true);
  }

  // The briefing does not wait for its button: with the game frozen, the
  // orders below are given now and carried out once "GOT IT" thaws it.
  SelectWeapon();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayFollowMeSound(0.0f);
  if (PlayerAutoMovement* mover = playerMovementController.get()) mover->StartRoutine(mover->GoToNextDestCo(0.0f));
  MoveNPCsToNextDest(0.0f);
}

Routine LevelManager::ShowStartingMsgCo(float delay) {
  co_await WaitSeconds(delay);
  PopupManager* popups = PopupManager::Instance();
  // Without the dialog there would be no button to thaw the game.
  if (!popups) co_return;
  Time::SetTimeScale(0.0f);
  popups->ShowPopup(
      startingInfoHeading, startingInfoMsg, "GOT IT", "",
      [] {
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
        if (PopupManager* p = PopupManager::Instance()) p->HidePopup();
        Time::SetTimeScale(1.0f);
      },
      nullptr, nullptr);
}

void LevelManager::SetAimSensi() {
  AimLook* look = PlayerLook();
  Prefs* prefs = Prefs::Instance();
  if (!look || !prefs) return;
  look->touchSensitivity = prefs->AimSensitivity();
  look->InitSensi();
}

void LevelManager::SetupWeapons() {
  PlayerWeaponRack* rack = PlayerRack();
  // With a catalogue the player carries what it names and nothing else of
  // the rack template, even when an entry is missing.
  if (!rack || !weaponsInfo) return;
  for (const Ref<SceneObject>& slot : rack->weaponOrder)
    if (SceneObject* o = slot.get())
      if (WeaponHandler* w = o->GetComponent<WeaponHandler>()) w->haveWeapon = false;

  auto equip = [](const Weapon& entry, WeaponHandler& handler) {
    handler.haveWeapon = true;
    // Through the properties, so the heads-up display hears of the new counts.
    handler.SetBulletsLeft(entry.magazineSize);
    handler.bulletsPerClip = entry.magazineSize;
    handler.bulletsToReload = entry.magazineSize;
    handler.SetAmmo(entry.ammo);
    handler.damage = static_cast<int>(entry.damage);  // truncated toward zero
    handler.shotSpread = entry.inaccuracy;
  };
  if (WeaponHandler* w = primaryWB.get()) equip(*primaryWeapon, *w);
  if (WeaponHandler* w = secondaryWB.get()) equip(*secondaryWeapon, *w);
}

void LevelManager::SelectWeapon() {
  if (!weaponsInfo) return;
  // The equipped weapon, or the default one it fell back to.
  std::shared_ptr<Weapon> selected = primaryWeapon;
  if (!selected) return;
  WeaponHandler* handler = GetWeaponHandler(selected->assetName());
  PlayerWeaponRack* rack = PlayerRack();
  if (!handler || !rack) return;
  StartRoutine(rack->SelectWeapon(handler->weaponNumber, false, false));
}

void LevelManager::MoveNPCsToNextDest(float delay) {
  for (const Ref<NPCAutoMovement>& ref : npcMovementControllers)
    if (NPCAutoMovement* mover = ref.get()) mover->GoToNextDest(delay);
}

// ---- the fight ----

void LevelManager::OnPlayerReachedDestination(PlayerAutoMovement*, const EventArgs&) {
  EnemySpawner* spawner = enemySpawner.get();
  EnemyWave* wave = spawner ? spawner->CurrentWave() : nullptr;
  if (!wave) return;
  wave->SetWaveAttackRange(enemyShootRange, enemyAttackRange, enemyListenRange, true);
  if (alliesAlive > 0)
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayAttackSound(0.0f);
}

void LevelManager::OnNPCDied(SoldierBrain* sender, const EventArgs&) {
  // Once the mission is decided no death changes it: an ally who finishes
  // the wave during the two seconds before the failed screen must not send
  // the dead player on to the next stop.
  if (!sender || missionConcluded || concluding_) return;
  if (sender->factionNum == kAllyFaction) {
    --alliesAlive;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayAllyDieSound(0.0f);
    return;
  }
  if (sender->factionNum != kEnemyFaction) return;

  // Deaths are counted, not matched to the wave's list: the wave is done
  // when as many enemies have died as it lists.
  ++currentWaveEnemiesKilled;
  EnemySpawner* spawner = enemySpawner.get();
  if (!spawner || waveCounter < 0 || waveCounter >= spawner->WaveCount()) return;
  EnemyWave* wave = spawner->enemyWaves[static_cast<size_t>(waveCounter)].get();
  if (!wave || currentWaveEnemiesKilled != static_cast<int32_t>(wave->enemies.size())) return;

  if (waveCounter >= spawner->WaveCount() - 1) {
    ConcludeMission(true, LevelConclusion::ALL_ENEMIES_KILLED);
    return;
  }
  ++waveCounter;
  currentWaveEnemiesKilled = 0;
  spawner->SpawnNextWave(0.0f);
  if (alliesAlive > 0)
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayMoveOutSound(1.0f);
  if (PlayerAutoMovement* mover = playerMovementController.get()) mover->GoToNextDest(1.0f);
  MoveNPCsToNextDest(1.0f);
}

void LevelManager::onUpdate() {
  if (!missionConcluded && !concluding_) KillTheFallen();
}

void LevelManager::KillTheFallen() {
  // Only what is in play can fall: a hidden wave stands where it was placed.
  for (const Ref<SoldierBrain>& ref : npcAIs) {
    SoldierBrain* brain = ref.get();
    if (!brain || brain->isDead() || !brain->isActiveAndEnabled()) continue;
    Transform& t = brain->transform();
    if (t.position().y >= worldFloor) continue;
    // Through the soldier's own death, so every listener hears of it as of
    // any other: the wave counts it, the squad mourns it.
    if (SoldierDamage* damage = brain->sceneObject().GetComponentInChildren<SoldierDamage>())
      damage->ApplyDamage(damage->hitPoints + 1.0f, false, t.position(), Vector3::Down());
    else
      brain->OnDeath();
    if (missionConcluded || concluding_) return;
  }
  PlayerCharacter* p = player.get();
  if (p && !p->isDead() && p->transform().position().y < worldFloor) p->ApplyDamage(p->hitPoints() + 1.0f);
}

void LevelManager::OnHeadshotDelivered(SoldierBrain* sender, const EventArgs&) {
  if (sender && sender->factionNum == kEnemyFaction) headshotCash += kHeadshotReward;
}

void LevelManager::OnAmmoFinished(WeaponHandler*, const EventArgs&) {
  WeaponHandler* primary = primaryWB.get();
  WeaponHandler* secondary = secondaryWB.get();
  if (!primary || !secondary) return;
  auto dry = [](const WeaponHandler& w) { return w.BulletsLeft() <= 0 && w.Ammo() <= 0; };
  if (dry(*primary) && dry(*secondary)) ConcludeMission(false, LevelConclusion::OUT_OF_AMMO);
}

void LevelManager::OnPlayerDied(PlayerCharacter*, const EventArgs&) {
  ConcludeMission(false, LevelConclusion::PLAYER_DIED);
}

void LevelManager::ConcludeMission(bool clear, LevelConclusion conclusion) {
  if (missionConcluded || concluding_) return;
  concluding_ = true;
  if (clear) MissionCleared.Invoke(conclusion, EventArgs{});
  else MissionFailed.Invoke(conclusion, EventArgs{});
  missionConcluded = true;
}

FL_REGISTER_COMPONENT(LevelManager)

}  // namespace fl
