#pragma once
// The open preference store the game reads and writes. The app opens one
// store per run and makes it current in its engine before the first scene
// loads; tests open one in a temporary folder. Which store is current
// belongs to the running engine: a new engine starts with the store made
// current outside any engine (none unless one was), never with the last
// engine's. The store itself is
// owned by whoever opened it and must outlive every component that may
// still write to it (keep it open until the engine has been torn down).
#include <memory>
#include <optional>

#include "platform/prefs/PreferenceStore.h"

namespace fl {

class PreferenceService {
 public:
  // Null when no store is open: reads then yield their defaults and writes
  // are refused.
  static PreferenceStore* Current();
  // Returns the store that was current before.
  static PreferenceStore* SetCurrent(PreferenceStore* store);
};

struct CurrentPreferenceStore;

// Makes `store` current for the scope in the engine running now (or in the
// stand-in), then puts the previous one back there; nothing is put back in
// an engine that has gone meanwhile.
class ScopedPreferenceStore {
 public:
  explicit ScopedPreferenceStore(PreferenceStore* store);
  ~ScopedPreferenceStore();
  ScopedPreferenceStore(const ScopedPreferenceStore&) = delete;
  ScopedPreferenceStore& operator=(const ScopedPreferenceStore&) = delete;

 private:
  std::weak_ptr<CurrentPreferenceStore> where_;
  PreferenceStore* previous_;
};

// A transaction on the current store (PreferenceStore::Transaction): every
// change of the game that writes more than one key goes through one, so it
// is stored all or none. With no store open there is nothing to commit, and
// the writes inside are refused as they would be anyway.
class PreferenceTransaction {
 public:
  PreferenceTransaction();
  PreferenceTransaction(const PreferenceTransaction&) = delete;
  PreferenceTransaction& operator=(const PreferenceTransaction&) = delete;

  // Throws PreferenceStoreError when the store refuses, or none is open.
  void Commit();
  // False when the store refused and holds the writes in memory until it
  // takes them, or when no store is open.
  bool CommitOrKeep();

 private:
  std::optional<PreferenceStore::Transaction> tx_;
};

}  // namespace fl
