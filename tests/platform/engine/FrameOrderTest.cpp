// The ten steps of one frame, each marked in the journal by the hook, the
// system callback, the routine or the scheduled call that runs in it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

class StepSystem : public EngineSystem {
 public:
  bool pressSpace = false;
  void FixedStep(float dt) override { Note("system.fixed " + std::to_string(static_cast<int>(dt * 1000 + 0.5f))); }
  void PollPlatform() override {
    Note("poll");
    if (pressSpace) Input::PushKey(Key::Space, true);
  }
  void DeliverInput() override { Note(std::string("deliver") + (Input::GetKeyDown(Key::Space) ? " space" : "")); }
  void Render() override { Note("render"); }
  void Present() override { Note("present"); }
  void SceneLoaded() override { Note("scene loaded " + SceneManager::ActiveSceneName()); }
};

class Gone : public Component {
 protected:
  void onDestroy() override { Note("destroy"); }
};

class Starter : public Component {
 protected:
  void onStart() override { Note("start"); }
};

// Lays the frame out: set up in frame 1, observed in frame 2.
class FrameSpy : public Component {
 public:
  void Scheduled() { Note("scheduled"); }

 protected:
  void onStart() override {
    StartRoutine(Marks());
    Schedule(&FrameSpy::Scheduled, 0.01);
  }
  void onFixedUpdate() override {
    if (Time::frameCount() == 2) Note("fixed");
  }
  void onUpdate() override {
    if (Time::frameCount() != 2) return;
    Note(std::string("update") + (Input::GetKeyDown(Key::Space) ? " space" : ""));
    Destroy(SceneObject::Find("Victim"));
    SceneManager::LoadScene("Second");
  }
  void onLateUpdate() override {
    if (Time::frameCount() == 1) SceneObject::Create("Late")->AddComponent<Starter>();
    if (Time::frameCount() == 2) Note("late");
  }
  void onGui() override {
    if (Time::frameCount() == 2) Note("gui");
  }
  Routine Marks() {
    co_await NextFrame();
    Note("routine");
    co_await EndOfFrame();
    Note("end of frame");
  }
};

TEST(FrameOrderTest, OneFrameRunsItsTenStepsInOrder) {
  Journal().clear();
  Engine engine{FixtureOptions()};
  auto& system = engine.System<StepSystem>();
  SceneObject* spy = SceneObject::Create("Spy");
  spy->AddComponent<FrameSpy>();
  SceneManager::SurviveSceneLoads(*spy);
  SceneObject::Create("Victim")->AddComponent<Gone>();

  engine.Frame(0.01);
  Journal().clear();
  system.pressSpace = true;
  engine.Frame(0.01);  // game time 0.02: one fixed step, the scheduled call is due
  EXPECT_EQ(Journal(), (Lines{
                           "fixed",                  // 2. fixed steps: the hooks,
                           "system.fixed 20",        //    then the systems
                           "poll",                   // 3. platform events,
                           "deliver space",          //    then interface delivery sees them
                           "start",                  // 4. onStart
                           "update space",           // 5. onUpdate
                           "scheduled",              // 6. scheduled calls, then routines
                           "routine",                //
                           "late",                   // 7. onLateUpdate
                           "render",                 // 8. render, onGui, present
                           "gui",                    //
                           "present",                //
                           "end of frame",           // 9. end-of-frame waits
                           "destroy",                // 10. deferred destroys,
                           "N.onCreate",             //     then the pending scene load
                           "N.onEnable",             //
                           "Keeper.claimed",         //
                           "Keeper.onEnable",        //
                           "scene loaded Second",    //
                       }));
  EXPECT_EQ(Time::frameCount(), 2u);
  EXPECT_EQ(SceneObject::Find("Victim"), nullptr);
  EXPECT_NE(SceneObject::Find("Spy"), nullptr);
  Journal().clear();
}

TEST(FrameOrderTest, UpdatesRunInCreationOrderAcrossObjects) {
  Journal().clear();
  Engine engine{FixtureOptions()};
  SceneObject* b = SceneObject::Create("B");
  SceneObject* a = SceneObject::Create("A");
  SceneObject* child = SceneObject::Create("C", &b->transform());
  a->AddComponent<HookRecorder>();
  child->AddComponent<HookRecorder>();
  b->AddComponent<HookRecorder>();
  engine.Frame(0.001);
  EXPECT_EQ(JournalOf("").size(), 6u + 12u);
  EXPECT_EQ(Lines(Journal().end() - 3, Journal().end()), (Lines{"A.onGui", "C.onGui", "B.onGui"}));
  Journal().clear();
}

// Notes its per-frame hooks as "<name> <hook>"; its type says where it runs.
template <int Order>
class Ordered : public Component {
 public:
  int updateOrder() const override { return Order; }
  std::function<void()> inUpdate;

 protected:
  void onFixedUpdate() override { Note(name() + " fixed"); }
  void onUpdate() override {
    Note(name() + " update");
    if (inUpdate) inUpdate();
  }
  void onLateUpdate() override { Note(name() + " late"); }
  void onGui() override { Note(name() + " gui"); }
};

TEST(FrameOrderTest, ATypesUpdateOrderBeatsCreationOrderInEveryPerFrameHook) {
  Journal().clear();
  Engine engine{FixtureOptions()};
  // Made in the wrong order on purpose; equal orders keep creation order.
  SceneObject::Create("late")->AddComponent<Ordered<10>>();
  auto* plain = SceneObject::Create("plain")->AddComponent<Ordered<0>>();
  SceneObject::Create("early")->AddComponent<Ordered<-10>>();
  SceneObject::Create("plain2")->AddComponent<Ordered<0>>();
  engine.Frame(0.02);
  Journal().clear();
  // Made during an update: waits for its start, then takes its place.
  plain->inUpdate = [&] {
    SceneObject::Create("first")->AddComponent<Ordered<-20>>();
    plain->inUpdate = nullptr;
  };
  engine.Frame(0.02);
  EXPECT_EQ(Journal(), (Lines{"early fixed", "plain fixed", "plain2 fixed", "late fixed",    //
                              "early update", "plain update", "plain2 update", "late update",  //
                              "early late", "plain late", "plain2 late", "late late",          //
                              "early gui", "plain gui", "plain2 gui", "late gui"}));
  Journal().clear();
  engine.Frame(0.001);
  EXPECT_EQ(JournalOf("first"), (Lines{"first update", "first late", "first gui"}));
  EXPECT_EQ(Journal().front(), "first update");
  // The enabled lists stay in creation order.
  Lines created;
  for (Component* c : Enabled<Component>()) created.push_back(c->name());
  EXPECT_EQ(created, (Lines{"late", "plain", "early", "plain2", "first"}));
  Journal().clear();
}


// The journal's lines of one hook ("a update", "b update"), in order.
Lines HookLines(const std::string& hook) {
  Lines out;
  for (const auto& line : Journal())
    if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0) out.push_back(line);
  return out;
}

// A frame's loops pass over components that sleep (a disabled one, one on
// an inactive object); woken, each is back in its place in the order, and
// one woken during a walk is reached in it exactly when it would have been
// had it never slept: after the current one, in this walk; ahead of it, in
// the next.
TEST(FrameOrderTest, AComponentThatSleptWakesIntoItsPlaceInTheOrder) {
  Journal().clear();
  Engine engine{FixtureOptions()};
  auto* a = SceneObject::Create("a")->AddComponent<Ordered<0>>();
  auto* b = SceneObject::Create("b")->AddComponent<Ordered<0>>();
  auto* c = SceneObject::Create("c")->AddComponent<Ordered<0>>();
  auto* d = SceneObject::Create("d")->AddComponent<Ordered<0>>();
  SceneObject::Create("early")->AddComponent<Ordered<-10>>();
  engine.Frame(0.02);

  b->sceneObject().SetActive(false);
  c->SetEnabled(false);
  for (int i = 0; i < 3; ++i) engine.Frame(0.02);
  Journal().clear();
  engine.Frame(0.02);
  EXPECT_EQ(HookLines(" update"), (Lines{"early update", "a update", "d update"}));

  // Woken between frames.
  b->sceneObject().SetActive(true);
  c->SetEnabled(true);
  Journal().clear();
  engine.Frame(0.02);
  for (const char* hook : {" fixed", " update", " late", " gui"}) {
    Lines want;
    for (const char* n : {"early", "a", "b", "c", "d"}) want.push_back(n + std::string(hook));
    EXPECT_EQ(HookLines(hook), want) << hook;
  }

  // Woken during the update walk: d after the current one, b ahead of it.
  b->sceneObject().SetActive(false);
  d->SetEnabled(false);
  engine.Frame(0.02);
  a->inUpdate = [&] {
    d->SetEnabled(true);
    a->inUpdate = nullptr;
  };
  c->inUpdate = [&] {
    b->sceneObject().SetActive(true);
    c->inUpdate = nullptr;
  };
  Journal().clear();
  engine.Frame(0.02);
  EXPECT_EQ(HookLines(" update"), (Lines{"early update", "a update", "c update", "d update"}));
  EXPECT_EQ(HookLines(" late"), (Lines{"early late", "a late", "b late", "c late", "d late"}));

  // One that sleeps in its own update and is woken later in the same walk
  // is still there for the late updates.
  c->inUpdate = [&] {
    c->sceneObject().SetActive(false);
    c->inUpdate = nullptr;
  };
  d->inUpdate = [&] {
    c->sceneObject().SetActive(true);
    d->inUpdate = nullptr;
  };
  Journal().clear();
  engine.Frame(0.02);
  EXPECT_EQ(HookLines(" update"), (Lines{"early update", "a update", "b update", "c update", "d update"}));
  EXPECT_EQ(HookLines(" late"), (Lines{"early late", "a late", "b late", "c late", "d late"}));
  Journal().clear();
}

}  // namespace
}  // namespace fl::test
