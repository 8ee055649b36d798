// Checks level scenes for what the mission needs of them and would otherwise
// go wrong silently (see game/mission/LevelValidator.h).
//
//   level_validator [--assets DIR] [SCENE ...]
//
// A SCENE is a scene name (DIR/scenes/NAME.json) or a path to a scene file;
// without any, every scene of the build list that holds a mission is checked.
// Prints one line per problem and exits 1 if there was any, 2 on bad usage.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "game/mission/LevelValidator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"

namespace {

int Usage() {
  std::cerr << "usage: level_validator [--assets DIR] [SCENE ...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path assets = FL_ASSETS_DIR;
  std::vector<std::string> scenes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--assets") {
      if (++i >= argc) return Usage();
      assets = argv[i];
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      scenes.push_back(arg);
    }
  }

  fl::EngineOptions options;
  options.assetsRoot = assets;
  fl::Engine engine(options);

  const bool wholeBuild = scenes.empty();
  if (wholeBuild) {
    std::string error;
    if (!fl::SceneManager::ReadBuildList(&error)) {
      std::cerr << error << "\n";
      return 1;
    }
    scenes = fl::SceneManager::BuildList();
  }

  int problems = 0, levels = 0;
  for (const std::string& scene : scenes) {
    fs::path file = scene;
    if (file.extension() != ".json") file = assets / "scenes" / (scene + ".json");
    bool isLevel = true;
    auto found = fl::ValidateLevelFile(file.string(), wholeBuild ? &isLevel : nullptr);
    if (!isLevel) continue;
    ++levels;
    for (const auto& p : found) std::cout << fl::FormatLevelProblem(file.string(), p) << "\n";
    problems += static_cast<int>(found.size());
  }
  std::cout << levels << (levels == 1 ? " level" : " levels") << " checked, " << problems
            << (problems == 1 ? " problem" : " problems") << "\n";
  return problems > 0 ? 1 : 0;
}
