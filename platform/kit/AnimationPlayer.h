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
//
// Clips of a glTF model play through the same player: when the object (or a
// child) has a ModelRenderer, Play("walk") and CrossFade("walk", 0.2) find
// the model's clip of that name, and a data clip may name one in `modelClip`
// to play it along with its own tracks. A model clip's events (the frame a
// shot leaves the muzzle, a magazine seated) are raised as `ClipEvent` as
// playback passes them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ModelRenderer;
struct ModelClip;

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
  // A clip of the object's model played with this one ("death").
  std::string modelClip;

  std::string name() const { return std::string(nameView()); }
  // The same, read in place: a player looks its clips up by name often.
  std::string_view nameView() const { return clipName.empty() ? assetNameView() : std::string_view(clipName); }
  // Time of the last key of any track.
  float length() const;
  // Puts every track's object where the clip has it at `time`.
  void Sample(Transform& root, float time) const;

  static void Reflect(Reflector<AnimationClip>& r);
};

// One clip's playback in a player. What a frame's update reads comes first
// and a state starts on a cache line of its own: a soldier's frame then
// reads one line for each clip it plays, not two.
struct alignas(64) AnimationState {
  std::shared_ptr<AnimationClip> clip;
  // The model's clip played by this state (null when the model has none).
  const ModelClip* modelClip = nullptr;
  float speed = 1.0f;
  float time = 0;
  // Rises from 0 to 1 while the state fades in; the state it replaces keeps
  // playing under it until then.
  float weight = 1.0f;
  float fadeSpeed = 0.0f;  // weight per second while fading in
  int layer = 0;
  bool playing = false;
  bool fadingOut = false;
  bool holding = false;  // a model clip that ended and still poses the model
  std::string name;
  // Length of the state: the longer of the data clip and the model clip.
  float length() const;
  bool loops() const;
};

struct AnimationEventArgs : EventArgs {
  std::string clip;   // the state's name
  std::string event;  // the event's name in the model's clip list
};

// Plays named clips on its object. `clip` is the default clip, played by
// Play() and, with playAutomatically, when the component starts. Every
// clip of `clips` (and the default) has a state, found by the clip's name,
// whose speed scales its playback. Play(name) starts a clip from its
// beginning and stops whatever else plays on the same layer. A clip that
// does not loop stops at its end, holding its last pose. Playback runs on
// game time: it holds while the time scale is 0.
class AnimationPlayer : public Component {
  // First, next to the component's own fields: every frame's update reads
  // these, and at a few hundred soldiers each line it reads is one more
  // fetch from memory.
  std::vector<AnimationState> states_;
  uint64_t live_ = 0;
  bool liveAll_ = false;  // more states than bits: every state is walked
  // A renderer that draws was there when the player came on (a headless
  // run has none).
  bool drawn_ = true;
  bool rendererLooked_ = false;
  // Some state plays a data clip: only then can the clips' list or the
  // model change what a state plays. Once set it stays.
  bool dataClips_ = false;
  Ref<ModelRenderer> renderer_;
  // A short key of every state's name, in the states' order: a lookup by
  // name reads these few words instead of every state's own line.
  std::vector<uint64_t> keys_;

 public:
  std::shared_ptr<AnimationClip> clip;
  std::vector<std::shared_ptr<AnimationClip>> clips;
  bool playAutomatically = false;
  // A clip of the model played from the start (a propeller's spin).
  std::string startClip;

  // The state of the clip with that name (null when the player has none).
  // A default clip that is not in `clips` gets a state on first use.
  AnimationState* State(const std::string& name);
  // Adds a clip (replacing a clip of the same name).
  void AddClip(std::shared_ptr<AnimationClip> c);

  bool Play();
  bool Play(const std::string& name);
  // Like Play(name), but what played on the layer fades out over `seconds`
  // instead of stopping at once. A clip already playing carries on.
  bool CrossFade(const std::string& name, float seconds);
  void Stop();
  void Stop(const std::string& name);
  bool IsPlaying(const std::string& name) const;
  bool isPlaying() const;
  // Applies the current pose of every playing clip now.
  void Sample();

  Event<AnimationPlayer*, AnimationEventArgs> ClipEvent;

  static void Reflect(Reflector<AnimationPlayer>& r);

 protected:
  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onUpdate() override;

 private:
  void EnsureStates();
  ModelRenderer* Renderer();
  AnimationState* Start(const std::string& name, float fadeSeconds);
  AnimationState* Find(std::string_view name);
  void AddState(AnimationState s);
  void PushPose();
  void RaiseEvents(AnimationState& s, float from, float to);
  // A soldier's player holds a state for every clip it ever played, and
  // plays one or two of them: the frame's walk over them reads only those
  // that may play, hold or fade out. A bit per state, set whenever a state
  // starts or is handed out (its flags may then change), cleared by the
  // frame's update once all three flags are down.
  void MayRun(const AnimationState* s);
  template <class F>
  void ForEachLive(F&& f);
};

}  // namespace fl
