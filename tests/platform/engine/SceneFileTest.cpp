// Scene files: what they set, and how a bad one is refused — with the file
// and the JSON pointer named, nothing crashed and nothing left in the world.
#include <gtest/gtest.h>

#include "TestTypes.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

// Every test here shares the world, frame loop and hook journal of the base fixture and adds no
// state of its own. Scene text given inline goes in through LoadJson when it should build, and
// straight to SceneLoader::BuildSceneJson when the refusal and its message are what is checked.
class SceneFileTest : public EngineJournalTest {};

// One scene carries a value of each kind, so a reader that mishandles one kind fails on its own
// line below. A names "/B/C" although B stands later in the list, so the references can only be
// filled once the objects after A exist; resolving them while A is being read would find nothing.
TEST_F(SceneFileTest, EveryKindOfValueIsRead) {
  auto roots = LoadJson(R"({"name": "Values", "objects": [
    {"name": "A", "active": true, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2], "layer": 5,
     "components": [{"type": "HookRecorder", "value": -4, "speed": 2, "flag": true, "label": "hi",
                     "offset": [0.5, 0, -1], "tint": "#ff8000", "target": {"ref": "/B/C"},
                     "peer": {"ref": "/B/C", "component": "HookRecorder"}, "list": [{"ref": "/B"}, null],
                     "item": {"asset": "Data/Items/Shield"}, "popup": {"template": "Templates/Button"}},
                    {"type": "Transform"}]},
    {"name": "B", "children": [{"name": "C", "components": [{"type": "HookRecorder", "tint": [0, 0.5, 1, 0.25]}]}]}
  ]})");
  // An ASSERT leaves the test at once, where an EXPECT would go on. The lines below index roots[0]
  // and roots[1], so a wrong count has to end the test here.
  ASSERT_EQ(roots.size(), 2u);
  SceneObject* a = roots[0];
  Transform& t = a->transform();
  EXPECT_TRUE(Near(t.localPosition(), {1, 2, 3}));
  // The file gives three Euler numbers while the transform holds a quaternion, so the expected
  // value goes through Quaternion::Euler and the two are compared as rotations, not number by
  // number.
  EXPECT_TRUE(SameRotation(t.localRotation(), Quaternion::Euler(0, 90, 0)));
  EXPECT_TRUE(Near(t.localScale(), {2, 2, 2}));
  EXPECT_EQ(a->layer(), 5);
  auto* r = a->GetComponent<HookRecorder>();
  EXPECT_EQ(r->value, -4);
  EXPECT_EQ(r->speed, 2.0f) << "an integer where a number goes";
  EXPECT_TRUE(r->flag);
  EXPECT_EQ(r->label, "hi");
  EXPECT_TRUE(Near(r->offset, {0.5f, 0, -1}));
  // The hex pairs are read as red, green and blue over 255: ff is 255 and gives 1, 80 is 128 and
  // gives 128/255, 00 gives 0. With no fourth pair the alpha is 1. The comparison is exact, so the
  // expected green is written as the same division and not as a rounded decimal.
  EXPECT_EQ(r->tint, Color(1, 128 / 255.0f, 0, 1));
  // The returned list holds top-level objects only, so C has to be reached through its parent B.
  // The result of Find is used without a check: renaming C in the text above would crash this test
  // instead of failing it.
  SceneObject* c = &roots[1]->transform().Find("C")->sceneObject();
  EXPECT_EQ(r->target.get(), c);
  // The same path fills two kinds of field: target receives the object itself, peer the component
  // found on that object.
  EXPECT_EQ(r->peer.get(), c->GetComponent<HookRecorder>());
  // The null in the text keeps its place as an entry of its own, so the list has two entries and
  // not one. The size is asserted because both are indexed next.
  ASSERT_EQ(r->list.size(), 2u);
  EXPECT_EQ(r->list[0].get(), roots[1]);
  EXPECT_FALSE(r->list[1]) << "null is an empty reference";
  ASSERT_NE(r->item, nullptr);
  EXPECT_EQ(r->item->title, "Shield");
  EXPECT_EQ(r->item->assetPath(), "Data/Items/Shield");
  EXPECT_EQ(r->item->assetName(), "Shield");
  ASSERT_NE(r->popup, nullptr);
  EXPECT_EQ(r->popup->assetPath(), "Templates/Button");
  // The array form of a colour holds the channels directly as fractions, here with alpha as the
  // fourth number, so nothing is divided by 255 as it is for the hex form.
  EXPECT_EQ(c->GetComponent<HookRecorder>()->tint, Color(0, 0.5f, 1, 0.25f));
  // The text lists a "Transform" among A's components. An object already has one, so the entry
  // must settle on that one; a count of 2 would mean it had been added a second time.
  EXPECT_EQ(a->GetComponents<Transform>().size(), 1u) << "\"Transform\" names the object's own transform";
}

// The references inside the structs point both ways: A's spots name A itself and the later B, and
// B's peer names A. References nested in a struct or in a list of structs therefore have to be
// resolved as late as plain ones.
TEST_F(SceneFileTest, StructsEnumsListsAndBaseClassFields) {
  auto roots = LoadJson(R"({"objects": [
    {"name": "A", "components": [{"type": "DerivedRecorder", "value": 3, "extra": 4, "mode": 2,
      "spot": {"where": {"ref": "/B"}, "weight": 0.5},
      "spots": [{"where": {"ref": "/A"}}, {"weight": 2}, {"where": {"ref": "/B"}, "weight": 3}],
      "switches": [true, false, true]}]},
    {"name": "B", "components": [{"type": "HookRecorder", "peer": {"ref": "/A", "component": "HookRecorder"}}]}]})");
  ASSERT_EQ(roots.size(), 2u);
  auto* d = roots[0]->GetComponent<DerivedRecorder>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value, 3) << "a field of the base type";
  EXPECT_EQ(d->extra, 4);
  // The enum is given by number here. Its words run Idle, Patrol, Attack from 0, so 2 is Attack;
  // the table of bad scenes below covers a word and numbers the enum does not have.
  EXPECT_EQ(d->mode, TestMode::Attack);
  EXPECT_EQ(d->spot.where.get(), roots[1]);
  EXPECT_EQ(d->spot.weight, 0.5f);
  ASSERT_EQ(d->spots.size(), 3u);
  EXPECT_EQ(d->spots[0].where.get(), roots[0]);
  // Each entry of the list gives only some of the fields: the first has no weight and keeps the
  // default 1, the second has a weight of 2 and no object, the third has both. A value carried
  // over from one entry to the next would show in the first two.
  EXPECT_EQ(d->spots[0].weight, 1.0f) << "a struct starts from its defaults";
  EXPECT_FALSE(d->spots[1].where);
  EXPECT_EQ(d->spots[2].where.get(), roots[1]);
  // std::vector<bool> packs its entries and hands out proxies, so code that fills a list through a
  // plain bool reference does not work for it. This line keeps that special case covered.
  EXPECT_EQ(d->switches, (std::vector<bool>{true, false, true}));
  // The reference asks for a HookRecorder and A holds a DerivedRecorder, so the lookup has to
  // accept a derived type and not compare type names alone.
  EXPECT_EQ(roots[1]->GetComponent<HookRecorder>()->peer.get(), d) << "a derived component answers for its base";

  std::vector<SceneObject*> bad;
  std::string error;
  // The pointer follows the nesting through the list: entry 1 of spots, then the key in it. The
  // empty first entry is accepted, as a struct may leave out its fields. Unlike the message for an
  // unknown field of a component, this one ends without naming a type.
  EXPECT_FALSE(SceneLoader::BuildSceneJson(
      Json::parse(R"({"objects": [{"components": [{"type": "HookRecorder", "spots": [{}, {"nope": 1}]}]}]})"),
      "test.json", &bad, &error));
  EXPECT_EQ(error, "test.json#/objects/0/components/0/spots/1/nope: unknown field 'nope'");
}

// One row of the table below. The text goes through Json::parse before the scene loader sees it,
// so each row must be well-formed JSON that is wrong only as a scene; text that does not parse is
// covered by the last test.
struct BadCase {
  const char* what;
  const char* json;
  // The file named first is the one holding the fault, which need not be the scene. A missing
  // template is the scene's mistake and is reported at test.json#/objects/0/template, while an
  // unknown field inside Templates/Broken is reported at
  // engine/Templates/Broken.json#/components/0/nope. An asset of the wrong type names both: its
  // own file first, then the place that wanted another type.
  const char* error;  // the whole message, file and pointer first
};

// Numbers are picked to sit just past a limit or to expose a narrowing cast. 3000000000 is above
// 2147483647, the largest 32-bit signed integer. The mode 4294967297 is 2^32 + 1, which cut to 32
// bits would become 1 and pass as Patrol. 1e300 and -1e39 fit a double but not a float. Places
// differ as well: a position too large points at its entry (/position/1), a rule on a list points
// at the list (/weights), and a required field left out points at the component, since there is no
// key to point at.
const BadCase kBadScenes[] = {
    {"not an object", R"([1, 2])", "test.json#: a scene file is an object {\"objects\": [...]}"},
    {"an unknown key of the scene", R"({"objects": [], "stuff": 1})", "test.json#/stuff: unknown key 'stuff' of a scene"},
    {"objects not a list", R"({"objects": {}})", "test.json#/objects: expected an array of objects"},
    {"an object that is not one", R"({"objects": [3]})", "test.json#/objects/0: expected an object description"},
    {"an unknown key of an object", R"({"objects": [{"name": "A", "colour": 1}]})",
     "test.json#/objects/0/colour: unknown key 'colour' of an object"},
    {"a name that is not text", R"({"objects": [{"name": 5}]})", "test.json#/objects/0/name: expected a string"},
    {"activity that is not a boolean", R"({"objects": [{"active": "yes"}]})",
     "test.json#/objects/0/active: expected true or false"},
    {"a position of two numbers", R"({"objects": [{"position": [1, 2]}]})",
     "test.json#/objects/0/position: expected an array of 3 numbers"},
    {"a rotation with text in it", R"({"objects": [{"rotation": [0, "a", 0]}]})",
     "test.json#/objects/0/rotation: expected an array of 3 numbers"},
    {"a layer out of range", R"({"objects": [{"layer": 40}]})", "test.json#/objects/0/layer: a layer is 0 to 31"},
    {"children not a list", R"({"objects": [{"children": 1}]})", "test.json#/objects/0/children: expected an array of objects"},
    {"a component without a type", R"({"objects": [{"components": [{"value": 1}]}]})",
     "test.json#/objects/0/components/0/type: a component needs a string \"type\""},
    {"an unknown type", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
     "test.json#/objects/0/components/0/type: unknown component type 'Nope'"},
    {"an asset type where a component goes", R"({"objects": [{"components": [{"type": "TestItem"}]}]})",
     "test.json#/objects/0/components/0/type: unknown component type 'TestItem'"},
    {"an unknown field", R"({"objects": [{"children": [{}, {"components": [{"type": "HookRecorder", "speeed": 1}]}]}]})",
     "test.json#/objects/0/children/1/components/0/speeed: unknown field 'speeed' of HookRecorder"},
    {"text for an integer", R"({"objects": [{"components": [{"type": "HookRecorder", "value": "x"}]}]})",
     "test.json#/objects/0/components/0/value: expected an integer"},
    {"a fraction for an integer", R"({"objects": [{"components": [{"type": "HookRecorder", "value": 1.5}]}]})",
     "test.json#/objects/0/components/0/value: expected an integer"},
    {"an integer too large", R"({"objects": [{"components": [{"type": "HookRecorder", "value": 3000000000}]}]})",
     "test.json#/objects/0/components/0/value: integer out of range"},
    {"text for a number", R"({"objects": [{"components": [{"type": "HookRecorder", "speed": "fast"}]}]})",
     "test.json#/objects/0/components/0/speed: expected a number"},
    {"a number for a boolean", R"({"objects": [{"components": [{"type": "HookRecorder", "flag": 1}]}]})",
     "test.json#/objects/0/components/0/flag: expected true or false"},
    {"a number for text", R"({"objects": [{"components": [{"type": "HookRecorder", "label": 3}]}]})",
     "test.json#/objects/0/components/0/label: expected a string"},
    {"a bad colour", R"({"objects": [{"components": [{"type": "HookRecorder", "tint": "#zz0000"}]}]})",
     "test.json#/objects/0/components/0/tint: expected a colour \"#rrggbb\" or \"#rrggbbaa\""},
    {"enabled that is not a boolean", R"({"objects": [{"components": [{"type": "HookRecorder", "enabled": 0}]}]})",
     "test.json#/objects/0/components/0/enabled: expected true or false"},
    {"a dangling reference",
     R"({"objects": [{"name": "A"}, {"components": [{"type": "HookRecorder", "target": {"ref": "/A/Nope"}}]}]})",
     "test.json#/objects/1/components/0/target: no object at '/A/Nope'"},
    {"a dangling reference in a list",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder", "list": [{"ref": "/A"}, {"ref": "/B"}]}]}]})",
     "test.json#/objects/0/components/0/list/1: no object at '/B'"},
    {"a reference that is only a name", R"({"objects": [{"components": [{"type": "HookRecorder", "target": "A"}]}]})",
     "test.json#/objects/0/components/0/target: expected a reference {\"ref\": \"/Object/Path\"}"},
    {"a reference with an extra key",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder", "target": {"ref": "/A", "x": 1}}]}]})",
     "test.json#/objects/0/components/0/target: unknown key 'x' in a reference"},
    {"a reference to an object without the component",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder", "peer": {"ref": "/B"}}]}, {"name": "B"}]})",
     "test.json#/objects/0/components/0/peer: object '/B' has no HookRecorder"},
    {"a reference naming an unknown component",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder", "peer": {"ref": "/A", "component": "Zed"}}]}]})",
     "test.json#/objects/0/components/0/peer: unknown component type 'Zed'"},
    {"a missing template", R"({"objects": [{"template": "Templates/Nope"}]})",
     "test.json#/objects/0/template: no template 'Templates/Nope' (engine/Templates/Nope.json)"},
    {"a template path out of the assets", R"({"objects": [{"template": "../secret"}]})",
     "test.json#/objects/0/template: no template '../secret' (not a path inside the assets)"},
    {"a template that is not valid JSON", R"({"objects": [{"template": "Templates/BadJson"}]})",
     "test.json#/objects/0/template: engine/Templates/BadJson.json: not valid JSON (parse error at line 2, column 17: "
     "syntax error while parsing value - invalid literal; last read: '\"components\": [o')"},
    {"a cycle of templates", R"({"objects": [{"template": "Templates/CycleA"}]})",
     "engine/Templates/CycleB.json#/template: templates include each other: Templates/CycleA -> Templates/CycleB -> "
     "Templates/CycleA"},
    {"a template with a fault of its own", R"({"objects": [{"template": "Templates/Broken"}]})",
     "engine/Templates/Broken.json#/components/0/nope: unknown field 'nope' of HookRecorder"},
    {"a bad override of a template",
     R"({"objects": [{"template": "Templates/Popup", "components": [{"type": "HookRecorder", "value": "x"}]}]})",
     "test.json#/objects/0/components/0/value: expected an integer"},
    {"a template field naming a broken template",
     R"({"objects": [{"components": [{"type": "HookRecorder", "popup": {"template": "Templates/Broken"}}]}]})",
     "engine/Templates/Broken.json#/components/0/nope: unknown field 'nope' of HookRecorder"},
    {"an asset of another type", R"({"objects": [{"components": [{"type": "HookRecorder", "item": {"asset": "Data/Other"}}]}]})",
     "engine/Resources/Data/Other.json#/type: a TestOtherAsset where test.json#/objects/0/components/0/item wants a "
     "TestItem"},
    {"a missing asset", R"({"objects": [{"components": [{"type": "HookRecorder", "item": {"asset": "Data/Gone"}}]}]})",
     "test.json#/objects/0/components/0/item: no asset 'Data/Gone' (engine/Resources/Data/Gone.json)"},
    {"an asset with a fault of its own",
     R"({"objects": [{"components": [{"type": "HookRecorder", "item": {"asset": "Data/Bad/WrongValue"}}]}]})",
     "engine/Resources/Data/Bad/WrongValue.json#/cost: expected an integer"},
    {"an asset reference that is only a path",
     R"({"objects": [{"components": [{"type": "HookRecorder", "item": "Data/Items/Sword"}]}]})",
     "test.json#/objects/0/components/0/item: expected an asset {\"asset\": \"Path/To/Asset\"}"},
    {"a handler binding to an unknown method",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/A", "component": "HookRecorder", "method": "Nope"}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0: HookRecorder has no bindable method 'Nope'"},
    {"a handler binding without a method",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/A", "component": "HookRecorder"}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0: binding needs a string \"method\""},
    {"a handler binding to a missing object",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/Gone", "component": "HookRecorder", "method": "Click"}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0: no object at '/Gone'"},
    {"a handler binding to an object without the component",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/B", "component": "HookRecorder", "method": "Click"}]}]}, {"name": "B"}]})",
     "test.json#/objects/0/components/0/onClick/0: object '/B' has no HookRecorder"},
    {"a handler argument of the wrong type",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/A", "component": "HookRecorder", "method": "ClickWith", "arg": "x"}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0/arg: expected an integer"},
    {"a handler argument for a method that takes none",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/A", "component": "HookRecorder", "method": "Click", "arg": 1}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0/arg: Click takes no argument"},
    {"a handler argument asset of the wrong type",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/A", "component": "HookRecorder", "method": "Pick", "arg": {"asset": "Data/Other"}}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0/arg: asset 'Data/Other' is not of the type Pick takes"},
    {"a number too large for a float", R"({"objects": [{"components": [{"type": "HookRecorder", "speed": 1e300}]}]})",
     "test.json#/objects/0/components/0/speed: number out of range"},
    {"a position too large for a float", R"({"objects": [{"position": [0, -1e39, 0]}]})",
     "test.json#/objects/0/position/1: number out of range"},
    {"an enum word it does not have", R"({"objects": [{"components": [{"type": "HookRecorder", "mode": "Flee"}]}]})",
     "test.json#/objects/0/components/0/mode: expected one of Idle, Patrol, Attack"},
    {"an enum number it does not have", R"({"objects": [{"components": [{"type": "HookRecorder", "mode": 3}]}]})",
     "test.json#/objects/0/components/0/mode: expected a value from 0 to 2"},
    {"an enum number that would wrap", R"({"objects": [{"components": [{"type": "HookRecorder", "mode": 4294967297}]}]})",
     "test.json#/objects/0/components/0/mode: expected a value from 0 to 2"},
    {"a count past its range",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"}, "count": 101}]}]})",
     "test.json#/objects/0/components/0/count: must be from 1 to 100"},
    {"a count below its range",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"}, "count": 0}]}]})",
     "test.json#/objects/0/components/0/count: must be from 1 to 100"},
    {"a negative duration",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"}, "delay": -0.5}]}]})",
     "test.json#/objects/0/components/0/delay: must be at least 0"},
    {"one entry of a list past its range",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"},
         "weights": [0, 1.5]}]}]})",
     "test.json#/objects/0/components/0/weights: must be from 0 to 1"},
    {"a list too long",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"},
         "weights": [0, 0, 0, 0]}]}]})",
     "test.json#/objects/0/components/0/weights: may hold at most 3 entries"},
    {"a value its check refuses",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"}, "tag": ""}]}]})",
     "test.json#/objects/0/components/0/tag: must not be empty"},
    {"a required field left out", R"({"objects": [{"children": [{"components": [{"type": "RuledHolder"}]}]}]})",
     "test.json#/objects/0/children/0/components/0: RuledHolder needs a value for 'spawn'"},
    {"a required field set to null", R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": null}]}]})",
     "test.json#/objects/0/components/0/spawn: must be set; null is not allowed here"},
    {"a rule over two fields",
     R"({"objects": [{"components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"},
         "low": 3, "high": 2}]}]})",
     "test.json#/objects/0/components/0: low must not be above high"},
    {"a handler argument too large for a float",
     R"({"objects": [{"name": "A", "components": [{"type": "HookRecorder",
         "onClick": [{"target": "/A", "component": "HookRecorder", "method": "Take", "arg": 1e40}]}]}]})",
     "test.json#/objects/0/components/0/onClick/0/arg: number out of range"},
    {"a later field of a template use's override, after one that reads",
     R"({"objects": [{"name": "A"}, {"template": "Templates/Button",
         "components": [{"type": "HookRecorder", "speed": 2, "label": 5}]}]})",
     "test.json#/objects/1/components/0/label: expected a string"},
    {"a field of an object's second component, after the first's read",
     R"({"objects": [{"components": [{"type": "HookRecorder", "value": 1, "label": "x"},
         {"type": "HookRecorder", "flag": true, "speed": "fast"}]}]})",
     "test.json#/objects/0/components/1/speed: expected a number"},
    {"handler bindings that are not a list",
     R"({"objects": [{"components": [{"type": "HookRecorder", "onClick": {"target": "/A"}}]}]})",
     "test.json#/objects/0/components/0/onClick: expected an array of handler bindings"},
};

// All rows run in one engine, one after another, so anything a refused scene leaves behind would
// also disturb the rows after it. That is why the state of the world is checked inside the loop,
// with the row's description printed to tell which one failed.
TEST_F(SceneFileTest, ABadSceneIsRefusedWithItsPlaceAndLeavesNothing) {
  for (const BadCase& c : kBadScenes) {
    // Both are declared inside the loop so that each row starts with an empty list and an empty
    // message; otherwise an earlier row's text could stand in for one the loader failed to set.
    std::vector<SceneObject*> roots;
    std::string error;
    bool ok = SceneLoader::BuildSceneJson(Json::parse(c.json), "test.json", &roots, &error);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    // The caller must not receive a partly built scene, even when the fault lies in a later object
    // or component than the first, as in the rows where earlier fields read well.
    EXPECT_TRUE(roots.empty()) << c.what;
    EXPECT_TRUE(engine.world().objects.empty()) << c.what;
    EXPECT_TRUE(engine.world().components.empty()) << c.what;
    // Objects gone from the world are not enough: a component still queued here would be referred
    // to after its object was dropped.
    EXPECT_TRUE(engine.world().pendingStart.empty()) << c.what;
    // The depth has to come back to 0 on the failing paths too, including those that stop inside a
    // nested template or data asset. A build that returned early without lowering it would leave
    // the engine believing that construction was still going on.
    EXPECT_EQ(engine.world().constructionDepth, 0) << c.what;
  }
  EXPECT_TRUE(Journal().empty()) << "no hook ran on anything of a refused scene";
  // Hooks may be put off to a later frame, so an empty journal right after the builds does not
  // settle it. Two frames are run and the journal is looked at again.
  engine.RunFrames(2);
  EXPECT_TRUE(Journal().empty());
}

// The first half calls LoadSceneNow, which hands the error back to the caller. The second half
// goes through LoadScene and the frame loop, where no caller is waiting and the same error has to
// end up as the engine's fatal error.
TEST_F(SceneFileTest, ASceneFileThatDoesNotLoadIsReportedAndTheGameStops) {
  std::string error;
  EXPECT_FALSE(SceneManager::LoadSceneNow("BadJson", &error));
  // rfind with a start of 0 can only match at the very beginning, so this is a test for a prefix:
  // the file, line and column are fixed and the rest of the parser's wording is left open.
  EXPECT_EQ(error.rfind("engine/scenes/BadJson.json: not valid JSON (parse error at line 2, column 16", 0), 0u) << error;
  EXPECT_FALSE(SceneManager::LoadSceneNow("NoSuchScene", &error));
  EXPECT_NE(error.find("engine/scenes/NoSuchScene.json: cannot be read"), std::string::npos) << error;
  // A name that climbs out of the scenes folder is refused as well. Only the refusal is checked,
  // not its wording.
  EXPECT_FALSE(SceneManager::LoadSceneNow("../build", &error));
  EXPECT_FALSE(SceneManager::LoadSceneNow("BrokenLevel", &error));
  // The same string has been through the failed loads above. An exact match shows that each
  // failure replaces the old message and does not append to it.
  EXPECT_EQ(error, "engine/scenes/BrokenLevel.json#/objects/0/components/0/target: no object at '/Missing'");
  EXPECT_TRUE(engine.world().objects.empty());

  // Through the build list at the end of a frame: a fatal error, no crash.
  LogCapture log;
  // The list is set first so that BrokenLevel is a scene the game may ask for. LoadScene then
  // answers true although the file is bad, because the request is only noted; the file is built
  // during the Frame call below, and the fault comes out there.
  SceneManager::SetBuildList({"Menu", "BrokenLevel"});
  ASSERT_TRUE(SceneManager::LoadScene("BrokenLevel"));
  engine.Frame();
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(engine.fatalError(), "engine/scenes/BrokenLevel.json#/objects/0/components/0/target: no object at '/Missing'");
  EXPECT_TRUE(log.Contains("no object at '/Missing'"));
}

// Assets are held by shared pointer, so the comparisons between them below are of addresses: they
// ask for the very same object, not for one with equal fields.
TEST_F(SceneFileTest, DataAssetsLoadByPathAndAreShared) {
  auto sword = Resources::Load<TestItem>("Data/Items/Sword");
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->title, "Sword");
  EXPECT_EQ(sword->cost, 5);
  ASSERT_NE(sword->next, nullptr);
  EXPECT_EQ(sword->next->title, "Shield");
  EXPECT_EQ(Resources::Load<TestItem>("Data/Items/Shield"), sword->next) << "one object per path";

  // Assets that name each other: both resolve, each to the other.
  auto ping = Resources::Load<TestItem>("Data/Items/Ping");
  ASSERT_NE(ping, nullptr);
  ASSERT_NE(ping->next, nullptr);
  EXPECT_EQ(ping->next->title, "Pong");
  // For the cycle to close, Pong's link back must find the Ping that is still being loaded.
  // Starting a second load for it would give another object, or never end.
  EXPECT_EQ(ping->next->next, ping);
  ping->next->next.reset();  // the cycle undone, so the two can be freed

  auto catalogue = Resources::Load<TestCatalogue>("Data/Catalogue");
  ASSERT_NE(catalogue, nullptr);
  ASSERT_EQ(catalogue->items.size(), 2u);
  // Sword is reached three ways, by its own path, as an entry of the list and as the featured
  // item, and each must give the one object. The same holds for Shield, reached through Sword's
  // next.
  EXPECT_EQ(catalogue->items[0], sword) << "entries are shared by reference";
  EXPECT_EQ(catalogue->featured, sword);
  EXPECT_EQ(catalogue->items[1], sword->next);

  // Checked before the next load so that the fatal error seen afterwards can only come from asking
  // for Data/Other as the wrong type.
  EXPECT_FALSE(engine.quitRequested());
  EXPECT_EQ(Resources::Load<TestItem>("Data/Other"), nullptr) << "a file of another type answers none";
  // and is a broken game file: the file names itself, and the game stops.
  EXPECT_EQ(engine.fatalError(), "engine/Resources/Data/Other.json#/type: a TestOtherAsset where the game wants a TestItem");
  // The refusal belongs to the type asked for and not to the file: the same path still loads as
  // its own type, and as the base Asset that it derives from. It also shows that loading goes on
  // answering after a fatal error is set.
  EXPECT_NE(Resources::Load<TestOtherAsset>("Data/Other"), nullptr);
  EXPECT_NE(Resources::Load<Asset>("Data/Other"), nullptr);
}

TEST_F(SceneFileTest, ABadDataAssetIsReportedOnceAndLoadsAsNone) {
  struct Case {
    const char* path;
    const char* error;
  };
  // The order matters: the check after the loop expects the fatal error to be that of the first
  // row, as later failures do not replace it. The last row names a path outside the assets, which
  // stops no game, so it could not stand first.
  const Case cases[] = {
      {"Data/Bad/UnknownType", "engine/Resources/Data/Bad/UnknownType.json#/type: unknown asset type 'NoSuchAsset'"},
      {"Data/Bad/NoType", "engine/Resources/Data/Bad/NoType.json#/type: a data asset needs a string \"type\""},
      {"Data/Bad/UnknownField", "engine/Resources/Data/Bad/UnknownField.json#/colour: unknown field 'colour' of TestItem"},
      {"Data/Bad/WrongValue", "engine/Resources/Data/Bad/WrongValue.json#/cost: expected an integer"},
      {"Data/Bad/BrokenLink", "engine/Resources/Data/Bad/BrokenLink.json#/items/1: no asset 'Data/Items/Lance' "
                              "(engine/Resources/Data/Items/Lance.json)"},
      {"Data/Bad/BadJson", "engine/Resources/Data/Bad/BadJson.json: not valid JSON (parse error at line 2, column 11: "
                           "syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal)"},
      {"../Templates/Popup", "no asset '../Templates/Popup' (not a path inside the assets)"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so that the lines compared below are those of this path alone.
    LogCapture log;
    EXPECT_EQ(Resources::Load<Asset>(c.path), nullptr) << c.path;
    // The second request must answer none again without another log line. The comparison below is
    // with a list of exactly one line, so a repeated report would fail it.
    EXPECT_EQ(Resources::Load<Asset>(c.path), nullptr) << c.path;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.error}) << c.path;
  }
  // A file that is there but does not load stops the game; a path that
  // names no file does not.
  EXPECT_EQ(engine.fatalError(), cases[0].error);
}

// Each value of A sits on the edge of its rule: count is 100 of 1 to 100, delay is 0 where less is
// refused, weights has the most entries allowed, 3, and includes both 0 and 1, and low equals high
// where only low above high is refused. The table of bad scenes holds the values just beyond.
TEST_F(SceneFileTest, RulesHoldForGoodValuesAndARequiredFieldMayComeFromTheTemplateOrItsUse) {
  auto roots = LoadJson(R"({"objects": [
    {"name": "A", "components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"}, "count": 100,
                                  "delay": 0, "weights": [0, 0.5, 1], "low": 2, "high": 2}]},
    {"template": "Templates/Popup", "components": [{"type": "RuledHolder", "spawn": {"template": "Templates/Button"}}]}
  ]})");
  ASSERT_EQ(roots.size(), 2u);
  auto* a = roots[0]->GetComponent<RuledHolder>();
  EXPECT_EQ(a->count, 100) << "the bounds themselves are in range";
  EXPECT_EQ(a->weights, (std::vector<float>{0, 0.5f, 1}));
  EXPECT_NE(roots[1]->GetComponent<RuledHolder>()->spawn, nullptr) << "given by the use of a template";
}

// ParseJsonText is called directly, as the limits on numbers and nesting belong to the text and
// apply before anything is known of scenes or assets.
TEST_F(SceneFileTest, TextThatIsNoJsonNamesItsLineAndColumn) {
  // Columns count from 1. In the first text the second line starts with two spaces, so the brace
  // is at 3, the key at 4 to 6, the colon at 7 and the number at 9. In the second, the closing
  // brace that comes where a value is due is the 14th character.
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"a number too large for any number type", "{\"objects\": [\n  {\"x\": 1e400}]}",
       "at line 2, column 9: number overflow parsing '1e400'"},
      {"a syntax error", "{\"objects\": [}", "parse error at line 1, column 14"},
      {"nesting deeper than any file of the game", std::string(300, '[') + std::string(300, ']'),
       "objects and arrays nested more than 200 deep"},
  };
  for (const auto& c : cases) {
    Json out;
    std::string error;
    EXPECT_FALSE(SceneLoader::ParseJsonText(c.text, &out, &error)) << c.what;
    // The message is searched and not matched whole, so the parser may say more around the
    // expected part.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  Json out;
  std::string error;
  // Exactly 200 levels are still accepted, the other side of the limit that the 300 above runs
  // into.
  EXPECT_TRUE(SceneLoader::ParseJsonText(std::string(200, '[') + std::string(200, ']'), &out, &error)) << error;

  // A scene file holding such a number: a load error naming the file.
  EXPECT_FALSE(SceneManager::LoadSceneNow("HugeNumber", &error));
  // The parser's message from the first row reappears here in brackets, with the file put in front
  // by the scene load; line and column are those within that file.
  EXPECT_EQ(error, "engine/scenes/HugeNumber.json: not valid JSON (at line 3, column 51: number overflow parsing '1e400')");
}

}  // namespace
}  // namespace fl::test
