/*
 * Runs a mission level through its opening seconds and checks, at chosen moments of game time,
 * what is hidden, held, shown and moving. Stored settings go in first, because StartLevel begins
 * the sequence; the tests then step the clock and read the scene through the fixture's accessors.
 * RunUntilGameTime takes a time on the game clock, so it serves only while that clock runs; Frames
 * carries the test through the freeze. One test follows the first launch with its briefing, one a
 * launch with the briefing already seen, and one the weapons and look settings the player starts
 * with.
 */
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/ui/UiSystem.h"

namespace fl {
namespace {

// The accessors look their object up on every call and keep nothing, so they stay right when a
// test starts another level.
class StartSequenceTest : public test::MissionTest {
 protected:
  static InputLocks& Input() { return *Manager().PlayerInput(); }
  static Vector3 PlayerAt() { return Player().transform().position(); }
  static Vector3 AllyAt() { return AnyObject("Ally0")->transform().position(); }
  static float MusicVolume() { return AudioManager::Instance()->musicSource->volume(); }
  static bool PopupUp() { return PopupManager::Instance()->IsPopupVisible(); }
  // Both enemies must be out, which fits a plan whose wave 0 has two, such as {2, 1}; wave 1 there
  // has one, so a single name is enough.
  static bool Wave0Shown() { return Active(test::EnemyName(0, 0)) && Active(test::EnemyName(0, 1)); }
  static bool Wave1Shown() { return Active(test::EnemyName(1, 0)); }
};

TEST_F(StartSequenceTest, FirstLaunchCoversLoadsTheFirstWaveBriefsAndMovesOnlyAfterGotIt) {
  test::LevelPlan plan;
  plan.waves = {2, 1};
  StartLevel(plan);

  // Under the cover: input off, every sound but the music held, and every
  // enemy hidden until its wave comes.
  EXPECT_EQ(CountObjects("LoadingScreen"), 1);
  EXPECT_FALSE(Input().enabled());
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_FALSE(Active(test::EnemyName(0, 0)));
  EXPECT_FALSE(Active(test::EnemyName(1, 0)));
  const Vector3 playerStart = PlayerAt();
  const Vector3 allyStart = AllyAt();

  // The two samples straddle the half-second mark, at 0.45 and 0.52, so a wave that comes too
  // early fails as surely as one that comes late.
  RunUntilGameTime(0.45);
  EXPECT_FALSE(Active(test::EnemyName(0, 0))) << "the first wave waits half a second";
  RunUntilGameTime(0.52);
  EXPECT_TRUE(Wave0Shown());
  EXPECT_FALSE(Wave1Shown()) << "only the first wave";
  // The counter is one ahead of the wave index in EnemyName: it reads 1 while wave 0 is out.
  EXPECT_EQ(Spawner().waveCounter, 1);

  RunUntilGameTime(1.95);
  EXPECT_EQ(CountObjects("LoadingScreen"), 1);
  EXPECT_FALSE(Input().enabled());
  RunUntilGameTime(2.0);
  EXPECT_EQ(CountObjects("LoadingScreen"), 0) << "the cover lasts two seconds";
  EXPECT_TRUE(Input().enabled());
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_FLOAT_EQ(MusicVolume(), 0.2f);
  EXPECT_FALSE(PopupUp());
  EXPECT_FALSE(ThePrefs().IsStartPopupShown());

  RunUntilGameTime(2.45);
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  RunUntilGameTime(2.5);
  // An assertion that ends the test, since the lines below read the popup's texts and click its
  // button.
  ASSERT_TRUE(PopupUp()) << "the briefing comes 2.5 s after the start";
  EXPECT_EQ(Time::timeScale(), 0.0f);
  PopupHandler& view = *PopupManager::Instance()->popupHandler;
  EXPECT_EQ(view.headingTxt->text, "Briefing");
  EXPECT_EQ(view.msgTxt->text, "Hold the line");
  EXPECT_EQ(view.positiveBtnTxt->text, "GOT IT");
  // With these two inactive, the positive button is the one left to answer with.
  EXPECT_FALSE(view.negativeBtn->sceneObject().activeSelf());
  EXPECT_FALSE(view.closeBtn->sceneObject().activeSelf());
  EXPECT_TRUE(ThePrefs().IsStartPopupShown()) << "recorded once the briefing routine has run";

  // The orders have been given, but nobody moves while the game is frozen.
  Frames(120);
  // Exact equality, without a tolerance: at time scale 0 not even a small drift is accepted.
  EXPECT_EQ(PlayerAt(), playerStart);
  EXPECT_EQ(AllyAt(), allyStart);
  EXPECT_TRUE(PopupUp());

  // The button is found by its object name, not by its "GOT IT" label.
  ASSERT_TRUE(UiSystem::Get().ClickButton("PositiveBtn"));
  Frames(1);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(audio_->CountEvents(NullAudioBackend::EventKind::Start, "sounds/button_click"), 1u);
  RunGameSeconds(1.0);
  EXPECT_GT(PlayerAt().z, playerStart.z + 0.5f) << "the player sets off once the game runs again";
  EXPECT_GT(Vector3::Distance(AllyAt(), allyStart), 0.5f);
}

TEST_F(StartSequenceTest, LaterLaunchesSkipTheBriefingAndSetOffAfterTheCover) {
  MarkBriefingSeen();
  StartLevel({});
  const Vector3 playerStart = PlayerAt();
  const Vector3 allyStart = AllyAt();

  RunUntilGameTime(1.95);
  EXPECT_EQ(PlayerAt(), playerStart);
  EXPECT_EQ(AllyAt(), allyStart);
  EXPECT_FALSE(Mover().continueMoving);

  // Past 2.5 s, when a first launch would have its popup, so its absence here means the briefing
  // was skipped and not merely late.
  RunUntilGameTime(2.6);
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(Mover().continueMoving);
  RunUntilGameTime(3.5);
  EXPECT_GT(PlayerAt().z, playerStart.z + 0.5f);
  EXPECT_GT(Vector3::Distance(AllyAt(), allyStart), 0.5f);
  EXPECT_EQ(audio_->CountEvents(NullAudioBackend::EventKind::Start, "sounds/follow_me"), 1u);
}

TEST_F(StartSequenceTest, ThePlayerCarriesExactlyTheSelectedAndTheSecondaryWeaponFull) {
  struct Case {
    const char* stored;
    const char* selected;  // what the player carries
    int magazine, reserve, damage;
  };
  // Catalogue values of the shipped Carbine and SMG; the Pistol is the
  // secondary. A stored name the catalogue does not know (another letter
  // case, a weapon that is gone) is the default weapon, never the rack
  // template's whole unbought arsenal.
  const Case cases[] = {{"Carbine", "Carbine", 30, 180, 24},
                        {"SMG", "SMG", 35, 280, 17},
                        {"smg", "Carbine", 30, 180, 24},
                        {"RayGun", "Carbine", 30, 180, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The previous case's engine goes before the store is rewritten, so each level starts from its
    // own settings.
    engine_.reset();
    store_->SetString("SelectedWeapon", c.stored);
    store_->SetFloat("AimSensitivity", 2.5f);
    MarkBriefingSeen();
    StartLevel({});

    PlayerWeaponRack& rack = *Manager().PlayerRack();
    for (const Ref<SceneObject>& slot : rack.weaponOrder) {
      WeaponHandler* w = slot ? slot->GetComponent<WeaponHandler>() : nullptr;
      if (!w) continue;
      // Checked both ways: for "SMG" the Carbine must not be owned, and for "smg" the SMG must not
      // be.
      const bool carried = slot->name() == c.selected || slot->name() == "Pistol";
      EXPECT_EQ(w->haveWeapon, carried) << slot->name();
    }
    WeaponHandler& primary = *Manager().primaryWB;
    EXPECT_EQ(primary.sceneObject().name(), c.selected);
    EXPECT_EQ(primary.BulletsLeft(), c.magazine);
    EXPECT_EQ(primary.bulletsPerClip, c.magazine);
    EXPECT_EQ(primary.bulletsToReload, c.magazine);
    // The first magazine is not taken out of the reserve: the Carbine starts with 30 loaded and
    // 180 more, 210 rounds in all.
    EXPECT_EQ(primary.Ammo(), c.reserve);
    EXPECT_EQ(primary.damage, c.damage);
    WeaponHandler& secondary = *Manager().secondaryWB;
    EXPECT_EQ(secondary.sceneObject().name(), "Pistol");
    EXPECT_EQ(secondary.BulletsLeft(), 12);
    EXPECT_EQ(secondary.Ammo(), 72);
    EXPECT_FLOAT_EQ(secondary.shotSpread, 0.035f);

    AimLook& look = *Manager().PlayerLook();
    // One stored value feeds both the touch and the general sensitivity.
    EXPECT_FLOAT_EQ(look.touchSensitivity, 2.5f);
    EXPECT_FLOAT_EQ(look.sensitivity, 2.5f);

    // The selected weapon is put in the player's hands after the cover.
    RunUntilGameTime(3.0);
    ASSERT_NE(rack.CurrentWeapon(), nullptr);
    EXPECT_EQ(rack.CurrentWeapon()->sceneObject().name(), c.selected);
  }
}

}  // namespace
}  // namespace fl
