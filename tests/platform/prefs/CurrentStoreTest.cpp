// Which store is current belongs to the engine running: the next engine
// starts with the store chosen outside any engine, not with the last
// engine's, and a scope made in an engine that has gone puts nothing back
// anywhere else.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TempDir.h"

namespace fl {
namespace {

class CurrentStoreTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::unique_ptr<PreferenceStore> first_ = PreferenceStore::Open(dir_.Path() / "first.sqlite");
  std::unique_ptr<PreferenceStore> second_ = PreferenceStore::Open(dir_.Path() / "second.sqlite");
};

TEST_F(CurrentStoreTest, ANewEngineStartsWithTheStoreChosenOutsideAndNotTheLastEngines) {
  std::unique_ptr<ScopedPreferenceStore> lingering;
  {
    Engine first{EngineOptions{}};
    EXPECT_EQ(PreferenceService::Current(), nullptr);
    lingering = std::make_unique<ScopedPreferenceStore>(first_.get());
    ASSERT_EQ(PreferenceService::Current(), first_.get());
  }
  EXPECT_EQ(PreferenceService::Current(), nullptr) << "outside any engine, nothing was chosen";
  {
    Engine second{EngineOptions{}};
    EXPECT_EQ(PreferenceService::Current(), nullptr) << "the last engine's store is not carried over";
    PreferenceService::SetCurrent(second_.get());
    lingering.reset();  // made in the engine that has gone
    EXPECT_EQ(PreferenceService::Current(), second_.get());
  }
  EXPECT_EQ(PreferenceService::Current(), nullptr);

  ScopedPreferenceStore outside(second_.get());
  {
    Engine third{EngineOptions{}};
    EXPECT_EQ(PreferenceService::Current(), second_.get()) << "the store chosen outside is where an engine starts";
    PreferenceService::SetCurrent(first_.get());
  }
  EXPECT_EQ(PreferenceService::Current(), second_.get()) << "and an engine's own choice stays with it";
}

}  // namespace
}  // namespace fl
