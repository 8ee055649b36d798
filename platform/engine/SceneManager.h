#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fl {

class SceneObject;

// Scenes by name or build index. LoadScene takes effect at the end of the
// frame (after deferred destroys): every object of the old scene is
// destroyed except those marked to survive, then the new scene is built.
class SceneManager {
 public:
  // Reads assets/build.json ({"scenes": ["MainMenu", ...]}).
  static bool ReadBuildList(std::string* error);
  static void SetBuildList(std::vector<std::string> names);
  static const std::vector<std::string>& BuildList();
  static int BuildIndexOf(std::string_view name);

  // False (and nothing happens) for a name or index not in the build list.
  static bool LoadScene(std::string_view name);
  static bool LoadScene(int buildIndex);
  // Builds a scene at once, replacing the current one; for the app's start
  // and for tests. False with `error` set when the file does not load.
  // Asked for from inside a frame (a hook), it waits for the frame's end
  // like LoadScene, since the caller's own object may be about to go.
  static bool LoadSceneNow(std::string_view name, std::string* error);

  // Scenes built so far (each LoadSceneNow that replaced the scene, and each
  // load at a frame's end): a frame that raised it spent its time loading.
  static uint64_t LoadCount();

  static int ActiveSceneBuildIndex();
  static const std::string& ActiveSceneName();
  static bool LoadPending();

  // Marks the object's root to survive scene loads.
  static void SurviveSceneLoads(SceneObject& object);
  // Carries the object's root over the next scene load only: it then
  // belongs to the scene loaded and goes with it, like its own objects.
  static void CarryToNextScene(SceneObject& object);

  // Scene handles with a meaning of their own.
  static constexpr int kSurvivesLoads = -1;
  static constexpr int kCarriedOver = -2;

 private:
  // Gives the object's root and everything under it this handle.
  static void MarkTree(SceneObject& object, int handle);
};

}  // namespace fl
