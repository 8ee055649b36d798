#pragma once
// The files a scene load will read, read ahead on worker threads (internal
// to the engine: the asset cache keeps one, whose workers wait between
// loads, and a scene load opens a batch on it while it is built). Starting
// from the scene's description, the workers read the templates and data
// assets it names, follow what those name in turn, and load the models
// found on the way. Each result is what reading the file on any thread
// gives; the cache takes it on the main thread when the file is first asked
// for, so what is cached, logged or reported, and in which order, is as if
// it had been read right then. A file that does not read cleanly is left to
// the main thread, whose own read then reports it as it always did.
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/Asset.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

struct TypeInfo;

class ParallelLoads {
 public:
  // Cores this process may run on beside the main thread (none in the
  // browser, which has no threads to give).
  static int SpareCores();

  explicit ParallelLoads(int threads);
  // Ends the batch, then the workers.
  ~ParallelLoads();
  ParallelLoads(const ParallelLoads&) = delete;
  ParallelLoads& operator=(const ParallelLoads&) = delete;

  // Opens a batch reading from `files`. `fileTypes`: the asset types whose
  // loaders may run here; `known`: keys already in the cache, never read
  // again.
  void Begin(AssetFiles files, std::vector<const TypeInfo*> fileTypes, std::set<std::string> known);
  // Drops the batch's files that were not taken: those not begun are
  // never read, and the workers still reading one are waited for. The
  // workers then wait for the next batch.
  void End();
  bool open() const { return open_; }

  // Queues what `doc` names; walked on the caller's thread.
  void AddNamedIn(const Json& doc);

  // The keys files go by: a template's or data asset's file as the cache
  // reads it, a raw asset as the cache keys it.
  static std::string TemplateFile(const std::filesystem::path& root, const std::string& path);
  static std::string DataAssetFile(const std::filesystem::path& root, const std::string& path);
  static std::string RawKey(const TypeInfo& type, const std::string& path);

  // The result for a raw asset's `key`, if it is queued and not yet taken:
  // waits for a worker that has begun it, or loads it here if none has.
  bool TakeAsset(const std::string& key, std::shared_ptr<Asset>* asset, std::string* error);
  // The document of a JSON `file`, the same way; false if it did not parse.
  bool TakeJson(const std::string& file, Json* out);

 private:
  enum State { kWaiting, kLoading, kDone };
  struct Slot {
    std::string key;
    const TypeInfo* type = nullptr;  // a raw asset's; null for a JSON file
    std::string path;                // a raw asset's path
    uintmax_t size = 0;
    State state = kWaiting;
    bool taken = false;
    bool failed = false;  // left to the main thread
    std::shared_ptr<Asset> asset;
    std::string error;
    std::exception_ptr thrown;
    std::unique_ptr<Json> doc;
  };
  // What one document names.
  struct Named {
    std::vector<std::string> templates, assets;
  };

  // The order of the queue of raw assets: the largest file is read first.
  static bool SmallerFile(const Slot* a, const Slot* b);
  void Work();
  Slot* Take(const std::string& key);
  void Run(Slot& slot);
  void Walk(const Json& j, Named& out) const;
  void Add(const Named& named);

  // Set by Begin while no worker reads them.
  AssetFiles files_;
  std::vector<const TypeInfo*> fileTypes_;
  bool open_ = false;  // the main thread's own
  std::mutex mutex_;  // guards everything below
  std::condition_variable work_, done_;
  std::set<std::string> known_;  // keys queued or cached, and asset paths looked at
  std::unordered_map<std::string, std::unique_ptr<Slot>> slots_;
  std::vector<Slot*> jsonQueue_;   // in the order named: they name the rest
  std::vector<Slot*> assetQueue_;  // a heap, the largest first
  size_t jsonNext_ = 0;
  int running_ = 0;  // files being read
  bool dropping_ = false;  // a batch is ending: nothing more is queued
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace fl
