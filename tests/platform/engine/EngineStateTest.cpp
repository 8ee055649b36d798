// What one engine run leaves behind for the next: nothing. Input, loaded
// assets and anything else kept per engine start fresh with each engine.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Input.h"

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

}  // namespace
}  // namespace fl::test
