/*
 * Pins down when a RouteGroup fills wayPoints and in what order. For a scene built from JSON, the
 * list is complete once SceneLoader::Awaken returns, so a component whose onStart runs earlier
 * than the group's can already read it. For a group added in code, the list is taken at the first
 * frame and then stays fixed.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/RouteGroup.h"

namespace fl {
namespace {

// Reads a route before its own first frame, as route followers do.
class RouteReader : public Component {
 public:
  Ref<RouteGroup> route;
  std::vector<std::string> seen;
  static void Reflect(Reflector<RouteReader>& r) { r.Field("route", &RouteReader::route); }
  void onStart() override {
    // A null point is recorded as "?" so that a gap shows up as a mismatch in the final
    // comparison.
    for (auto& t : route->wayPoints) seen.push_back(t ? t->sceneObject().name() : "?");
  }
};
// Registering at static initialisation makes the type name known before a test body asks the
// loader for it.
const bool kReaderRegistered [[maybe_unused]] =
    TypeRegistry::Get().RegisterComponent<RouteReader>("SoldierTestRouteReader");

TEST(RouteGroup, WayPointsAreTheChildrenInChildOrderBeforeTheFirstFrame) {
  Engine e;
  // The reader comes first in the file, so it is created before the route.
  Json doc = Json::parse(R"({"objects": [
    {"name": "Follower", "components": [{"type": "SoldierTestRouteReader",
                                         "route": {"ref": "/Route", "component": "RouteGroup"}}]},
    {"name": "Route", "components": [{"type": "RouteGroup"}],
     "children": [{"name": "P0"}, {"name": "P1", "active": false}, {"name": "P2"}, {"name": "P3"}]}]})");
  std::vector<SceneObject*> roots;
  std::string err;
  ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "route.json", &roots, &err)) << err;
  SceneLoader::Awaken(roots);
  auto* group = roots[1]->GetComponent<RouteGroup>();
  ASSERT_EQ(group->wayPoints.size(), 4u);  // inactive points are points too
  for (int i = 0; i < 4; ++i) {
    // Checks both directions: entry i is child i, and that child reports index i, so the inactive
    // P1 still occupies place 1.
    EXPECT_EQ(group->wayPoints[i].get(), group->transform().GetChild(i));
    EXPECT_EQ(group->wayPoints[i]->GetSiblingIndex(), i);
  }
  e.Frame();
  auto* reader = roots[0]->GetComponent<RouteReader>();
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"P0", "P1", "P2", "P3"}));
}

TEST(RouteGroup, AGroupMadeInCodeTakesTheChildrenItHasAtItsFirstFrame) {
  Engine e;
  SceneObject* route = SceneObject::Create("Route");
  auto* group = route->AddComponent<RouteGroup>();
  SceneObject* b = SceneObject::Create("B", &route->transform());
  SceneObject* a = SceneObject::Create("A", &route->transform());
  // B was created first, so moving A to the front makes child order (A, B) differ from creation
  // order (B, A).
  a->transform().SetSiblingIndex(0);
  e.Frame();
  ASSERT_EQ(group->wayPoints.size(), 2u);
  EXPECT_EQ(group->wayPoints[0].get(), &a->transform());
  EXPECT_EQ(group->wayPoints[1].get(), &b->transform());
  // Not changed afterwards.
  SceneObject::Create("C", &route->transform());
  e.Frame();
  EXPECT_EQ(group->wayPoints.size(), 2u);
}

}  // namespace
}  // namespace fl
