#include "platform/render/ModelRenderer.h"

#include "platform/engine/Reflection.h"
#include "platform/render/RendererBackend.h"

namespace fl {

void ModelRenderer::Reflect(Reflector<ModelRenderer>& r) {
  r.Field("model", &ModelRenderer::model);
  r.Field("tint", &ModelRenderer::tint);
  r.Field("unlit", &ModelRenderer::unlit);
  r.Field("visible", &ModelRenderer::visible);
  r.Field("offset", &ModelRenderer::offset);
  r.Field("rotationOffset", &ModelRenderer::rotationOffset);
  r.Field("scale", &ModelRenderer::scale);
}

void ModelRenderer::onCreate() {
  // The kept poses take their room while the level loads: a soldier first
  // drawn when his wave steps out should not allocate that frame. Only
  // where frames are drawn: headless nothing is ever posed.
  if (!model || !RendererBackend::DrawsFrames()) return;
  const size_t nodes = model->nodes.size();
  for (ModelPose* pose : {&pose_, &scratch_}) {
    pose->positions.reserve(nodes);
    pose->rotations.reserve(nodes);
    pose->scales.reserve(nodes);
  }
  nodes_.reserve(nodes);
  joints_.reserve(model->joints.size());
}

void ModelRenderer::SetLayers(const Layer* layers, size_t count) {
  // Layers change every frame while a clip plays; the vector keeps its room.
  layers_.assign(layers, layers + count);
  dirty_ = true;
}

Matrix4 ModelRenderer::LocalMatrix() const { return Matrix4::TRS(offset, Quaternion::Euler(rotationOffset), scale); }

void ModelRenderer::Evaluate() {
  if (!model) {
    nodes_.clear();
    joints_.clear();
    return;
  }
  if (!dirty_ && evaluatedFor_ == model.get()) return;
  if (layers_.empty() && model->skinned()) {
    // Without a clip a skinned model stands in the pose it was bound in,
    // which the exporter does not always leave in the nodes' own placement.
    model->RestPose(pose_);
    model->WorldMatrices(pose_, nodes_);
    joints_.assign(model->joints.size(), Matrix4::Identity());
    dirty_ = false;
    evaluatedFor_ = model.get();
    return;
  }
  // Into the kept poses: a soldier is posed every frame it is seen.
  model->RestPose(pose_);
  for (const Layer& l : layers_) {
    if (!l.clip || l.weight <= 0) continue;
    if (l.weight >= 1) {
      model->Sample(*l.clip, l.time, pose_);
    } else {
      scratch_ = pose_;
      model->Sample(*l.clip, l.time, scratch_);
      BlendPoses(pose_, scratch_, l.weight, pose_);
    }
  }
  model->WorldMatrices(pose_, nodes_);
  model->JointMatrices(nodes_, joints_);
  dirty_ = false;
  evaluatedFor_ = model.get();
}

const std::vector<Matrix4>& ModelRenderer::NodeMatrices() {
  Evaluate();
  return nodes_;
}

const std::vector<Matrix4>& ModelRenderer::JointMatrices() {
  Evaluate();
  return joints_;
}

FL_REGISTER_COMPONENT(ModelRenderer)

}  // namespace fl
