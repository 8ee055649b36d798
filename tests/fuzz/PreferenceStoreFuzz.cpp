// The preference store: any bytes as the store's file when the game opens
// it. A damaged file is set aside and a fresh store takes its place; a store
// that opens answers reads and takes a write.
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool silenced = (fl::SetLogSink([](fl::LogLevel, std::string_view) {}), true);
  (void)silenced;
  const std::filesystem::path file = fl::fuzz::EmptyScratch() / "prefs.sqlite";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    auto store = fl::PreferenceStore::Open(file);
    for (const auto& entry : store->All()) store->GetString(entry.key, "");
    store->SetInt("Cash", 1);
  } catch (const fl::PreferenceStoreError&) {
    // Refusing a file it cannot use is an answer, not a fault.
  }
  return 0;
}
