#pragma once
// A small scene built from a JSON description: an engine with a fixed frame
// length and seed, lookups by name or path, helpers to run frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "support/TempDir.h"

namespace fl::test {

class JsonScene {
 public:
  explicit JsonScene(uint32_t seed) : engine_(Options(seed)) {}

  // Objects are built and their fields set; hooks run on Awaken().
  void Build(const std::string& json) {
    std::string error;
    std::vector<SceneObject*> roots;
    ASSERT_TRUE(SceneLoader::BuildSceneJson(Json::parse(json), "fixture.json", &roots, &error)) << error;
    roots_.insert(roots_.end(), roots.begin(), roots.end());
  }
  // Handles, because a test may destroy a root before it gets here.
  void Awaken() {
    std::vector<SceneObject*> roots;
    for (const Ref<SceneObject>& r : roots_)
      if (SceneObject* o = r.get()) roots.push_back(o);
    SceneLoader::Awaken(roots);
  }

  static std::shared_ptr<ObjectTemplate> Template(const std::string& json, const std::string& name) {
    auto t = std::make_shared<ObjectTemplate>();
    t->Set(Json::parse(json), name + ".json");
    return t;
  }

  // An active object by its name, or below one by "Root/Child/...".
  static SceneObject& Object(const std::string& path) {
    auto slash = path.find('/');
    SceneObject* root = SceneObject::Find(path.substr(0, slash));
    EXPECT_NE(root, nullptr) << path;
    if (slash == std::string::npos) return *root;
    Transform* t = root->transform().Find(path.substr(slash + 1));
    EXPECT_NE(t, nullptr) << path;
    return t->sceneObject();
  }
  template <class T>
  static T& Get(const std::string& path) {
    T* c = Object(path).GetComponent<T>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }

  Engine& engine() { return engine_; }
  void Frames(int n) { engine_.RunFrames(n); }
  // Runs frames until `done` holds after one (checked after each frame);
  // false when maxFrames ran out first.
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      engine_.Frame();
      if (done()) return true;
    }
    return false;
  }

 private:
  static EngineOptions Options(uint32_t seed) {
    EngineOptions o;
    o.seed = seed;
    return o;
  }
  TempDir dir_;
  Engine engine_;
  std::vector<Ref<SceneObject>> roots_;
};

}  // namespace fl::test
