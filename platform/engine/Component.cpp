/*
 * Connects a component to the current world, which holds the routines and scheduled calls of all
 * components in shared lists. Entries are matched by their host, so a component stops or cancels
 * only its own.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace fl {

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an owner only the flag changes, and the world is not told.
  if (owner_) CurrentWorld().EnableChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyPending_; }

const TypeInfo* Component::Type() const {
  // Only a found type is remembered; a null result is looked up again next time.
  if (!type_) type_ = TypeRegistry::Get().FindByObject(this);
  return type_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
  RoutineRecord* r = CurrentWorld().Launch(this, std::move(routine));
  return r ? RoutineHandle(r->id) : RoutineHandle();
}

void Component::StopRoutine(RoutineHandle handle) {
  World& w = CurrentWorld();
  // A handle to another component's routine is ignored.
  if (RoutineRecord* r = w.FindRoutine(handle.Id()); r && r->host.get() == this) w.KillRoutine(r);
  w.CompactRoutines();
}

void Component::StopAllRoutines() {
  World& w = CurrentWorld();
  for (auto& r : w.routines)
    if (r->host.get() == this) w.KillRoutine(r.get());
  // Compaction waits until the loop over the routines has ended.
  w.CompactRoutines();
}

// The empty key equals no method's key, so only CancelScheduled without a method cancels such a
// call.
void Component::ScheduleCall(std::function<void()> call, double seconds) { ScheduleCall(std::move(call), seconds, {}); }

void Component::ScheduleCall(std::function<void()> call, double seconds, ScheduleKey key) {
  World& w = CurrentWorld();
  if (destroyPending_) return;
  // Due in game time: 2.5 seconds asked for at 12.0 gives 14.5.
  w.scheduled.push_back({Ref<Component>(this), std::move(call), w.time.time + seconds, ++w.waitStamp, false, key});
}

void Component::CancelScheduled() {
  // Entries are marked here, not removed, so IsScheduled has to skip the cancelled ones.
  for (auto& s : CurrentWorld().scheduled)
    if (s.host.get() == this) s.cancelled = true;
}

void Component::CancelScheduledKey(const ScheduleKey& key) {
  for (auto& s : CurrentWorld().scheduled)
    if (s.host.get() == this && s.key == key) s.cancelled = true;
}

bool Component::IsScheduled() const {
  for (auto& s : CurrentWorld().scheduled)
    if (!s.cancelled && s.host.get() == this) return true;
  return false;
}

bool Component::IsScheduledKey(const ScheduleKey& key) const {
  for (auto& s : CurrentWorld().scheduled)
    if (!s.cancelled && s.host.get() == this && s.key == key) return true;
  return false;
}

}  // namespace fl
