#pragma once
// A small level built from a JSON description: an engine with a fixed frame
// length and seed, the scene's roots awakened, helpers to run frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "support/TempDir.h"

namespace fl::test {

class RouteScene {
 public:
  explicit RouteScene(uint32_t seed = 11) : engine_(Options(seed)) {}

  void Build(const std::string& json) {
    std::string error;
    ASSERT_TRUE(SceneLoader::BuildSceneJson(Json::parse(json), "fixture.json", &roots_, &error)) << error;
    engine_.world().Awaken(roots_);
  }

  Engine& engine() { return engine_; }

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
  std::vector<SceneObject*> roots_;
};

}  // namespace fl::test
