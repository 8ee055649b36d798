#pragma once
// A small battlefield built from JSON with templates made in code. Hooks run
// on Awaken(), so a test may set fields between building and starting.
#include <cstdint>

#include "support/JsonScene.h"

namespace fl::test {

class AmbienceScene : public JsonScene {
 public:
  explicit AmbienceScene(uint32_t seed = 5) : JsonScene(seed) {}
};

}  // namespace fl::test
