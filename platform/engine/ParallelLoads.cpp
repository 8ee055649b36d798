#include "platform/engine/ParallelLoads.h"

#include <filesystem>

#include "platform/engine/Reflection.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace fl {

int ParallelLoads::SpareCores() {
#if defined(__EMSCRIPTEN__)
  return 0;
#else
  int cores = 0;
#if defined(__linux__)
  // The cores this process is allowed (taskset, a container's share), not
  // all the machine has: threads beyond them only take turns with the main one.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores > 1 ? cores - 1 : 0;
#endif
}

ParallelLoads::ParallelLoads(AssetFiles files, std::vector<File> list, int threads) : files_(std::move(files)) {
  slots_.reserve(list.size());
  for (File& f : list) {
    auto slot = std::make_unique<Slot>();
    slot->file = std::move(f);
    byKey_.emplace(slot->file.key, slots_.size());
    slots_.push_back(std::move(slot));
  }
#if !defined(__EMSCRIPTEN__)
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
#else
  (void)threads;
#endif
}

ParallelLoads::~ParallelLoads() {
  stopping_ = true;
  for (std::thread& t : workers_) t.join();
}

void ParallelLoads::Load(Slot& slot) {
  const File& f = slot.file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(files_.root() / (f.path + f.type->fileExtension), ec)) {
    slot.missing = true;
    return;
  }
  try {
    slot.asset = f.type->fileLoader(files_, f.path, &slot.error);
  } catch (...) {
    // Thrown where the file is taken, as a load on the main thread would.
    slot.thrown = std::current_exception();
  }
}

void ParallelLoads::Work() {
  for (;;) {
    if (stopping_) return;
    const size_t i = next_.fetch_add(1);
    if (i >= slots_.size()) return;
    Slot& slot = *slots_[i];
    int waiting = kWaiting;
    // The main thread may have taken it on itself already.
    if (!slot.state.compare_exchange_strong(waiting, kLoading)) continue;
    Load(slot);
    {
      std::lock_guard<std::mutex> lock(doneMutex_);
      slot.state = kDone;
    }
    done_.notify_all();
  }
}

bool ParallelLoads::Take(const std::string& key, std::shared_ptr<Asset>* asset, std::string* error) {
  auto it = byKey_.find(key);
  if (it == byKey_.end()) return false;
  Slot& slot = *slots_[it->second];
  if (slot.taken) return false;
  slot.taken = true;
  int waiting = kWaiting;
  if (slot.state.compare_exchange_strong(waiting, kLoading)) {
    // Not begun: quicker here than waiting for a worker to come to it.
    Load(slot);
    slot.state = kDone;
  } else {
    std::unique_lock<std::mutex> lock(doneMutex_);
    done_.wait(lock, [&] { return slot.state.load() == kDone; });
  }
  if (slot.thrown) std::rethrow_exception(slot.thrown);
  if (slot.missing) return false;
  *asset = std::move(slot.asset);
  if (!*asset) *error = std::move(slot.error);
  return true;
}

}  // namespace fl
