// One policy for a game call that throws, on every path the engine calls the
// game from: reported once, naming object, type and call; the call goes no
// further; the frame and the other calls in it go on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestTypes.h"
#include "platform/engine/Reflection.h"
#include "platform/physics/Physics.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

// Refuses in whichever of its calls it is told to.
class Refuser : public Component {
 public:
  // All switches start off, so a Refuser behaves well until a test sets one.
  bool inStart = false, inUpdate = false;
  int updates = 0, clicks = 0, heard = 0;
  HandlerList onClick;
  Event<Refuser*> Poked;

  // The names given here are what a scene description uses: onClick as a field holding handlers,
  // Refuse and Count as methods those handlers may call.
  static void Reflect(Reflector<Refuser>& r) {
    r.Field("onClick", &Refuser::onClick);
    r.Method("Refuse", &Refuser::Refuse);
    r.Method("Count", &Refuser::Count);
  }
  void Refuse() { throw std::runtime_error("the store refused the write"); }
  void Count() { ++clicks; }
  void Later() {
    // Noted before the throw, so the journal proves that the call came even though it failed.
    Note("scheduled");
    throw std::runtime_error("late and wrong");
  }
  void OnPoked(Refuser*, const EventArgs&) { throw std::runtime_error("cannot hear"); }
  void OnPokedToo(Refuser*, const EventArgs&) { ++heard; }
  void onTriggerEnter(Collider&) override {
    // Counted ahead of the throw, so a failing component still shows that it was reached.
    ++heard;
    if (inTrigger) throw std::runtime_error("cannot be touched");
  }
  bool inTrigger = false;

 protected:
  void onStart() override {
    if (inStart) throw std::runtime_error("cannot start");
    Note(name() + ".started");
  }
  void onUpdate() override {
    // Counted before it may throw; this is how the tests tell a hook that is still called from one
    // that was dropped.
    ++updates;
    if (inUpdate) throw std::runtime_error("cannot update");
  }
};

class FailedCallTest : public EngineJournalTest {
 protected:
  // Collects the log for the length of one test; the reports are checked by counting lines that
  // contain a text.
  LogCapture log;
};

TEST_F(FailedCallTest, AHookIsReportedWithItsObjectTypeAndHookAndOthersStillRun) {
  auto* bad = SceneObject::Create("Bad")->AddComponent<Refuser>();
  // Failing in onStart does not keep the component from its updates: the counts below expect all
  // three of them.
  bad->inStart = bad->inUpdate = true;
  auto* good = SceneObject::Create("Good")->AddComponent<Refuser>();
  engine.RunFrames(3);
  EXPECT_EQ(log.Count("Bad: Refuser.onStart failed: cannot start"), 1u);
  EXPECT_EQ(log.Count("Bad: Refuser.onUpdate failed: cannot update (reported once)"), 1u)
      << "a hook failing every frame is reported the first time";
  EXPECT_EQ(bad->updates, 3) << "and called every frame all the same";
  EXPECT_EQ(good->updates, 3);
  EXPECT_EQ(JournalOf("Good."), (Lines{"Good.started"}));

  // A second component failing the same way is a fault of its own.
  SceneObject::Create("Worse")->AddComponent<Refuser>()->inUpdate = true;
  engine.Frame();
  EXPECT_EQ(log.Count("Worse: Refuser.onUpdate failed"), 1u);
  // Two lines in all, one for each component. Bad failed in this fourth frame too, but had already
  // been reported.
  EXPECT_EQ(log.Count("onUpdate failed"), 2u);
}

Routine RefusesAfter(int frames) {
  // Waits the given number of frames first, so the throw comes when the engine resumes the routine
  // and not inside StartRoutine.
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  Note("before");
  throw std::runtime_error("no route");
  Note("never");  // NOLINT: shows the rest of the body is skipped
}

TEST_F(FailedCallTest, ARoutineThatThrowsEndsAndItsHostGoesOn) {
  auto* host = SceneObject::Create("Host")->AddComponent<Refuser>();
  RoutineHandle r = host->StartRoutine(RefusesAfter(1));
  engine.RunFrames(3);
  EXPECT_FALSE(r.Running());
  EXPECT_EQ(JournalOf("before"), (Lines{"before"}));
  EXPECT_TRUE(JournalOf("never").empty());
  EXPECT_EQ(log.Count("Host: Refuser routine failed: no route (the routine ends)"), 1u);
  // The routine ended by throwing, yet its host was updated in each of the three frames.
  EXPECT_EQ(host->updates, 3);
}

TEST_F(FailedCallTest, AHandlerThatThrowsLeavesTheOtherHandlersAndTheCallerToGoOn) {
  auto roots = LoadJson(R"({"objects": [
    {"name": "Menu", "components": [{"type": "Refuser", "onClick": [
      {"target": "/Menu", "component": "Refuser", "method": "Refuse"},
      {"target": "/Menu", "component": "Refuser", "method": "Count"}]}]}]})");
  ASSERT_EQ(roots.size(), 1u);
  auto* menu = roots[0]->GetComponent<Refuser>();
  int coded = 0;
  // Handlers added in code have no method name, so the report calls them "handler" where a
  // described one gives its method.
  menu->onClick.AddListener([] { throw std::runtime_error("coded refusal"); });
  menu->onClick.AddListener([&] { ++coded; });
  // The failing handler stands before a good one in both groups, so clicks and coded reach 1 only
  // if the list goes on after each throw.
  EXPECT_NO_THROW(menu->onClick.Invoke({}, menu));
  EXPECT_EQ(menu->clicks, 1);
  EXPECT_EQ(coded, 1);
  EXPECT_EQ(log.Count("Menu: Refuser.Refuse failed: the store refused the write"), 1u);
  EXPECT_EQ(log.Count("Menu: Refuser.handler failed: coded refusal"), 1u);
  // Not a per-frame hook: every click that fails is reported.
  menu->onClick.Invoke({}, menu);
  // The second click fails anew and adds a second line; the once-only rule seen with onUpdate does
  // not apply here.
  EXPECT_EQ(log.Count("Refuser.Refuse failed"), 2u);
}

TEST_F(FailedCallTest, AScheduledCallThatThrowsIsReportedAndTheNextOneStillComes) {
  auto* host = SceneObject::Create("Timer")->AddComponent<Refuser>();
  host->Schedule(&Refuser::Later, 0.01);
  // The same method again with a longer delay, so the failure of the first call has to leave the
  // second one waiting.
  host->Schedule(&Refuser::Later, 0.05);
  engine.RunFrames(6);
  EXPECT_EQ(JournalOf("scheduled"), (Lines{"scheduled", "scheduled"}));
  EXPECT_EQ(log.Count("Timer: Refuser scheduled call failed: late and wrong"), 2u);
  EXPECT_EQ(host->updates, 6);
}

TEST_F(FailedCallTest, AListenerThatThrowsLeavesTheOthersToHearAndTheEventUsable) {
  auto* sender = SceneObject::Create("Sender")->AddComponent<Refuser>();
  auto* deaf = SceneObject::Create("Deaf")->AddComponent<Refuser>();
  auto* ear = SceneObject::Create("Ear")->AddComponent<Refuser>();
  // Added ahead of ear, which therefore hears the event only if the dispatch continues after the
  // throw.
  sender->Poked.Add(deaf, &Refuser::OnPoked);
  sender->Poked.Add(ear, &Refuser::OnPokedToo);
  sender->Poked.Invoke(sender);
  EXPECT_EQ(ear->heard, 1);
  // The report names the object of the listener that failed, not the sender that raised the event.
  EXPECT_EQ(log.Count("Deaf: Refuser event listener failed: cannot hear"), 1u);
  // The failed dispatch was closed all the same: one added after it hears the next.
  auto* late = SceneObject::Create("Late")->AddComponent<Refuser>();
  sender->Poked.Add(late, &Refuser::OnPokedToo);
  sender->Poked.Remove(deaf, &Refuser::OnPoked);
  sender->Poked.Invoke(sender);
  EXPECT_EQ(ear->heard, 2);
  EXPECT_EQ(late->heard, 1);
  // Still one after two dispatches, because deaf was removed before the second.
  EXPECT_EQ(log.Count("event listener failed"), 1u);
}

TEST_F(FailedCallTest, ATriggerHookThatThrowsIsReportedAndTheObjectsOtherComponentsStillHearIt) {
  SceneObject* gate = SceneObject::Create("Gate");
  // The failing component is added first and the second one afterwards, so after is reached only
  // if the throw does not end the round.
  gate->AddComponent<Refuser>()->inTrigger = true;
  auto* after = gate->AddComponent<Refuser>();
  auto* toucher = SceneObject::Create("Toucher")->AddComponent<BoxCollider>();
  // Calls the dispatch directly, so no physics step or real overlap is needed; the toucher merely
  // serves as the argument.
  gate->DispatchTriggerEnter(*toucher);
  EXPECT_EQ(after->heard, 1);
  EXPECT_EQ(log.Count("Gate: Refuser.onTriggerEnter failed: cannot be touched"), 1u);
}

}  // namespace

// The menu scene builds a Refuser from its type string, which needs this registration.
FL_REGISTER_COMPONENT(Refuser)

}  // namespace fl::test
