/*
 * Checks the player built from the shipped template: hit points and death, the crosshair, the
 * weapons it carries, walking and looking. Each test but one starts from PlayerRig, whose
 * constructor has already run a frame, so what happens at the start is tested with a bare engine
 * instead. Input goes in as pointer and mouse events or as direct writes to the fields, frames
 * run, and the result is read from positions, angles, raised events or the drawn rectangles.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlayerTestRig.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Gui.h"

namespace fl {
namespace {

using test::MakeBox;
using test::PlayerRig;

struct HealthLog {
  std::vector<float> seen;
  int died = 0;
  void OnHealth(PlayerCharacter* p, const EventArgs&) { seen.push_back(p->hitPoints()); }
  void OnDied(PlayerCharacter*, const EventArgs&) { ++died; }
};

TEST(PlayerCharacter, EveryWriteOfHitPointsIsReportedAndDeathComesOnce) {
  PlayerRig r;
  HealthLog log;
  r.player->HealthChanged.Add(&log, &HealthLog::OnHealth);
  r.player->Died.Add(&log, &HealthLog::OnDied);
  EXPECT_FLOAT_EQ(r.player->hitPoints(), r.player->maxHitPoints);

  // The player starts at 100, so the reports run 100 - 30 = 70, then 50 as written, nothing for
  // zero damage, 50 - 45 = 5 and 5 - 5 = 0. After death ApplyDamage is silent, but SetHitPoints
  // still stores and reports -3 without raising Died again.
  r.player->ApplyDamage(30);
  r.player->SetHitPoints(50);
  r.player->ApplyDamage(0);  // nothing happened
  r.player->ApplyDamage(45);
  EXPECT_EQ(log.died, 0);
  r.player->ApplyDamage(5);  // exactly 0
  EXPECT_EQ(log.died, 1);
  EXPECT_TRUE(r.player->isDead());
  r.player->ApplyDamage(20);  // hits on a dead body change nothing
  r.player->SetHitPoints(-3);
  EXPECT_EQ(log.died, 1);
  const std::vector<float> want = {70, 50, 5, 0, -3};
  EXPECT_EQ(log.seen, want);
}

TEST(PlayerCharacter, ADeadPlayerNeitherFiresNorLooks) {
  PlayerRig r;
  WeaponHandler* w = r.rack->CurrentWeapon();
  r.player->ApplyDamage(1000);
  const int before = w->shotsFired();
  r.HoldMouse(MouseButton::Left, 20);
  EXPECT_EQ(w->shotsFired(), before);
  EXPECT_TRUE(r.input->lookLocked());
}

// The crosshair's ticks round the screen centre, drawn under the interface
// so that dialogs and the loading cover hide them; aiming closes them in.
TEST(PlayerCharacter, TheCrosshairIsFourTicksUnderTheInterfaceThatCloseInWhileAiming) {
  PlayerRig r;
  auto ticks = [] {
    // Takes each rectangle of the last frame as a tick, so the count of four also says that
    // nothing else draws one.
    std::vector<GuiRect> out;
    for (const GuiCommand& c : Gui::LastFrame())
      if (c.kind == GuiCommand::Kind::Rect) {
        EXPECT_EQ(c.layer, GuiLayer::UnderInterface);
        out.push_back(c.rect);
      }
    return out;
  };
  // How far the nearest tick's inner end sits from the centre.
  auto gap = [](const std::vector<GuiRect>& rects) {
    const float cx = Input::ScreenWidth() * 0.5f;
    float least = 1e9f;
    // Only rectangles that begin at or right of the centre count. With the centre at 640 and left
    // edges at 628 and 652, the gap is 652 - 640 = 12.
    for (const GuiRect& t : rects)
      if (t.x >= cx) least = std::min(least, t.x - cx);
    return least;
  };
  r.engine.Frame();
  std::vector<GuiRect> open = ticks();
  ASSERT_EQ(open.size(), 4u);
  r.player->zoomed = true;
  r.engine.Frame();
  std::vector<GuiRect> aimed = ticks();
  ASSERT_EQ(aimed.size(), 4u);
  EXPECT_LT(gap(aimed), gap(open));

  r.player->crosshairEnabled = false;
  r.engine.Frame();
  EXPECT_TRUE(ticks().empty());
  r.player->crosshairEnabled = true;
  r.player->ApplyDamage(10000);
  r.engine.Frame();
  EXPECT_TRUE(ticks().empty()) << "no crosshair on a dead player";
}

TEST(PlayerCharacter, StartingSetsTheTimeScaleToOneAndShowsTheHealth) {
  // No PlayerRig here: its constructor runs the first frame, and the listener must be added
  // between Instantiate and that frame to hear the starting report.
  Engine e;
  Time::SetTimeScale(0);  // came from a frozen screen
  std::string err;
  auto tmpl = SceneLoader::LoadTemplate("Templates/Player", &err);
  ASSERT_TRUE(tmpl) << err;
  SceneObject* o = Instantiate(tmpl);
  auto* p = o->GetComponent<PlayerCharacter>();
  HealthLog log;
  p->HealthChanged.Add(&log, &HealthLog::OnHealth);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  e.Frame();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_FLOAT_EQ(log.seen[0], p->maxHitPoints);
}

TEST(PlayerCharacter, TheTemplateHoldsEveryCatalogueWeaponAndEmptyHands) {
  PlayerRig r;
  ASSERT_NE(r.input, nullptr);
  ASSERT_NE(r.look, nullptr);
  ASSERT_NE(r.rack, nullptr);
  ASSERT_NE(r.player->bodyWalker.get(), nullptr);
  EXPECT_EQ(r.object->name(), "FPS Player");
  for (const char* name : {"Carbine", "SMG", "Shotgun", "AssaultRifle", "Sniper", "LMG", "Pistol"}) {
    SCOPED_TRACE(name);
    WeaponHandler* w = r.Weapon(name);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->unarmed);
    EXPECT_EQ(r.rack->HandlerAt(w->weaponNumber), w);
  }
  const int hands = r.rack->EmptyHandsIndex();
  ASSERT_GE(hands, 0);
  EXPECT_TRUE(r.rack->HandlerAt(hands)->unarmed);
  // The view camera is where the look turns and the shots start.
  EXPECT_NE(r.look->myTransform->sceneObject().GetComponent<Camera>(), nullptr);
  EXPECT_NEAR(r.look->myTransform->position().y, 1.6f, 1e-4f);
}

// Walks the body forward as the route mover does: movement locked, forward
// axis and sprint written directly.
void WalkForward(PlayerRig& r) {
  // The lock comes first because taking it zeroes the movement axes; a value written before it
  // would be lost.
  r.input->LockMovement();
  r.input->moveY = 1;
  r.input->sprintHold = true;
}

TEST(PlayerCharacter, EnteringATriggerReportsThatTriggersCollider) {
  PlayerRig r;
  // This box spans x from 2 to 4 and the body walks along x = 0, so it must not be reported. The
  // one at x = 0 spans z from 5 to 7 and lies in the path.
  SceneObject* other = MakeBox("Other", {3, 1, 6}, {2, 2, 2}, true);
  SceneObject* point = MakeBox("Point", {0, 1, 6}, {2, 2, 2}, true);
  std::vector<Collider*> entered;
  r.player->Collided.AddListener(&entered, [&](Collider* c, const EventArgs&) { entered.push_back(c); });
  WalkForward(r);
  r.Seconds(2);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0], point->GetComponent<Collider>());
  (void)other;
  EXPECT_TRUE(r.player->bodyWalker->sprintActive);
}

TEST(PlayerCharacter, TheBodyCannotWalkThroughAWall) {
  PlayerRig r;
  // The wall is 0.5 thick round z = 5, so its near face is at 4.75, and a body of radius 0.3 can
  // get no further than 4.45.
  MakeBox("Wall", {0, 1.5f, 5}, {6, 3, 0.5f});
  WalkForward(r);
  r.Seconds(3);
  const Vector3 p = r.object->transform().position();
  EXPECT_LT(p.z, 5.0f - 0.25f - 0.3f);  // stopped by the wall's face, capsule radius short
  EXPECT_GT(p.z, 3.5f);                 // but it did get there
  EXPECT_NEAR(p.y, 0.0f, 0.05f);        // standing on the ground
}

TEST(PlayerCharacter, SprintingIsFasterThanWalking) {
  PlayerRig r;
  r.input->LockMovement();
  r.input->moveY = 1;
  r.Seconds(1);
  const float walked = r.object->transform().position().z;
  r.input->sprintHold = true;
  r.Seconds(1);
  const float sprinted = r.object->transform().position().z - walked;
  EXPECT_NEAR(walked, r.player->bodyWalker->walkSpeed, 0.3f);
  EXPECT_NEAR(sprinted, r.player->bodyWalker->sprintSpeed, 0.3f);
}

TEST(AimLook, DragsTurnTheBodyAndTiltTheViewWithinThePitchLimits) {
  PlayerRig r;
  AimLook* look = r.look;
  look->shouldSlerp = false;
  // Degrees turned per pixel dragged. Dividing by it gives the drag for a wanted angle, so 30 /
  // perPixel pixels turn the view 30 degrees whatever sensitivity the template has.
  const float perPixel = look->degreesPerPixel * look->sensitivity;
  Input::PushPointer({PointerEvent::Phase::Down, 1, {640, 360}, false});
  Input::PushPointer({PointerEvent::Phase::Move, 1, {640 + 30.0f / perPixel, 360 + 10.0f / perPixel}, false});
  r.Frames(1);
  EXPECT_NEAR(look->rotationX, 30.0f, 1e-3f);
  EXPECT_NEAR(look->rotationY, 10.0f, 1e-3f);
  EXPECT_NEAR(r.object->transform().eulerAngles().y, 30.0f, 1e-2f);
  // Looking up raises the line of sight.
  EXPECT_GT(look->myTransform->forward().y, 0.1f);
  // Far past the upper limit: held at it.
  Input::PushPointer({PointerEvent::Phase::Move, 1, {640, 360 + 500.0f / perPixel}, false});
  r.Frames(1);
  EXPECT_FLOAT_EQ(look->rotationY, look->maximumY);
}

TEST(AimLook, SmoothingCatchesUpAndSnapAppliesAtOnce) {
  PlayerRig r;
  AimLook* look = r.look;
  // Only the target is written; the body follows it a little each frame. One frame must leave it
  // strictly between start and target, and a further second must be enough to arrive.
  look->rotationX = 90;
  r.Frames(1);
  const float partway = r.object->transform().eulerAngles().y;
  EXPECT_GT(partway, 1.0f);
  EXPECT_LT(partway, 89.0f);
  r.Seconds(1);
  EXPECT_NEAR(r.object->transform().eulerAngles().y, 90.0f, 0.1f);

  look->rotationX = 180;
  // No frame runs after this, so the body must have turned inside Snap itself.
  look->Snap();
  EXPECT_NEAR(r.object->transform().eulerAngles().y, 180.0f, 1e-3f);
}

TEST(AimLook, InitSensiTakesTheTouchSensitivity) {
  PlayerRig r;
  r.look->touchSensitivity = 2.5f;
  r.look->InitSensi();
  EXPECT_FLOAT_EQ(r.look->sensitivity, 2.5f);
  r.look->shouldSlerp = false;
  Input::PushPointer({PointerEvent::Phase::Down, 1, {640, 360}, false});
  Input::PushPointer({PointerEvent::Phase::Move, 1, {650, 360}, false});
  r.Frames(1);
  EXPECT_NEAR(r.look->rotationX, 10 * r.look->degreesPerPixel * 2.5f, 1e-4f);
}

}  // namespace
}  // namespace fl
