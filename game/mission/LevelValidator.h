#pragma once
// Checks a level scene for what the mission needs of it and would otherwise
// go wrong without a word: a wave that can never be completed, a soldier whose
// death is counted against the wrong wave, an ally that runs out of stops, a
// route point the player can never arrive at, a level without its player,
// route or heads-up display.
//
// It reads the scene as described: the objects built from the file, before
// any hook has run (an awakened scene has already hidden its waves).
#include <string>
#include <vector>

namespace fl {

class SceneObject;

struct LevelProblem {
  std::string where;  // object path from the scene's roots ("/PlayerWaypoints/Stop1"); empty: the scene
  std::string what;
};

// The problems of a built, not yet awakened scene, in a fixed order.
std::vector<LevelProblem> ValidateLevel(const std::vector<SceneObject*>& roots);

// Builds the scene file in the running engine, checks it and removes what it
// built before returning. A file that does not build is one problem: the
// loader's error. With `isLevel`, a scene without a LevelManager (a menu) is
// not checked: it answers no problems and sets *isLevel to false.
std::vector<LevelProblem> ValidateLevelFile(const std::string& file, bool* isLevel = nullptr);

// "file: /Path: what" (or "file: what" for the scene as a whole).
std::string FormatLevelProblem(const std::string& file, const LevelProblem& problem);

}  // namespace fl
