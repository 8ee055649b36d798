#pragma once
// Files loaded on worker threads ahead of need (internal to the engine: the
// asset cache owns one while a scene is built). Each file's result is the one
// its loader gives on any thread; the cache takes it on the main thread when
// the file is first asked for, so what is cached, logged or reported, and in
// which order, is as if it had been loaded right then.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/Asset.h"

namespace fl {

struct TypeInfo;

class ParallelLoads {
 public:
  struct File {
    std::string key;  // as the cache keys it
    const TypeInfo* type;
    std::string path;
  };

  // Cores this process may run on beside the main thread (none in the
  // browser, which has no threads to give).
  static int SpareCores();

  // Starts `threads` workers on `files` (each named once), in the order given.
  ParallelLoads(AssetFiles files, std::vector<File> list, int threads);
  // What was not taken is dropped: files not begun are never read, and the
  // workers still reading one are waited for.
  ~ParallelLoads();
  ParallelLoads(const ParallelLoads&) = delete;
  ParallelLoads& operator=(const ParallelLoads&) = delete;

  // The result for `key` if it is one of the files and not yet taken: waits
  // for a worker that has begun it, or loads it here if none has. A file
  // that is not there is left to the caller (false), whose own load then
  // says so as it always did.
  bool Take(const std::string& key, std::shared_ptr<Asset>* asset, std::string* error);

 private:
  enum State : int { kWaiting, kLoading, kDone };
  struct Slot {
    File file;
    std::atomic<int> state{kWaiting};
    bool missing = false;
    bool taken = false;
    std::shared_ptr<Asset> asset;
    std::string error;
    std::exception_ptr thrown;
  };

  void Work();
  void Load(Slot& slot);

  AssetFiles files_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unordered_map<std::string, size_t> byKey_;  // read on the main thread only
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::mutex doneMutex_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
};

}  // namespace fl
