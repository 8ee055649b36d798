#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/data/Prefs.h"
#include "game/frontend/LevelLoader.h"
#include "game/mission/EnemySpawner.h"
#include "game/mission/LevelClearScreen.h"
#include "game/mission/LevelFailScreen.h"
#include "game/mission/LevelManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/physics/Physics.h"
#include "platform/ui/RectPlacement.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl {
namespace {

constexpr int kEnemyFaction = 2;
constexpr int kAllyFaction = 1;

// A thumb on a phone: a quick flick covers most of a turn, then it settles.
constexpr float kTurnSpeed = 210.0f;  // degrees per second at most
constexpr float kTurnGain = 9.0f;     // share of the remaining error per second
// Pointer drags are measured on a 720-pixel-high screen by the kit.
constexpr float kReferenceHeight = 720.0f;
// Farthest an enemy is looked for, in metres.
constexpr float kSightRange = 90.0f;
// A thumb's aim wanders: the error's spread in degrees at point blank, how
// much it grows per metre of distance, and what is left of it while zoomed.
constexpr float kAimErrorBase = 0.35f;
constexpr float kAimErrorPerMetre = 0.03f;
constexpr float kZoomedAimError = 0.45f;
// Where a soldier is aimed at, above its feet.
constexpr float kChestHeight = 1.22f;
constexpr float kHeadHeight = 1.62f;

// Everything a shot or a look can meet but the player's own body.
constexpr uint32_t kSightMask = Layers::DefaultRaycastLayers & ~Layers::Mask(Layers::Player);

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Fixed1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

SoldierBrain* BrainOf(Collider* collider) {
  return collider ? collider->sceneObject().GetComponentInParent<SoldierBrain>() : nullptr;
}

int CurrentCash() {
  Prefs* prefs = Prefs::Instance();
  return prefs ? prefs->CurrentCash() : 0;
}

void PushPointer(PointerEvent::Phase phase, int id, Vector2 at) {
  PointerEvent e;
  e.phase = phase;
  e.pointerId = id;
  e.position = at;
  Input::PushPointer(e);
}

}  // namespace

AutoplayBot* AutoplayBot::Find() { return Enabled<AutoplayBot>().first(); }

AutoplayBot* AutoplayBot::Attach(AutoplayOptions options) {
  AutoplayBot* bot = Find();
  if (!bot) {
    SceneObject* host = SceneObject::Create("AutoplayBot");
    SceneManager::SurviveSceneLoads(*host);
    bot = host->AddComponent<AutoplayBot>();
  }
  bot->SetOptions(std::move(options));
  return bot;
}

void AutoplayBot::Detach() {
  if (AutoplayBot* bot = Find()) {
    bot->LiftAll();
    bot->EndLevelSubscriptions();
    fl::Destroy(&bot->sceneObject());
  }
}

void AutoplayBot::SetOptions(AutoplayOptions options) {
  options_ = std::move(options);
  rng_.seed(options_.seed);
}

void AutoplayBot::Print(const std::string& line) {
  if (options_.print) {
    options_.print(line);
    return;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

float AutoplayBot::Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

// ---------------------------------------------------------------------------
// The level as a whole.

void AutoplayBot::onLateUpdate() {
  // A tap lasts one frame: the finger that went down last frame comes up now.
  if (tapDown_) {
    PushPointer(PointerEvent::Phase::Up, kTapPointer, tapAt_);
    tapDown_ = false;
  }

  LevelManager* manager = manager_.get();
  if (!manager) manager = Enabled<LevelManager>().first();
  if (!manager) {
    if (phase_ != Phase::Idle) {
      // The level went away under us (a restart, the way home).
      EndLevelSubscriptions();
      LiftAll();
      phase_ = Phase::Idle;
    }
    return;
  }
  if (manager != manager_.get() || phase_ == Phase::Idle) BeginLevel(*manager);

  PlayerCharacter* player = player_.get();
  switch (phase_) {
    case Phase::Playing: {
      ReportWaves(*manager);
      if (manager->missionConcluded) {
        current_.cleared = manager->levelClearCash > 0;
        current_.reason = current_.cleared ? "" : (player && player->isDead() ? "killed" : "out of ammo");
        current_.gameSeconds = Time::time() - levelStart_;
        concludedRealAt_ = Time::unscaledTime();
        if (current_.cleared) ReportWaves(*manager);
        LiftAll();
        phase_ = Phase::Concluded;
        break;
      }
      // A game that stands still (frozen behind something the bot does not
      // press) runs out of real time instead of game time.
      const bool overTime = Time::time() - levelStart_ > options_.timeLimit;
      if (overTime || Time::unscaledTime() - levelStartReal_ > 2 * options_.timeLimit) {
        current_.stalled = true;
        current_.reason = overTime ? "not concluded after " + Fixed1(options_.timeLimit) + " s game time"
                                   : "the game stood still for " + Fixed1(Time::unscaledTime() - levelStartReal_) +
                                         " s";
        current_.gameSeconds = Time::time() - levelStart_;
        LiftAll();
        ReportLevel();
        break;
      }
      PressDialogs();
      if (player && !options_.passive) Play(*manager, *player);
      break;
    }
    case Phase::Concluded: {
      // The result screen comes up a couple of seconds after the conclusion,
      // once the outcome has written the progress; the report waits for it.
      const bool screenUp = !Enabled<LevelClearScreen>().empty() || !Enabled<LevelFailScreen>().empty();
      if (screenUp || Time::unscaledTime() - concludedRealAt_ > 8.0) ReportLevel();
      break;
    }
    case Phase::Idle:
    case Phase::Reported:
      break;
  }
}

void AutoplayBot::BeginLevel(LevelManager& manager) {
  EndLevelSubscriptions();
  LiftAll();
  manager_ = &manager;
  current_ = AutoplayLevelResult{};
  if (LevelLoader* loader = LevelLoader::Instance()) current_.level = loader->GetLevelIdx();
  else current_.level = SceneManager::ActiveSceneBuildIndex();
  current_.cashBefore = CurrentCash();
  levelStart_ = Time::time();
  levelStartReal_ = Time::unscaledTime();
  reportedWaves_ = 0;
  waveKills_ = waveHeadshots_ = 0;
  dialogSeenAt_ = pauseSeenAt_ = -1;
  target_.reset();
  burstOn_ = false;
  nextTapAt_ = nextBurstChange_ = nextSemiShot_ = 0;
  lastScan_ = lastSeenTarget_ = -1;
  phase_ = manager.missionConcluded ? Phase::Reported : Phase::Playing;

  if (SceneObject* body = SceneObject::Find("FPS Player")) player_ = body->GetComponent<PlayerCharacter>();
  else player_.reset();
  if (PlayerCharacter* p = player_.get()) p->HeadshotDelivered.Add(this, &AutoplayBot::OnHeadshot);
  // The mission found every soldier when the level was created; enemies are
  // hidden in their waves by now, so its list is the one to watch.
  for (const Ref<SoldierBrain>& brain : manager.npcAIs) {
    SoldierBrain* b = brain.get();
    if (!b || b->factionNum != kEnemyFaction) continue;
    b->Died.Add(this, &AutoplayBot::OnEnemyDied);
    watched_.push_back(brain);
  }
  current_.waves = manager.enemySpawner ? static_cast<int>(manager.enemySpawner->enemyWaves.size()) : 0;
}

void AutoplayBot::EndLevelSubscriptions() {
  for (const Ref<SoldierBrain>& brain : watched_)
    if (SoldierBrain* b = brain.get()) b->Died.Remove(this, &AutoplayBot::OnEnemyDied);
  watched_.clear();
  if (PlayerCharacter* p = player_.get()) p->HeadshotDelivered.Remove(this, &AutoplayBot::OnHeadshot);
}

void AutoplayBot::onDisable() { LiftAll(); }

void AutoplayBot::onDestroy() { EndLevelSubscriptions(); }

void AutoplayBot::OnEnemyDied(SoldierBrain*, const EventArgs&) {
  if (phase_ != Phase::Playing) return;
  ++current_.kills;
  ++waveKills_;
}

void AutoplayBot::OnHeadshot(SoldierBrain* sender, const EventArgs&) {
  // Raised before the hit lands: a soldier already down is not counted again.
  if (phase_ != Phase::Playing || !sender || sender->factionNum != kEnemyFaction || sender->isDead()) return;
  ++current_.headshots;
  ++waveHeadshots_;
}

void AutoplayBot::ReportWaves(LevelManager& manager) {
  // The mission's counter is the wave being fought; a clear completes the last.
  int completed = manager.waveCounter;
  if (manager.missionConcluded && manager.levelClearCash > 0) completed = std::max(completed, current_.waves);
  while (reportedWaves_ < completed) {
    ++reportedWaves_;
    std::string line = "wave " + std::to_string(reportedWaves_) + "/" + std::to_string(current_.waves) +
                       ": cleared at " + Fixed1(Time::time() - levelStart_) + " s game time, " +
                       Count(waveKills_, "kill", "kills") + ", " + Count(waveHeadshots_, "headshot", "headshots");
    if (PlayerCharacter* p = player_.get()) {
      line += ", health " + std::to_string(static_cast<int>(std::max(0.0f, std::floor(p->hitPoints()))));
      PlayerWeaponRack* rack = p->weaponRack.get();
      if (WeaponHandler* w = rack ? rack->CurrentWeapon() : nullptr; w && !w->unarmed)
        line += ", " + w->sceneObject().name() + " " + std::to_string(w->BulletsLeft()) + "/" + std::to_string(w->Ammo());
    }
    Print(line);
    waveKills_ = waveHeadshots_ = 0;
  }
}

void AutoplayBot::ReportLevel() {
  current_.cashAfter = CurrentCash();
  std::string line = "level " + std::to_string(current_.level) + ": ";
  if (current_.cleared) line += "cleared";
  else if (current_.stalled) line += "stopped: " + current_.reason;
  else line += "failed: " + current_.reason;
  line += ", " + Fixed1(current_.gameSeconds) + " s game time, " + Count(current_.kills, "kill", "kills") + ", " +
          Count(current_.headshots, "headshot", "headshots") + ", cash " + std::to_string(current_.cashBefore) +
          " -> " + std::to_string(current_.cashAfter);
  Print(line);
  results_.push_back(current_);
  phase_ = Phase::Reported;
  EndLevelSubscriptions();
  LiftAll();
  if (options_.quitWhenDone)
    if (Engine* engine = Engine::Current()) engine->RequestQuit();
}

void AutoplayBot::PressDialogs() {
  PopupManager* popups = PopupManager::Instance();
  if (!popups || !popups->IsPopupVisible()) {
    dialogSeenAt_ = -1;
    // The pause panel (the window lost the focus): back to the fight.
    UiSystem* ui = UiSystem::Find();
    if (options_.resumeFromPause && ui && Time::timeScale() <= 0.0f && ui->FindTopmostButton("ResumeBtn")) {
      if (pauseSeenAt_ < 0) pauseSeenAt_ = Time::unscaledTime();
      if (Time::unscaledTime() - pauseSeenAt_ >= 0.5) {
        ui->ClickButton("ResumeBtn");
        pauseSeenAt_ = -1;
      }
    } else {
      pauseSeenAt_ = -1;
    }
    return;
  }
  PopupHandler* dialog = popups->popupHandler.get();
  Text* label = dialog ? dialog->positiveBtnTxt.get() : nullptr;
  if (!label || label->text != "GOT IT") return;
  // Time to read the briefing; the game is frozen, so on the real clock.
  if (dialogSeenAt_ < 0) dialogSeenAt_ = Time::unscaledTime();
  if (Time::unscaledTime() - dialogSeenAt_ < 0.8) return;
  UiSystem::Get().ClickButton("PositiveBtn");
  dialogSeenAt_ = -1;
}

// ---------------------------------------------------------------------------
// Fighting.

void AutoplayBot::Play(LevelManager&, PlayerCharacter& player) {
  InputLocks* input = player.inputLocks.get();
  AimLook* look = player.aimLook.get();
  PlayerWeaponRack* rack = player.weaponRack.get();
  PopupManager* popups = PopupManager::Instance();
  const bool dialogUp = popups && popups->IsPopupVisible();
  // Carried along the route, frozen, dead, or behind a dialog: hands off.
  if (!input || !look || !rack || !input->isActiveAndEnabled() || input->lookLocked() || input->fireLocked() ||
      Time::timeScale() <= 0.0f || player.isDead() || dialogUp) {
    HoldFire(false);
    LiftLook();
    burstOn_ = false;
    return;
  }
  const double now = Time::time();
  WeaponHandler* weapon = rack->CurrentWeapon();
  const bool switching = rack->switching();

  // Weapon upkeep, a button at a time.
  if (!switching && now >= nextTapAt_) {
    const bool dry = !weapon || weapon->unarmed || (weapon->BulletsLeft() <= 0 && weapon->Ammo() <= 0);
    if (dry) {
      bool other = false;
      for (size_t i = 0; i < rack->weaponOrder.size(); ++i) {
        WeaponHandler* w = rack->HandlerAt(static_cast<int>(i));
        if (w && w != weapon && !w->unarmed && w->haveWeapon && (w->BulletsLeft() > 0 || w->Ammo() > 0)) other = true;
      }
      if (other) {
        HoldFire(false);
        Tap("SwitchBtn");
        nextTapAt_ = now + 0.9;
      }
    } else if (weapon->BulletsLeft() <= 0 && !weapon->reloading() && weapon->Ammo() > 0) {
      HoldFire(false);
      Tap("ReloadBtn");
      nextTapAt_ = now + 0.6;
    } else if (!target_ && enemiesNear_ && now - lastSeenTarget_ > 0.3 && !weapon->reloading() &&
               weapon->Ammo() > 0 && weapon->BulletsLeft() < weapon->bulletsPerClip * 0.6f) {
      // Mid-fight, out of every enemy's sight: a skilled player reloads now,
      // in cover, rather than run dry when the next one shows itself.
      HoldFire(false);
      Tap("ReloadBtn");
      nextTapAt_ = now + 0.6;
    } else if (!target_ && now - lastSeenTarget_ > 1.5 && !weapon->reloading() && weapon->Ammo() > 0 &&
               weapon->BulletsLeft() < weapon->bulletsPerClip * 0.35f) {
      // A lull: top the magazine up before the next fight.
      Tap("ReloadBtn");
      nextTapAt_ = now + 0.6;
    } else if (!target_ && player.zoomed && now - lastSeenTarget_ > 2.0) {
      Tap("ZoomBtn");
      nextTapAt_ = now + 0.8;
    }
  }

  // Look for the nearest enemy in sight a few times a second, as eyes do.
  if (lastScan_ < 0 || now - lastScan_ >= 0.12) {
    lastScan_ = now;
    Sighting seen;
    SoldierBrain* picked = PickTarget(player, &seen);
    if (picked != target_.get()) {
      target_ = picked;
      targetSince_ = now;
      reactionDelay_ = Uniform(0.3f, 0.55f);
      nextAimError_ = now;
      aimHead_ = Uniform(0.0f, 1.0f) < 0.15f;
      // Nobody aims at exactly the same spot twice.
      targetOffset_ = Vector3(Uniform(-0.2f, 0.2f), Uniform(-0.18f, 0.18f), Uniform(-0.2f, 0.2f));
    }
    // Aim at what can be seen of it now: the chest, or the head over cover.
    // The look that picked it saw it already, asking for the same part first
    // unless the aim has just moved to the head.
    Vector3 offset = seen.offset;
    if (picked && (seen.head == aimHead_ || VisibleOffset(player, *picked, aimHead_, &offset))) {
      aimOffset_ = offset;
      aimHead_ = offset.y >= kHeadHeight - 0.01f;
    }
  }
  SoldierBrain* target = target_.get();
  if (!target || target->isDead()) {
    target_.reset();
    HoldFire(false);
    burstOn_ = false;
    // With nobody to aim at, the view drifts back towards the horizon.
    const float pitchStep = Mathf::Clamp(-look->rotationY * 3.0f * Time::deltaTime(), -1.0f, 1.0f);
    const float k = look->degreesPerPixel * look->sensitivity;
    if (std::fabs(look->rotationY) > 2.0f && k > 0) Drag(Vector2(0, pitchStep / k));
    else LiftLook();
    return;
  }
  lastSeenTarget_ = now;

  const Vector3 eye = look->myTransform ? look->myTransform->position() : player.transform().position();
  const float dist = Vector3::Distance(eye, AimPoint(*target));
  if (now >= nextAimError_) {
    // The hand settles somewhere near the mark, nearer with the sights up.
    const float spread = (kAimErrorBase + kAimErrorPerMetre * dist) * (player.zoomed ? kZoomedAimError : 1.0f);
    std::normal_distribution<float> wander(0.0f, spread);
    aimErrorYaw_ = wander(rng_);
    aimErrorPitch_ = wander(rng_) * 0.7f;
    nextAimError_ = now + Uniform(0.35f, 0.7f);
  }
  Vector3 point = AimPoint(*target);
  {
    const Vector3 to = point - eye;
    Vector3 across = Vector3::Cross(Vector3::Up(), to);
    across = across.Magnitude() > 1e-4f ? across.Normalized() : Vector3(1, 0, 0);
    const float perDegree = dist * Mathf::Deg2Rad;
    point = point + across * (aimErrorYaw_ * perDegree) + Vector3::Up() * (aimErrorPitch_ * perDegree);
  }
  const float error = Aim(player, point);
  // Close enough once the crosshair is on the body (or the head).
  const float halfWidth = aimHead_ ? 0.13f : 0.24f;
  const float tolerance = std::atan2(halfWidth, std::max(1.0f, dist)) * Mathf::Rad2Deg + 0.35f;

  const bool ready = weapon && !weapon->unarmed && weapon->BulletsLeft() > 0 && !weapon->reloading() && !switching &&
                     now - targetSince_ >= reactionDelay_;
  if (ready && dist > 26.0f && !player.zoomed && now >= nextTapAt_) {
    Tap("ZoomBtn");
    nextTapAt_ = now + 0.8;
  }
  if (ready && error <= tolerance && !FriendInLine(player)) {
    if (weapon->automatic) {
      if (now >= nextBurstChange_) {
        burstOn_ = !burstOn_;
        nextBurstChange_ = now + (burstOn_ ? Uniform(0.22f, 0.55f) : Uniform(0.12f, 0.3f));
      }
      HoldFire(burstOn_);
    } else if (fireDown_) {
      HoldFire(false);  // one press per shot
    } else if (now >= nextSemiShot_) {
      HoldFire(true);
      const float interval = weapon->fireRate > 0 ? 1.0f / weapon->fireRate : 0.5f;
      nextSemiShot_ = now + interval + Uniform(0.08f, 0.2f);
    }
  } else {
    HoldFire(false);
    burstOn_ = false;
    nextBurstChange_ = now;
  }
}

Vector3 AutoplayBot::AimPoint(const SoldierBrain& enemy) const {
  const Vector3 feet = enemy.transform().position();
  return feet + aimOffset_ + (aimHead_ ? targetOffset_ * 0.3f : targetOffset_);
}

bool AutoplayBot::VisibleOffset(const PlayerCharacter& player, const SoldierBrain& enemy, bool preferHead,
                                Vector3* offset) const {
  const AimLook* look = player.aimLook.get();
  const Vector3 eye = look && look->myTransform ? look->myTransform->position() : player.transform().position();
  const Vector3 feet = enemy.transform().position();
  Vector3 across = Vector3::Cross(Vector3::Up(), feet - eye);
  across = across.Magnitude() > 1e-4f ? across.Normalized() * 0.17f : Vector3(0.17f, 0, 0);
  // What shows of a soldier half hidden behind a friend, a wall or a crate.
  const Vector3 head(0, kHeadHeight, 0), chest(0, kChestHeight, 0);
  const Vector3 parts[] = {preferHead ? head : chest, preferHead ? chest : head, Vector3(0, 1.32f, 0) + across,
                           Vector3(0, 1.32f, 0) - across, Vector3(0, 0.95f, 0)};
  for (const Vector3& part : parts) {
    if (InSight(player, enemy, feet + part)) {
      *offset = part;
      return true;
    }
  }
  return false;
}

bool AutoplayBot::InSight(const PlayerCharacter& player, const SoldierBrain& enemy, Vector3 aimPoint) const {
  const AimLook* look = player.aimLook.get();
  const Vector3 eye = look && look->myTransform ? look->myTransform->position() : player.transform().position();
  const Vector3 to = aimPoint - eye;
  const float d = to.Magnitude();
  if (d < 0.01f) return true;
  // Only who is met first matters, not where: the sight query answers that
  // without an exact cast where the nearest volume on the line is plain.
  return BrainOf(Physics::NearestColliderIgnoring(player.transform(), eye, to, d + 0.5f, kSightMask)) == &enemy;
}

SoldierBrain* AutoplayBot::PickTarget(PlayerCharacter& player, Sighting* seen) {
  const AimLook* look = player.aimLook.get();
  const Vector3 eye = look && look->myTransform ? look->myTransform->position() : player.transform().position();
  struct Candidate {
    SoldierBrain* brain;
    float dist;
  };
  // Kept between looks for its room: the bot looks round every few frames.
  static std::vector<Candidate> candidates;
  candidates.clear();
  for (SoldierBrain* b : SoldierBrain::ActiveBrains()) {
    if (!b || b->factionNum != kEnemyFaction || b->isDead() || !b->isActiveAndEnabled()) continue;
    const float d = Vector3::Distance(eye, b->transform().position());
    if (d <= kSightRange) candidates.push_back({b, d});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.dist < b.dist; });
  enemiesNear_ = !candidates.empty();
  Physics::QueryBatch batch;
  SoldierBrain* current = target_.get();
  float currentDist = -1;
  SoldierBrain* nearest = nullptr;
  float nearestDist = 0;
  Sighting nearestSeen, currentSeen;
  int checked = 0;
  for (const Candidate& c : candidates) {
    if (checked >= 6 && c.brain != current) continue;
    ++checked;
    // Past the nearest in sight only the one being fought still counts, and
    // only while it is near enough to be kept.
    if (nearest && (c.brain != current || !(c.dist < nearestDist * 1.5f + 2.0f))) continue;
    const bool head = c.brain == current ? aimHead_ : false;
    Vector3 offset;
    if (!VisibleOffset(player, *c.brain, head, &offset)) continue;
    if (!nearest) {
      nearest = c.brain;
      nearestDist = c.dist;
      nearestSeen = {offset, head};
    }
    if (c.brain == current) {
      currentDist = c.dist;
      currentSeen = {offset, head};
    }
  }
  // Stay on the one being fought unless another comes much closer.
  if (current && currentDist >= 0 && currentDist < nearestDist * 1.5f + 2.0f) {
    *seen = currentSeen;
    return current;
  }
  *seen = nearestSeen;
  return nearest;
}

float AutoplayBot::Aim(PlayerCharacter& player, Vector3 point) {
  AimLook* look = player.aimLook.get();
  const Transform* view = look->myTransform ? look->myTransform.get() : &player.transform();
  const Vector3 eye = view->position();
  const Vector3 d = point - eye;
  const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
  const float targetYaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
  const float targetPitch = std::atan2(d.y, horizontal) * Mathf::Rad2Deg;
  const float yawError = Mathf::DeltaAngle(look->rotationX, targetYaw);
  const float pitchError = targetPitch - look->rotationY;

  const float dt = std::max(1e-4f, Time::deltaTime());
  const float share = std::min(1.0f, kTurnGain * dt);
  const float maxStep = kTurnSpeed * dt;
  // A hand is never perfectly still.
  const float wobble = 0.04f;
  const float yawStep = Mathf::Clamp(yawError * share, -maxStep, maxStep) + Uniform(-wobble, wobble);
  const float pitchStep = Mathf::Clamp(pitchError * share, -maxStep, maxStep) + Uniform(-wobble, wobble);

  const float zoomScale = look->normalFieldOfView > 0 ? look->fieldOfView / look->normalFieldOfView : 1.0f;
  const float k = look->degreesPerPixel * look->sensitivity * zoomScale;
  if (k > 0) Drag(Vector2(yawStep / k, pitchStep / k));
  return Vector3::Angle(view->forward(), d);
}

bool AutoplayBot::FriendInLine(const PlayerCharacter& player) const {
  const AimLook* look = player.aimLook.get();
  if (!look || !look->myTransform) return false;
  const Vector3 from = look->myTransform->position(), along = look->myTransform->forward();
  constexpr float kReach = 150.0f;
  // Most of the time no friend is anywhere near the line of fire.
  if (!soldiersOnRay_.MayMeet(kAllyFaction, from, along, kReach)) return false;
  RaycastHit hit;
  if (!Physics::Raycast(from, along, kReach, &hit, kSightMask)) return false;
  SoldierBrain* brain = BrainOf(hit.collider);
  return brain && brain->factionNum == kAllyFaction;
}

// ---------------------------------------------------------------------------
// Fingers on the screen.

void AutoplayBot::Drag(Vector2 delta) {
  const float w = static_cast<float>(std::max(1, Input::ScreenWidth()));
  const float h = static_cast<float>(std::max(1, Input::ScreenHeight()));
  if (!lookDown_) {
    // Lands on the open battlefield left of the middle, clear of every
    // control; this frame's share of the turn is lost, as with a real thumb.
    lookOrigin_ = Vector2(w * 0.42f, h * 0.5f);
    lookAt_ = lookOrigin_;
    PushPointer(PointerEvent::Phase::Down, kLookPointer, lookAt_);
    lookDown_ = true;
    return;
  }
  const Vector2 next = lookAt_ + delta * (h / kReferenceHeight);
  if (std::fabs(next.x - lookOrigin_.x) > w * 0.2f || std::fabs(next.y - lookOrigin_.y) > h * 0.3f) {
    // Out of room: lift the thumb and put it down again next frame.
    LiftLook();
    return;
  }
  if (std::fabs(delta.x) < 1e-3f && std::fabs(delta.y) < 1e-3f) return;
  lookAt_ = next;
  PushPointer(PointerEvent::Phase::Move, kLookPointer, lookAt_);
}

void AutoplayBot::LiftLook() {
  if (!lookDown_) return;
  PushPointer(PointerEvent::Phase::Up, kLookPointer, lookAt_);
  lookDown_ = false;
}

bool AutoplayBot::ControlCentre(const char* name, Vector2* at) const {
  UiSystem* ui = UiSystem::Find();
  SceneObject* control = ui ? ui->FindTopmostControl(name) : nullptr;
  if (!control) return false;
  const UiRect r = ObjectWorldRect(*control).Scaled(ObjectCanvasScale(*control));
  if (r.empty()) return false;
  *at = r.center();
  return true;
}

void AutoplayBot::HoldFire(bool hold) {
  if (hold == fireDown_) return;
  Vector2 at;
  if (hold) {
    if (!ControlCentre("FireBtn", &at)) return;
    PushPointer(PointerEvent::Phase::Down, kFirePointer, at);
  } else {
    // Up where it went down: the kit's buttons care only that it ended.
    if (!ControlCentre("FireBtn", &at)) at = Vector2(0, 0);
    PushPointer(PointerEvent::Phase::Up, kFirePointer, at);
  }
  fireDown_ = hold;
}

void AutoplayBot::Tap(const char* control) {
  if (tapDown_) return;
  Vector2 at;
  if (!ControlCentre(control, &at)) return;
  PushPointer(PointerEvent::Phase::Down, kTapPointer, at);
  tapAt_ = at;
  tapDown_ = true;
}

void AutoplayBot::LiftAll() {
  HoldFire(false);
  LiftLook();
  if (tapDown_) {
    PushPointer(PointerEvent::Phase::Up, kTapPointer, tapAt_);
    tapDown_ = false;
  }
}

}  // namespace fl
