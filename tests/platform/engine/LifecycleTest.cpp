// The order of a component's hooks, told by one component that writes each
// hook it gets to the journal.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestTypes.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

// Takes components through creation, activation, disabling and destruction, and compares the lines
// their hooks leave in the shared Journal. Adding a component or switching it or its object on or
// off runs the create, enable and disable hooks at once, so those lines are there before any
// frame. onStart and the per-frame hooks need engine.Frame, and Destroy takes effect at the end of
// one. Tests therefore clear the journal between stages, and comparing whole lists also catches a
// hook that should not have run.
class LifecycleTest : public EngineJournalTest {};

TEST_F(LifecycleTest, AComponentOnAnActiveObjectRunsEveryHookInOrder) {
  SceneObject* a = SceneObject::Create("A");
  auto* r = a->AddComponent<HookRecorder>();
  EXPECT_EQ(Journal(), (Lines{"A.onCreate", "A.onEnable"})) << "created and enabled as it is added";
  Journal().clear();

  engine.Frame(0.02);  // exactly one fixed step
  EXPECT_EQ(Journal(), (Lines{"A.onStart", "A.onUpdate", "A.onLateUpdate", "A.onGui"}))
      << "no fixed step before the first start";
  Journal().clear();
  // The same step length as before, but the component has started now, so the fixed step reaches
  // it and onStart does not come back.
  engine.Frame(0.02);
  EXPECT_EQ(Journal(), (Lines{"A.onFixedUpdate", "A.onUpdate", "A.onLateUpdate", "A.onGui"}));
  Journal().clear();

  r->SetEnabled(false);
  // Setting the state it already has must run no hook; the list below holds a single onDisable.
  r->SetEnabled(false);
  engine.Frame();
  r->SetEnabled(true);
  EXPECT_EQ(Journal(), (Lines{"A.onDisable", "A.onEnable"})) << "no updates while disabled; no second onStart";
  Journal().clear();

  Destroy(a);
  // One millisecond is far below the 0.02 fixed step, which keeps onFixedUpdate out of the
  // expected list.
  engine.Frame(0.001);
  EXPECT_EQ(Journal(), (Lines{"A.onUpdate", "A.onLateUpdate", "A.onGui", "A.onDisable", "A.onDestroy"}))
      << "alive through the frame it is destroyed in";
}

TEST_F(LifecycleTest, OnCreateWaitsUntilTheObjectIsFirstActive) {
  SceneObject* parent = SceneObject::Create("P");
  // The parent is switched off before A exists, so A is never active in the hierarchy although
  // nothing switches off A itself.
  parent->SetActive(false);
  SceneObject* a = SceneObject::Create("A", &parent->transform());
  a->AddComponent<HookRecorder>();
  engine.RunFrames(3);
  EXPECT_TRUE(Journal().empty());

  parent->SetActive(true);
  EXPECT_EQ(Journal(), (Lines{"A.onCreate", "A.onEnable"}));
  Journal().clear();
  engine.Frame(0.001);
  EXPECT_EQ(Journal(), (Lines{"A.onStart", "A.onUpdate", "A.onLateUpdate", "A.onGui"}));
}

TEST_F(LifecycleTest, APanelHiddenAsItIsMadeStartsOnItsFirstShowing) {
  SceneObject* panel = SceneObject::Create("Panel");
  panel->AddComponent<HookRecorder>();
  // The recorder was added while the panel was active, so onCreate and onEnable have already run.
  // Hiding it before any frame leaves only onStart outstanding.
  panel->SetActive(false);
  engine.RunFrames(3);
  EXPECT_EQ(Journal(), (Lines{"Panel.onCreate", "Panel.onEnable", "Panel.onDisable"}));
  Journal().clear();

  panel->SetActive(true);
  EXPECT_EQ(Journal(), (Lines{"Panel.onEnable"}));
  // The journal is not cleared before this frame, so the onEnable from the showing still leads the
  // next list.
  engine.Frame(0.001);
  EXPECT_EQ(Journal(), (Lines{"Panel.onEnable", "Panel.onStart", "Panel.onUpdate", "Panel.onLateUpdate", "Panel.onGui"}));
  Journal().clear();
  // Off and on again between two frames still runs both hooks, but the start is already behind it.
  panel->SetActive(false);
  panel->SetActive(true);
  engine.Frame(0.001);
  EXPECT_EQ(Journal(), (Lines{"Panel.onDisable", "Panel.onEnable", "Panel.onUpdate", "Panel.onLateUpdate", "Panel.onGui"}))
      << "onStart runs once";
}

TEST_F(LifecycleTest, EnableHooksFollowEnabledAndActiveTogether) {
  SceneObject* parent = SceneObject::Create("P");
  SceneObject* a = SceneObject::Create("A", &parent->transform());
  auto* r = a->AddComponent<HookRecorder>();
  Journal().clear();

  struct Step {
    const char* what;
    std::function<void()> act;
    Lines expected;
  };
  // The steps act on one object in order, each from the state the last one left. Hooks run only
  // when the combined result of component, object and ancestors changes: with the component
  // already disabled, deactivating the parent adds nothing, and with both A and its parent off,
  // activating just the parent adds nothing either.
  std::vector<Step> steps = {
      {"disable the component", [&] { r->SetEnabled(false); }, {"A.onDisable"}},
      {"deactivate the parent of a disabled component", [&] { parent->SetActive(false); }, {}},
      {"enable it while inactive", [&] { r->SetEnabled(true); }, {}},
      {"activate the parent", [&] { parent->SetActive(true); }, {"A.onEnable"}},
      {"deactivate the object itself", [&] { a->SetActive(false); }, {"A.onDisable"}},
      {"deactivate the parent too", [&] { parent->SetActive(false); }, {}},
      {"activate the parent only", [&] { parent->SetActive(true); }, {}},
      {"activate the object", [&] { a->SetActive(true); }, {"A.onEnable"}},
      {"move under an inactive object", [&] {
         // Off is made inactive before A moves, so the onDisable can only come from SetParent.
         SceneObject* off = SceneObject::Create("Off");
         off->SetActive(false);
         a->transform().SetParent(&off->transform());
       }, {"A.onDisable"}},
      {"move back to the root", [&] { a->transform().SetParent(nullptr); }, {"A.onEnable"}},
  };
  for (const Step& s : steps) {
    Journal().clear();
    s.act();
    EXPECT_EQ(Journal(), s.expected) << s.what;
  }
}

TEST_F(LifecycleTest, ADisabledComponentStartsOnlyOnceEnabled) {
  // The object is active and only the component is disabled, which is enough for onCreate but
  // holds back onEnable and onStart.
  LoadJson(R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder", "enabled": false}]}]})");
  EXPECT_EQ(Journal(), (Lines{"A.onCreate"}));
  Journal().clear();
  engine.RunFrames(2);
  EXPECT_TRUE(Journal().empty());
  SceneObject::Find("A")->GetComponent<HookRecorder>()->SetEnabled(true);
  engine.Frame(0.001);
  EXPECT_EQ(Journal(), (Lines{"A.onEnable", "A.onStart", "A.onUpdate", "A.onLateUpdate", "A.onGui"}));
}

TEST_F(LifecycleTest, AComponentThatWasNeverActiveGetsNoDestroyHook) {
  SceneObject* a = SceneObject::Create("A");
  a->SetActive(false);
  a->AddComponent<HookRecorder>();
  // onCreate never ran on this component, so there is nothing for onDestroy to pair with.
  Destroy(a);
  engine.Frame();
  EXPECT_TRUE(Journal().empty());
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
  SceneObject* a = SceneObject::Create("A");
  auto* r = a->AddComponent<HookRecorder>();
  auto* h = a->AddComponent<TestHolder>();
  Journal().clear();
  Destroy(r);
  Destroy(&a->transform());  // a transform goes only with its object
  EXPECT_EQ(a->GetComponent<HookRecorder>(), r) << "still there until the end of the frame";
  // The component has not been through a frame yet, so it still gets its onStart and a full round
  // of hooks before it is removed at the end.
  engine.Frame(0.001);
  EXPECT_EQ(Journal(), (Lines{"A.onStart", "A.onUpdate", "A.onLateUpdate", "A.onGui", "A.onDisable", "A.onDestroy"}));
  EXPECT_EQ(a->GetComponent<HookRecorder>(), nullptr);
  EXPECT_EQ(a->GetComponent<TestHolder>(), h);
  EXPECT_EQ(SceneObject::Find("A"), a);
}

TEST_F(LifecycleTest, ASceneSetsEveryFieldBeforeAnyHookThenAwakensInDescriptionOrder) {
  // A refers to D further down and D refers back to A, so no order of creation alone could satisfy
  // both; the references must be set before the first hook. C is inactive and stays out of every
  // list.
  LoadJson(R"({"objects": [
    {"name": "A", "components": [{"type": "HookRecorder", "value": 1, "peer": {"ref": "/D"}}],
     "children": [
       {"name": "B", "components": [{"type": "HookRecorder", "value": 2}, {"type": "StepProbe"}]},
       {"name": "C", "active": false, "components": [{"type": "HookRecorder", "value": 3}]}]},
    {"name": "D", "components": [{"type": "HookRecorder", "value": 4, "peer": {"ref": "/A"}}]}]})");
  EXPECT_EQ(Journal(), (Lines{"A.onCreate", "A.onEnable", "B.onCreate", "B.onEnable", "D.onCreate", "D.onEnable"}));
  auto* a = SceneObject::Find("A")->GetComponent<HookRecorder>();
  auto* d = SceneObject::Find("D")->GetComponent<HookRecorder>();
  EXPECT_EQ(a->valueAtCreate, 1);
  EXPECT_TRUE(a->peerAtCreate) << "a reference to a later object is set before the first onCreate";
  EXPECT_EQ(a->peer.get(), d);
  EXPECT_EQ(d->valueAtCreate, 4);
  EXPECT_TRUE(d->peerAtCreate);

  Journal().clear();
  engine.Frame(0.001);
  // Each hook runs over all components before the next hook begins. The bare "start", "update",
  // "late" and "gui" come from the StepProbe, which follows the recorder on B.
  EXPECT_EQ(Journal(), (Lines{"A.onStart", "B.onStart", "start", "D.onStart", "A.onUpdate", "B.onUpdate", "update",
                              "D.onUpdate", "A.onLateUpdate", "B.onLateUpdate", "late", "D.onLateUpdate", "A.onGui",
                              "B.onGui", "gui", "D.onGui"}));
}

// Makes a child object with a recorder while it starts.
class Spawner : public Component {
 protected:
  void onStart() override {
    Note("spawner.onStart");
    SceneObject::Create("Spawned", &transform())->AddComponent<HookRecorder>();
  }
  void onUpdate() override {
    // Without this flag every update would make another Late, and the second frame would add its
    // onCreate and onEnable lines.
    if (!made_) {
      made_ = true;
      SceneObject::Create("Late")->AddComponent<HookRecorder>();
    }
  }

 private:
  bool made_ = false;
};

TEST_F(LifecycleTest, WhatAHookMakesStartsBeforeItsOwnFirstUpdate) {
  SceneObject::Create("S")->AddComponent<Spawner>();
  engine.Frame(0.001);
  // Late is created between the starts and Spawned.onUpdate, because the spawner is older and
  // updates first. Its own start has to wait for the next frame.
  EXPECT_EQ(Journal(), (Lines{"spawner.onStart", "Spawned.onCreate", "Spawned.onEnable", "Spawned.onStart",
                              "Late.onCreate", "Late.onEnable", "Spawned.onUpdate", "Spawned.onLateUpdate",
                              "Spawned.onGui"}))
      << "made in onStart: started in the same step; made in onUpdate: no updates before its onStart";
  Journal().clear();
  engine.Frame(0.001);
  EXPECT_EQ(JournalOf("Late."), (Lines{"Late.onStart", "Late.onUpdate", "Late.onLateUpdate", "Late.onGui"}));
}

class Thrower : public Component {
 protected:
  void onCreate() override { throw std::runtime_error("bad create"); }
  void onUpdate() override {
    // Counted before the throw, so the number shows how often the hook was entered although it
    // never returns normally.
    ++updates;
    throw std::runtime_error("bad update");
  }

 public:
  int updates = 0;
};

TEST_F(LifecycleTest, AHookThatThrowsIsReportedAndTheFrameGoesOn) {
  LogCapture log;
  SceneObject* t = SceneObject::Create("T");
  // The exception from onCreate does not come out of AddComponent; the component is still returned
  // and goes on getting updates.
  auto* thrower = t->AddComponent<Thrower>();
  // Made after the thrower, so it updates later in the same walk. Its two onUpdate lines show that
  // the exception does not cut the walk short.
  SceneObject::Create("After")->AddComponent<HookRecorder>();
  engine.RunFrames(2);
  EXPECT_TRUE(log.Contains("T: onCreate failed: bad create"));
  EXPECT_EQ(log.Count("T: onUpdate failed: bad update"), 1u) << "a per-frame hook is reported once";
  EXPECT_EQ(thrower->updates, 2) << "and still called every frame";
  EXPECT_EQ(JournalOf("After.onUpdate").size(), 2u);
}

}  // namespace
}  // namespace fl::test
