// Copies of templates prepared ahead of their use: taking one into play must
// give exactly what building it at that moment gives.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

class PreparedCopyTest : public JournalTest {};

// What a game could tell apart about a copy's life: its hooks and their
// order among the other components' (update order), the names of the
// world's objects in creation order, and the handle slots of the copy and of
// what is made after it (collision pairs and effect seeds read them).
struct Seen {
  Lines journal;
  Lines objects;
  std::vector<uint32_t> slots;
  bool operator==(const Seen&) const = default;
};

enum class Placing { AtRoot, UnderParent, PlacedUnderParent, UnderInactiveParent };

Seen PlayOut(bool prepare, Placing placing, int copies) {
  Journal().clear();
  Engine engine{FixtureOptions()};
  auto panel = Resources::Load<ObjectTemplate>("Templates/Panel");
  EXPECT_TRUE(panel);
  SceneObject* before = SceneObject::Create("Before");
  before->AddComponent<HookRecorder>();
  SceneObject* parent = SceneObject::Create("Parent");
  if (placing == Placing::UnderInactiveParent) parent->SetActive(false);
  const size_t objectsBefore = SceneObject::ObjectCount();
  if (prepare) {
    EXPECT_EQ(SceneLoader::PrepareCopies(panel, 2), 2);
    EXPECT_EQ(SceneLoader::PreparedCopies(*panel), 2u);
    EXPECT_EQ(SceneObject::ObjectCount(), objectsBefore) << "a prepared copy is not in the scene";
    EXPECT_EQ(SceneObject::Find("Panel"), nullptr);
    EXPECT_TRUE(FindAll<HookRecorder>().size() == 1);
  }
  Journal().clear();
  engine.Frame();
  // Made after the copies were prepared, before they are taken: its place
  // in the update order and its handle slot must not move.
  SceneObject* between = SceneObject::Create("Between");
  between->AddComponent<HookRecorder>();
  Destroy(before);
  engine.Frame();

  Seen seen;
  std::vector<SceneObject*> made;
  for (int i = 0; i < copies; ++i) {
    Transform* under = placing == Placing::AtRoot ? nullptr : &parent->transform();
    SceneObject* copy = placing == Placing::PlacedUnderParent
                            ? Instantiate(panel, Vector3{1, 2, 3}, Quaternion::Euler(0, 90, 0), under)
                            : Instantiate(panel, under);
    EXPECT_NE(copy, nullptr);
    if (!copy) return seen;
    made.push_back(copy);
    // References inside the copy point into this copy.
    auto* r = copy->GetComponent<HookRecorder>();
    SceneObject* play = &copy->transform().Find("Buttons/Play")->sceneObject();
    EXPECT_EQ(r->target.get(), play);
    EXPECT_EQ(copy->transform().Find("Buttons/Quit")->sceneObject().GetComponent<HookRecorder>()->peer.get(),
              play->GetComponent<HookRecorder>());
    if (placing == Placing::PlacedUnderParent) {
      EXPECT_TRUE(Near(copy->transform().position(), {1, 2, 3}));
      EXPECT_TRUE(SameRotation(copy->transform().rotation(), Quaternion::Euler(0, 90, 0)));
    }
  }
  SceneObject* after = SceneObject::Create("After");
  after->AddComponent<HookRecorder>();
  engine.Frame();
  if (placing == Placing::UnderInactiveParent) {
    parent->SetActive(true);
    engine.Frame();
  }
  // A bound handler of a prepared copy reaches its own component.
  made.front()->transform().Find("Buttons/Play")->sceneObject().GetComponent<HookRecorder>()->onClick.Invoke();
  Destroy(made.front());
  engine.Frame();

  seen.journal = Journal();
  for (const auto& o : engine.world().objects) seen.objects.push_back(o->name());
  for (SceneObject* copy : made) {
    if (copy == made.front()) continue;  // destroyed
    for (Transform* t : {&copy->transform(), copy->transform().Find("Buttons/Play")}) {
      seen.slots.push_back(t->sceneObject().HandleSlot());
      for (const auto& c : t->sceneObject().Components()) seen.slots.push_back(c->HandleSlot());
    }
  }
  seen.slots.push_back(after->HandleSlot());
  seen.slots.push_back(SceneObject::Create("Last")->HandleSlot());
  Journal().clear();
  return seen;
}

TEST_F(PreparedCopyTest, ATakenCopyLivesExactlyAsOneBuiltThen) {
  const struct {
    Placing placing;
    int copies;
    const char* what;
  } cases[] = {
      {Placing::AtRoot, 1, "at the scene's root"},
      {Placing::UnderParent, 2, "under a parent, every prepared copy taken"},
      {Placing::PlacedUnderParent, 1, "placed and turned under a parent"},
      {Placing::UnderInactiveParent, 1, "under an inactive parent: hooks wait for its showing"},
      {Placing::AtRoot, 3, "more copies than were prepared: the third is built"},
  };
  for (const auto& c : cases) {
    const Seen built = PlayOut(false, c.placing, c.copies);
    const Seen prepared = PlayOut(true, c.placing, c.copies);
    EXPECT_FALSE(built.journal.empty()) << c.what;
    EXPECT_EQ(prepared.journal, built.journal) << c.what;
    EXPECT_EQ(prepared.objects, built.objects) << c.what;
    EXPECT_EQ(prepared.slots, built.slots) << c.what;
  }
}

TEST_F(PreparedCopyTest, OnlyWhatCanWaitIsPreparedAndItGoesWithTheScene) {
  Engine engine{FixtureOptions()};
  Journal().clear();
  // A copy whose reference looks among the scene's objects could find
  // another object by the time it is used: built then, not ahead.
  SceneObject::Create("Root");
  auto outside = std::make_shared<ObjectTemplate>();
  outside->Set(Json::parse(R"({"name": "X", "components": [{"type": "HookRecorder", "target": {"ref": "/Root"}}]})"),
               "outside.json");
  EXPECT_EQ(SceneLoader::PrepareCopies(outside, 1), 0);
  EXPECT_EQ(SceneLoader::PreparedCopies(*outside), 0u);

  // A template that names a template not yet checked: the check's
  // throwaway copy is no part of the prepared one.
  auto holder = std::make_shared<ObjectTemplate>();
  holder->Set(Json::parse(R"({"name": "H", "components": [{"type": "HookRecorder",
                              "popup": {"template": "Templates/Popup"}}]})"),
              "holder.json");
  ASSERT_EQ(SceneLoader::PrepareCopies(holder, 1), 1);
  EXPECT_EQ(SceneObject::ObjectCount(), 1u) << "the check left nothing in the scene";
  SceneObject* h = Instantiate(holder);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SceneObject::ObjectCount(), 2u);
  EXPECT_EQ(h->GetComponent<HookRecorder>()->popup, Resources::Load<ObjectTemplate>("Templates/Popup"));
  EXPECT_EQ(Journal(), (Lines{"H.onCreate", "H.onEnable"}));

  // Copies not taken go with the scene they were prepared for, unseen.
  auto popup = Resources::Load<ObjectTemplate>("Templates/Popup");
  ASSERT_EQ(SceneLoader::PrepareCopies(popup, 2), 2);
  Journal().clear();
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Level", &error)) << error;
  EXPECT_EQ(SceneLoader::PreparedCopies(*popup), 0u);
  for (const std::string& line : Journal()) EXPECT_NE(line.rfind("Popup.", 0), 0u) << line;
  // And an engine that ends with copies waiting frees them without hooks.
  ASSERT_EQ(SceneLoader::PrepareCopies(popup, 1), 1);
  Journal().clear();
}

}  // namespace
}  // namespace fl::test
