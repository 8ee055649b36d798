/*
 * Builds a small scene from JSON, awakens it, runs it for a few frames and compares one shared log
 * with the exact order expected. The log takes lines from the component's hooks and from two
 * nested routines, so it shows hook order and the frame of each resumption. The same engine then
 * serves to check when a destroyed object's references go empty and how a wrongly typed field is
 * reported.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace fl {
namespace {
std::vector<std::string> g_log;

class Probe : public Component {
 public:
  int speed = 1;
  Ref<SceneObject> other;
  static void Reflect(Reflector<Probe>& r) {
    r.Field("speed", &Probe::speed);
    r.Field("other", &Probe::other);
    r.Method("Ping", &Probe::Ping);
  }
  void Ping(int v) { g_log.push_back("ping" + std::to_string(v)); }
  void onCreate() override { g_log.push_back(name() + ".create"); }
  void onEnable() override { g_log.push_back(name() + ".enable"); }
  void onStart() override {
    g_log.push_back(name() + ".start");
    StartRoutine(Co());
  }
  void onUpdate() override {}
  Routine Co() {
    g_log.push_back("co.begin");
    // Even a wait of zero seconds gives up the current frame: the routine begins in frame 1 and
    // logs "co.f2" when resumed.
    co_await WaitSeconds(0);
    g_log.push_back("co.f" + std::to_string(Time::frameCount()));
    // Co goes on only once Sub has finished, so "co.end" must follow "sub.f3".
    co_await Sub();
    g_log.push_back("co.end");
  }
  Routine Sub() {
    co_await NextFrame();
    g_log.push_back("sub.f" + std::to_string(Time::frameCount()));
  }
};
FL_REGISTER_COMPONENT(Probe)
}  // namespace

TEST(Smoke, SceneAndRoutine) {
  Engine e;
  Json doc = Json::parse(R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "speed": 3, "other": {"ref": "/B"}}]},
    {"name": "B"}]})");
  std::vector<SceneObject*> roots;
  std::string err;
  ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "t.json", &roots, &err)) << err;
  e.world().Awaken(roots);
  auto* p = roots[0]->GetComponent<Probe>();
  EXPECT_EQ(p->speed, 3);
  EXPECT_EQ(p->other.get(), roots[1]);
  e.RunFrames(4);
  std::vector<std::string> want = {"A.create", "A.enable", "A.start", "co.begin", "co.f2", "sub.f3", "co.end"};
  EXPECT_EQ(g_log, want);
  Destroy(roots[1]);
  // Destruction is deferred: the reference still holds until the next frame has run.
  EXPECT_TRUE(p->other);
  e.Frame();
  EXPECT_FALSE(p->other);

  Json bad = Json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": "x"}]}]})");
  roots.clear();
  EXPECT_FALSE(SceneLoader::BuildSceneJson(bad, "t.json", &roots, &err));
  EXPECT_EQ(err, "t.json#/objects/0/components/0/speed: expected an integer");
}
}  // namespace fl
