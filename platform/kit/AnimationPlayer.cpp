#include "platform/kit/AnimationPlayer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/RendererBackend.h"

namespace fl {
namespace {

// Index of the last key at or before `t` (keys sorted by time), and the
// blend towards the next one.
template <class F>
void Blend(const std::vector<Vector3Key>& keys, float t, F&& apply) {
  if (keys.empty()) return;
  if (t <= keys.front().time || keys.size() == 1) {
    apply(keys.front().value, keys.front().value, 0.0f);
    return;
  }
  if (t >= keys.back().time) {
    apply(keys.back().value, keys.back().value, 0.0f);
    return;
  }
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Vector3Key& k) { return v < k.time; });
  const Vector3Key& b = *it;
  const Vector3Key& a = *(it - 1);
  float span = b.time - a.time;
  apply(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
}

// The length and first seven bytes of a name: names of up to seven bytes
// ("walk", "reload") are told apart by the key alone.
uint64_t NameKey(std::string_view n) {
  uint64_t k = std::min<size_t>(n.size(), 255);
  unsigned char head[7] = {};
  std::memcpy(head, n.data(), std::min<size_t>(n.size(), sizeof(head)));
  for (size_t i = 0; i < sizeof(head); ++i) k |= uint64_t{head[i]} << (8 * (i + 1));
  return k;
}

constexpr size_t kKeyedBytes = 7;

}  // namespace

void Vector3Key::Reflect(Reflector<Vector3Key>& r) {
  r.Field("time", &Vector3Key::time);
  r.Field("value", &Vector3Key::value);
}

void AnimationTrack::Reflect(Reflector<AnimationTrack>& r) {
  r.Field("path", &AnimationTrack::path);
  r.Field("positionKeys", &AnimationTrack::positionKeys);
  r.Field("rotationKeys", &AnimationTrack::rotationKeys);
}

void AnimationClip::Reflect(Reflector<AnimationClip>& r) {
  r.Field("clipName", &AnimationClip::clipName);
  r.Field("loop", &AnimationClip::loop);
  r.Field("layer", &AnimationClip::layer);
  r.Field("tracks", &AnimationClip::tracks);
  r.Field("modelClip", &AnimationClip::modelClip);
}

float AnimationClip::length() const {
  float len = 0;
  for (const auto& tr : tracks) {
    if (!tr.positionKeys.empty()) len = std::max(len, tr.positionKeys.back().time);
    if (!tr.rotationKeys.empty()) len = std::max(len, tr.rotationKeys.back().time);
  }
  return len;
}

void AnimationClip::Sample(Transform& root, float time) const {
  for (const auto& tr : tracks) {
    Transform* t = tr.path.empty() ? &root : root.Find(tr.path);
    if (!t) continue;
    Blend(tr.positionKeys, time, [t](Vector3 a, Vector3 b, float u) { t->SetLocalPosition(Vector3::Lerp(a, b, u)); });
    Blend(tr.rotationKeys, time, [t](Vector3 a, Vector3 b, float u) {
      t->SetLocalRotation(Quaternion::Slerp(Quaternion::Euler(a), Quaternion::Euler(b), u));
    });
  }
}

FL_REGISTER_ASSET(AnimationClip)

void AnimationPlayer::Reflect(Reflector<AnimationPlayer>& r) {
  r.Field("clip", &AnimationPlayer::clip);
  r.Field("clips", &AnimationPlayer::clips);
  r.Field("playAutomatically", &AnimationPlayer::playAutomatically);
  r.Field("startClip", &AnimationPlayer::startClip);
}

void AnimationPlayer::AddState(AnimationState s) {
  keys_.push_back(NameKey(s.name));
  states_.push_back(std::move(s));
}

AnimationState* AnimationPlayer::Find(std::string_view name) {
  const uint64_t k = NameKey(name);
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == k && (name.size() <= kKeyedBytes || states_[i].name == name)) return &states_[i];
  return nullptr;
}

void AnimationPlayer::EnsureStates() {
  auto add = [this](const std::shared_ptr<AnimationClip>& c) {
    if (!c) return;
    const std::string_view n = c->nameView();
    if (AnimationState* s = Find(n)) {
      if (s->clip != c) {
        s->clip = c;
        s->layer = c->layer;
        dataClips_ = true;
      }
      return;
    }
    AnimationState s;
    s.name = std::string(n);
    s.clip = c;
    s.layer = c->layer;
    dataClips_ = true;
    AddState(std::move(s));
  };
  // At most one state a clip, made at once.
  if (states_.empty()) {
    states_.reserve(clips.size() + 1);
    keys_.reserve(clips.size() + 1);
  }
  // Only model clips, as a soldier has: no clip to add, no state whose
  // model clip could be looked up again. Asked on every lookup by name.
  if (clips.empty() && !clip && !dataClips_) {
    Renderer();
    return;
  }
  for (const auto& c : clips) add(c);
  add(clip);
  if (ModelRenderer* r = Renderer())
    for (auto& s : states_)
      if (s.clip && !s.clip->modelClip.empty()) s.modelClip = r->model->FindClip(s.clip->modelClip);
}

float AnimationState::length() const {
  float len = clip ? clip->length() : 0.0f;
  return modelClip ? std::max(len, modelClip->length) : len;
}

bool AnimationState::loops() const { return clip ? clip->loop : modelClip && modelClip->loop; }

ModelRenderer* AnimationPlayer::Renderer() {
  if (!rendererLooked_) {
    rendererLooked_ = true;
    ModelRenderer* r = sceneObject().GetComponentInChildren<ModelRenderer>(true);
    renderer_ = r && r->model ? Ref<ModelRenderer>(r) : Ref<ModelRenderer>();
  }
  return renderer_.get();
}

void AnimationPlayer::AddClip(std::shared_ptr<AnimationClip> c) {
  if (!c) return;
  std::string n = c->name();
  std::erase_if(clips, [&](const std::shared_ptr<AnimationClip>& x) { return !x || x->name() == n; });
  clips.push_back(c);
  if (AnimationState* s = Find(n)) {
    s->clip = c;
    s->layer = c->layer;
    dataClips_ = true;
  }
  EnsureStates();
}

AnimationState* AnimationPlayer::State(const std::string& name) {
  EnsureStates();
  AnimationState* s = Find(name);
  if (s) MayRun(s);
  return s;
}

void AnimationPlayer::MayRun(const AnimationState* s) {
  const size_t i = static_cast<size_t>(s - states_.data());
  if (i < 64) live_ |= uint64_t{1} << i;
  else liveAll_ = true;
}

template <class F>
void AnimationPlayer::ForEachLive(F&& f) {
  if (liveAll_) {
    for (auto& s : states_) f(s);
    return;
  }
  // Lowest bit first: the states' own order.
  for (uint64_t m = live_; m != 0; m &= m - 1) f(states_[static_cast<size_t>(std::countr_zero(m))]);
}

bool AnimationPlayer::Play() { return clip && Play(clip->name()); }

bool AnimationPlayer::Play(const std::string& name) { return Start(name, 0) != nullptr; }

bool AnimationPlayer::CrossFade(const std::string& name, float seconds) {
  if (AnimationState* s = State(name); s && s->playing && !s->fadingOut) return true;
  return Start(name, seconds) != nullptr;
}

AnimationState* AnimationPlayer::Start(const std::string& name, float fadeSeconds) {
  AnimationState* s = State(name);
  if (!s) {
    // A clip only the model has gets a state of its own on first use.
    ModelRenderer* r = Renderer();
    const ModelClip* mc = r ? r->model->FindClip(name) : nullptr;
    if (!mc) return nullptr;
    AnimationState fresh;
    fresh.name = name;
    fresh.modelClip = mc;
    AddState(std::move(fresh));
    s = &states_.back();
    MayRun(s);
  }
  if (!s->clip && !s->modelClip) return nullptr;
  bool fade = fadeSeconds > 0;
  // Only a live state can be playing or holding.
  ForEachLive([&](AnimationState& other) {
    if (&other == s || other.layer != s->layer || !(other.playing || other.holding)) return;
    // Fading needs a pose under the new clip: the old one keeps moving (or
    // holding its last pose) until the new one has fully come in.
    if (fade && other.modelClip) {
      other.fadingOut = true;
    } else {
      other.playing = false;
      other.holding = false;
    }
  });
  s->playing = true;
  s->holding = false;
  s->fadingOut = false;
  s->time = 0;
  s->weight = fade ? 0.0f : 1.0f;
  s->fadeSpeed = fade ? 1.0f / fadeSeconds : 0.0f;
  if (s->clip) s->clip->Sample(transform(), 0);
  RaiseEvents(*s, -1.0f, 0.0f);
  PushPose();
  return s;
}

void AnimationPlayer::RaiseEvents(AnimationState& s, float from, float to) {
  if (!s.modelClip || s.modelClip->events.empty() || !ClipEvent.HasListeners()) return;
  // Events in (from, to]; a loop that wrapped passes the end and the start.
  auto raise = [&](float a, float b) {
    for (const auto& ev : s.modelClip->events)
      if (ev.time > a && ev.time <= b) {
        AnimationEventArgs args;
        args.clip = s.name;
        args.event = ev.name;
        ClipEvent.Invoke(this, args);
      }
  };
  if (to >= from) {
    raise(from, to);
  } else {
    raise(from, s.length());
    raise(-1.0f, to);
  }
}

void AnimationPlayer::PushPose() {
  // Nothing draws the model: its pose is never read, so it is not handed
  // over. Data clips still move their objects, and the states still run.
  if (!drawn_) return;
  ModelRenderer* r = Renderer();
  if (!r) return;
  // Lower layers first; within a layer what fades out lies under what fades in.
  ModelRenderer::Layer layers[8];
  size_t n = 0;
  for (int pass = 0; pass < 2; ++pass)
    ForEachLive([&](AnimationState& s) {
      if (!(s.playing || s.holding) || !s.modelClip || n == 8) return;
      bool under = s.fadingOut || s.holding;
      if ((pass == 0) != under) return;
      layers[n++] = {s.modelClip, s.time, under ? 1.0f : s.weight};
    });
  r->SetLayers(layers, n);
}

void AnimationPlayer::Stop() {
  for (auto& s : states_) s.playing = s.holding = s.fadingOut = false;
  PushPose();
}

void AnimationPlayer::Stop(const std::string& name) {
  if (AnimationState* s = State(name)) s->playing = s->holding = s->fadingOut = false;
  PushPose();
}

bool AnimationPlayer::IsPlaying(const std::string& name) const {
  const uint64_t k = NameKey(name);
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == k && (name.size() <= kKeyedBytes || states_[i].name == name)) return states_[i].playing;
  return false;
}

bool AnimationPlayer::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.playing; });
}

void AnimationPlayer::Sample() {
  for (auto& s : states_)
    if (s.playing && s.clip) s.clip->Sample(transform(), s.time);
}

void AnimationPlayer::onCreate() { EnsureStates(); }

void AnimationPlayer::onEnable() { drawn_ = RendererBackend::DrawsFrames(); }

void AnimationPlayer::onStart() {
  if (playAutomatically && !isPlaying()) Play();
  if (!startClip.empty() && !isPlaying()) Play(startClip);
}

void AnimationPlayer::onUpdate() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  // Lower layers first, so a higher layer's pose wins where both move a part.
  AnimationState* order[16];
  size_t n = 0;
  ForEachLive([&](AnimationState& s) {
    if (s.playing && (s.clip || s.modelClip) && n < 16) order[n++] = &s;
  });
  // An insertion sort: stable, as the order of equal layers must be, and
  // unlike std::stable_sort it asks for no buffer every frame.
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && order[j]->layer < order[j - 1]->layer; --j) std::swap(order[j], order[j - 1]);
  bool faded = false;
  for (size_t i = 0; i < n; ++i) {
    AnimationState* s = order[i];
    float len = s->length();
    float before = s->time;
    s->time += dt * s->speed;
    if (s->fadeSpeed > 0 && s->weight < 1) {
      s->weight = std::min(1.0f, s->weight + dt * s->fadeSpeed);
      faded = faded || s->weight >= 1;
    }
    if (s->loops() && len > 0) {
      s->time = Mathf::Repeat(s->time, len);
    } else if (s->time >= len || s->time < 0) {
      s->time = Mathf::Clamp(s->time, 0.0f, len);
      if (s->clip) s->clip->Sample(transform(), s->time);
      RaiseEvents(*s, before, s->time);
      s->playing = false;
      // A model's pose is only what its clips give it: one that ends keeps
      // its last pose on the model until another clip takes the layer.
      s->holding = s->modelClip != nullptr && !s->fadingOut;
      s->weight = 1;
      continue;
    }
    RaiseEvents(*s, before, s->time);
    if (s->clip) s->clip->Sample(transform(), s->time);
  }
  if (faded)
    ForEachLive([](AnimationState& s) {
      if (s.fadingOut) {
        s.fadingOut = false;
        s.playing = false;
        s.holding = false;
      }
    });
  if (!liveAll_)
    for (uint64_t m = live_; m != 0; m &= m - 1) {
      const size_t i = static_cast<size_t>(std::countr_zero(m));
      const AnimationState& s = states_[i];
      if (!s.playing && !s.holding && !s.fadingOut) live_ &= ~(uint64_t{1} << i);
    }
  PushPose();
}

FL_REGISTER_COMPONENT(AnimationPlayer)

}  // namespace fl
