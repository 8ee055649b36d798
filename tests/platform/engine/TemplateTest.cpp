// Templates: copies made from code, template uses inside scenes, overrides
// and templates built on or holding other templates.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

class TemplateTest : public EngineJournalTest {
 protected:
  // A failed load is recorded as a test failure but does not stop the test, so the caller may
  // still receive null.
  std::shared_ptr<ObjectTemplate> Template(const std::string& path) {
    auto t = Resources::Load<ObjectTemplate>(path);
    EXPECT_TRUE(t) << path;
    return t;
  }
  // Gives null both when the path leads nowhere and when the object there has no recorder, so
  // callers check the result before using it.
  static HookRecorder* RecorderAt(SceneObject* root, const std::string& path) {
    Transform* t = root->transform().Find(path);
    return t ? t->sceneObject().GetComponent<HookRecorder>() : nullptr;
  }
};

// Two copies are made from one template because a reference wrongly shared between them, or left
// pointing into the template, would only show up when each copy is compared with its own children.
TEST_F(TemplateTest, ReferencesInsideACopyPointIntoThatCopy) {
  auto popup = Template("Templates/Popup");
  SceneObject* first = Instantiate(popup);
  SceneObject* second = Instantiate(popup);
  ASSERT_TRUE(first && second);
  for (SceneObject* copy : {first, second}) {
    auto* r = copy->GetComponent<HookRecorder>();
    SceneObject* ok = &copy->transform().Find("Body/Ok")->sceneObject();
    EXPECT_EQ(r->target.get(), ok);
    EXPECT_EQ(r->peer.get(), ok->GetComponent<HookRecorder>());
    ASSERT_EQ(r->list.size(), 2u);
    EXPECT_EQ(r->list[0].get(), copy) << "\".\" is the copy's root";
    EXPECT_EQ(r->list[1].get(), &copy->transform().Find("Body")->sceneObject());
    EXPECT_EQ(ok->GetComponent<HookRecorder>()->target.get(), copy) << "\".\" anywhere in a template is its root";
    // peerAtCreate is sampled inside onCreate and starts out false, so it is true only if the peer
    // was already set when the hook ran.
    EXPECT_TRUE(r->peerAtCreate) << "references are set before the copy's hooks run";
  }
  EXPECT_NE(first->GetComponent<HookRecorder>()->target.get(), second->GetComponent<HookRecorder>()->target.get());
  // Each object gets onCreate and onEnable together before its child gets either. No onStart lines
  // appear because no frame has been run.
  EXPECT_EQ(Journal(), (Lines{"Popup.onCreate", "Popup.onEnable", "Ok.onCreate", "Ok.onEnable", "Popup.onCreate",
                              "Popup.onEnable", "Ok.onCreate", "Ok.onEnable"}));
}

TEST_F(TemplateTest, ACopyIsPlacedBeforeItsHooksRun) {
  auto popup = Template("Templates/Popup");
  SceneObject* parent = SceneObject::Create("Canvas");
  // The parent sits away from the origin so that world and local placement differ; with both at
  // zero the position check below could not tell them apart.
  parent->transform().SetLocalPosition({100, 0, 0});
  SceneObject* under = Instantiate(popup, &parent->transform());
  EXPECT_EQ(under->transform().parent(), &parent->transform());
  EXPECT_EQ(parent->transform().childCount(), 1);

  // The position and rotation given here are in world space: under a parent at x = 100 the copy
  // still ends up at world x = 1, not 101.
  SceneObject* placed = Instantiate(popup, Vector3{1, 2, 3}, Quaternion::Euler(0, 90, 0), &parent->transform());
  EXPECT_TRUE(Near(placed->transform().position(), {1, 2, 3}));
  EXPECT_TRUE(SameRotation(placed->transform().rotation(), Quaternion::Euler(0, 90, 0)));
  // The copy made above holds index 0, so a new copy goes after the existing children.
  EXPECT_EQ(placed->transform().GetSiblingIndex(), 1);

  // Under an inactive parent the copy is built but waits for its hooks.
  parent->SetActive(false);
  // Cleared after the parent is switched off, so that lines from the two earlier copies, including
  // those their deactivation may write, are not taken for hooks of the hidden copy.
  Journal().clear();
  SceneObject* hidden = Instantiate(popup, &parent->transform());
  EXPECT_NE(hidden, nullptr);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(TemplateTest, ASceneOverridesWhatItUsesOfATemplate) {
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Level", &error)) << error;
  SceneObject* popup = SceneObject::Find("LevelPopup");
  ASSERT_NE(popup, nullptr) << "the scene renames the copy";
  EXPECT_EQ(SceneObject::Find("Popup"), nullptr);
  EXPECT_TRUE(Near(popup->transform().position(), {1, 2, 3}));
  auto* r = popup->GetComponent<HookRecorder>();
  EXPECT_EQ(r->value, 99);
  // valueAtCreate starts at -1 and is copied from value in onCreate, so 99 here shows that the
  // hook saw the scene's number and not the template's.
  EXPECT_EQ(r->valueAtCreate, 99) << "the override is in place before onCreate";
  ASSERT_EQ(r->list.size(), 1u) << "an overridden list replaces the template's";
  // An override written in the scene can point at scene objects outside the copy, here the object
  // named Root.
  EXPECT_EQ(r->list[0].get(), SceneObject::Find("Root"));
  EXPECT_EQ(r->target.get(), &popup->transform().Find("Body/Ok")->sceneObject()) << "fields not overridden stay";
  EXPECT_EQ(popup->GetComponents<HookRecorder>().size(), 1u) << "the override changes the template's component";
  ASSERT_NE(popup->transform().Find("Added"), nullptr);
  EXPECT_EQ(popup->transform().Find("Added")->sceneObject().GetComponent<TestHolder>()->number, 5);
  // Index 0 is the child that came with the template, so the scene's addition has to be at index
  // 1.
  EXPECT_EQ(popup->transform().GetChild(1)->sceneObject().name(), "Added") << "added after the template's children";

  auto* root = SceneObject::Find("Root")->GetComponent<HookRecorder>();
  EXPECT_EQ(root->target.get(), SceneObject::Find("Child"));
  ASSERT_NE(root->popup, nullptr);
  // This compares the pointers, not the contents: loading the same path again must give the object
  // the scene's field already holds.
  EXPECT_EQ(root->popup, Template("Templates/Popup")) << "the same template object wherever it is named";
  ASSERT_NE(root->item, nullptr);
  EXPECT_EQ(root->item->title, "Sword");
}

// The derived template's result mixes three sources: what it inherits, what it overrides and what
// it adds. All references must land in the one finished copy, whichever template they were written
// in.
TEST_F(TemplateTest, ATemplateMayBuildOnAnotherTemplate) {
  SceneObject* dialog = Instantiate(Template("Templates/Dialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name(), "Dialog");
  auto* r = dialog->GetComponent<HookRecorder>();
  EXPECT_EQ(r->value, 30);
  SceneObject* ok = &dialog->transform().Find("Body/Ok")->sceneObject();
  EXPECT_EQ(r->target.get(), ok) << "from the base template";
  ASSERT_EQ(r->list.size(), 1u);
  EXPECT_EQ(r->list[0].get(), ok) << "from the derived template, relative to the same root";
  EXPECT_EQ(dialog->GetComponent<TestHolder>()->number, 3);
  SceneObject* extra = &dialog->transform().Find("Extra")->sceneObject();
  // The added child refers to the root of the finished dialog, not to itself or to a separate base
  // copy.
  EXPECT_EQ(extra->GetComponent<HookRecorder>()->target.get(), dialog);
}

TEST_F(TemplateTest, ATemplateMayHoldCopiesOfOtherTemplates) {
  SceneObject* panel = Instantiate(Template("Templates/Panel"));
  ASSERT_NE(panel, nullptr);
  HookRecorder* play = RecorderAt(panel, "Buttons/Play");
  HookRecorder* quit = RecorderAt(panel, "Buttons/Quit");
  ASSERT_TRUE(play && quit);
  // The panel's own reference reaches into a nested copy, so that copy has to exist before the
  // outer references are resolved.
  EXPECT_EQ(panel->GetComponent<HookRecorder>()->target.get(), &play->sceneObject());
  EXPECT_EQ(play->value, 20);
  EXPECT_EQ(quit->value, 21);
  EXPECT_EQ(quit->peer.get(), play) << "the outer template's override resolves from the outer root";

  // Each button's own binding ("." in the button template) is its own copy.
  Journal().clear();
  // Both handlers are invoked before the journal is read: had the two buttons shared a binding,
  // one name would appear twice.
  play->onClick.Invoke();
  quit->onClick.Invoke();
  EXPECT_EQ(Journal(), (Lines{"Play.ClickWith 7", "Quit.ClickWith 7"}));
}

TEST_F(TemplateTest, ATemplateThatHoldsItselfIsRefusedAsUnboundedWork) {
  // Held is as good as copied: a copy could make another copy, each making
  // more, without end.
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"Templates/SelfRef", "engine/Templates/SelfRef.json#/components/0/popup: template 'Templates/SelfRef' would "
                            "make copies of itself without end: Templates/SelfRef -> Templates/SelfRef"},
      {"Templates/HoldsB", "engine/Templates/HoldsA.json#/components/0/popup: template 'Templates/HoldsB' would "
                           "make copies of itself without end: Templates/HoldsB -> Templates/HoldsA -> Templates/HoldsB"},
  };
  // The error names the file whose field closes the loop, not always the one asked for. Loading
  // HoldsB leads to HoldsA, whose popup names HoldsB again, so the message points into HoldsA.json
  // while the chain starts and ends with HoldsB.
  for (const auto& c : cases) {
    LogCapture log;
    std::string error;
    EXPECT_EQ(SceneLoader::LoadTemplate(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.error);
    // Refusal happens at load time and must not leave half-built objects in the world.
    EXPECT_TRUE(engine.world().objects.empty());
  }
  // A scene that holds one such template does not load.
  std::string error;
  // Passing an error string keeps LoadJson from failing the test itself, as this load is meant to
  // be refused. Only part of the message is compared, which leaves the file and the chain open.
  LoadJson(R"({"objects": [{"components": [{"type": "HookRecorder", "popup": {"template": "Templates/HoldsA"}}]}]})",
           &error);
  EXPECT_NE(error.find("would make copies of itself without end"), std::string::npos) << error;
}

TEST_F(TemplateTest, ACopyThatFailsLeavesNothingBehind) {
  LogCapture log;
  EXPECT_EQ(Resources::Load<ObjectTemplate>("Templates/Broken"), nullptr);
  EXPECT_TRUE(log.Contains("Broken.json#/components/0/nope: unknown field 'nope' of HookRecorder"));
  EXPECT_EQ(Resources::Load<ObjectTemplate>("Templates/Nope"), nullptr);
  // A null template gives a null copy, so the result of a failed load can be passed straight on.
  EXPECT_EQ(Instantiate(nullptr), nullptr);

  // A template whose check was skipped still fails cleanly when copied.
  auto broken = std::make_shared<ObjectTemplate>();
  // Filling the template by hand goes round Resources::Load, so the missing object 'Z' is only
  // discovered while copying. The second argument is the name that error messages start with.
  broken->Set(Json::parse(R"({"name": "X", "children": [{"name": "Y", "components": [
      {"type": "HookRecorder", "target": {"ref": "Z"}}]}]})"),
              "made.json");
  EXPECT_EQ(Instantiate(broken), nullptr);
  EXPECT_TRUE(log.Contains("made.json#/children/0/components/0/target: no object at 'Z' in this template"));
  // The fatal error still names Broken.json after the later failures in this test.
  EXPECT_NE(engine.fatalError().find("Broken.json#/components/0/nope"), std::string::npos)
      << "a template that does not load is a broken game file: the game stops";
  // X and Y must both be gone, along with any component made before the reference failed. The
  // empty journal adds that no hook ran on them, not even onDestroy.
  EXPECT_TRUE(engine.world().objects.empty());
  EXPECT_TRUE(engine.world().components.empty());
  EXPECT_TRUE(Journal().empty());
}

}  // namespace
}  // namespace fl::test
