// The world's lists of enabled components: what a per-frame reader sees
// instead of searching the scene.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/Reflection.h"

namespace fl::test {
namespace {

class EnabledComponentsTest : public ::testing::Test {
 protected:
  Engine engine{FixtureOptions()};
};

template <class T>
Lines Names() {
  // Asks for the list anew at each call and keeps its order, so a comparison with the result
  // checks both who is listed and where.
  Lines out;
  for (T* c : Enabled<T>()) out.push_back(c->name());
  return out;
}

// Something a component may offer without the reader knowing its type.
class Beacon {
 public:
  // Not a Component itself: the list for this type can be filled only by components that also
  // derive from it.
  virtual ~Beacon() = default;
  virtual int Signal() const = 0;
};

class BeaconHolder : public Component, public Beacon {
 public:
  int Signal() const override { return 7; }
};

// Reads the list from its own enable hooks.
class SelfCounter : public Component {
 public:
  // Both flags start at the opposite of what the test expects, so a hook that never ran would fail
  // it instead of passing unnoticed.
  bool listedInEnable = false;
  bool listedInDisable = true;

 protected:
  void onEnable() override { listedInEnable = Listed(); }
  void onDisable() override { listedInDisable = Listed(); }

 private:
  // Looks for this very object, so other components of the same type cannot give a false yes.
  bool Listed() const {
    for (SelfCounter* c : Enabled<SelfCounter>())
      if (c == this) return true;
    return false;
  }
};

// Notes, in its onCreate, which holders it can see; and may hide an object.
class HolderCensus : public Component {
 public:
  std::string hide;
  Lines seen;
  // Makes hide settable from a scene description, which is how the JSON below tells the census
  // whom to hide.
  static void Reflect(Reflector<HolderCensus>& r) { r.Field("hide", &HolderCensus::hide); }

 protected:
  void onCreate() override {
    for (TestHolder* h : Enabled<TestHolder>()) seen.push_back(h->name());
    // The names are gathered before anything is hidden, so seen still holds the object that this
    // line switches off. An empty name skips the search, and a name not found changes nothing.
    if (SceneObject* o = hide.empty() ? nullptr : SceneObject::Find(hide)) o->SetActive(false);
  }
};

TEST_F(EnabledComponentsTest, FollowsEnableActivityAndDestroyInCreationOrder) {
  SceneObject* root = SceneObject::Create("Root");
  SceneObject* a = SceneObject::Create("A", &root->transform());
  SceneObject* b = SceneObject::Create("B");
  SceneObject* c = SceneObject::Create("C", &root->transform());
  auto* ra = a->AddComponent<TestHolder>();
  b->AddComponent<TestHolder>();
  c->AddComponent<TestHolder>();
  EXPECT_EQ(Names<TestHolder>(), (Lines{"A", "B", "C"}));

  // A leaves by its own flag here, while two lines on C leaves because its parent is inactive.
  // Each cause has to be undone separately: waking Root alone would not bring A back.
  ra->SetEnabled(false);
  EXPECT_EQ(Names<TestHolder>(), (Lines{"B", "C"}));
  root->SetActive(false);
  EXPECT_EQ(Names<TestHolder>(), (Lines{"B"}));
  // Coming back, each takes its creation place again, not the end.
  root->SetActive(true);
  ra->SetEnabled(true);
  EXPECT_EQ(Names<TestHolder>(), (Lines{"A", "B", "C"}));

  Destroy(b);
  EXPECT_EQ(Names<TestHolder>(), (Lines{"A", "B", "C"})) << "still there for the rest of the frame";
  engine.Frame();
  EXPECT_EQ(Names<TestHolder>(), (Lines{"A", "C"}));
  // Destroys the component and leaves its object C alive, which must empty the place in the list
  // just as well.
  Destroy(c->GetComponent<TestHolder>());
  engine.Frame();
  EXPECT_EQ(Names<TestHolder>(), (Lines{"A"}));
}

TEST_F(EnabledComponentsTest, AListFirstAskedForLateHoldsWhatIsAlreadyEnabled) {
  // Nothing asks for a HookRecorder list until after the frames have run, so the first request
  // must gather from the existing world. Under is left out for its inactive parent and Off for its
  // own flag.
  SceneObject* hidden = SceneObject::Create("Hidden");
  hidden->SetActive(false);
  SceneObject::Create("Under", &hidden->transform())->AddComponent<HookRecorder>();
  SceneObject::Create("Plain")->AddComponent<HookRecorder>();
  SceneObject::Create("Derived")->AddComponent<DerivedRecorder>();
  auto* off = SceneObject::Create("Off")->AddComponent<HookRecorder>();
  off->SetEnabled(false);
  engine.RunFrames(2);

  EXPECT_EQ(Names<HookRecorder>(), (Lines{"Plain", "Derived"})) << "a derived type is listed under its base";
  EXPECT_EQ(Names<DerivedRecorder>(), (Lines{"Derived"}));
  hidden->SetActive(true);
  // Under was enabled last but created first, so it goes to the front.
  EXPECT_EQ(Names<HookRecorder>(), (Lines{"Under", "Plain", "Derived"}));
}

TEST_F(EnabledComponentsTest, AnInterfaceListsTheComponentsThatImplementIt) {
  SceneObject::Create("Plain")->AddComponent<TestHolder>();
  auto* holder = SceneObject::Create("Holder")->AddComponent<BeaconHolder>();
  auto beacons = Enabled<Beacon>();
  ASSERT_EQ(beacons.size(), 1u);
  // The entry is the Beacon part of the holder, which may lie at another address than its
  // Component part; hence the cast before comparing.
  EXPECT_EQ(beacons.first(), static_cast<Beacon*>(holder));
  EXPECT_EQ(beacons.first()->Signal(), 7);
  holder->SetEnabled(false);
  EXPECT_TRUE(Enabled<Beacon>().empty());
  EXPECT_EQ(Enabled<Beacon>().first(), nullptr);
}

TEST_F(EnabledComponentsTest, AComponentIsListedThroughoutItsEnabledHooks) {
  // Asking before the component exists makes this a test of a list kept up to date, not of one
  // gathered on first request.
  Enabled<SelfCounter>();  // kept from here on
  auto* c = SceneObject::Create("C")->AddComponent<SelfCounter>();
  EXPECT_TRUE(c->listedInEnable);
  c->SetEnabled(false);
  // By the time onDisable runs the component has already left the list, so the hook must not
  // expect to find itself there.
  EXPECT_FALSE(c->listedInDisable);
}

TEST_F(EnabledComponentsTest, ASceneBuiltLaterIsListedInDescriptionOrder) {
  Enabled<TestHolder>();
  LoadJson(R"({"objects": [
    {"name": "One", "components": [{"type": "TestHolder"}]},
    {"name": "Asleep", "active": false, "components": [{"type": "TestHolder"}]},
    {"name": "Two", "children": [{"name": "Kid", "components": [{"type": "TestHolder"}]}],
     "components": [{"type": "TestHolder"}]}]})");
  // Two comes before its child Kid although the description writes the children ahead of the
  // components, and Asleep is missing because it is inactive.
  EXPECT_EQ(Names<TestHolder>(), (Lines{"One", "Two", "Kid"}));
}

TEST_F(EnabledComponentsTest, InItsHooksASceneFindsItsOwnComponentsWhateverTheirOrder) {
  auto roots = LoadJson(R"({"objects": [
    {"name": "Census", "components": [{"type": "HolderCensus", "hide": "Hidden"}]},
    {"name": "Later", "components": [{"type": "TestHolder"}]},
    {"name": "Hidden", "components": [{"type": "TestHolder"}]},
    {"name": "Off", "components": [{"type": "TestHolder", "enabled": false}]}]})");
  ASSERT_FALSE(roots.empty());
  // Census stands first in the description and still sees the holders after it, so the lists are
  // filled before the first onCreate. Off is disabled and never appears.
  EXPECT_EQ(roots[0]->GetComponent<HolderCensus>()->seen, (Lines{"Later", "Hidden"}))
      << "holders further down the file are there in the first onCreate";
  EXPECT_EQ(Names<TestHolder>(), (Lines{"Later"})) << "what a hook hid before its turn is not kept";

  // Added at run time: listed for its own onCreate too.
  SceneObject* extra = SceneObject::Create("Extra");
  // Added before the census, which reads the list as soon as it is created and so finds Extra.
  // Hidden stays away, still inactive from the first census.
  extra->AddComponent<TestHolder>();
  EXPECT_EQ(extra->AddComponent<HolderCensus>()->seen, (Lines{"Later", "Extra"}));
}

TEST(EnabledComponentsFreshEngine, ANewEngineStartsWithEmptyLists) {
  {
    // Lives in its own scope so that it is gone before the next one starts; the check between the
    // two reads the list with no engine at all.
    Engine first(FixtureOptions());
    SceneObject::Create("Left")->AddComponent<TestHolder>();
    EXPECT_EQ(Enabled<TestHolder>().size(), 1u);
  }
  EXPECT_TRUE(Enabled<TestHolder>().empty()) << "no engine: nothing listed";
  Engine second(FixtureOptions());
  EXPECT_TRUE(Enabled<TestHolder>().empty());
}

}  // namespace

// The scenes above name HolderCensus by its type string, so it has to be registered; SelfCounter
// and BeaconHolder are added in code and do without.
FL_REGISTER_COMPONENT(HolderCensus)

}  // namespace fl::test
