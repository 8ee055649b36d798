// Scenes by name and build index, loads at the end of the frame, and the
// objects that survive them.
#include <gtest/gtest.h>

#include "platform/engine/SceneManager.h"
#include "TestTypes.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

// Drives scene loading through the static SceneManager calls and checks the outcome by name
// lookups, weak references and the journal that the test components write to. Several tests load a
// first scene at once, outside a frame, then ask for another with LoadScene and run
// engine.Frame(), since such a request only takes hold when that frame ends. What a test wants to
// read from the log needs a LogCapture made beforehand.
class SceneManagerTest : public EngineJournalTest {};

// Adds one before it first waits, so the count runs one ahead of the resumes: after n of them it
// has grown by n + 1.
Routine Count(int* n) {
  for (;;) {
    ++*n;
    co_await NextFrame();
  }
}

TEST_F(SceneManagerTest, TheBuildListComesFromTheAssets) {
  EXPECT_EQ(SceneManager::BuildList(), (Lines{"Menu", "Second", "Level"}));
  EXPECT_EQ(SceneManager::BuildIndexOf("Second"), 1);
  EXPECT_EQ(SceneManager::BuildIndexOf("second"), -1);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), -1) << "nothing loaded yet";
}

TEST_F(SceneManagerTest, UnknownScenesAreRefusedAndNothingHappens) {
  LogCapture log;
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_FALSE(SceneManager::LoadScene(3));
  EXPECT_FALSE(SceneManager::LoadScene(-1));
  // A refused request must leave nothing queued, or the frame below would carry out a load and
  // take the unmarked object Stays with it.
  EXPECT_FALSE(SceneManager::LoadPending());
  EXPECT_TRUE(log.Contains("scene 'Nowhere' is not in the build list"));
  EXPECT_TRUE(log.Contains("no scene at build index 3"));
  SceneObject::Create("Stays");
  engine.Frame();
  EXPECT_NE(SceneObject::Find("Stays"), nullptr);
}

TEST_F(SceneManagerTest, ALoadTakesEffectAtTheEndOfTheFrame) {
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Menu", &error)) << error;
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 0);
  Ref<SceneObject> menuThing = SceneObject::Find("MenuThing");
  ASSERT_TRUE(menuThing);
  engine.Frame();

  ASSERT_TRUE(SceneManager::LoadScene(2));
  EXPECT_TRUE(SceneManager::LoadPending());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu") << "nothing changes before the end of the frame";
  Journal().clear();
  engine.Frame(0.001);
  EXPECT_FALSE(SceneManager::LoadPending());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Level");
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 2);
  EXPECT_FALSE(menuThing);
  auto menu = JournalOf("MenuThing.");
  EXPECT_EQ(menu, (Lines{"MenuThing.onUpdate", "MenuThing.onLateUpdate", "MenuThing.onGui", "MenuThing.onDisable",
                         "MenuThing.onDestroy"}))
      << "the old scene runs its whole last frame";
  EXPECT_NE(SceneObject::Find("Root"), nullptr);

  // By name; the last request of a frame wins.
  ASSERT_TRUE(SceneManager::LoadScene("Second"));
  // Replaces the request for Second, so N, an object of that scene, must not turn up, and Root
  // from Level must be gone.
  ASSERT_TRUE(SceneManager::LoadScene("Menu"));
  engine.Frame();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Menu");
  EXPECT_EQ(SceneObject::Find("Root"), nullptr);
  EXPECT_EQ(SceneObject::Find("N"), nullptr);
}

TEST_F(SceneManagerTest, ObjectsMarkedToSurviveKeepLivingWithTheirRoutines) {
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Menu", &error)) << error;
  SceneObject* keeper = SceneObject::Create("Survivor");
  SceneObject* child = SceneObject::Create("SurvivorChild", &keeper->transform());
  auto* holder = child->AddComponent<TestHolder>();
  int ticks = 0;
  RoutineHandle h = holder->StartRoutine(Count(&ticks));
  SceneManager::SurviveSceneLoads(*child);  // marks the whole tree from its root
  SceneObject* plain = SceneObject::Create("Plain");
  Ref<SceneObject> plainRef = plain;
  engine.Frame();

  ASSERT_TRUE(SceneManager::LoadScene("Second"));
  // The first frame carries out the load at its end; the second shows that the routine goes on in
  // the new scene.
  engine.Frame();
  engine.Frame();
  EXPECT_FALSE(plainRef);
  EXPECT_EQ(SceneObject::Find("Survivor"), keeper);
  EXPECT_EQ(SceneObject::Find("SurvivorChild"), child);
  EXPECT_TRUE(h.Running());
  // One count from the start of the routine plus three frames, one before the request and two
  // after, makes 4.
  EXPECT_EQ(ticks, 4) << "resumed every frame, the load's frame included";

  // Something made later under a survivor survives with it.
  SceneObject* later = SceneObject::Create("Later", &keeper->transform());
  // -1 stands for no scene: the new object takes this from its parent, with no call to
  // SurviveSceneLoads of its own.
  EXPECT_EQ(later->sceneHandle(), -1);
  ASSERT_TRUE(SceneManager::LoadScene("Menu"));
  engine.Frame();
  EXPECT_EQ(SceneObject::Find("Later"), later);
}

TEST_F(SceneManagerTest, EverySceneObjectGoesIncludingWhatItsLastHooksMake) {
  struct MakesOnTheWayOut : public Component {
    // Runs while the old scene is being torn down, so Straggler is born after the teardown has
    // begun; a single pass over the objects listed beforehand would miss it.
    void onDestroy() override { SceneObject::Create("Straggler"); }
  };
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Menu", &error)) << error;
  SceneObject::Create("Leaver")->AddComponent<MakesOnTheWayOut>();
  ASSERT_TRUE(SceneManager::LoadSceneNow("Second", &error)) << error;
  EXPECT_EQ(SceneObject::Find("Straggler"), nullptr);
  EXPECT_NE(SceneObject::Find("N"), nullptr);
}

// Asks for a scene at once from its own update.
class Impatient : public Component {
 protected:
  void onUpdate() override {
    std::string error;
    // Inside a frame the call returns true for a request that is merely queued, so the component
    // is still alive to write its note.
    if (SceneManager::LoadSceneNow("Second", &error)) Note("still here");
  }
};

TEST_F(SceneManagerTest, ALoadAskedForInsideAFrameWaitsForTheFramesEnd) {
  LogCapture log;
  SceneObject::Create("Impatient")->AddComponent<Impatient>();
  engine.Frame();
  EXPECT_EQ(Journal().front(), "still here") << "the asking component's hook runs to its end";
  EXPECT_EQ(JournalOf("N.").front(), "N.onCreate");
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Second");
  EXPECT_NE(SceneObject::Find("N"), nullptr);
  EXPECT_EQ(SceneObject::Find("Impatient"), nullptr);
  EXPECT_TRUE(log.Contains("loads at the end of the frame"));
}

}  // namespace
}  // namespace fl::test
