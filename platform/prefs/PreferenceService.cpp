/*
 * Keeps the current store pointer in a holder, one per running engine plus a process-wide one used
 * when no engine runs. Lookups, replacements and scopes pick the holder through the same engine
 * check. Transactions take whichever store is current when they are built.
 */
#include "platform/prefs/PreferenceService.h"

#include <utility>

#include "platform/engine/EngineState.h"

namespace fl {

struct CurrentPreferenceStore {
  explicit CurrentPreferenceStore(PreferenceStore* chosen) : store(chosen) {}
  // An engine starts with the store chosen outside any engine, never with
  // the one the last engine ran with.
  CurrentPreferenceStore();
  PreferenceStore* store;
};

namespace {

const std::shared_ptr<CurrentPreferenceStore>& Outside() {
  // Shared ownership lets a scope watch this holder through the same weak pointer it uses for an
  // engine's.
  static const auto outside = std::make_shared<CurrentPreferenceStore>(nullptr);
  return outside;
}

std::shared_ptr<CurrentPreferenceStore> Here() {
  return Engine::Current() ? PerEngineShared<CurrentPreferenceStore>() : Outside();
}

PreferenceStore*& Chosen() { return Engine::Current() ? PerEngine<CurrentPreferenceStore>().store : Outside()->store; }

}  // namespace

CurrentPreferenceStore::CurrentPreferenceStore() : store(Outside()->store) {}

PreferenceStore* PreferenceService::Current() { return Chosen(); }

PreferenceStore* PreferenceService::SetCurrent(PreferenceStore* store) { return std::exchange(Chosen(), store); }

ScopedPreferenceStore::ScopedPreferenceStore(PreferenceStore* store)
    : where_(Here()), previous_(std::exchange(Chosen(), store)) {}

ScopedPreferenceStore::~ScopedPreferenceStore() {
  // Restores into the holder remembered at construction, since another engine may be running by
  // now. The write is unconditional, so overlapping scopes must end in reverse order.
  if (std::shared_ptr<CurrentPreferenceStore> where = where_.lock()) where->store = previous_;
}

PreferenceTransaction::PreferenceTransaction() {
  // Binds to this store for good; a later SetCurrent does not redirect the commit.
  if (PreferenceStore* store = PreferenceService::Current()) tx_.emplace(*store);
}

void PreferenceTransaction::Commit() {
  if (!tx_) throw PreferenceStoreError("no preference store is open");
  tx_->Commit();
}

bool PreferenceTransaction::CommitOrKeep() { return tx_ && tx_->CommitOrKeep(); }

}  // namespace fl
