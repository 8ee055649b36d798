// Preference reads happen while menus and levels start (many keys per
// screen); writes happen on purchases, settings changes and mission ends.
// Goals: a read under 5 us, a committed write under 100 us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// Google Benchmark calls SetUp and TearDown around each run, outside the timed loop, so every run
// starts from a newly filled store in its own folder.
class PrefsFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    std::string tmpl = (fs::temp_directory_path() / "forwardline-bench-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable buffer, and tmpl
    // holds the real folder name only after this call.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temp folder");
    dir_ = tmpl;
    store = fl::PreferenceStore::Open(dir_ / "prefs.sqlite");
    // About as many keys as a player who has bought and cleared everything.
    for (int i = 0; i < 40; ++i) {
      store->SetInt("IsUnlockedLevelNumber" + std::to_string(i), 1);
      store->SetInt("IsClearedLevelNumber" + std::to_string(i), 1);
    }
    // With the 2 * 40 level keys above and the three below, the store holds 113 keys.
    for (int i = 0; i < 30; ++i) store->SetInt("HasWeaponNumberWeapon" + std::to_string(i), 1);
    store->SetInt("Cash", 12345);
    store->SetString("SelectedWeapon", "Weapon7");
    store->SetFloat("AimSensitivity", 0.5f);
  }

  void TearDown(const benchmark::State&) override {
    // The store must go before its folder, so that the database is not deleted while still in use.
    store.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::unique_ptr<fl::PreferenceStore> store;

 private:
  fs::path dir_;
};

BENCHMARK_F(PrefsFixture, GetInt)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Cash", 0));
}

BENCHMARK_F(PrefsFixture, GetIntAbsent)(benchmark::State& state) {
  // SetUp stops at level 39, so this key is missing and the read falls back to the default.
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("IsClearedLevelNumber99", 0));
}

BENCHMARK_F(PrefsFixture, GetString)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(store->GetString("SelectedWeapon", "Pistol"));
}

BENCHMARK_F(PrefsFixture, GetFloat)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(store->GetFloat("AimSensitivity", 1.0f));
}

BENCHMARK_F(PrefsFixture, SetInt)(benchmark::State& state) {
  int32_t v = 0;
  // Counting up makes each write differ from the one before.
  for (auto _ : state) store->SetInt("Cash", ++v);
}

BENCHMARK_F(PrefsFixture, SetFloat)(benchmark::State& state) {
  float v = 0.0f;
  for (auto _ : state) store->SetFloat("AimSensitivity", v += 0.001f);
}

BENCHMARK_F(PrefsFixture, SetString)(benchmark::State& state) {
  int i = 0;
  // Odd turns write Weapon7 and even ones Weapon12, so consecutive writes differ in value and
  // length.
  for (auto _ : state) store->SetString("SelectedWeapon", (++i & 1) ? "Weapon7" : "Weapon12");
}

}  // namespace

BENCHMARK_MAIN();
