#include "platform/engine/SceneManager.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"

namespace fl {

bool SceneManager::ReadBuildList(std::string* error) {
  Json j;
  std::string file = (Assets::Root() / "build.json").string();
  if (!SceneLoader::ReadJsonFile(file, &j, error)) return false;
  LoadContext ctx(Assets::DisplayPath(file));
  std::vector<std::string> names;
  if (!j.is_object() || !j.contains("scenes")) {
    ctx.Fail("expected {\"scenes\": [\"SceneName\", ...]}");
    *error = ctx.error();
    return false;
  }
  LoadContext::Scope s(ctx, "scenes");
  if (!Codec<std::vector<std::string>>::Read(names, j["scenes"], ctx) || names.empty()) {
    if (!ctx.failed()) ctx.Fail("the build list is empty");
    *error = ctx.error();
    return false;
  }
  SetBuildList(std::move(names));
  return true;
}

void SceneManager::SetBuildList(std::vector<std::string> names) {
  World& w = CurrentWorld();
  w.buildList = std::move(names);
  w.buildListRead = true;
}

namespace {

// The build list is read from the assets on first use.
std::vector<std::string>& List() {
  World& w = CurrentWorld();
  if (!w.buildListRead) {
    w.buildListRead = true;
    std::string error;
    if (!SceneManager::ReadBuildList(&error)) LogError(error);
  }
  return w.buildList;
}

}  // namespace

const std::vector<std::string>& SceneManager::BuildList() { return List(); }

int SceneManager::BuildIndexOf(std::string_view name) {
  auto& list = List();
  auto it = std::find(list.begin(), list.end(), name);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool SceneManager::LoadScene(std::string_view name) {
  if (BuildIndexOf(name) < 0) {
    LogError("scene '" + std::string(name) + "' is not in the build list");
    return false;
  }
  World& w = CurrentWorld();
  w.pendingLoad = std::string(name);
  w.loadPending = true;
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  auto& list = List();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
    LogError("no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  return LoadScene(list[static_cast<size_t>(buildIndex)]);
}

bool SceneManager::LoadSceneNow(std::string_view name, std::string* error) {
  World& w = CurrentWorld();
  if (w.inFrame) {
    // Called from a hook: the scene goes at the end of the frame instead.
    LogWarning("scene '" + std::string(name) + "' loads at the end of the frame (asked for from inside the frame)");
    w.pendingLoad = std::string(name);
    w.loadPending = true;
    return true;
  }
  if (!Assets::IsSafePath(name) || name.find('/') != std::string_view::npos) {
    *error = "no scene '" + std::string(name) + "'";
    return false;
  }
  std::string file = (Assets::Root() / "scenes" / (std::string(name) + ".json")).string();
  Json doc;
  // Read before the old scene goes, so a missing file leaves the game as it was.
  if (!SceneLoader::ReadJsonFile(file, &doc, error)) return false;
  // The templates, data assets and models it names are read on other
  // cores while the old scene goes and the new one is built.
  SceneFileLoads files(doc);

  // Everything but the survivors goes, including what the old scene's
  // onDestroy hooks make on the way out.
  for (int round = 0; round < 8; ++round) {
    std::vector<SceneObject*> old;
    for (auto& o : w.objects)
      if (!o->transform().parent() && o->sceneHandle() != kSurvivesLoads && o->sceneHandle() != kCarriedOver)
        old.push_back(o.get());
    if (old.empty()) break;
    w.DestroyObjectsNow(old);
  }
  // Copies prepared for the old scene's fight are not this scene's to use.
  w.prepared.clear();
  w.CompactRoutines();

  w.activeSceneHandle = w.nextSceneHandle++;
  for (auto& o : w.objects)
    if (o->sceneHandle_ == kCarriedOver) o->sceneHandle_ = w.activeSceneHandle;
  std::vector<SceneObject*> roots;
  if (!SceneLoader::BuildSceneJson(doc, Assets::DisplayPath(file), &roots, error)) return false;
  w.activeSceneName = std::string(name);
  w.activeSceneIndex = BuildIndexOf(name);
  w.sceneLoads++;
  w.Awaken(roots);
  if (Engine* e = Engine::Current()) e->NotifySceneLoaded();
  return true;
}

uint64_t SceneManager::LoadCount() { return CurrentWorld().sceneLoads; }
int SceneManager::ActiveSceneBuildIndex() { return CurrentWorld().activeSceneIndex; }
const std::string& SceneManager::ActiveSceneName() { return CurrentWorld().activeSceneName; }
bool SceneManager::LoadPending() { return CurrentWorld().loadPending; }

void SceneManager::MarkTree(SceneObject& object, int handle) {
  Transform& root = object.transform().root();
  std::vector<Transform*> stack{&root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->sceneObject().sceneHandle_ = handle;
    for (Transform* c : t->children()) stack.push_back(c);
  }
}

void SceneManager::SurviveSceneLoads(SceneObject& object) { MarkTree(object, kSurvivesLoads); }

void SceneManager::CarryToNextScene(SceneObject& object) {
  // A survivor stays one.
  if (object.transform().root().sceneObject().sceneHandle() == kSurvivesLoads) return;
  MarkTree(object, kCarriedOver);
}

}  // namespace fl
