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
