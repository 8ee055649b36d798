// Objects, their hierarchy and placement, activity and lookups.
#include <gtest/gtest.h>

#include "TestTypes.h"

namespace fl::test {
namespace {

// Checks the object tree: child order, placement in parent and world space, activity, and lookups
// by name and by component type. Each test gets an engine of its own from the fixture, and the
// static SceneObject calls work on it, so names can recur from test to test. Expected placements
// follow one rule: a local point is scaled by the parent, then turned, then shifted. Changes to
// the tree show at once, without a frame; destroying an object is the step here that waits for
// one.
class SceneObjectTest : public ::testing::Test {
 protected:
  Engine engine{FixtureOptions()};
};

std::vector<std::string> ChildNames(const Transform& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.childCount(); ++i) out.push_back(t.GetChild(i)->sceneObject().name());
  return out;
}

TEST_F(SceneObjectTest, ChildrenKeepTheirOrderAndSiblingIndicesMoveThem) {
  SceneObject* root = SceneObject::Create("Root");
  for (const char* n : {"A", "B", "C", "D"}) SceneObject::Create(n, &root->transform());
  Transform& r = root->transform();
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(r.GetChild(2)->GetSiblingIndex(), 2);
  EXPECT_EQ(r.GetChild(4), nullptr);
  EXPECT_EQ(r.GetChild(-1), nullptr);

  // Each move takes the child out and puts it back at the given index among the others, so the
  // indices below refer to the order left by the step before.
  r.GetChild(3)->SetSiblingIndex(1);  // D before B
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"A", "D", "B", "C"}));
  r.GetChild(0)->SetAsLastSibling();
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"D", "B", "C", "A"}));
  r.GetChild(2)->SetAsFirstSibling();
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"C", "D", "B", "A"}));
  r.GetChild(1)->SetSiblingIndex(99);  // clamped to the end
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"C", "B", "A", "D"}));
  for (int i = 0; i < r.childCount(); ++i) EXPECT_EQ(r.GetChild(i)->GetSiblingIndex(), i);

  // Moving to another parent appends there and closes the gap here.
  SceneObject* other = SceneObject::Create("Other");
  SceneObject::Create("X", &other->transform());
  r.GetChild(0)->SetParent(&other->transform());
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"B", "A", "D"}));
  EXPECT_EQ(ChildNames(other->transform()), (std::vector<std::string>{"X", "C"}));
  EXPECT_EQ(other->transform().Find("C")->GetSiblingIndex(), 1);
}

TEST_F(SceneObjectTest, WorldPlacementComposesParentPositionRotationAndScale) {
  SceneObject* parent = SceneObject::Create("Parent");
  Transform& p = parent->transform();
  p.SetLocalPosition({10, 0, 0});
  p.SetLocalRotation(Quaternion::Euler(0, 90, 0));  // +Z turns to +X, +X to -Z
  p.SetLocalScale({2, 2, 2});
  SceneObject* child = SceneObject::Create("Child", &p);
  Transform& c = child->transform();
  c.SetLocalPosition({1, 0, 0});
  c.SetLocalRotation(Quaternion::Euler(0, 90, 0));

  // Local (1, 0, 0) doubles to (2, 0, 0), turns to (0, 0, -2) and is shifted by (10, 0, 0).
  EXPECT_TRUE(Near(c.position(), {10, 0, -2}));
  EXPECT_TRUE(Near(c.forward(), {0, 0, -1}));  // two quarter turns
  EXPECT_TRUE(Near(c.eulerAngles(), {0, 180, 0}));
  EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));
  // (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0) and lands on (12, 0, 0); the inverse undoes
  // these steps in the opposite order.
  EXPECT_TRUE(Near(p.TransformPoint({0, 0, 1}), {12, 0, 0}));
  EXPECT_TRUE(Near(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1}));
  // A direction is turned only: with the scale it would be (2, 0, 0), with the position too (12,
  // 0, 0).
  EXPECT_TRUE(Near(p.TransformDirection({0, 0, 1}), {1, 0, 0}));

  // Setting world values writes the local ones that produce them.
  c.SetPosition({10, 4, 0});
  // (10, 4, 0) less the parent's position is (0, 4, 0); the turn about y leaves that alone and the
  // scale of 2 halves it.
  EXPECT_TRUE(Near(c.localPosition(), {0, 2, 0}));
  EXPECT_TRUE(Near(c.position(), {10, 4, 0}));
  c.SetRotation(Quaternion::Identity());
  // The parent turns by 90, so a local -90 cancels it and leaves no turn in the world.
  EXPECT_TRUE(SameRotation(c.localRotation(), Quaternion::Euler(0, -90, 0)));
  EXPECT_TRUE(Near(c.forward(), {0, 0, 1}));
  c.SetLocalEulerAngles({0, 30, 0});
  EXPECT_TRUE(Near(c.localEulerAngles(), {0, 30, 0}));
}

TEST_F(SceneObjectTest, SetParentKeepsWorldPlacementUnlessToldOtherwise) {
  SceneObject* parent = SceneObject::Create("Parent");
  parent->transform().SetLocalPosition({3, 0, 0});
  parent->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->transform().SetLocalScale({2, 1, 1});

  SceneObject* kept = SceneObject::Create("Kept");
  kept->transform().SetPosition({1, 2, 3});
  kept->transform().SetRotation(Quaternion::Euler(10, 20, 30));
  // Joining rewrites the local values. The offset (-2, 2, 3) from the parent turns back to (-3, 2,
  // -2), and the x scale of 2 makes it (-1.5, 2, -2); the local scale becomes (0.5, 1, 1), so that
  // its product with the parent's is 1 again.
  kept->transform().SetParent(&parent->transform());
  EXPECT_EQ(kept->transform().parent(), &parent->transform());
  EXPECT_TRUE(Near(kept->transform().position(), {1, 2, 3}));
  EXPECT_TRUE(SameRotation(kept->transform().rotation(), Quaternion::Euler(10, 20, 30)));
  EXPECT_TRUE(Near(kept->transform().lossyScale(), {1, 1, 1}, 1e-3f));

  SceneObject* moved = SceneObject::Create("Moved");
  moved->transform().SetLocalPosition({1, 0, 0});
  // With false the local values stay and the world placement changes instead.
  moved->transform().SetParent(&parent->transform(), false);
  EXPECT_TRUE(Near(moved->transform().localPosition(), {1, 0, 0}));
  // Scaled along the parent's x first, then turned: (2,0,0) -> (0,0,-2).
  EXPECT_TRUE(Near(moved->transform().position(), {3, 0, -2}));

  // Back to the root, still where it was.
  kept->transform().SetParent(nullptr);
  EXPECT_EQ(kept->transform().parent(), nullptr);
  EXPECT_TRUE(Near(kept->transform().position(), {1, 2, 3}));
}

TEST_F(SceneObjectTest, SetParentRefusesToMakeACycle) {
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B", &a->transform());
  SceneObject* c = SceneObject::Create("C", &b->transform());
  // A is above C, so this would close a loop, and climbing to the root would never end; the call
  // leaves both parents as they were.
  a->transform().SetParent(&c->transform());
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(c->transform().parent(), &b->transform());
  a->transform().SetParent(&a->transform());
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_EQ(&c->transform().root(), &a->transform());
  EXPECT_TRUE(c->transform().IsChildOf(a->transform()));
  EXPECT_FALSE(a->transform().IsChildOf(c->transform()));
}

TEST_F(SceneObjectTest, ActivityPropagatesToChildrenButKeepsTheirOwnFlags) {
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B", &a->transform());
  SceneObject* c = SceneObject::Create("C", &b->transform());

  // activeSelf is the object's own switch; activeInHierarchy also needs every ancestor switched
  // on.
  a->SetActive(false);
  EXPECT_FALSE(a->activeInHierarchy());
  EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_FALSE(c->activeInHierarchy());

  b->SetActive(false);
  // B was switched off while A was off, and switching A on must not undo that.
  a->SetActive(true);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_FALSE(c->activeInHierarchy()) << "an inactive parent keeps its child inactive";
  b->SetActive(true);
  EXPECT_TRUE(c->activeInHierarchy());

  // Reparenting takes the new parent's activity.
  SceneObject* off = SceneObject::Create("Off");
  off->SetActive(false);
  // C keeps its own flag and is inactive through its new parent alone, so going back to the root
  // is enough to make it active again.
  c->transform().SetParent(&off->transform());
  EXPECT_TRUE(c->activeSelf());
  EXPECT_FALSE(c->activeInHierarchy());
  c->transform().SetParent(nullptr);
  EXPECT_TRUE(c->activeInHierarchy());
  // A child made under an inactive parent starts inactive in the hierarchy.
  SceneObject* late = SceneObject::Create("Late", &off->transform());
  EXPECT_FALSE(late->activeInHierarchy());
}

TEST_F(SceneObjectTest, FindTakesActiveObjectsByExactName) {
  SceneObject* door = SceneObject::Create("Door");
  SceneObject::Create("Door 2");
  SceneObject* parent = SceneObject::Create("Hidden");
  SceneObject::Create("Key", &parent->transform());
  parent->SetActive(false);

  EXPECT_EQ(SceneObject::Find("Door"), door);
  EXPECT_EQ(SceneObject::Find("door"), nullptr);
  EXPECT_EQ(SceneObject::Find("Doo"), nullptr);
  EXPECT_EQ(SceneObject::Find("Key"), nullptr) << "inactive in the hierarchy";
  EXPECT_EQ(SceneObject::Find("Hidden"), nullptr);
  parent->SetActive(true);
  ASSERT_NE(SceneObject::Find("Key"), nullptr);
  EXPECT_EQ(parent->transform().Find("Key"), &SceneObject::Find("Key")->transform());
  EXPECT_EQ(parent->transform().Find("Nope"), nullptr);

  // Still found in the frame it is destroyed in, gone after it.
  Destroy(door);
  EXPECT_EQ(SceneObject::Find("Door"), door);
  engine.Frame();
  EXPECT_EQ(SceneObject::Find("Door"), nullptr);
}

TEST_F(SceneObjectTest, TransformFindFollowsAPathOfNames) {
  SceneObject* arm = SceneObject::Create("Arm");
  SceneObject* hand = SceneObject::Create("Hand", &arm->transform());
  SceneObject* finger = SceneObject::Create("Finger", &hand->transform());
  // The slash separates levels: Hand is sought among Arm's children, then Finger among Hand's; one
  // missing step gives null.
  EXPECT_EQ(arm->transform().Find("Hand/Finger"), &finger->transform());
  EXPECT_EQ(arm->transform().Find("Hand"), &hand->transform());
  EXPECT_EQ(arm->transform().Find("Finger"), nullptr) << "only direct children by each name";
  EXPECT_EQ(arm->transform().Find("Hand/Thumb"), nullptr);
}

TEST_F(SceneObjectTest, FindAllReturnsComponentsOnActiveObjectsInCreationOrder) {
  SceneObject* a = SceneObject::Create("A");
  auto* ha = a->AddComponent<TestHolder>();
  SceneObject* b = SceneObject::Create("B");
  auto* hb = b->AddComponent<TestHolder>();
  SceneObject* c = SceneObject::Create("C", &b->transform());
  auto* hc = c->AddComponent<TestHolder>();
  a->AddComponent<StepProbe>();

  EXPECT_EQ(FindAll<TestHolder>(), (std::vector<TestHolder*>{ha, hb, hc}));
  // Switching B off drops hc as well, since C hangs under B.
  b->SetActive(false);
  EXPECT_EQ(FindAll<TestHolder>(), (std::vector<TestHolder*>{ha}));
  EXPECT_EQ(FindFirst<StepProbe>(), a->GetComponent<StepProbe>());
  EXPECT_EQ(FindAll<HookRecorder>().size(), 0u);
  b->SetActive(true);
  hb->SetEnabled(false);
  EXPECT_EQ(FindAll<TestHolder>().size(), 3u) << "a disabled component on an active object still counts";
}

TEST_F(SceneObjectTest, ComponentsInChildrenHonourInactiveObjects) {
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B", &a->transform());
  SceneObject* c = SceneObject::Create("C", &b->transform());
  auto* hb = b->AddComponent<TestHolder>();
  auto* hc = c->AddComponent<TestHolder>();
  EXPECT_EQ(a->GetComponentInChildren<TestHolder>(), hb);
  EXPECT_EQ(a->GetComponentsInChildren<TestHolder>(), (std::vector<TestHolder*>{hb, hc}));
  b->SetActive(false);
  // C's own flag is still on, but it is inactive through B, so neither holder counts until true
  // asks for inactive objects too.
  EXPECT_EQ(a->GetComponentInChildren<TestHolder>(), nullptr);
  EXPECT_EQ(a->GetComponentInChildren<TestHolder>(true), hb);
  EXPECT_EQ(a->GetComponentsInChildren<TestHolder>(true).size(), 2u);
  // The search upwards starts at the object itself, and finds hc although C is inactive at this
  // point.
  EXPECT_EQ(c->GetComponentInParent<TestHolder>(), hc);
  EXPECT_EQ(hc->GetComponent<Transform>(), &c->transform());
  EXPECT_EQ(&hc->transform(), &c->transform());
  EXPECT_EQ(hc->name(), "C");
}

// A listener interface sits behind the component part of the classes that
// take it, so a cast to it moves the pointer; lookups by type are
// remembered per class, so they are asked again and again here, mixed.
struct Hearing {
  virtual ~Hearing() = default;
  // Written through the interface pointer and read through the class below; a pointer not moved by
  // the cast would hit other memory.
  int heard = 0;
};
struct Ears : Component, Hearing {};
struct KeenEars : Ears {};
struct Deaf : Component {};

TEST_F(SceneObjectTest, LookupsByTypeFindBasesAndInterfacesEveryTime) {
  SceneObject* a = SceneObject::Create("A");
  auto* deaf = a->AddComponent<Deaf>();
  auto* keen = a->AddComponent<KeenEars>();
  SceneObject* b = SceneObject::Create("B");
  auto* ears = b->AddComponent<Ears>();
  // The first round can fill the remembered answers and the later ones use them; a null answer has
  // to hold in every round too.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(a->GetComponent<Hearing>(), static_cast<Hearing*>(keen));
    // Through void* the bare addresses are compared; comparing the typed pointers would first
    // convert keen to Hearing* and hide the shift.
    EXPECT_NE(static_cast<void*>(a->GetComponent<Hearing>()), static_cast<void*>(keen)) << "the interface sits apart";
    EXPECT_EQ(a->GetComponent<Ears>(), keen);
    EXPECT_EQ(a->GetComponent<Deaf>(), deaf);
    EXPECT_EQ(b->GetComponent<Hearing>(), static_cast<Hearing*>(ears));
    EXPECT_EQ(b->GetComponent<KeenEars>(), nullptr) << "a base is not the class made from it";
    EXPECT_EQ(b->GetComponent<Deaf>(), nullptr);
    EXPECT_EQ(a->GetComponents<Hearing>(), (std::vector<Hearing*>{keen}));
    const SceneObject* constA = a;
    EXPECT_EQ(constA->GetComponent<const Hearing>(), static_cast<const Hearing*>(keen));
  }
  a->GetComponent<Hearing>()->heard = 3;
  EXPECT_EQ(keen->heard, 3);
}

// World placements are kept between reads; every write anywhere up the
// chain (a move, a turn, a scale, a new parent) is seen by the next read,
// which gives the very bits a fresh composition of the local fields does.
TEST_F(SceneObjectTest, WorldPlacementFollowsEveryWriteUpTheChain) {
  Transform& root = SceneObject::Create("Root")->transform();
  Transform& mid = SceneObject::Create("Mid", &root)->transform();
  Transform& leaf = SceneObject::Create("Leaf", &mid)->transform();
  Transform& other = SceneObject::Create("Other")->transform();
  root.SetLocalPosition({1, 2, 3});
  root.SetLocalRotation(Quaternion::Euler(10, 20, 30));
  mid.SetLocalPosition({0.5f, -1, 2});
  mid.SetLocalScale({2, 1, 0.5f});
  leaf.SetLocalPosition({3, 0.25f, -1});
  leaf.SetLocalRotation(Quaternion::Euler(0, 45, 0));
  other.SetLocalPosition({-4, 0, 9});
  other.SetLocalRotation(Quaternion::Euler(0, -60, 5));

  // The world placement composed afresh, level by level from the root.
  struct Placement {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  // Walks up from t and inserts each ancestor at the front, so chain[0] is the root. Its local
  // values are its world values, which is why the loop starts at 1.
  auto compose = [](const Transform& t) {
    std::vector<const Transform*> chain;
    for (const Transform* p = &t; p; p = p->parent()) chain.insert(chain.begin(), p);
    Placement w{chain[0]->localPosition(), chain[0]->localRotation(), chain[0]->localScale()};
    for (size_t i = 1; i < chain.size(); ++i) {
      // Position first, then rotation, then scale: the position needs the rotation and scale of
      // the levels above, before this level's own are mixed in.
      w.position = w.position + (w.rotation * Vector3::Scale(w.scale, chain[i]->localPosition()) + Vector3{});
      w.rotation = (w.rotation * chain[i]->localRotation()).Normalized();
      w.scale = Vector3::Scale(w.scale, chain[i]->localScale());
    }
    return w;
  };
  // Compares with == and not Near, so the fresh composition has to take the same floating-point
  // steps as the transform; the text passed in names the write when a check fails.
  auto same = [&](const char* after) {
    Placement w = compose(leaf);
    EXPECT_TRUE(leaf.position() == w.position) << after;
    EXPECT_TRUE(leaf.rotation() == w.rotation) << after;
    EXPECT_TRUE(leaf.lossyScale() == w.scale) << after;
    Placement m = compose(mid);
    // One point carries mid's scale, rotation and position at once, so a stale value in the middle
    // of the chain shows here even if the leaf is right.
    EXPECT_TRUE(mid.TransformPoint({1, 1, 1}) == m.position + (m.rotation * Vector3::Scale(m.scale, {1, 1, 1}) + Vector3{}))
        << after;
  };
  struct Write {
    const char* what;
    void (*apply)(Transform& root, Transform& mid, Transform& leaf, Transform& other);
  } writes[] = {
      {"nothing", [](Transform&, Transform&, Transform&, Transform&) {}},
      {"the root moved", [](Transform& r, Transform&, Transform&, Transform&) { r.SetLocalPosition({7, 0, -2}); }},
      {"the root turned", [](Transform& r, Transform&, Transform&, Transform&) { r.Rotate({0, 15, 0}); }},
      {"the middle scaled", [](Transform&, Transform& m, Transform&, Transform&) { m.SetLocalScale({1, 3, 1}); }},
      {"the middle moved in the world", [](Transform&, Transform& m, Transform&, Transform&) { m.SetPosition({0, 5, 0}); }},
      {"the leaf turned", [](Transform&, Transform&, Transform& l, Transform&) { l.SetRotation(Quaternion::Euler(5, 0, 0)); }},
      {"the middle went under another parent",
       [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, false); }},
      {"that parent moved", [](Transform&, Transform&, Transform&, Transform& o) { o.SetLocalPosition({0, 0, 1}); }},
      {"the middle went back to the root",
       [](Transform& r, Transform& m, Transform&, Transform&) { m.SetParent(&r, true); }},
  };
  // The writes build on one another, so their order counts: Other's move matters to the leaf only
  // while the middle hangs under it. The read before each write makes sure there are kept values
  // for the write to overturn; without it a missed update could go unseen.
  for (const Write& w : writes) {
    same("before a write");
    w.apply(root, mid, leaf, other);
    same(w.what);
  }
}

}  // namespace
}  // namespace fl::test
