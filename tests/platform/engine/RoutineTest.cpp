// Routines and their waits, and scheduled calls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/Time.h"
#include "TestTypes.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

// Runs routines and scheduled calls frame by frame and compares the journal they leave with the
// expected lines. This helper stamps a line with the current frame number, so "r end@2" fixes both
// the order and the frame of a step. The small coroutines below note their beginning and end
// around a wait, and the tests start, stop, nest or await them from components. Frame numbers
// count from the engine's first frame, which the tests run before starting anything.
std::string At(const std::string& what) { return what + "@" + std::to_string(Time::frameCount()); }

// Gives each test an engine that has already run frame 1 and an active component to start routines
// on. The journal is shared by all tests, hence the clearing at both ends.
class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    host = SceneObject::Create("Host")->AddComponent<TestHolder>();
    engine.Frame();  // frame 1
  }
  void TearDown() override { Journal().clear(); }
  // As a member, the engine is built before SetUp and outlives TearDown. host belongs to the
  // scene, so the fixture does not delete it.
  Engine engine{FixtureOptions()};
  TestHolder* host = nullptr;
};

// Both parameters are taken by value: they live in the coroutine's own frame, while references
// could dangle once StartRoutine's caller has moved on.
Routine Waits(TimedWait wait, std::string tag) {
  Note(At(tag + " begin"));
  co_await wait;
  Note(At(tag + " end"));
}

TEST_F(RoutineTest, TheFirstStepRunsInsideStartRoutine) {
  RoutineHandle h = host->StartRoutine(Waits(NextFrame(), "r"));
  EXPECT_EQ(Journal(), (Lines{"r begin@1"}));
  EXPECT_TRUE(h);
  EXPECT_TRUE(h.Running());
  engine.Frame();
  EXPECT_EQ(Journal(), (Lines{"r begin@1", "r end@2"}));
  EXPECT_FALSE(h.Running());
}

// This is outside the fixture because every case needs its own engine, with frames counted from 1
// and the time scale untouched by the case before.
TEST(RoutineWaitTest, EachWaitEndsWhenItShould) {
  struct Case {
    const char* name;
    TimedWait wait;
    float timeScale;
    uint64_t endFrame;  // started in frame 1, at 60 frames a second
  };
  // The end frame is 1 plus the frames waited. Half a second at half speed gains 0.5/60 a frame
  // and so takes 60 frames, ending in 61. Waits of zero or less still last until the next frame,
  // even with game time frozen.
  const Case cases[] = {
      {"next frame", NextFrame(), 1, 2},
      {"zero seconds", WaitSeconds(0), 1, 2},
      {"zero seconds, game frozen", WaitSeconds(0), 0, 2},
      {"negative seconds", WaitSeconds(-1), 1, 2},
      {"one second of game time", WaitSeconds(1.0), 1, 61},
      {"half a second at half speed", WaitSeconds(0.5), 0.5f, 61},
      {"half a second of real time", WaitRealSeconds(0.5), 1, 31},
      {"half a second of real time, game frozen", WaitRealSeconds(0.5), 0, 31},
      {"end of frame (started between frames)", EndOfFrame(), 1, 2},
  };
  for (const Case& c : cases) {
    Engine fresh{FixtureOptions()};
    Journal().clear();
    auto* h = SceneObject::Create("H")->AddComponent<TestHolder>();
    fresh.Frame();
    Time::SetTimeScale(c.timeScale);
    h->StartRoutine(Waits(c.wait, "w"));
    // The limit of 200 frames turns a wait that never ends into a failed comparison instead of a
    // hang.
    for (int i = 0; i < 200 && Journal().size() < 2; ++i) fresh.Frame();
    EXPECT_EQ(Journal(), (Lines{"w begin@1", "w end@" + std::to_string(c.endFrame)})) << c.name;
  }
  Journal().clear();
}

TEST_F(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZero) {
  host->StartRoutine(Waits(WaitSeconds(0.5), "w"));
  Time::SetTimeScale(0);
  engine.RunFrames(100);
  EXPECT_EQ(Journal().size(), 1u);
  Time::SetTimeScale(1);
  // The frozen frames end at 101 and the wait needs 30 moving ones, so 29 are not enough and frame
  // 131 ends it.
  engine.RunFrames(29);
  EXPECT_EQ(Journal().size(), 1u);
  engine.Frame();
  EXPECT_EQ(Journal().back(), "w end@131");
}

// The second end-of-frame wait begins inside frame 3 and ends in that same frame; the first begins
// between frames and ends in the next one.
Routine EveryStep() {
  co_await EndOfFrame();
  Note(At("eof"));
  co_await NextFrame();
  Note(At("next"));
  co_await EndOfFrame();
  Note(At("eof"));
}

class GuiMark : public Component {
 protected:
  void onGui() override { Note(At("gui")); }
  void onLateUpdate() override { Note(At("late")); }
};

TEST_F(RoutineTest, EndOfFrameResumesAfterTheImmediateModePass) {
  SceneObject::Create("G")->AddComponent<GuiMark>();
  host->StartRoutine(EveryStep());
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(Journal(), (Lines{"late@2", "gui@2", "eof@2", "next@3", "late@3", "gui@3", "eof@3"}));
}

// With frames at 0 the loop never waits and the routine finishes within its first step. It is
// still a coroutine, because co_await stands in its body.
Routine Sub(std::string tag, int frames) {
  Note(At(tag + " begin"));
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  Note(At(tag + " end"));
}

Routine Outer() {
  Note(At("outer begin"));
  co_await Sub("quick", 0);  // ends without waiting: the caller does not wait either
  Note(At("outer after quick"));
  co_await Sub("slow", 2);
  Note(At("outer after slow"));
  co_await Sub("nested", 1);
  Note(At("outer end"));
}

TEST_F(RoutineTest, ANestedRoutineRunsAtOnceAndItsCallerGoesOnTheFrameItEnds) {
  RoutineHandle h = host->StartRoutine(Outer());
  EXPECT_EQ(Journal(), (Lines{"outer begin@1", "quick begin@1", "quick end@1", "outer after quick@1", "slow begin@1"}));
  // "slow" starts in frame 1 and ends in frame 3. Its caller goes on in that frame and starts
  // "nested" at once, which ends in frame 4.
  engine.RunFrames(3);
  EXPECT_EQ(Journal(), (Lines{"outer begin@1", "quick begin@1", "quick end@1", "outer after quick@1", "slow begin@1",
                              "slow end@3", "outer after slow@3", "nested begin@3", "nested end@4", "outer end@4"}));
  EXPECT_FALSE(h.Running());
}

TEST_F(RoutineTest, StoppingARoutineStopsWhatItRunsNested) {
  RoutineHandle h = host->StartRoutine(Outer());
  engine.Frame();  // frame 2: "slow" is halfway
  host->StopRoutine(h);
  EXPECT_FALSE(h.Running());
  // Left alone, "slow" would end in frame 3, so the missing "slow end" shows that the nested
  // routine stopped too.
  engine.RunFrames(5);
  EXPECT_EQ(Journal(), (Lines{"outer begin@1", "quick begin@1", "quick end@1", "outer after quick@1", "slow begin@1"}));
}

// The routine behind the handle runs on its own component; this one only waits for it and does not
// own it.
Routine WaitFor(RoutineHandle h, std::string tag) {
  Note(At(tag + " waits"));
  co_await h;
  Note(At(tag + " goes on"));
}

TEST_F(RoutineTest, AwaitingAHandleWaitsUntilThatRoutineEnds) {
  auto* other = SceneObject::Create("Other")->AddComponent<TestHolder>();
  RoutineHandle target = other->StartRoutine(Sub("target", 2));
  host->StartRoutine(WaitFor(target, "a"));
  host->StartRoutine(WaitFor(target, "b"));
  engine.RunFrames(3);
  EXPECT_EQ(Journal(), (Lines{"target begin@1", "a waits@1", "b waits@1", "target end@3", "a goes on@3", "b goes on@3"}))
      << "every waiter goes on in the frame the routine ends";

  Journal().clear();
  host->StartRoutine(WaitFor(target, "late"));
  EXPECT_EQ(Journal(), (Lines{"late waits@4", "late goes on@4"})) << "a finished routine is not waited for";
  // An empty handle stands for no routine, so there is nothing to wait for.
  host->StartRoutine(WaitFor(RoutineHandle(), "empty"));
  EXPECT_EQ(Journal().back(), "empty goes on@4");
}

TEST_F(RoutineTest, AWaiterGoesOnWhenTheRoutineItAwaitsIsStoppedOrItsObjectDestroyed) {
  auto* other = SceneObject::Create("Other")->AddComponent<TestHolder>();
  RoutineHandle a = other->StartRoutine(Sub("a", 100));
  RoutineHandle b = other->StartRoutine(Sub("b", 100));
  host->StartRoutine(WaitFor(a, "x"));
  host->StartRoutine(WaitFor(b, "y"));
  engine.Frame();
  other->StopRoutine(a);
  // Stopping does not resume the waiter on the spot: x goes on in the next frame, 3.
  engine.Frame();
  EXPECT_EQ(JournalOf("x goes on"), (Lines{"x goes on@3"}));
  Destroy(&other->sceneObject());
  engine.Frame();
  engine.Frame();
  // After Destroy the waiter takes one frame more than after StopRoutine: the call comes after
  // frame 3 and y goes on in frame 5.
  EXPECT_EQ(JournalOf("y goes on"), (Lines{"y goes on@5"}));
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThisComponentsRoutines) {
  auto* other = SceneObject::Create("Other")->AddComponent<TestHolder>();
  RoutineHandle mine = host->StartRoutine(Sub("mine", 3));
  RoutineHandle theirs = other->StartRoutine(Sub("theirs", 3));
  other->StopRoutine(mine);  // not its routine: nothing happens
  EXPECT_TRUE(mine.Running());
  host->StopAllRoutines();
  EXPECT_FALSE(mine.Running());
  EXPECT_TRUE(theirs.Running());
  engine.RunFrames(4);
  EXPECT_EQ(JournalOf("mine end").size(), 0u);
  EXPECT_EQ(JournalOf("theirs end").size(), 1u);
}

// Disabling the component leaves its routine running, but destroying that component ends it, as
// does deactivating or destroying the object.
TEST_F(RoutineTest, RoutinesEndWithTheirObjectNotWithTheirComponent) {
  struct Case {
    const char* what;
    std::function<void(TestHolder*)> act;
    bool survives;
  };
  const Case cases[] = {
      {"component disabled", [](TestHolder* h) { h->SetEnabled(false); }, true},
      {"object deactivated", [](TestHolder* h) { h->sceneObject().SetActive(false); }, false},
      {"object deactivated and at once reactivated",
       [](TestHolder* h) {
         h->sceneObject().SetActive(false);
         // The routine ended with the deactivation, so reactivating does not bring it back.
         h->sceneObject().SetActive(true);
       },
       false},
      {"parent deactivated",
       [](TestHolder* h) { h->sceneObject().transform().parent()->sceneObject().SetActive(false); }, false},
      {"object destroyed", [](TestHolder* h) { Destroy(&h->sceneObject()); }, false},
      {"component destroyed", [](TestHolder* h) { Destroy(h); }, false},
      {"another component of the object destroyed",
       [](TestHolder* h) { Destroy(h->sceneObject().GetComponent<StepProbe>()); }, true},
  };
  for (const Case& c : cases) {
    Journal().clear();
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* o = SceneObject::Create("O", &parent->transform());
    auto* h = o->AddComponent<TestHolder>();
    // Present only so that the last case has a sibling component to destroy.
    o->AddComponent<StepProbe>();
    RoutineHandle r = h->StartRoutine(Sub("r", 2));
    c.act(h);
    engine.RunFrames(3);
    EXPECT_EQ(JournalOf("r end").size(), c.survives ? 1u : 0u) << c.what;
    // By now the routine has either finished, in two frames, or been stopped, so no case leaves it
    // running.
    EXPECT_FALSE(r.Running()) << c.what;
    Destroy(parent);
    engine.Frame();
  }
}

// Deactivation cannot cut into running code: the current step carries on to its next co_await, and
// there the routine ends.
Routine DeactivatesItself(TestHolder* self) {
  Note("before");
  self->sceneObject().SetActive(false);
  Note("after, in the same step");
  co_await NextFrame();
  Note("never");
}

Routine DeactivatesItselfThenNests(TestHolder* self) {
  self->sceneObject().SetActive(false);
  co_await Sub("nested", 1);
  Note("never");
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
  RoutineHandle h = host->StartRoutine(DeactivatesItself(host));
  // The end has come before StartRoutine returns, since the first step runs inside that call.
  EXPECT_FALSE(h.Running());
  host->sceneObject().SetActive(true);
  engine.RunFrames(3);
  EXPECT_EQ(Journal(), (Lines{"before", "after, in the same step"}));

  Journal().clear();
  // The await comes after the object went inactive, so not even "nested begin" may appear.
  host->StartRoutine(DeactivatesItselfThenNests(host));
  host->sceneObject().SetActive(true);
  engine.RunFrames(3);
  EXPECT_TRUE(Journal().empty()) << "a stopped routine starts nothing nested";
}

// With frames at 0 the exception is thrown in the first step, inside StartRoutine, and must not
// reach its caller.
Routine Throws(int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyItsRoutineAndIsLogged) {
  LogCapture log;
  RoutineHandle now = host->StartRoutine(Throws(0));
  EXPECT_FALSE(now.Running());
  RoutineHandle later = host->StartRoutine(Throws(1));
  // A failed routine counts as ended for those awaiting it, so the waiter goes on in frame 2, when
  // the exception is thrown.
  host->StartRoutine(WaitFor(later, "waiter"));
  host->StartRoutine(Sub("bystander", 2));
  engine.RunFrames(3);
  EXPECT_EQ(log.Count("routine failed: boom (the routine ends)"), 2u);
  EXPECT_EQ(JournalOf("waiter goes on"), (Lines{"waiter goes on@2"}));
  EXPECT_EQ(JournalOf("bystander end"), (Lines{"bystander end@3"}));
}

TEST_F(RoutineTest, AnInactiveObjectStartsNoRoutine) {
  LogCapture log;
  host->sceneObject().SetActive(false);
  // With 0 frames the whole body would run within this call, so an empty journal proves it was
  // never entered.
  RoutineHandle h = host->StartRoutine(Sub("r", 0));
  EXPECT_FALSE(h);
  EXPECT_FALSE(h.Running());
  EXPECT_TRUE(Journal().empty()) << "the body does not run at all";
  EXPECT_TRUE(log.Contains("inactive"));
}

class Caller : public Component {
 public:
  void Ping() { Note(At(name() + " ping")); }
  void Pong() { Note(At(name() + " pong")); }
};

// Frozen frames shift the due frames by 100: B's call from 16 to 116 and A's first from 31 to 131.
// The 131 frames run here take the engine to frame 132.
TEST_F(RoutineTest, ScheduledCallsRunOnGameTimeAndCanBeCancelled) {
  auto* a = SceneObject::Create("A")->AddComponent<Caller>();
  auto* b = SceneObject::Create("B")->AddComponent<Caller>();
  a->Schedule(&Caller::Ping, 0.5);  // frame k is at game time k/60: due in frame 31
  a->Schedule(&Caller::Pong, 1.0);
  b->Schedule(&Caller::Ping, 0.25);
  EXPECT_TRUE(a->IsScheduled());
  engine.RunFrames(10);
  Time::SetTimeScale(0);
  engine.RunFrames(100);  // frozen
  EXPECT_TRUE(Journal().empty());
  Time::SetTimeScale(1);
  engine.RunFrames(21);
  EXPECT_EQ(Journal(), (Lines{"B ping@116", "A ping@131"}));
  EXPECT_TRUE(a->IsScheduled(&Caller::Pong));
  EXPECT_FALSE(a->IsScheduled(&Caller::Ping)) << "a call that ran is no longer scheduled";
  a->CancelScheduled();
  EXPECT_FALSE(a->IsScheduled());
  EXPECT_FALSE(b->IsScheduled());
  // The cancelled Pong would have come in frame 161, well within these 60 frames.
  engine.RunFrames(60);
  EXPECT_EQ(Journal().size(), 2u);

  // One method's calls only.
  Journal().clear();
  a->Schedule(&Caller::Ping, 0.1);
  a->Schedule(&Caller::Pong, 0.1);
  a->Schedule(&Caller::Ping, 0.2);
  // This drops both waiting calls of Ping, at 0.1 and 0.2 seconds, and leaves Pong's. The 20
  // frames that follow would have covered all three.
  a->CancelScheduled(&Caller::Ping);
  EXPECT_TRUE(a->IsScheduled());
  engine.RunFrames(20);
  EXPECT_EQ(Journal().size(), 1u);
  EXPECT_EQ(Journal()[0].rfind("A pong", 0), 0u);
}

// Deactivation ends routines but not scheduled calls. B's call is due 0.1 seconds, or 6 frames,
// after frame 1, hence frame 7.
TEST_F(RoutineTest, AScheduledCallOfADestroyedComponentNeverRuns) {
  auto* a = SceneObject::Create("A")->AddComponent<Caller>();
  auto* b = SceneObject::Create("B")->AddComponent<Caller>();
  a->Schedule(&Caller::Ping, 0.1);
  b->Schedule(&Caller::Ping, 0.1);
  Destroy(&a->sceneObject());
  b->sceneObject().SetActive(false);  // an inactive object's calls still come
  engine.RunFrames(10);
  EXPECT_EQ(Journal(), (Lines{"B ping@7"}));
}

}  // namespace
}  // namespace fl::test
