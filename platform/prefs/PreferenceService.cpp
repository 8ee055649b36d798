#include "platform/prefs/PreferenceService.h"

#include <utility>

#include "platform/engine/EngineState.h"

namespace fl {

struct CurrentPreferenceStore {
  PreferenceStore* store = nullptr;
};

PreferenceStore* PreferenceService::Current() { return PerEngine<CurrentPreferenceStore>().store; }

PreferenceStore* PreferenceService::SetCurrent(PreferenceStore* store) {
  return std::exchange(PerEngine<CurrentPreferenceStore>().store, store);
}

ScopedPreferenceStore::ScopedPreferenceStore(PreferenceStore* store)
    : where_(PerEngineShared<CurrentPreferenceStore>()),
      previous_(std::exchange(PerEngine<CurrentPreferenceStore>().store, store)) {}

ScopedPreferenceStore::~ScopedPreferenceStore() {
  if (std::shared_ptr<CurrentPreferenceStore> where = where_.lock()) where->store = previous_;
}

PreferenceTransaction::PreferenceTransaction() {
  if (PreferenceStore* store = PreferenceService::Current()) tx_.emplace(*store);
}

void PreferenceTransaction::Commit() {
  if (!tx_) throw PreferenceStoreError("no preference store is open");
  tx_->Commit();
}

bool PreferenceTransaction::CommitOrKeep() { return tx_ && tx_->CommitOrKeep(); }

}  // namespace fl
