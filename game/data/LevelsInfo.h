#pragma once
// The level catalogue, "Data/Levels/LevelsInfo". Read-only once loaded.
#include <memory>
#include <vector>

#include "game/data/Level.h"

namespace fl {

class LevelsInfo : public Asset {
 public:
  static constexpr const char* kResourcePath = "Data/Levels/LevelsInfo";

  // Entry i is the level with level index i.
  std::vector<std::shared_ptr<Level>> levels;

  static void Reflect(Reflector<LevelsInfo>& r) { r.Field("levels", &LevelsInfo::levels); }
};

}  // namespace fl
