#pragma once
// A small level built from a JSON description, its roots awakened as soon as
// they are built.
#include <cstdint>
#include <string>

#include "platform/engine/Math.h"
#include "support/JsonScene.h"

namespace fl::test {

class RouteScene : public JsonScene {
 public:
  explicit RouteScene(uint32_t seed = 11) : JsonScene(seed) {}

  void Build(const std::string& json) {
    JsonScene::Build(json);
    Awaken();
  }
};

// A vector as a JSON array, for the scenes the tests write out.
inline std::string JsonVec(Vector3 v) {
  return "[" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + "]";
}

}  // namespace fl::test
