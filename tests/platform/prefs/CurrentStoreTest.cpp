// Which store is current belongs to the engine running: the next engine
// starts with none, and a scope made in an engine that has gone puts nothing
// back anywhere else.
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

TEST_F(CurrentStoreTest, ANewEngineStartsWithNoStoreAndTheLastOnesScopeLeavesItAlone) {
  ScopedPreferenceStore outside(second_.get());
  std::unique_ptr<ScopedPreferenceStore> lingering;
  {
    Engine first{EngineOptions{}};
    EXPECT_EQ(PreferenceService::Current(), nullptr) << "the store made current outside no engine is not carried in";
    lingering = std::make_unique<ScopedPreferenceStore>(first_.get());
    ASSERT_EQ(PreferenceService::Current(), first_.get());
  }
  EXPECT_EQ(PreferenceService::Current(), second_.get()) << "with no engine, the stand-in's choice is back";
  {
    Engine second{EngineOptions{}};
    EXPECT_EQ(PreferenceService::Current(), nullptr);
    PreferenceService::SetCurrent(second_.get());
    lingering.reset();  // made in the engine that has gone
    EXPECT_EQ(PreferenceService::Current(), second_.get());
  }
  EXPECT_EQ(PreferenceService::Current(), second_.get());
}

}  // namespace
}  // namespace fl
