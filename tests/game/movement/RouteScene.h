#pragma once
// A small level built from a JSON description, its roots awakened as soon as
// they are built.
#include <cstdint>
#include <string>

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

}  // namespace fl::test
