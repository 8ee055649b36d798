#include "platform/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/RendererBackend.h"

namespace fl {

void ParticleEffect::Reflect(Reflector<ParticleEffect>& r) {
  r.Field("startColor", &ParticleEffect::startColor);
  r.Field("endColor", &ParticleEffect::endColor);
  r.Field("startSize", &ParticleEffect::startSize);
  r.Field("endSize", &ParticleEffect::endSize);
  r.Field("startSpeed", &ParticleEffect::startSpeed);
  r.Field("speedVariation", &ParticleEffect::speedVariation);
  r.Field("emissionRate", &ParticleEffect::emissionRate).Range(0, 100000);
  r.Field("burstCount", &ParticleEffect::burstCount).Range(0, kHardParticleCap);
  r.Field("lifetime", &ParticleEffect::lifetime).Min(0);
  r.Field("lifetimeVariation", &ParticleEffect::lifetimeVariation);
  r.Field("duration", &ParticleEffect::duration).Min(0);
  r.Field("looping", &ParticleEffect::looping);
  r.Field("playOnCreate", &ParticleEffect::playOnCreate);
  r.Field("gravity", &ParticleEffect::gravity);
  r.Field("drag", &ParticleEffect::drag);
  r.Field("shape", &ParticleEffect::shape);
  r.Field("shapeRadius", &ParticleEffect::shapeRadius);
  r.Field("coneAngle", &ParticleEffect::coneAngle);
  r.Field("worldSpace", &ParticleEffect::worldSpace);
  r.Field("additive", &ParticleEffect::additive);
  r.Field("maxParticles", &ParticleEffect::maxParticles).Range(0, kHardParticleCap);
  r.Method("Play", &ParticleEffect::Play);
}

// The effect has a random stream of its own: drawing from the engine's source
// would shift the game's own draws with every particle and break seeded play.
float ParticleEffect::Rand01() {
  rng_ = rng_ * 1664525u + 1013904223u;
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEffect::onEnable() {
  drawn_ = RendererBackend::DrawsFrames();
  if (rng_ == 0) rng_ = 0x9E3779B9u ^ (HandleSlot() * 2654435761u);
  if (playOnCreate) Play();
}

// Particles do not outlive a deactivation: a pooled effect taken again must
// not show the remains of its last use.
void ParticleEffect::onDisable() {
  playing_ = false;
  particles_.clear();
}

void ParticleEffect::Play() {
  playing_ = true;
  playTime_ = 0;
  emitCarry_ = 0;
  if (rng_ == 0) rng_ = 0x9E3779B9u ^ (HandleSlot() * 2654435761u);
  if (drawn_) Emit(burstCount);
}

void ParticleEffect::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleEffect::onUpdate() {
  if (drawn_) {
    Simulate(Time::deltaTime());
  } else if (playing_ && !looping) {
    // Nobody sees the particles: only the end of the play is kept.
    playTime_ += Time::deltaTime();
    if (playTime_ >= duration) playing_ = false;
  }
}

void ParticleEffect::Emit(int count) {
  int cap = std::clamp(maxParticles, 0, kHardParticleCap);
  count = std::min(count, cap - static_cast<int>(particles_.size()));
  if (count <= 0) return;
  const Transform& t = transform();
  Vector3 origin = worldSpace ? t.position() : Vector3{};
  Quaternion rot = worldSpace ? t.rotation() : Quaternion::Identity();
  float scale = worldSpace ? t.lossyScale().x : 1.0f;
  for (int i = 0; i < count; ++i) {
    Vector3 dir;
    if (shape == EmitShape::Cone) {
      float a = coneAngle * Mathf::Deg2Rad * std::sqrt(Rand01());
      float phi = Rand01() * 2.0f * Mathf::PI;
      dir = rot * Vector3{std::sin(a) * std::cos(phi), std::sin(a) * std::sin(phi), std::cos(a)};
    } else {
      float z = Rand01() * 2.0f - 1.0f, phi = Rand01() * 2.0f * Mathf::PI;
      float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
      dir = {s * std::cos(phi), s * std::sin(phi), z};
    }
    Particle p;
    p.position = origin + dir * (shapeRadius * scale * Rand01());
    float speed = startSpeed * (1.0f + speedVariation * (Rand01() * 2.0f - 1.0f));
    p.velocity = dir * (speed * scale);
    p.lifetime = std::max(0.01f, lifetime * (1.0f + lifetimeVariation * (Rand01() * 2.0f - 1.0f)));
    p.size = startSize * scale;
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleEffect::Simulate(float dt) {
  if (dt <= 0) return;
  // Age and move what lives; the dead are removed in place (order is kept so
  // a trail draws from oldest to newest).
  float scale = worldSpace ? transform().lossyScale().x : 1.0f;
  float damp = std::max(0.0f, 1.0f - drag * dt);
  size_t keep = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity.y -= gravity * dt;
    p.velocity *= damp;
    p.position += p.velocity * dt;
    float k = p.age / p.lifetime;
    p.size = Mathf::LerpUnclamped(startSize, endSize, k) * scale;
    p.color = Color::Lerp(startColor, endColor, k);
    particles_[keep++] = p;
  }
  particles_.resize(keep);

  if (!playing_) return;
  float emitTime = dt;
  playTime_ += dt;
  if (!looping && playTime_ >= duration) {
    emitTime -= playTime_ - duration;
    playing_ = false;
  }
  emitCarry_ += std::max(0.0f, emitTime) * std::max(0.0f, emissionRate);
  // Never more owed than the effect could hold: a huge rate must neither
  // overflow the count below nor pile up a debt that outlives it.
  emitCarry_ = std::min(emitCarry_, static_cast<float>(kHardParticleCap));
  // The small allowance keeps float steps that sum to a whole number from
  // falling just short of it.
  int n = static_cast<int>(emitCarry_ + 1e-4f);
  emitCarry_ -= static_cast<float>(n);
  Emit(n);
  // A looping effect starts each new cycle with its burst.
  if (looping && duration > 0 && playTime_ >= duration) {
    playTime_ = std::fmod(playTime_, duration);
    Emit(burstCount);
  }
}

FL_REGISTER_COMPONENT(ParticleEffect)

}  // namespace fl
