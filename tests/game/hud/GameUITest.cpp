// The heads-up display over a small player: a rack with the empty hands, a
// rifle, an empty slot, a pistol and an object that is no weapon, and the
// shipped HUD template. Everything reaches the HUD through the kit's own
// notifications, as in a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frontend/PauseScreen.h"
#include "game/hud/GameUI.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "support/LogCapture.h"

namespace fl {
namespace {

const char* kScene = R"({"objects": [
  {"name": "FPS Player", "components": [
     {"type": "InputLocks"}, {"type": "PlayerCharacter", "maxHitPoints": 100}],
   "children": [
     {"name": "Weapons", "components": [
        {"type": "PlayerWeaponRack", "firstWeapon": 1, "switchTime": 0.1, "weaponOrder": [
           {"ref": "/FPS Player/Weapons/Hands"}, {"ref": "/FPS Player/Weapons/Rifle"},
           {"ref": "/FPS Player/Weapons/Pistol"}, {"ref": "/FPS Player/Weapons/Crate"}]}],
      "children": [
        {"name": "Hands", "components": [{"type": "WeaponHandler", "unarmed": true, "bulletsLeft": 0, "ammo": 0}]},
        {"name": "Rifle", "components": [
           {"type": "WeaponHandler", "bulletsPerClip": 30, "bulletsLeft": 30, "ammo": 90}]},
        {"name": "Pistol", "components": [
           {"type": "WeaponHandler", "bulletsPerClip": 12, "bulletsLeft": 12, "ammo": 36}]},
        {"name": "Crate"}
      ]}
   ]},
  {"template": "Templates/GameUI"}
]})";

// Slots of the fixture's rack once the empty slot is put in.
constexpr int kHands = 0, kRifle = 1, kEmpty = 2, kPistol = 3, kCrate = 4;

const Color kRed{1, 0, 0, 1};

struct Hud {
  Engine engine{EngineOptions{.seed = 7}};
  std::vector<SceneObject*> roots;
  PlayerCharacter* player = nullptr;
  PlayerWeaponRack* rack = nullptr;
  GameUI* hud = nullptr;
  Text* hpTxt = nullptr;
  Image* hpImg = nullptr;
  Text* ammoTxt = nullptr;
  Color hpNormal, ammoNormal;

  explicit Hud(bool withPausePanel = true) {
    std::string error;
    EXPECT_TRUE(SceneLoader::BuildSceneJson(Json::parse(kScene), "hud.json", &roots, &error)) << error;
    player = roots[0]->GetComponent<PlayerCharacter>();
    rack = roots[0]->GetComponentInChildren<PlayerWeaponRack>();
    rack->weaponOrder.insert(rack->weaponOrder.begin() + kEmpty, Ref<SceneObject>());
    hud = roots[1]->GetComponent<GameUI>();
    if (!withPausePanel) hud->pauseScreenTemplate.reset();
    hpTxt = hud->playerHPTxt.get();
    hpImg = hud->playerHPImg.get();
    ammoTxt = hud->ammoTxt.get();
    // What the scene description gave the labels is the normal look.
    hpNormal = hpTxt->color;
    ammoNormal = ammoTxt->color;
    SceneLoader::Awaken(roots);
    engine.Frame();
  }
  WeaponHandler& Weapon(int slot) { return *rack->HandlerAt(slot); }
  // Through the rack's own switch, as the switch button would.
  void SwitchTo(int slot) {
    hud->StartRoutine(rack->SelectWeapon(slot, false, false));
    for (int i = 0; i < 20 && rack->switching(); ++i) engine.Frame();
  }
};

TEST(GameUI, FindsTheLabelsByTheirFieldNamesInTheShippedTemplate) {
  Hud h;
  ASSERT_NE(h.hpTxt, nullptr);
  ASSERT_NE(h.hpImg, nullptr);
  ASSERT_NE(h.ammoTxt, nullptr);
  EXPECT_EQ(h.hpTxt->sceneObject().name(), "PlayerHPTxt");
  EXPECT_EQ(h.hpImg->sceneObject().name(), "PlayerHPImg");
  EXPECT_EQ(h.ammoTxt->sceneObject().name(), "AmmoTxt");
  EXPECT_EQ(h.hud->sceneObject().name(), "GameUI");
  EXPECT_EQ(h.hud->player.get(), h.player);
  EXPECT_EQ(h.hud->hpStartingClr, h.hpNormal);
  EXPECT_EQ(h.hud->ammoStartingClr, h.ammoNormal);
  EXPECT_NE(h.hpNormal, kRed);
}

TEST(GameUI, HealthShowsWholePointsRoundedDownAndTurnsRedBelowTwenty) {
  struct Case {
    float hitPoints;
    const char* text;
    bool red;
  };
  const Case cases[] = {
      {100.0f, "100", false}, {20.0f, "20", false},   {19.99f, "19", true},  {57.9f, "57", false},
      {0.5f, "0", true},      {-3.5f, "0", true},      {1e6f, "1000000", false},
  };
  for (const Case& c : cases) {
    Hud h;
    h.player->SetHitPoints(c.hitPoints);
    EXPECT_EQ(h.hpTxt->text, c.text) << c.hitPoints;
    const Color want = c.red ? kRed : h.hpNormal;
    EXPECT_EQ(h.hpTxt->color, want) << c.hitPoints;
    EXPECT_EQ(h.hpImg->color, want) << "the icon follows the text at " << c.hitPoints;
  }
}

TEST(GameUI, HealthColourComesBackWhenThePlayerIsHealedAboveTheThreshold) {
  Hud h;
  h.player->SetHitPoints(5.0f);
  EXPECT_EQ(h.hpTxt->color, kRed);
  h.player->SetHitPoints(45.0f);
  EXPECT_EQ(h.hpTxt->text, "45");
  EXPECT_EQ(h.hpTxt->color, h.hpNormal);
  EXPECT_EQ(h.hpImg->color, h.hpNormal);
}

TEST(GameUI, AmmunitionIsMagazineSlashReserveAndRedAtOneMagazineOrLess) {
  struct Case {
    int bullets, ammo;
    const char* text;
    bool red;
  };
  const Case cases[] = {
      {30, 0, "30/0", true},   {30, 1, "30/1", false}, {0, 30, "0/30", true},
      {0, 0, "0/0", true},     {12, 90, "12/90", false}, {2147483647, 2147483647, "2147483647/2147483647", false},
  };
  for (const Case& c : cases) {
    Hud h;
    WeaponHandler& rifle = h.Weapon(kRifle);  // magazine of 30
    rifle.SetAmmo(c.ammo);
    rifle.SetBulletsLeft(c.bullets);
    EXPECT_EQ(h.ammoTxt->text, c.text);
    EXPECT_EQ(h.ammoTxt->color, c.red ? kRed : h.ammoNormal) << c.text;
  }
}

TEST(GameUI, AHolsteredWeaponsReportTakesOverUntilTheWeaponInHandReportsOrASwitch) {
  Hud h;
  ASSERT_EQ(h.rack->currentWeapon(), kRifle);
  h.Weapon(kRifle).SetBulletsLeft(25);
  EXPECT_EQ(h.ammoTxt->text, "25/90");

  // The pistol is holstered, yet its change replaces the display.
  h.Weapon(kPistol).SetAmmo(6);
  EXPECT_EQ(h.ammoTxt->text, "12/6");
  EXPECT_EQ(h.ammoTxt->color, h.ammoNormal);  // 18 > a magazine of 12

  // The weapon in hand reporting again takes the display back.
  h.Weapon(kRifle).SetAmmo(80);
  EXPECT_EQ(h.ammoTxt->text, "25/80");

  // So does a switch: the new weapon's counts, with its own magazine size.
  h.Weapon(kPistol).SetAmmo(0);
  EXPECT_EQ(h.ammoTxt->text, "12/0");
  h.Weapon(kRifle).SetBulletsLeft(24);
  h.SwitchTo(kPistol);
  EXPECT_EQ(h.rack->currentWeapon(), kPistol);
  EXPECT_EQ(h.ammoTxt->text, "12/0");
  EXPECT_EQ(h.ammoTxt->color, kRed);
  h.SwitchTo(kRifle);
  EXPECT_EQ(h.ammoTxt->text, "24/80");
  EXPECT_EQ(h.ammoTxt->color, h.ammoNormal);
}

TEST(GameUI, SwitchesThatShowNothingLeaveTheDisplayAsItWas) {
  Hud h;
  h.Weapon(kRifle).SetAmmo(10);
  h.Weapon(kRifle).SetBulletsLeft(3);
  ASSERT_EQ(h.ammoTxt->text, "3/10");
  ASSERT_EQ(h.ammoTxt->color, kRed);

  // The empty hands: switched to through the rack, and reporting changes.
  h.SwitchTo(kHands);
  ASSERT_EQ(h.rack->currentWeapon(), kHands);
  EXPECT_EQ(h.ammoTxt->text, "3/10");
  EXPECT_EQ(h.ammoTxt->color, kRed);
  h.Weapon(kHands).SetAmmo(99);
  h.Weapon(kHands).SetBulletsLeft(99);
  EXPECT_EQ(h.ammoTxt->text, "3/10");

  // Indices the rack would report for an empty slot, an object without a
  // handler, or past the end.
  for (int slot : {kEmpty, kCrate, 17, -1}) {
    h.rack->WeaponChanged.Invoke(slot);
    EXPECT_EQ(h.ammoTxt->text, "3/10") << slot;
    EXPECT_EQ(h.ammoTxt->color, kRed) << slot;
  }
}

TEST(GameUI, ListenersFollowTheHudObjectExactlyOncePerNotification) {
  Hud h;
  WeaponHandler& rifle = h.Weapon(kRifle);
  WeaponHandler& pistol = h.Weapon(kPistol);
  auto counts = [&] {
    return std::vector<size_t>{h.player->HealthChanged.ListenerCount(), rifle.AmmoChanged.ListenerCount(),
                               rifle.BulletsChanged.ListenerCount(), pistol.AmmoChanged.ListenerCount(),
                               pistol.BulletsChanged.ListenerCount(), h.rack->WeaponChanged.ListenerCount()};
  };
  const std::vector<size_t> attached = counts();
  for (size_t n : attached) EXPECT_GE(n, 1u);

  const std::string ammoBefore = h.ammoTxt->text;
  h.hud->EnableUI(false);
  EXPECT_FALSE(h.hud->sceneObject().activeSelf());
  std::vector<size_t> detached = counts();
  for (size_t i = 0; i < attached.size(); ++i) EXPECT_EQ(detached[i], attached[i] - 1) << i;
  // Nothing reaches a switched-off HUD.
  h.player->SetHitPoints(10.0f);
  rifle.SetBulletsLeft(1);
  EXPECT_EQ(h.hpTxt->text, "100");
  EXPECT_EQ(h.ammoTxt->text, ammoBefore);

  h.hud->EnableUI(true);
  h.hud->EnableUI(false);
  h.hud->EnableUI(true);
  EXPECT_EQ(counts(), attached);
  h.player->SetHitPoints(10.0f);
  EXPECT_EQ(h.hpTxt->text, "10");
  EXPECT_EQ(h.hpTxt->color, kRed);
}

TEST(GameUI, ThePausePanelIsMadeHiddenAndThePauseButtonFreezesTheGameAndShowsIt) {
  Hud h;
  SceneObject* panel = h.hud->pauseScreen.get();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(h.hud->pauseScreenHandler.get(), nullptr);
  EXPECT_EQ(&h.hud->pauseScreenHandler->sceneObject(), panel);
  EXPECT_FALSE(panel->activeSelf()) << "hidden until the first pause";
  EXPECT_EQ(panel->transform().parent(), nullptr) << "a root of the level, not part of the HUD";
  EXPECT_EQ(Time::timeScale(), 1.0f);

  // Pressed as a finger would press it.
  ASSERT_TRUE(UiSystem::Get().ClickButton("PauseBtn"));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(panel->activeSelf());
  const double frozenAt = Time::time();
  h.engine.RunFrames(10);
  EXPECT_EQ(Time::time(), frozenAt) << "game time stands still while paused";

  // The panel's resume is its own business; the HUD's job ends at showing it.
  ASSERT_TRUE(UiSystem::Get().ClickButton("ResumeBtn"));
  h.engine.Frame();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(panel->activeSelf());

  // Switching the HUD off for a result screen leaves the panel to the level.
  h.hud->EnableUI(false);
  EXPECT_TRUE(h.hud->pauseScreen);
  Time::SetTimeScale(1.0f);
}

TEST(GameUI, WithoutAPausePanelThePauseButtonLeavesTheGameRunning) {
  test::LogCapture log;
  Hud h(false);
  EXPECT_TRUE(log.Contains("no pause panel template"));
  h.hud->PauseBtn_OnClick();
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace fl
