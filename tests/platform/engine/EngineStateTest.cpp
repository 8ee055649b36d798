// What one engine run leaves behind for the next: nothing. Input, loaded
// assets and anything else kept per engine start fresh with each engine.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"

namespace fl::test {
namespace {

struct Tally {
  int count = 0;
};

TEST(EngineState, ANewEngineStartsWithFreshInputAssetsAndState) {
  std::shared_ptr<TestItem> firstSword;
  {
    Engine first(FixtureOptions());
    Input::PushKey(Key::Space, true);
    Input::PushPointer({PointerEvent::Phase::Down, 1, {10, 10}, false});
    first.Frame();
    ASSERT_TRUE(Input::GetKey(Key::Space));
    Input::PushKey(Key::W, true);  // queued, never applied
    firstSword = Resources::Load<TestItem>("Data/Items/Sword");
    ASSERT_TRUE(firstSword);
    EXPECT_EQ(Resources::Load<TestItem>("Data/Items/Sword"), firstSword) << "one engine loads an asset once";
    PerEngine<Tally>().count = 3;
  }
  Engine second(FixtureOptions());
  second.Frame();
  EXPECT_FALSE(Input::GetKey(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::W)) << "nothing queued for the last engine arrives";
  EXPECT_TRUE(Input::Pointers().empty());
  auto secondSword = Resources::Load<TestItem>("Data/Items/Sword");
  ASSERT_TRUE(secondSword);
  EXPECT_NE(secondSword, firstSword) << "read again, not the last engine's copy";
  EXPECT_EQ(PerEngine<Tally>().count, 0);
}

// An object kept outside any scene, so it can outlive the engine it was made
// under.
struct Loose : Object {};

TEST(EngineState, ARefFromTheLastEngineNamesNothingInTheNext) {
  Ref<SceneObject> kept;
  std::unique_ptr<Loose> outlived;
  Ref<Loose> toOutlived;
  {
    Engine first(FixtureOptions());
    for (int i = 0; i < 4; ++i) SceneObject::Create("Filler");
    kept = SceneObject::Create("Kept");
    outlived = std::make_unique<Loose>();
    toOutlived = outlived.get();
    ASSERT_EQ(toOutlived.get(), outlived.get());
  }
  EXPECT_FALSE(kept) << "its object went with its engine";
  Engine second(FixtureOptions());
  // The new engine's objects fill its own table from the start, the slots
  // the old Refs name among them.
  std::vector<SceneObject*> made;
  for (int i = 0; i < 8; ++i) made.push_back(SceneObject::Create("New"));
  EXPECT_EQ(kept.get(), nullptr);
  EXPECT_EQ(toOutlived.get(), nullptr) << "an object of the last engine is not reached from this one";
  // The object that outlived its engine gives its slot back to that
  // engine's table, not to this one's.
  outlived.reset();
  SceneObject* after = SceneObject::Create("After");
  for (SceneObject* o : made) EXPECT_EQ(Ref<SceneObject>(o).get(), o);
  EXPECT_EQ(Ref<SceneObject>(after).get(), after);
}

// Handles are read straight from the table's slots: the reads follow the
// table as it grows (its slots move), as objects go and come back in the
// same slots, and from one engine to the next and to none.
TEST(EngineState, RefsFollowTheTableAsItGrowsAndAsEnginesComeAndGo) {
  Loose detached;
  Ref<Loose> toDetached = &detached;
  EXPECT_EQ(toDetached.get(), &detached) << "no engine: the process's table";
  for (int round = 0; round < 2; ++round) {
    Engine e(FixtureOptions());
    EXPECT_EQ(toDetached.get(), nullptr) << "a running engine reads its own table";
    std::vector<Ref<SceneObject>> refs;
    std::vector<SceneObject*> made;
    // Enough to move the slots several times over, read after every one.
    for (int i = 0; i < 600; ++i) {
      made.push_back(SceneObject::Create("Soldier"));
      refs.emplace_back(made.back());
      ASSERT_EQ(refs.front().get(), made.front());
      ASSERT_EQ(refs.back().get(), made.back());
    }
    Destroy(made[10]);
    e.Frame();
    EXPECT_EQ(refs[10].get(), nullptr);
    SceneObject* reuse = SceneObject::Create("Reuse");
    EXPECT_EQ(refs[10].get(), nullptr) << "a new object in the old slot is not the old one";
    EXPECT_EQ(Ref<SceneObject>(reuse).get(), reuse);
    for (size_t i = 0; i < made.size(); ++i) {
      if (i != 10) {
        EXPECT_EQ(refs[i].get(), made[i]);
      }
    }
  }
  EXPECT_EQ(toDetached.get(), &detached) << "back to no engine";
}

}  // namespace
}  // namespace fl::test
