// Long-lived singletons of the first scene.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Singleton.h"

namespace fl::test {

// Survives scene loads (scene files use it as "TestKeeper").
class TestKeeper : public Component, public Singleton<TestKeeper> {
 protected:
  // ClaimInstance gives false when another copy already holds the place, and it also sees to the
  // removal of this one, as nothing here calls Destroy; the hook just notes the fact and leaves.
  void onCreate() override {
    if (!ClaimInstance(this)) {
      Note(name() + ".duplicate");
      return;
    }
    Note(name() + ".claimed");
  }
  void onEnable() override { Note(name() + ".onEnable"); }
  void onStart() override { Note(name() + ".onStart"); }
  void onDestroy() override {
    // Called by a rejected copy as well, so it must give up the place only if this very component
    // holds it.
    ReleaseInstance(this);
    Note(name() + ".onDestroy");
  }
};
FL_REGISTER_COMPONENT(TestKeeper)

// Lives and dies with its scene.
class SceneKeeper : public Component, public Singleton<SceneKeeper> {
 protected:
  // False keeps the object in its scene instead of marking it to survive loads.
  void onCreate() override { ClaimInstance(this, false); }
  void onDestroy() override { ReleaseInstance(this); }
};

namespace {

// No engine in the fixture: the tests build their own, because one of them has to see an engine
// end and a second begin.
class SingletonTest : public JournalTest {};

// Walks the world's whole list, since Find gives a single active object and could not tell one
// Keeper from two.
int CountNamed(const std::string& name) {
  int n = 0;
  for (auto& o : Engine::Get().world().objects) n += o->name() == name ? 1 : 0;
  return n;
}

TEST_F(SingletonTest, TheFirstCopyRegistersAndSurvivesALaterCopyRemovesItself) {
  Engine engine{FixtureOptions()};
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Menu", &error)) << error;
  TestKeeper* first = TestKeeper::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->sceneObject().sceneHandle(), -1) << "marked to survive scene loads";
  engine.Frame();

  Journal().clear();
  ASSERT_TRUE(SceneManager::LoadScene("Second"));
  engine.Frame();  // the load happens at the end of this frame
  EXPECT_EQ(TestKeeper::Instance(), first);
  EXPECT_EQ(JournalOf("Keeper."), (Lines{"Keeper.duplicate"})) << "the copy gets no onEnable, no onStart";
  engine.Frame();  // the copy's own destruction
  EXPECT_EQ(CountNamed("Keeper"), 1);
  EXPECT_EQ(SceneObject::Find("Keeper"), &first->sceneObject());
  EXPECT_EQ(JournalOf("Keeper."), (Lines{"Keeper.duplicate", "Keeper.onDestroy"}));
  EXPECT_EQ(TestKeeper::Instance(), first) << "the copy's onDestroy leaves the instance alone";
}

TEST_F(SingletonTest, TearingAnEngineDownLeavesNoStaleInstance) {
  {
    Engine engine{FixtureOptions()};
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("Menu", &error)) << error;
    EXPECT_NE(TestKeeper::Instance(), nullptr);
  }
  // No engine exists at this point, so asking for the instance must work without one.
  EXPECT_EQ(TestKeeper::Instance(), nullptr);
  EXPECT_EQ(JournalOf("Keeper.onDestroy").size(), 1u);

  Engine engine{FixtureOptions()};
  // Something else now uses the freed handle slots; the instance stays empty.
  for (int i = 0; i < 50; ++i) SceneObject::Create("Filler")->AddComponent<TestHolder>();
  EXPECT_EQ(TestKeeper::Instance(), nullptr);
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Menu", &error)) << error;
  ASSERT_NE(TestKeeper::Instance(), nullptr);
  // The journal was not cleared in between, so it holds one claim from each engine.
  EXPECT_EQ(JournalOf("Keeper.claimed").size(), 2u) << "the new engine's first copy claims it again";
}

TEST_F(SingletonTest, ASingletonThatDoesNotSurviveGoesWithItsScene) {
  Engine engine{FixtureOptions()};
  SceneObject* o = SceneObject::Create("Local");
  auto* k = o->AddComponent<SceneKeeper>();
  EXPECT_EQ(SceneKeeper::Instance(), k);
  EXPECT_NE(o->sceneHandle(), -1);
  std::string error;
  // Destroys the object, so o and k dangle from here on and only Instance() may be asked.
  ASSERT_TRUE(SceneManager::LoadSceneNow("Second", &error)) << error;
  EXPECT_EQ(SceneKeeper::Instance(), nullptr);
}

}  // namespace
}  // namespace fl::test
