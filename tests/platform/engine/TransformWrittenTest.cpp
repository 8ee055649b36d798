#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

namespace fl {
namespace {

bool Listed(const Transform* t) {
  const auto& w = Transform::Written();
  return std::count(w.begin(), w.end(), t) == 1;
}

// The collision world reads back only the transforms in this list, so a
// write that is missing from it would be a collider left behind.
TEST(TransformWritten, EveryKindOfWriteListsTheTransformOnceUntilCleared) {
  Engine e{EngineOptions{}};
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B");
  Transform::ClearWritten();
  a->transform().SetPosition({1, 2, 3});
  a->transform().SetLocalPosition({1, 2, 4});
  a->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  EXPECT_TRUE(Listed(&a->transform()));
  EXPECT_FALSE(Listed(&b->transform()));
  b->transform().SetLocalScale({2, 2, 2});
  EXPECT_TRUE(Listed(&b->transform()));
  Transform::ClearWritten();
  EXPECT_TRUE(Transform::Written().empty());
  b->transform().SetParent(&a->transform(), true);
  EXPECT_TRUE(Listed(&b->transform()));
  EXPECT_EQ(Transform::Written().size(), 1u);
}

// A write of what the transform already holds moves nothing: it is not
// listed and bumps no stamp, so the collision world and the renderer skip
// it. Any change at all, even of a zero's sign, is a write.
TEST(TransformWritten, AWriteOfTheSamePlacementIsNoWrite) {
  Engine e{EngineOptions{}};
  SceneObject* parent = SceneObject::Create("Parent");
  SceneObject* child = SceneObject::Create("Child");
  parent->transform().SetPosition({1, 2, 3});
  parent->transform().SetEulerAngles({0, 30, 0});
  child->transform().SetParent(&parent->transform(), false);
  child->transform().SetLocalPosition({0, 1, 0.5f});
  child->transform().SetLocalRotation(Quaternion::Euler(10, 0, 0));
  child->transform().SetLocalScale({2, 2, 2});
  struct Case {
    const char* what;
    void (*write)(Transform&);
    bool changes;
    bool onRoot = false;  // written on the parent, a root
  };
  const Case cases[] = {
      {"same local position", [](Transform& t) { t.SetLocalPosition(t.localPosition()); }, false},
      {"same local rotation", [](Transform& t) { t.SetLocalRotation(t.localRotation()); }, false},
      {"same local scale", [](Transform& t) { t.SetLocalScale(t.localScale()); }, false},
      // A child's world rotation goes back through its parent's and may
      // come out a bit apart; a root's is its own.
      {"same world rotation", [](Transform& t) { t.SetRotation(t.rotation()); }, false, true},
      {"same world position", [](Transform& t) { t.SetPosition(t.position()); }, false, true},
      {"no turn", [](Transform& t) { t.Rotate({0, 0, 0}); }, false},
      {"new local position", [](Transform& t) { t.SetLocalPosition(t.localPosition() + Vector3{0, 0, 1e-3f}); }, true},
      {"zero of the other sign", [](Transform& t) { t.SetLocalPosition({-0.0f, 1, 0.5f}); }, true},
      {"new local rotation", [](Transform& t) { t.SetLocalRotation(Quaternion::Euler(11, 0, 0)); }, true},
      {"new scale", [](Transform& t) { t.SetLocalScale({2, 2, 3}); }, true},
      {"a turn", [](Transform& t) { t.Rotate({0, 1, 0}); }, true},
      {"world move", [](Transform& t) { t.SetPosition(t.position() + Vector3{1, 0, 0}); }, true},
  };
  for (const Case& c : cases) {
    Transform& t = c.onRoot ? parent->transform() : child->transform();
    Transform::ClearWritten();
    const uint64_t stamp = t.changeStamp();
    const Vector3 before = t.position();
    c.write(t);
    EXPECT_EQ(Listed(&t), c.changes) << c.what;
    EXPECT_EQ(t.changeStamp() != stamp, c.changes) << c.what;
    if (!c.changes) {
      EXPECT_EQ(t.position(), before) << c.what;
    }
  }
  // A parent's real move still reaches the child's world placement.
  Transform::ClearWritten();
  const Vector3 was = child->transform().position();
  parent->transform().SetPosition(parent->transform().position());
  EXPECT_TRUE(Transform::Written().empty());
  parent->transform().SetPosition({5, 2, 3});
  EXPECT_NEAR(child->transform().position().x, was.x + 4, 1e-5f);
  EXPECT_EQ(child->transform().position().y, was.y);
}

TEST(TransformWritten, AFreedTransformLeavesTheList) {
  Engine e{EngineOptions{}};
  SceneObject* a = SceneObject::Create("A");
  SceneObject* b = SceneObject::Create("B");
  SceneObject* c = SceneObject::Create("C");
  Transform::ClearWritten();
  for (SceneObject* o : {a, b, c}) o->transform().SetPosition({1, 0, 0});
  const Transform* kept = &c->transform();
  Destroy(a);
  e.Frame();
  EXPECT_EQ(Transform::Written().size(), 2u);
  EXPECT_TRUE(Listed(kept));
  EXPECT_TRUE(Listed(&b->transform()));
}

}  // namespace
}  // namespace fl
