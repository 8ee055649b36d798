// Multicast notifications.
#include <gtest/gtest.h>

#include "platform/engine/Event.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

struct Soldier {
  std::string name;
  // The sender type is the soldier itself, so a handler can reach Died through its argument and
  // change the event while it is being raised.
  Event<Soldier*> Died;
};

// Each handler notes a wording of its own, so the journal shows which listener was called, through
// which handler and in what order. other and extra must be set before the handlers that use them
// are raised.
struct Listener {
  std::string name;
  Soldier* target = nullptr;
  Listener* other = nullptr;
  Listener* extra = nullptr;

  void OnDied(Soldier* s, const EventArgs&) { Note(name + " saw " + s->name); }
  void OnDiedAgain(Soldier* s, const EventArgs&) { Note(name + " again " + s->name); }
  void OnDiedAndLeave(Soldier* s, const EventArgs&) {
    Note(name + " leaves " + s->name);
    s->Died.Remove(this, &Listener::OnDiedAndLeave);
  }
  void OnDiedAndRemoveOther(Soldier* s, const EventArgs&) {
    Note(name + " removes " + other->name);
    s->Died.Remove(other, &Listener::OnDied);
  }
  void OnDiedAndAdd(Soldier* s, const EventArgs&) {
    Note(name + " adds " + extra->name);
    s->Died.Add(extra, &Listener::OnDied);
  }
  void OnDiedAndReRaise(Soldier* s, const EventArgs&) {
    Note(name + " re-raises");
    // Leaves before raising again; still listed, it would be called by its own dispatch and
    // recurse without end.
    s->Died.Remove(this, &Listener::OnDiedAndReRaise);
    s->Died.Invoke(s);
  }
};

// A listener that lives in a scene.
class SceneListener : public Component {
 public:
  // Notes the name of its scene object, so the journal line tells which object the listener sat
  // on.
  void OnDied(Soldier* s, const EventArgs&) { Note(name() + " saw " + s->name); }
};

class EventTest : public JournalTest {
 protected:
  Soldier soldier{"enemy", {}};
  Listener a{"a"}, b{"b"}, c{"c"};
};

TEST_F(EventTest, ListenersHearInTheOrderTheyWereAddedAndOnlyOnce) {
  EXPECT_FALSE(soldier.Died.HasListeners());
  soldier.Died.Add(&a, &Listener::OnDied);
  soldier.Died.Add(&b, &Listener::OnDied);
  soldier.Died.Add(&a, &Listener::OnDied);  // the same listener again
  soldier.Died.Add(&a, &Listener::OnDiedAgain);  // same owner, another handler
  EXPECT_TRUE(soldier.Died.HasListeners());
  // Four adds give three listeners: the repeated pair of owner and handler is dropped, while the
  // same owner with another handler counts as new.
  EXPECT_EQ(soldier.Died.ListenerCount(), 3u);
  soldier.Died(&soldier);
  EXPECT_EQ(Journal(), (Lines{"a saw enemy", "b saw enemy", "a again enemy"}));
}

TEST_F(EventTest, RemovalIsByOwnerAndHandler) {
  soldier.Died.Add(&a, &Listener::OnDied);
  soldier.Died.Add(&a, &Listener::OnDiedAgain);
  soldier.Died.Add(&b, &Listener::OnDied);
  soldier.Died.Remove(&a, &Listener::OnDied);
  // Here the handler matches an entry but the owner does not, so b's entry with the same handler
  // must stay.
  soldier.Died.Remove(&c, &Listener::OnDied);  // never added: nothing happens
  soldier.Died.Invoke(&soldier);
  EXPECT_EQ(Journal(), (Lines{"a again enemy", "b saw enemy"}));
  soldier.Died.Remove(&a, &Listener::OnDiedAgain);
  soldier.Died.Remove(&b, &Listener::OnDied);
  EXPECT_FALSE(soldier.Died.HasListeners());
}

TEST_F(EventTest, ChangesDuringADispatchAreSafe) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    // What the journal holds after each of two dispatches in a row. The second shows whether a
    // change made during the first has lasted.
    Lines first, second;
  };
  // Set before the cases run, because the handlers that remove or add follow these pointers.
  a.other = &b;
  a.extra = &c;
  const Case cases[] = {
      {"a listener removes itself",
       [&] {
         soldier.Died.Add(&a, &Listener::OnDiedAndLeave);
         soldier.Died.Add(&b, &Listener::OnDied);
       },
       {"a leaves enemy", "b saw enemy"},
       {"b saw enemy"}},
      {"a listener removes a later one",
       [&] {
         soldier.Died.Add(&a, &Listener::OnDiedAndRemoveOther);
         // b was listed when the dispatch began, yet is skipped in that same dispatch once a has
         // removed it.
         soldier.Died.Add(&b, &Listener::OnDied);
       },
       {"a removes b"},
       {"a removes b"}},
      {"a listener adds another: heard from the next dispatch on",
       [&] { soldier.Died.Add(&a, &Listener::OnDiedAndAdd); },
       {"a adds c"},
       {"a adds c", "c saw enemy"}},
      {"a listener raises the event again",
       [&] {
         soldier.Died.Add(&a, &Listener::OnDiedAndReRaise);
         // b is heard twice in the first round: once from the inner dispatch that a starts, then
         // from the outer one as it continues past a.
         soldier.Died.Add(&b, &Listener::OnDied);
       },
       {"a re-raises", "b saw enemy", "b saw enemy"},
       {"b saw enemy"}},
  };
  for (const Case& step : cases) {
    // The cases share one soldier, so the listeners of the case before have to go first.
    soldier.Died.Clear();
    step.arrange();
    Journal().clear();
    soldier.Died.Invoke(&soldier);
    EXPECT_EQ(Journal(), step.first) << step.what;
    Journal().clear();
    soldier.Died.Invoke(&soldier);
    EXPECT_EQ(Journal(), step.second) << step.what;
  }
}

TEST_F(EventTest, AListenerAddedAndRemovedWithinADispatchIsNeverHeard) {
  // Writes nothing to the journal itself, so a single line there would mean that extra had been
  // called.
  struct AddsThenRemoves {
    Listener* extra;
    void On(Soldier* s, const EventArgs&) {
      s->Died.Add(extra, &Listener::OnDied);
      s->Died.Remove(extra, &Listener::OnDied);
    }
  } adder{&c};
  soldier.Died.Add(&adder, &AddsThenRemoves::On);
  soldier.Died.Invoke(&soldier);
  soldier.Died.Invoke(&soldier);
  EXPECT_TRUE(Journal().empty());
  // The one left is the adder: two dispatches each added and removed c without leaving an entry
  // behind.
  EXPECT_EQ(soldier.Died.ListenerCount(), 1u);
}

TEST_F(EventTest, FunctionListenersGoWithTheirOwner) {
  int calls = 0;
  // A lambda cannot be named again for Remove, so it is added under an owner and leaves through
  // RemoveAll.
  soldier.Died.AddListener(&a, [&](Soldier*, const EventArgs&) { ++calls; });
  soldier.Died.Add(&a, &Listener::OnDied);
  soldier.Died.Add(&b, &Listener::OnDied);
  soldier.Died.Invoke(&soldier);
  // Takes both of a's entries, the function and the member handler, so the second dispatch reaches
  // b alone.
  soldier.Died.RemoveAll(&a);
  soldier.Died.Invoke(&soldier);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Journal(), (Lines{"a saw enemy", "b saw enemy", "b saw enemy"}));
}

struct Hit : EventArgs {
  int damage = 0;
};

TEST_F(EventTest, AListenerDestroyedWithoutLeavingIsSilentAndGone) {
  Engine engine{FixtureOptions()};
  auto* early = SceneObject::Create("early")->AddComponent<SceneListener>();
  soldier.Died.Add(early, &SceneListener::OnDied);
  // Never removed from the event on purpose: the event has to notice by itself that its listener
  // is gone.
  Destroy(&early->sceneObject());
  soldier.Died(&soldier);  // destroyed at the end of the frame, so it still hears this
  engine.Frame();
  EXPECT_FALSE(soldier.Died.HasListeners());
  EXPECT_EQ(soldier.Died.ListenerCount(), 0u);
  soldier.Died(&soldier);  // must not reach the freed listener

  auto* late = SceneObject::Create("late")->AddComponent<SceneListener>();
  soldier.Died.Add(late, &SceneListener::OnDied);
  soldier.Died(&soldier);
  // Three dispatches leave two lines: the one between the frame and the new listener found nobody
  // to call.
  EXPECT_EQ(Journal(), (Lines{"early saw enemy", "late saw enemy"}));
}

TEST_F(EventTest, AnEventMayCarryArgumentsOfItsOwn) {
  struct Target {
    int total = 0;
    void OnHit(int sender, const Hit& hit) { total += sender * hit.damage; }
  } t;
  Event<int, Hit> hurt;
  hurt.Add(&t, &Target::OnHit);
  // The empty braces initialise the EventArgs base, and 5 goes to damage.
  hurt.Invoke(2, Hit{{}, 5});
  hurt.Invoke(1);  // default arguments
  // The first call adds 2 * 5 = 10 and the second 1 * 0 = 0, since a default Hit has no damage.
  EXPECT_EQ(t.total, 10);
}

}  // namespace
}  // namespace fl::test
