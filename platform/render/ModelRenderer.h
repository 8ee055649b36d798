#pragma once
// Draws a glTF model on its object, posed by whatever plays its clips (the
// kit's animation player). The pose is kept as clip times and blend weights
// and turned into matrices only when something draws it, so a headless run
// pays nothing for animation it never shows.
#include <memory>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Model.h"

namespace fl {

class ModelRenderer : public Component {
 public:
  std::shared_ptr<Model> model;
  // Multiplies every material's base colour: one model, several uniforms.
  Color tint = Color::White();
  bool unlit = false;
  bool visible = true;
  // Placement of the model inside its object.
  Vector3 offset{};
  Vector3 rotationOffset{};  // Euler degrees
  Vector3 scale{1, 1, 1};

  static void Reflect(Reflector<ModelRenderer>& r);

  bool ShouldDraw() const { return visible && model && isActiveAndEnabled(); }

  // One clip's contribution to the pose; layers blend in order, each over
  // what came before by its weight (1 replaces).
  struct Layer {
    const ModelClip* clip = nullptr;
    float time = 0;
    float weight = 1;
  };
  // Replaces the pose's layers (an empty list is the rest pose).
  void SetLayers(const Layer* layers, size_t count);
  const std::vector<Layer>& layers() const { return layers_; }

  // The placement of the model inside the object (offset, rotation, scale).
  Matrix4 LocalMatrix() const;
  // Node matrices in the model's frame and, for a skinned model, the joint
  // matrices of the current pose. Computed on first use after a change.
  const std::vector<Matrix4>& NodeMatrices();
  const std::vector<Matrix4>& JointMatrices();

 protected:
  void onCreate() override;

 private:
  void Evaluate();
  std::vector<Layer> layers_;
  bool dirty_ = true;
  const Model* evaluatedFor_ = nullptr;
  ModelPose pose_, scratch_;
  std::vector<Matrix4> nodes_, joints_;
};

}  // namespace fl
