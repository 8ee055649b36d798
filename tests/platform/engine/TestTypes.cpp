/*
 * Supplies the shared tools of the engine tests: a process-wide journal, tolerant comparisons,
 * fixture settings, a JSON scene loader and the recording component. A test loads or builds
 * objects, the recorder's hooks and methods write lines through Note, and the test reads them back
 * whole or by prefix. Loading needs a live engine, since the built objects are awakened in its
 * world.
 */
#include "TestTypes.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

#include <cmath>

namespace fl::test {

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

void Note(const std::string& line) { Journal().push_back(line); }

// Matches only at the start of a line, so "A." picks "A.onCreate" but not "BA.onCreate". The order
// of writing is kept.
std::vector<std::string> JournalOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : Journal())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

::testing::AssertionResult Near(Vector3 a, Vector3 b, float eps) {
  if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float eps) {
  // The absolute value makes q and -q equal. The dot product is the cosine of half the angle
  // between the rotations, so an eps of 1e-4 accepts a difference of about 1.6 degrees.
  float d = std::fabs(Quaternion::Dot(a.Normalized(), b.Normalized()));
  if (d >= 1.0f - eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") is not ("
                                       << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

std::string FixtureRoot() { return std::string(FL_TEST_FIXTURES_DIR) + "/engine"; }

EngineOptions FixtureOptions() {
  EngineOptions o;
  o.assetsRoot = FixtureRoot();
  o.seed = 7;
  return o;
}

std::vector<SceneObject*> LoadJson(const std::string& json, std::string* error) {
  std::vector<SceneObject*> roots;
  std::string err;
  Json doc = Json::parse(json);
  bool ok = SceneLoader::BuildSceneJson(doc, "test.json", &roots, &err);
  // A caller that passes an error string takes over the check; without one, a failed build fails
  // the test here.
  if (error) *error = err;
  else EXPECT_TRUE(ok) << err;
  // Hooks run only for a scene that was built in full, after its references are set.
  if (ok) Engine::Get().world().Awaken(roots);
  return roots;
}

// These names are the keys scene files may use. The two "AtCreate" fields are left out because
// only onCreate writes them.
void HookRecorder::Reflect(Reflector<HookRecorder>& r) {
  r.Field("value", &HookRecorder::value);
  r.Field("speed", &HookRecorder::speed);
  r.Field("flag", &HookRecorder::flag);
  r.Field("label", &HookRecorder::label);
  r.Field("offset", &HookRecorder::offset);
  r.Field("tint", &HookRecorder::tint);
  r.Field("target", &HookRecorder::target);
  r.Field("peer", &HookRecorder::peer);
  r.Field("list", &HookRecorder::list);
  r.Field("popup", &HookRecorder::popup);
  r.Field("item", &HookRecorder::item);
  r.Field("onClick", &HookRecorder::onClick);
  r.Field("mode", &HookRecorder::mode);
  r.Field("spot", &HookRecorder::spot);
  r.Field("spots", &HookRecorder::spots);
  r.Field("switches", &HookRecorder::switches);
  r.Method("Click", &HookRecorder::Click);
  r.Method("ClickWith", &HookRecorder::ClickWith);
  r.Method("Say", &HookRecorder::Say);
  r.Method("Take", &HookRecorder::Take);
  r.Method("Pick", &HookRecorder::Pick);
}

void HookRecorder::Pick(std::shared_ptr<TestItem> i) { Note(name() + ".Pick " + (i ? i->title : "none")); }

// Takes its samples before any later code can change the fields, so tests can tell what was in
// place when the hook ran.
void HookRecorder::onCreate() {
  valueAtCreate = value;
  peerAtCreate = static_cast<bool>(peer);
  Note(name() + ".onCreate");
}
void HookRecorder::onEnable() { Note(name() + ".onEnable"); }
void HookRecorder::onStart() { Note(name() + ".onStart"); }
void HookRecorder::onUpdate() { Note(name() + ".onUpdate"); }
void HookRecorder::onLateUpdate() { Note(name() + ".onLateUpdate"); }
void HookRecorder::onFixedUpdate() { Note(name() + ".onFixedUpdate"); }
void HookRecorder::onGui() { Note(name() + ".onGui"); }
void HookRecorder::onDisable() { Note(name() + ".onDisable"); }
void HookRecorder::onDestroy() { Note(name() + ".onDestroy"); }

// Registration makes the types known by name to JSON. It stands here and not in the header, which
// several tests include.
FL_REGISTER_COMPONENT(HookRecorder)
FL_REGISTER_COMPONENT(StepProbe)
FL_REGISTER_COMPONENT(DerivedRecorder)
FL_REGISTER_COMPONENT(TestHolder)
FL_REGISTER_COMPONENT(RuledHolder)
FL_REGISTER_ASSET(TestItem)
FL_REGISTER_ASSET(TestCatalogue)
FL_REGISTER_ASSET(TestOtherAsset)

}  // namespace fl::test
