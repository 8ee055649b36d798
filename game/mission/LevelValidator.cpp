/*
 * Walks a built scene's object tree and collects, as a path plus a text, the setup mistakes that
 * would stall or miscount a mission. ValidateLevelFile builds the scene, decides whether it is a
 * level, passes the roots to ValidateLevel and destroys them before returning; ValidateLevel runs
 * one short-lived Checker over them. The Checker's passes share state: the player's route is found
 * first, its points yield the waves, the waves yield the listed enemies, and the later soldier
 * checks compare against these. A finding is recorded and the remaining passes still run.
 */
#include "game/mission/LevelValidator.h"

#include <algorithm>
#include <functional>
#include <set>

#include "game/hud/GameUI.h"
#include "game/mission/EnemySpawner.h"
#include "game/mission/EnemyWave.h"
#include "game/mission/LevelManager.h"
#include "game/movement/NPCAutoMovement.h"
#include "game/movement/PlayerAutoMovement.h"
#include "game/movement/Waypoint.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/RouteGroup.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/physics/Physics.h"

namespace fl {

namespace {

// Compared with SoldierBrain::factionNum when allies and enemies are checked.
constexpr int kAllySide = 1;
constexpr int kEnemySide = 2;

std::string PathOf(const SceneObject& o) {
  std::string path;
  // Climbing from the object to its root, each name goes in front of what is there: "/Stop1"
  // becomes "/PlayerWaypoints/Stop1".
  for (const Transform* t = &o.transform(); t; t = t->parent()) path = "/" + t->sceneObject().name() + path;
  return path;
}

// Activity as the scene describes it: an unawakened build has not worked out
// who is active in the hierarchy yet.
bool ActiveInScene(const SceneObject& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (!t->sceneObject().activeSelf()) return false;
  return true;
}

// Visits parents before their children and siblings in scene order, which keeps the problem list
// in a fixed order. Inactive objects are visited too, so a visitor that cares must test
// ActiveInScene itself.
void ForEachObject(const std::vector<SceneObject*>& roots, const std::function<void(SceneObject&)>& visit) {
  // The stack pops from its end, so the roots go in reversed and the first root comes out first.
  std::vector<SceneObject*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o) continue;
    visit(*o);
    const Transform& t = o->transform();
    // Pushed last to first for the same reason: child 0 ends on top and is visited next, with its
    // whole subtree before child 1.
    for (int i = t.childCount(); i-- > 0;) stack.push_back(&t.GetChild(i)->sceneObject());
  }
}

// The first active object with that name that carries a T, as the mission
// finds it by name.
template <class T>
T* FindNamed(const std::vector<SceneObject*>& roots, const std::string& name, SceneObject** named) {
  T* found = nullptr;
  *named = nullptr;
  ForEachObject(roots, [&](SceneObject& o) {
    // The first active match settles the search even if it lacks a T. A null result with *named
    // set therefore means the component is missing, and with *named null that the object is. The
    // walk cannot be cut short, so later objects just return here.
    if (*named || o.name() != name || !ActiveInScene(o)) return;
    *named = &o;
    found = o.GetComponent<T>();
  });
  return found;
}

// Where a route makes its mover stand: every stop point, and the last point
// whatever its type.
int Halts(const Transform& route) {
  int halts = 0;
  const int n = route.childCount();
  for (int i = 0; i < n; ++i) {
    const Waypoint* w = route.GetChild(i)->sceneObject().GetComponent<Waypoint>();
    // A stop, then two points of another type, gives 2: the first by its type, the third for being
    // last. A stop in last place still counts once, and a route without points gives 0.
    if ((w && w->pointType == WaypointType::STOP) || i == n - 1) ++halts;
  }
  return halts;
}

bool HasTrigger(const SceneObject& point) {
  for (Collider* c : point.GetComponents<Collider>())
    if (c->isTrigger && c->enabled()) return true;
  return false;
}

class Checker {
 public:
  explicit Checker(const std::vector<SceneObject*>& roots) : roots_(roots) {}

  std::vector<LevelProblem> Run() {
    // The order matters: CheckNamedObjects sets routeObject_, CheckPlayerRoute needs it to fill
    // waves_, CheckWaves turns waves_ into listed_, CheckLooseEnemies reads listed_, and
    // CheckAllies needs the number of waves.
    CheckController();
    CheckNamedObjects();
    CheckPlayerRoute();
    CheckWaves();
    CheckLooseEnemies();
    CheckAllies();
    // Moves the list out of the member, so a Checker is good for one run.
    return std::move(problems_);
  }

 private:
  void Report(const SceneObject* o, std::string what) { problems_.push_back({o ? PathOf(*o) : "", std::move(what)}); }

  void CheckController() {
    std::vector<LevelManager*> managers;
    ForEachObject(roots_, [&](SceneObject& o) {
      if (auto* m = o.GetComponent<LevelManager>(); m && ActiveInScene(o)) managers.push_back(m);
    });
    if (managers.empty()) {
      Report(nullptr, "no active object carries a LevelManager: nothing runs the mission");
      return;
    }
    if (managers.size() > 1)
      for (size_t i = 1; i < managers.size(); ++i)
        Report(&managers[i]->sceneObject(), "a second LevelManager: the mission would be run twice");
    // With several managers, the first in scene order has its components checked; the others are
    // only reported as surplus.
    LevelManager& m = *managers.front();
    SceneObject& o = m.sceneObject();
    if (!o.GetComponent<PlayerAutoMovement>())
      Report(&o, "the LevelManager's object has no PlayerAutoMovement: the player never moves and no stop is reported");
    if (!o.GetComponent<EnemySpawner>())
      Report(&o, "the LevelManager's object has no EnemySpawner: no wave ever comes and no kill completes one");
  }

  void CheckNamedObjects() {
    SceneObject* named = nullptr;
    if (!FindNamed<PlayerCharacter>(roots_, "FPS Player", &named))
      Report(named, named ? "\"FPS Player\" carries no PlayerCharacter" : "no active object named \"FPS Player\"");
    RouteGroup* route = FindNamed<RouteGroup>(roots_, "PlayerWaypoints", &named);
    // Stays null when the object exists but has no RouteGroup; the route checks then skip
    // themselves instead of adding follow-up problems.
    routeObject_ = route ? named : nullptr;
    if (!route)
      Report(named, named ? "\"PlayerWaypoints\" carries no RouteGroup" : "no active object named \"PlayerWaypoints\"");
    if (!FindNamed<GameUI>(roots_, "GameUI", &named))
      Report(named, named ? "\"GameUI\" carries no GameUI" : "no active object named \"GameUI\"");
  }

  void CheckPlayerRoute() {
    if (!routeObject_) return;
    // Direct children count as the points because PlayerAutoMovement accepts an arrival only from
    // a child of the route whose sibling index equals its current waypoint.
    const Transform& route = routeObject_->transform();
    if (route.childCount() == 0) Report(routeObject_, "the player's route has no points");
    for (int i = 0; i < route.childCount(); ++i) {
      SceneObject& point = route.GetChild(i)->sceneObject();
      const bool waypoint = point.GetComponent<Waypoint>() != nullptr;
      if (!waypoint) Report(&point, "route point without a Waypoint: the player never counts it as reached");
      else if (!HasTrigger(point)) Report(&point, "route point without its trigger: the player runs past it for ever");
      // Collected even when the point itself was reported above, so wave numbers follow the order
      // of the route's points.
      if (EnemyWave* wave = point.GetComponent<EnemyWave>()) waves_.push_back(wave);
    }
  }

  void CheckWaves() {
    // Waves anywhere else are never collected by the spawner.
    const Transform* route = routeObject_ ? &routeObject_->transform() : nullptr;
    ForEachObject(roots_, [&](SceneObject& o) {
      // Without a usable route, every EnemyWave in the scene is reported here.
      if (o.GetComponent<EnemyWave>() && (!route || o.transform().parent() != route))
        Report(&o, "EnemyWave not on a point of \"PlayerWaypoints\": it is never brought in");
    });
    if (!routeObject_) return;
    if (waves_.empty()) Report(routeObject_, "no point of the player's route carries an EnemyWave: the level can never be cleared");
    // Two halts for three waves is reported, three for three passes.
    const int halts = Halts(routeObject_->transform());
    if (!waves_.empty() && halts < static_cast<int>(waves_.size()))
      Report(routeObject_, "the player's route has " + std::to_string(halts) + " stop points for " +
                               std::to_string(waves_.size()) + " waves: a later wave is never ordered to attack");


    for (size_t w = 0; w < waves_.size(); ++w) {
      EnemyWave& wave = *waves_[w];
      SceneObject& at = wave.sceneObject();
      const std::string label = "wave " + std::to_string(w);
      if (wave.enemies.empty()) Report(&at, label + " lists no enemies");
      for (size_t i = 0; i < wave.enemies.size(); ++i) {
        const std::string slot = label + " slot " + std::to_string(i);
        SceneObject* enemy = wave.enemies[i].get();
        if (!enemy) {
          Report(&at, slot + " is empty: the wave can never be completed");
          continue;
        }
        const std::string who = slot + " (" + PathOf(*enemy) + ")";
        SoldierBrain* brain = enemy->GetComponent<SoldierBrain>();
        // At most one problem of this chain is reported per slot, the first that applies; the
        // duplicate test below is separate.
        if (!brain) Report(&at, who + " has no SoldierBrain: it can never die, so the wave can never be completed");
        else if (brain->factionNum != kEnemySide)
          Report(&at, who + " is not an enemy (factionNum " + std::to_string(brain->factionNum) +
                          "): its death does not count for the wave");
        else if (!ActiveInScene(*enemy))
          Report(&at, who + " is inactive in the scene: the mission never hears of its death");
        // The set spans all waves, so a repeat within one wave or across two is caught at its
        // second slot. Enemies reported above are inserted as well, which keeps CheckLooseEnemies
        // from reporting them again.
        if (!listed_.insert(enemy).second) Report(&at, who + " is listed more than once: its wave can never be completed");
      }
    }
  }

  void CheckLooseEnemies() {
    // Every enemy death is counted against the wave being fought, listed or not.
    ForEachObject(roots_, [&](SceneObject& o) {
      SoldierBrain* brain = o.GetComponent<SoldierBrain>();
      if (!brain || brain->factionNum != kEnemySide || !ActiveInScene(o) || listed_.count(&o)) return;
      Report(&o, "enemy soldier in no wave: it fights from the start and its death counts against the current wave");
    });
  }

  void CheckAllies() {
    // Zero when the player's route was not found, so the comparison of halts below then reports
    // nothing.
    const int waves = static_cast<int>(waves_.size());
    ForEachObject(roots_, [&](SceneObject& o) {
      NPCAutoMovement* mover = o.GetComponent<NPCAutoMovement>();
      if (!mover || !ActiveInScene(o)) return;
      SoldierBrain* brain = o.GetComponent<SoldierBrain>();
      // A missing brain does not end the check: the ally's route is still examined.
      if (!brain) Report(&o, "ally without a SoldierBrain: it never moves");
      else if (brain->factionNum != kAllySide)
        Report(&o, "ally with factionNum " + std::to_string(brain->factionNum) + ": its death is not counted as an ally's");
      RouteGroup* group = mover->routeGroup.get();
      if (!group) {
        Report(&o, "ally without a route (routeGroup): it never moves");
        // Leaves only this ally's visit; the walk goes on to the next object.
        return;
      }
      const Transform& route = group->transform();
      // Runs once per ally, so a bad point on a route shared by two allies is reported twice.
      for (int i = 0; i < route.childCount(); ++i) {
        SceneObject& point = route.GetChild(i)->sceneObject();
        if (!point.GetComponent<Waypoint>()) Report(&point, "ally route point without a Waypoint: the ally is stuck at it");
      }
      const int halts = Halts(route);
      if (halts < waves)
        Report(&o, "ally route " + PathOf(group->sceneObject()) + " has " + std::to_string(halts) + " stop points for " +
                       std::to_string(waves) + " waves: the ally stops following");
    });
  }

  // A reference, not a copy: the caller's vector must outlive the Checker.
  const std::vector<SceneObject*>& roots_;
  std::vector<LevelProblem> problems_;
  SceneObject* routeObject_ = nullptr;
  // In route order; the index is the wave number used in the messages.
  std::vector<EnemyWave*> waves_;
  std::set<const SceneObject*> listed_;
};

}  // namespace

std::vector<LevelProblem> ValidateLevel(const std::vector<SceneObject*>& roots) { return Checker(roots).Run(); }

std::vector<LevelProblem> ValidateLevelFile(const std::string& file, bool* isLevel) {
  std::vector<SceneObject*> roots;
  std::string error;
  // Set before building, so a file that fails to build counts as a level and its error is not
  // passed over as a menu.
  if (isLevel) *isLevel = true;
  if (!SceneLoader::BuildSceneFile(file, &roots, &error)) return {{"", error}};
  std::vector<LevelProblem> problems;
  bool level = false;
  // An inactive LevelManager is enough to make the scene a level; CheckController, which wants an
  // active one, then reports it.
  ForEachObject(roots, [&](SceneObject& o) { level = level || o.GetComponent<LevelManager>() != nullptr; });
  // A caller that passes no isLevel gets the full check even for a scene without a LevelManager.
  if (level || !isLevel) problems = ValidateLevel(roots);
  if (isLevel) *isLevel = level;
  // Never awakened, so it must go now: a frame would treat it as live.
  DestroyNow(roots);
  // The problems hold strings only, no object pointers, so they remain valid after the scene is
  // destroyed.
  return problems;
}

std::string FormatLevelProblem(const std::string& file, const LevelProblem& problem) {
  return file + ": " + (problem.where.empty() ? "" : problem.where + ": ") + problem.what;
}

}  // namespace fl
