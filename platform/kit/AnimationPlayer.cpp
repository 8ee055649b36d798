#include "platform/kit/AnimationPlayer.h"

#include <algorithm>

#include "platform/engine/Time.h"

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
}

void AnimationPlayer::EnsureStates() {
  auto add = [this](const std::shared_ptr<AnimationClip>& c) {
    if (!c) return;
    std::string n = c->name();
    for (auto& s : states_)
      if (s.name == n) {
        if (s.clip != c) {
          s.clip = c;
          s.layer = c->layer;
        }
        return;
      }
    AnimationState s;
    s.name = n;
    s.clip = c;
    s.layer = c->layer;
    states_.push_back(std::move(s));
  };
  for (const auto& c : clips) add(c);
  add(clip);
}

void AnimationPlayer::AddClip(std::shared_ptr<AnimationClip> c) {
  if (!c) return;
  std::string n = c->name();
  std::erase_if(clips, [&](const std::shared_ptr<AnimationClip>& x) { return !x || x->name() == n; });
  clips.push_back(c);
  for (auto& s : states_)
    if (s.name == n) {
      s.clip = c;
      s.layer = c->layer;
    }
  EnsureStates();
}

AnimationState* AnimationPlayer::State(const std::string& name) {
  EnsureStates();
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool AnimationPlayer::Play() { return clip && Play(clip->name()); }

bool AnimationPlayer::Play(const std::string& name) {
  AnimationState* s = State(name);
  if (!s || !s->clip) return false;
  for (auto& other : states_)
    if (&other != s && other.layer == s->layer) other.playing = false;
  s->playing = true;
  s->time = 0;
  s->clip->Sample(transform(), 0);
  return true;
}

void AnimationPlayer::Stop() {
  for (auto& s : states_) s.playing = false;
}

void AnimationPlayer::Stop(const std::string& name) {
  if (AnimationState* s = State(name)) s->playing = false;
}

bool AnimationPlayer::IsPlaying(const std::string& name) const {
  for (const auto& s : states_)
    if (s.name == name) return s.playing;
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

void AnimationPlayer::onStart() {
  if (playAutomatically && !isPlaying()) Play();
}

void AnimationPlayer::onUpdate() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  // Lower layers first, so a higher layer's pose wins where both move a part.
  std::vector<AnimationState*> order;
  for (auto& s : states_)
    if (s.playing && s.clip) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->layer < b->layer; });
  for (AnimationState* s : order) {
    float len = s->clip->length();
    s->time += dt * s->speed;
    if (s->clip->loop && len > 0) {
      s->time = Mathf::Repeat(s->time, len);
    } else if (s->time >= len || s->time < 0) {
      s->time = Mathf::Clamp(s->time, 0.0f, len);
      s->clip->Sample(transform(), s->time);
      s->playing = false;
      continue;
    }
    s->clip->Sample(transform(), s->time);
  }
}

FL_REGISTER_COMPONENT(AnimationPlayer)

}  // namespace fl
