#include "platform/engine/ParallelLoads.h"

#include <algorithm>
#include <filesystem>

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fl {

bool ParallelLoads::SmallerFile(const Slot* a, const Slot* b) { return a->size < b->size; }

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

std::string ParallelLoads::TemplateFile(const std::filesystem::path& root, const std::string& path) {
  return (root / (path + ".json")).string();
}

std::string ParallelLoads::DataAssetFile(const std::filesystem::path& root, const std::string& path) {
  return (root / "Resources" / (path + ".json")).string();
}

std::string ParallelLoads::RawKey(const TypeInfo& type, const std::string& path) {
  return "raw:" + type.name + ":" + path;
}

ParallelLoads::ParallelLoads(int threads) {
#if defined(__GLIBC__)
  // Each worker allocates from a heap of its own, which the C library grows
  // a few pages at a time, each step a change to the process's mappings
  // that holds up every thread's page faults, the main thread's building
  // the scene among them: a level's models took hundreds of such steps.
  // Grown by larger steps, the pages are still only taken when touched.
  if (threads > 0) mallopt(M_TOP_PAD, 16 << 20);
#endif
#if !defined(__EMSCRIPTEN__)
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
#else
  (void)threads;
#endif
}

ParallelLoads::~ParallelLoads() {
  End();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ParallelLoads::Begin(AssetFiles files, std::vector<const TypeInfo*> fileTypes, std::set<std::string> known) {
  End();
  std::lock_guard<std::mutex> lock(mutex_);
  files_ = std::move(files);
  fileTypes_ = std::move(fileTypes);
  known_ = std::move(known);
  dropping_ = false;
  open_ = true;
}

void ParallelLoads::End() {
  if (!open_) return;
  open_ = false;
  std::unique_lock<std::mutex> lock(mutex_);
  dropping_ = true;
  jsonQueue_.clear();
  jsonNext_ = 0;
  assetQueue_.clear();
  done_.wait(lock, [&] { return running_ == 0; });
  slots_.clear();
  known_.clear();
}

void ParallelLoads::AddNamedIn(const Json& doc) {
  Named named;
  Walk(doc, named);
  Add(named);
}

// Templates by any "template" text, assets by {"asset": "..."}, as the
// loader reads them.
void ParallelLoads::Walk(const Json& j, Named& out) const {
  if (j.is_array()) {
    for (const Json& item : j) Walk(item, out);
    return;
  }
  if (!j.is_object()) return;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const Json& v = it.value();
    if (v.is_structured()) {
      Walk(v, out);
    } else if (v.is_string()) {
      const std::string& name = v.get_ref<const std::string&>();
      if (!Assets::IsSafePath(name)) continue;  // never a file outside the assets
      if (it.key() == "asset" && j.size() == 1) out.assets.push_back(name);
      else if (it.key() == "template") out.templates.push_back(name);
    }
  }
}

void ParallelLoads::Add(const Named& named) {
  // Which of them are new, looked at once each.
  std::vector<std::string> templates, assets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropping_) return;
    for (const std::string& t : named.templates)
      if (known_.insert("template:" + t).second) templates.push_back(t);
    for (const std::string& a : named.assets)
      if (known_.insert("asset:" + a).second) assets.push_back(a);
  }
  // What each asset is, by the file that is there: a model's file, or a
  // data asset's (which names more). Looked at outside the lock.
  std::vector<std::unique_ptr<Slot>> made;
  for (const std::string& t : templates) {
    auto s = std::make_unique<Slot>();
    s->key = TemplateFile(files_.root(), t);
    made.push_back(std::move(s));
  }
  for (const std::string& a : assets) {
    std::error_code ec;
    bool raw = false;
    for (const TypeInfo* type : fileTypes_) {
      const std::filesystem::path file = files_.root() / (a + type->fileExtension);
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      auto s = std::make_unique<Slot>();
      s->key = RawKey(*type, a);
      s->type = type;
      s->path = a;
      s->size = std::filesystem::file_size(file, ec);
      made.push_back(std::move(s));
      raw = true;
    }
    if (!raw && std::filesystem::is_regular_file(DataAssetFile(files_.root(), a), ec)) {
      auto s = std::make_unique<Slot>();
      s->key = DataAssetFile(files_.root(), a);
      made.push_back(std::move(s));
    }
  }
  if (made.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dropping_) return;
    for (auto& s : made) {
      if (!known_.insert(s->key).second) continue;
      Slot* slot = s.get();
      slots_.emplace(slot->key, std::move(s));
      if (slot->type) {
        assetQueue_.push_back(slot);
        std::push_heap(assetQueue_.begin(), assetQueue_.end(), SmallerFile);
      } else {
        jsonQueue_.push_back(slot);
      }
    }
  }
  work_.notify_all();
}

void ParallelLoads::Run(Slot& slot) {
  try {
    if (slot.type) {
      slot.asset = slot.type->fileLoader(files_, slot.path, &slot.error);
      return;
    }
    // As SceneLoader::ReadJsonFile reads it; any fault is the main thread's to report.
    bool unreadable = false;
    std::string why;
    auto doc = std::make_unique<Json>();
    if (!SceneLoader::ReadJsonDocument(slot.key, doc.get(), &unreadable, &why)) {
      slot.failed = true;
      return;
    }
    Named named;
    Walk(*doc, named);
    slot.doc = std::move(doc);
    Add(named);
  } catch (...) {
    // Thrown where the file is taken, as a read on the main thread would.
    slot.thrown = std::current_exception();
  }
}

void ParallelLoads::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || jsonNext_ < jsonQueue_.size() || !assetQueue_.empty(); });
    if (stopping_) return;
    Slot* slot;
    if (jsonNext_ < jsonQueue_.size()) {
      slot = jsonQueue_[jsonNext_++];
    } else {
      std::pop_heap(assetQueue_.begin(), assetQueue_.end(), SmallerFile);
      slot = assetQueue_.back();
      assetQueue_.pop_back();
    }
    // The main thread may have taken it on itself already.
    if (slot->state != kWaiting) continue;
    slot->state = kLoading;
    ++running_;
    lock.unlock();
    Run(*slot);
    lock.lock();
    slot->state = kDone;
    --running_;
    done_.notify_all();
  }
}

ParallelLoads::Slot* ParallelLoads::Take(const std::string& key) {
  if (!open_) return nullptr;
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = slots_.find(key);
  if (it == slots_.end() || it->second->taken) return nullptr;
  Slot& slot = *it->second;
  slot.taken = true;
  if (slot.state == kWaiting) {
    // Not begun: quicker here than waiting for a worker to come to it.
    slot.state = kLoading;
    lock.unlock();
    Run(slot);
    lock.lock();
    slot.state = kDone;
  } else {
    done_.wait(lock, [&] { return slot.state == kDone; });
  }
  if (slot.thrown) std::rethrow_exception(slot.thrown);
  return slot.failed ? nullptr : &slot;
}

bool ParallelLoads::TakeAsset(const std::string& key, std::shared_ptr<Asset>* asset, std::string* error) {
  Slot* slot = Take(key);
  if (!slot || !slot->type) return false;
  *asset = std::move(slot->asset);
  if (!*asset) *error = std::move(slot->error);
  return true;
}

bool ParallelLoads::TakeJson(const std::string& file, Json* out) {
  Slot* slot = Take(file);
  if (!slot || slot->type || !slot->doc) return false;
  *out = std::move(*slot->doc);
  slot->doc.reset();
  return true;
}

}  // namespace fl
