// Deferred destruction and the handles that see it.
#include <gtest/gtest.h>

#include <algorithm>

#include "TestTypes.h"

namespace fl::test {
namespace {

class DestroyTest : public EngineJournalTest {};

TEST_F(DestroyTest, AHandleReadsEmptyFromTheEndOfTheFrameOn) {
  SceneObject* o = SceneObject::Create("O");
  auto* h = o->AddComponent<TestHolder>();
  Ref<SceneObject> object = o;
  Ref<TestHolder> holder = h;
  // A handle to the base type, made from the derived one, has to expire together with it.
  Ref<Component> asComponent = holder;
  Ref<Transform> transform = &o->transform();

  Destroy(o);
  EXPECT_TRUE(o->IsDestroyQueued());
  EXPECT_EQ(object.get(), o) << "alive until the frame's callbacks are over";
  // Reads through the handle after the destroy is queued: the component must still be usable until
  // the frame ends.
  EXPECT_EQ(holder->number, 0);
  engine.Frame();
  EXPECT_FALSE(object);
  EXPECT_FALSE(holder);
  EXPECT_FALSE(asComponent);
  EXPECT_FALSE(transform);
  EXPECT_EQ(holder.get(), nullptr);
  EXPECT_TRUE(holder == nullptr);
  EXPECT_FALSE(Ref<SceneObject>());
}

TEST_F(DestroyTest, AStaleHandleNeverReachesWhatReusesItsSlot) {
  SceneObject* o = SceneObject::Create("Old");
  Ref<SceneObject> old = o;
  // Read while the object is alive, since the pointer is of no use after the frame below.
  const uint32_t slot = o->HandleSlot();
  Destroy(o);
  engine.Frame();

  SceneObject* reuser = nullptr;
  for (int i = 0; i < 100 && !reuser; ++i) {
    SceneObject* n = SceneObject::Create("New");
    // Components take handle slots as well as objects, so the freed slot may go to either, and
    // both are compared. A hundred objects is the limit for seeing it come back.
    for (auto& c : n->Components())
      if (c->HandleSlot() == slot) reuser = n;
    if (n->HandleSlot() == slot) reuser = n;
  }
  ASSERT_NE(reuser, nullptr) << "the slot is handed out again";
  EXPECT_FALSE(old);
  EXPECT_FALSE(old == Ref<SceneObject>(reuser));
}

TEST_F(DestroyTest, ChildrenGoWithTheirParent) {
  SceneObject* p = SceneObject::Create("P");
  p->AddComponent<HookRecorder>();
  SceneObject* c = SceneObject::Create("C", &p->transform());
  c->AddComponent<HookRecorder>();
  SceneObject* g = SceneObject::Create("G", &c->transform());
  g->AddComponent<HookRecorder>();
  // Still a child of P when P is queued, and moved out before the frame ends. It survives, so what
  // goes with a parent is settled at the end of the frame and not by the Destroy call.
  SceneObject* keep = SceneObject::Create("Keep", &p->transform());
  Ref<SceneObject> child = c, grandchild = g;

  // The child taken out on its own, and the parent with the rest.
  Destroy(g);
  Destroy(p);
  // G is now due twice, by itself and through P, and P has been queued twice; each may still get
  // just one onDestroy.
  Destroy(p);
  Journal().clear();
  keep->transform().SetParent(nullptr);
  engine.Frame(0.001);
  EXPECT_FALSE(child);
  EXPECT_FALSE(grandchild);
  EXPECT_EQ(SceneObject::Find("Keep"), keep);
  Lines gone;
  for (auto& l : Journal())
    if (l.find("onDestroy") != std::string::npos) gone.push_back(l);
  // Sorted because the order in which the three go is not what this test pins down.
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (Lines{"C.onDestroy", "G.onDestroy", "P.onDestroy"})) << "each once";
}

TEST_F(DestroyTest, DestroyingAChildClosesTheGapAmongItsSiblings) {
  SceneObject* p = SceneObject::Create("P");
  SceneObject* a = SceneObject::Create("A", &p->transform());
  SceneObject* b = SceneObject::Create("B", &p->transform());
  SceneObject* c = SceneObject::Create("C", &p->transform());
  Destroy(b);
  // A queued child keeps its place and is counted until the frame is over.
  EXPECT_EQ(p->transform().childCount(), 3);
  engine.Frame();
  ASSERT_EQ(p->transform().childCount(), 2);
  EXPECT_EQ(p->transform().GetChild(0), &a->transform());
  EXPECT_EQ(p->transform().GetChild(1), &c->transform());
  // C moves from index 2 to 1 once B is gone, so an index kept across a frame may name another
  // sibling.
  EXPECT_EQ(c->transform().GetSiblingIndex(), 1);
}

// Takes another object along when it goes.
class TakesAlong : public Component {
 public:
  Ref<SceneObject> other;

 protected:
  // Runs while the engine is already destroying, so it both queues another object and creates one
  // in the middle of that work. For the last in the chain other is empty, and Destroy is handed
  // null.
  void onDestroy() override {
    Note(name() + " goes");
    Destroy(other.get());
    SceneObject::Create("Made on the way out");
  }
};

TEST_F(DestroyTest, OnDestroyMayDestroyMoreInTheSameStep) {
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B");
  SceneObject* c = SceneObject::Create("C");
  a->AddComponent<TakesAlong>()->other = b;
  b->AddComponent<TakesAlong>()->other = c;
  c->AddComponent<TakesAlong>()->other = nullptr;
  Ref<SceneObject> last = c;
  Destroy(a);
  // One frame has to carry the whole chain: A queues B, B queues C, and C queues nothing. The
  // objects made on the way are not swept up with them.
  engine.Frame();
  EXPECT_EQ(Journal(), (Lines{"A goes", "B goes", "C goes"}));
  EXPECT_FALSE(last) << "gone in the same frame";
  EXPECT_NE(SceneObject::Find("Made on the way out"), nullptr);
}

// Has no fixture to look after the journal, so it clears it itself at both ends.
TEST(EngineTeardownTest, TearingDownTheEngineRunsEveryOnDestroy) {
  Journal().clear();
  // Declared outside the engine's scope so that it can be read after the engine is gone.
  Ref<SceneObject> survivor;
  {
    Engine engine{FixtureOptions()};
    SceneObject* p = SceneObject::Create("P");
    p->AddComponent<HookRecorder>();
    SceneObject::Create("C", &p->transform())->AddComponent<HookRecorder>();
    survivor = p;
    engine.Frame();
    // Drops the notes from creation and the first frame, leaving just what the engine's destructor
    // causes.
    Journal().clear();
  }
  // Each object finishes both hooks before the next begins, onDisable first, and the parent goes
  // ahead of its child.
  EXPECT_EQ(Journal(), (Lines{"P.onDisable", "P.onDestroy", "C.onDisable", "C.onDestroy"}));
  EXPECT_FALSE(survivor);
  Journal().clear();
}

}  // namespace
}  // namespace fl::test
