#pragma once
// A model loaded from assets/<path>.glb ({"asset": "models/EnemyRifleman"}):
// meshes with their materials, the node tree, an optional skin and the
// animation clips, all turned into the game's frame (Y up, +Z forward, +X
// right). The clip list beside the file (<path>.clips.json) adds what glTF
// has no place for: loop flags and events. The same file loads headless,
// where only bounds, clip lengths and events are read by game code; no GL
// is involved here.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/Math.h"
#include "platform/render/Matrix4.h"

namespace fl {

struct ModelVertex {
  Vector3 position;
  Vector3 normal;
  std::array<uint8_t, 4> joints{};  // skin joint indices
  std::array<float, 4> weights{};   // summing to 1 on a skinned mesh
};

// One draw: a run of triangles sharing a material.
struct ModelPrimitive {
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle, clockwise seen from outside
  Color baseColor = Color::White();
  std::string texture;  // encoded picture bytes of the base colour texture, if any
  bool skinned = false;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  Vector3 position{};
  Quaternion rotation = Quaternion::Identity();
  Vector3 scale{1, 1, 1};
  int mesh = -1;  // index into Model::meshes
};

struct ModelMesh {
  std::vector<ModelPrimitive> primitives;
};

struct ModelClipEvent {
  std::string name;
  float time = 0;
};

struct ModelChannel {
  enum class Path { Position, Rotation, Scale };
  int node = 0;
  Path path = Path::Rotation;
  bool step = false;            // step interpolation instead of linear
  std::vector<float> times;     // seconds, rising
  std::vector<float> values;    // 3 or 4 floats per key
};

struct ModelClip {
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<ModelClipEvent> events;  // by time
  std::vector<ModelChannel> channels;
};

// Local placement of every node: what a pose is made of.
struct ModelPose {
  std::vector<Vector3> positions;
  std::vector<Quaternion> rotations;
  std::vector<Vector3> scales;
};

class Model : public Asset {
 public:
  std::vector<ModelNode> nodes;  // parents come before their children
  std::vector<ModelMesh> meshes;
  std::vector<int> joints;              // skin joints as node indices (empty without a skin)
  std::vector<Matrix4> inverseBind;     // one per joint
  std::vector<ModelClip> clips;
  Vector3 boundsMin{}, boundsMax{};     // of the rest pose, in the model's frame

  const ModelClip* FindClip(const std::string& name) const;
  bool skinned() const { return !joints.empty(); }

  // The nodes' rest placement.
  ModelPose RestPose() const;
  // The same into a pose kept by the caller: no allocation once it has the size.
  void RestPose(ModelPose& pose) const;
  // Sets the nodes that `clip` moves to where it has them at `time` (wrapped
  // for a looping clip, held at the ends otherwise).
  void Sample(const ModelClip& clip, float time, ModelPose& pose) const;
  // Each node's placement in the model's frame.
  void WorldMatrices(const ModelPose& pose, std::vector<Matrix4>& world) const;
  // The matrices that carry a skinned vertex from the bind pose into `pose`.
  void JointMatrices(const std::vector<Matrix4>& world, std::vector<Matrix4>& out) const;

  // Loads assets/<path>.glb (and its clip list). Errors name the file and the
  // place ("assets/models/X.glb: mesh 2 primitive 0: no POSITION").
  static std::shared_ptr<Asset> LoadFile(const std::string& path, std::string* error);
  // The same from the files given, on any thread.
  static std::shared_ptr<Asset> LoadFileFrom(const AssetFiles& files, const std::string& path, std::string* error);
  static std::shared_ptr<Model> Load(const std::string& path);
  // Parses a glTF binary already in memory; `display` names it in errors.
  // The exporter's plain files are read by a quick reader of their own;
  // anything else, or everything with `quickRead` off, by the general glTF
  // library (the two give the same model: the tests hold them to it).
  static std::shared_ptr<Model> Parse(std::string_view bytes, const std::string& display,
                                      const std::string& clipsJson, std::string* error, bool quickRead = true);
};

// Blends two poses node by node: `t` 0 keeps `a`, 1 takes `b`.
void BlendPoses(const ModelPose& a, const ModelPose& b, float t, ModelPose& out);

}  // namespace fl
