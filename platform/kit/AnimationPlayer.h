#pragma once
// Keyframed animation of local position and rotation, for bodies falling,
// hands and weapons moving. A clip is a data asset:
//
//   assets/Resources/Animations/FallBack.json
//   {"type": "AnimationClip", "loop": false, "layer": 0, "tracks": [
//     {"path": "", "rotationKeys": [{"time": 0, "value": [0, 0, 0]},
//                                   {"time": 0.6, "value": [-90, 0, 0]}]},
//     {"path": "Head", "positionKeys": [{"time": 0, "value": [0, 1.7, 0]}]}]}
//
// A track moves the object at `path` below the player's object ("" is the
// object itself); rotation keys are Euler degrees. Values between keys are
// blended linearly (rotations by slerp); before the first key and after the
// last the end key holds.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

struct Vector3Key {
  float time = 0;
  Vector3 value{};
  static void Reflect(Reflector<Vector3Key>& r);
};

struct AnimationTrack {
  std::string path;
  std::vector<Vector3Key> positionKeys;
  std::vector<Vector3Key> rotationKeys;  // Euler degrees
  static void Reflect(Reflector<AnimationTrack>& r);
};

class AnimationClip : public Asset {
 public:
  // Name of the clip in a player; the asset name when left empty.
  std::string clipName;
  bool loop = false;
  int layer = 0;
  std::vector<AnimationTrack> tracks;

  std::string name() const { return clipName.empty() ? assetName() : clipName; }
  // Time of the last key of any track.
  float length() const;
  // Puts every track's object where the clip has it at `time`.
  void Sample(Transform& root, float time) const;

  static void Reflect(Reflector<AnimationClip>& r);
};

// One clip's playback in a player.
struct AnimationState {
  std::string name;
  std::shared_ptr<AnimationClip> clip;
  float speed = 1.0f;
  float time = 0;
  bool playing = false;
  int layer = 0;
};

// Plays named clips on its object. `clip` is the default clip, played by
// Play() and, with playAutomatically, when the component starts. Every
// clip of `clips` (and the default) has a state, found by the clip's name,
// whose speed scales its playback. Play(name) starts a clip from its
// beginning and stops whatever else plays on the same layer. A clip that
// does not loop stops at its end, holding its last pose. Playback runs on
// game time: it holds while the time scale is 0.
class AnimationPlayer : public Component {
 public:
  std::shared_ptr<AnimationClip> clip;
  std::vector<std::shared_ptr<AnimationClip>> clips;
  bool playAutomatically = false;

  // The state of the clip with that name (null when the player has none).
  // A default clip that is not in `clips` gets a state on first use.
  AnimationState* State(const std::string& name);
  // Adds a clip (replacing a clip of the same name).
  void AddClip(std::shared_ptr<AnimationClip> c);

  bool Play();
  bool Play(const std::string& name);
  void Stop();
  void Stop(const std::string& name);
  bool IsPlaying(const std::string& name) const;
  bool isPlaying() const;
  // Applies the current pose of every playing clip now.
  void Sample();

  static void Reflect(Reflector<AnimationPlayer>& r);

 protected:
  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

 private:
  void EnsureStates();
  std::vector<AnimationState> states_;
};

}  // namespace fl
