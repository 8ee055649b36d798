#include "platform/prefs/PreferenceService.h"

#include <utility>

namespace fl {
namespace {

PreferenceStore* g_current = nullptr;

}  // namespace

PreferenceStore* PreferenceService::Current() { return g_current; }

PreferenceStore* PreferenceService::SetCurrent(PreferenceStore* store) { return std::exchange(g_current, store); }

PreferenceTransaction::PreferenceTransaction() {
  if (PreferenceStore* store = PreferenceService::Current()) tx_.emplace(*store);
}

void PreferenceTransaction::Commit() {
  if (!tx_) throw PreferenceStoreError("no preference store is open");
  tx_->Commit();
}

bool PreferenceTransaction::CommitOrKeep() { return tx_ && tx_->CommitOrKeep(); }

}  // namespace fl
