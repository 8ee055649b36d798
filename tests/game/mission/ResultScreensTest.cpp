/*
 * Plays short missions to their end and checks what the cleared and failed screens show, what
 * reaches the preference store and where the buttons lead. A typical test seeds the store, starts
 * a level from a plan, kills the wave and runs on. The clear is stored at the last kill, the
 * screen follows two game seconds later, and it freezes the game while its cash labels count up.
 * Two clocks therefore matter: Time::time() measures the delay and then stands still, while
 * Time::unscaledTime() measures the count-ups. Cash has to be seeded before StartLevel, and
 * anything meant to hold before the screen has to be checked within those two seconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MissionFixture.h"
#include "game/frontend/LevelLoader.h"
#include "game/hud/GameUI.h"
#include "game/mission/LevelClearScreen.h"
#include "game/mission/LevelFailScreen.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/ui/UiSystem.h"
#include "support/FullDisk.h"
#include "support/LogCapture.h"

namespace fl {
namespace {

using Conclusion = LevelManager::LevelConclusion;
using test::EnemyName;

// Adds to the mission fixture the readings these tests share (label texts, HUD, music volume) and
// two drivers, one to win a level and one to cross a scene change.
class ResultScreensTest : public test::MissionTest {
 protected:
  void SetUp() override { MarkBriefingSeen(); }

  // A missing object or Text gives a placeholder naming the label, so a comparison fails with a
  // readable message instead of dereferencing null. Callers that pass the result to std::stoi need
  // the label to exist and hold a number, since std::stoi throws on the placeholder.
  static std::string Label(const std::string& name) {
    SceneObject* o = AnyObject(name);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no label " + name + ">";
  }
  static bool HudShown() { return Manager().gameUI->sceneObject().activeSelf(); }
  static float MusicVolume() { return AudioManager::Instance()->musicSource->volume(); }

  // Clears a one-wave level and runs on until the cleared screen is up.
  void ClearLevel(int enemies) {
    RunUntilGameTime(0.6);
    // Only wave 0 is killed, so the plan must have one wave, and the argument must match its size
    // for the level to be cleared.
    for (int i = 0; i < enemies; ++i) Kill(EnemyName(0, i));
    Frames(1);
    RunGameSeconds(2.5);  // stops as the game freezes
  }

  // After a button that changes scenes (the load waits for the frame's end):
  // the new scene's first frame.
  void WaitForScene(const std::string& name) {
    // The click must have requested the load already. A failing ASSERT here leaves this helper but
    // not the test that called it.
    ASSERT_TRUE(SceneManager::LoadPending());
    ASSERT_TRUE(RunUntil([] { return !SceneManager::LoadPending(); }, 10));
    ASSERT_EQ(SceneManager::ActiveSceneName(), name);
    Frames(1);
    // The level's timing starts over in the new scene, so a later ClearLevel must not reckon from
    // the old start.
    start_ = Time::time();
    // Menu scenes have no LevelManager, so there is nothing to count in them.
    if (FindFirst<LevelManager>()) AttachCounters();
  }
};

TEST_F(ResultScreensTest, TheClearedScreenCountsUpOnRealTimeWhileTheGameIsFrozen) {
  store_->SetInt("Cash", 500);
  test::LevelPlan plan;
  plan.waves = {3};
  StartLevel(plan);
  RunUntilGameTime(0.6);
  // Three headshots and three kills give the sums checked below: 1000 for the clear, 30 for the
  // headshots, and 500 + 1000 + 30 = 1530 in total.
  for (int i = 0; i < 3; ++i) Headshot(EnemyName(0, i));
  for (int i = 0; i < 3; ++i) Kill(EnemyName(0, i));
  Frames(1);
  const double clearedAt = Time::time();
  // 1.9 and then 0.2 seconds bracket the two-second delay: nothing may show at 1.9, and the screen
  // must be up by 2.1.
  RunGameSeconds(1.9);
  EXPECT_EQ(CountObjects("LevelClearScreen"), 0);
  EXPECT_TRUE(HudShown());
  RunGameSeconds(0.2);

  ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_NEAR(Time::time() - clearedAt, 2.0, 0.02) << "two seconds of game time after the last kill";
  EXPECT_FALSE(HudShown());
  EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
  EXPECT_EQ(Label("TotalCashTxt"), "500") << "the cash before the reward";
  EXPECT_EQ(Label("HeadshotsTxt"), "HEADSHOTS (3)");

  // Every frame's labels, over six seconds of real time at 60 frames a second.
  struct Frame {
    // Unscaled seconds since the screen was found up, because game time stands still for the whole
    // recording.
    double real;
    std::string completion, headshots, total;
  };
  std::vector<Frame> seen;
  const double frozenAt = Time::time();
  const double shownAt = Time::unscaledTime();
  for (int i = 0; i < 360; ++i) {
    Frames(1);
    seen.push_back({Time::unscaledTime() - shownAt, Label("CompletionCashTxt"), Label("HeadshotsCashTxt"),
                    Label("TotalCashTxt")});
  }
  EXPECT_EQ(Time::time(), frozenAt) << "no game time passes behind the screen";

  // Takes a pointer to one of Frame's strings and gives the time of the first frame whose text
  // differs from the given one. If it never changes the result is -1, which fails the checks on
  // it.
  auto firstChange = [&](auto field, const std::string& from) {
    for (const Frame& f : seen)
      if (f.*field != from) return f.real;
    return -1.0;
  };
  auto firstShowing = [&](auto field, const std::string& value) {
    for (const Frame& f : seen)
      if (f.*field == value) return f.real;
    return -1.0;
  };
  // Folds runs of equal texts into one number each, so the list's length tells how many steps were
  // seen, and a sorted list means that the label never went down.
  auto values = [&](auto field) {
    std::vector<int> out;
    for (const Frame& f : seen)
      if (out.empty() || std::stoi(f.*field) != out.back()) out.push_back(std::stoi(f.*field));
    return out;
  };

  // Each count-up starts from its start value, climbs one step a frame for a
  // second and ends on its final value exactly; half a second apart.
  const std::vector<int> completion = values(&Frame::completion);
  EXPECT_EQ(completion.front(), 0);
  EXPECT_EQ(completion.back(), 1000);
  // A second at 60 frames moves 1000 by about 17 a frame, so nearly every frame shows a new
  // number; 55 leaves some slack. The headshot label has no such check, as a climb to 30 cannot
  // give that many different values.
  EXPECT_GE(completion.size(), 55u);
  EXPECT_TRUE(std::is_sorted(completion.begin(), completion.end()));
  const std::vector<int> headshots = values(&Frame::headshots);
  EXPECT_EQ(headshots.back(), 30);
  EXPECT_TRUE(std::is_sorted(headshots.begin(), headshots.end()));
  const std::vector<int> total = values(&Frame::total);
  EXPECT_EQ(total.front(), 500);
  EXPECT_EQ(total.back(), 1530);
  EXPECT_GE(total.size(), 55u);
  EXPECT_TRUE(std::is_sorted(total.begin(), total.end()));

  const double completionDone = firstShowing(&Frame::completion, "1000");
  const double totalStarts = firstChange(&Frame::total, "500");
  const double totalDone = firstShowing(&Frame::total, "1530");
  EXPECT_NEAR(firstChange(&Frame::completion, "0"), 0.5, 0.05);
  EXPECT_NEAR(completionDone, 1.5, 0.05);
  // With half-second gaps the completion runs from 0.5 to 1.5, the headshots from 2.0 to 3.0 and
  // the total from 3.5 to 4.5. A total that started straight after the completion would begin near
  // 2.0 and fail here.
  EXPECT_GT(totalStarts, completionDone + 1.0) << "the headshot reward counts in between";
  EXPECT_NEAR(totalDone, 4.5, 0.1);
  EXPECT_EQ(ThePrefs().CurrentCash(), 1530);
}

TEST_F(ResultScreensTest, AClearWithoutHeadshotsLeavesTheHeadshotLabelAsAuthored) {
  store_->SetInt("Cash", 200);
  test::LevelPlan plan;
  plan.waves = {1};
  StartLevel(plan);
  ClearLevel(1);
  ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
  // A marker planted before the counting begins. Even a count-up from 0 to 0 would overwrite it,
  // so its survival proves that the label was not written.
  AnyObject("HeadshotsCashTxt")->GetComponent<Text>()->text = "authored";
  EXPECT_EQ(Label("HeadshotsTxt"), "HEADSHOTS (0)");
  // 5.5 seconds at 60 frames, past the end of the total's count-up at about 4.5.
  Frames(330);
  EXPECT_EQ(Label("HeadshotsCashTxt"), "authored");
  EXPECT_EQ(Label("CompletionCashTxt"), "1000");
  EXPECT_EQ(Label("TotalCashTxt"), "1200");
}

// Runs the count-up coroutine alone on a screen made straight from the template, with time scale
// 0, so it can advance on real time alone. At 30 frames a second each step is about 33: 0, 33, 67
// and so on up to 1000, some 31 values. The bounds of 29 and 32 leave room for rounding at the
// last step.
TEST_F(ResultScreensTest, ACountUpOverOneSecondAtThirtyFramesShowsAboutThirtyValues) {
  StartLevel({});
  SceneObject* screen = Instantiate(Manager().levelClearScreenTemplate);
  ASSERT_NE(screen, nullptr);
  auto* view = screen->GetComponent<LevelClearScreen>();
  Time::SetTimeScale(0.0f);
  view->StartRoutine(view->IncrementCashCo(view->totalCashTxt, 0, 1000, 1.0f));
  std::vector<std::string> shown{view->totalCashTxt->text};
  // 40 frames are 1.33 seconds, enough to finish the one-second climb and to show that the value
  // then stays.
  for (int i = 0; i < 40; ++i) {
    engine_->Frame(1.0 / 30.0);
    if (shown.back() != view->totalCashTxt->text) shown.push_back(view->totalCashTxt->text);
  }
  EXPECT_EQ(shown.front(), "0") << "the first frame shows the start value";
  EXPECT_EQ(shown.back(), "1000");
  EXPECT_GE(shown.size(), 29u);
  EXPECT_LE(shown.size(), 32u);
}

// The value lies between from and to in proportion to timer / duration, and stops at the end
// value: 1.7 of 1.0 seconds still gives 1000. Halves go to the even neighbour, so 0 to 3 at half
// time is 1.5 and shows 2, while 0 to 5 is 2.5 and also shows 2, where rounding up would show 3.
TEST_F(ResultScreensTest, CountUpValuesRoundHalvesToEven) {
  struct Case {
    int from, to;
    float timer, duration;
    int value;
  };
  const Case cases[] = {
      {0, 1000, 0.0f, 1.0f, 0}, {0, 1000, 0.25f, 1.0f, 250}, {0, 3, 0.5f, 1.0f, 2},
      {0, 5, 0.5f, 1.0f, 2},    {0, 1000, 1.7f, 1.0f, 1000}, {500, 1530, 0.5f, 1.0f, 1015},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelClearScreen::CountUpValue(c.from, c.to, c.timer, c.duration), c.value)
        << c.from << "->" << c.to << " at " << c.timer;
}

TEST_F(ResultScreensTest, TheFailedScreenGivesTheReasonAndNothingIsStored) {
  struct Case {
    const char* name;
    const char* reason;
    double delay;
  };
  const Case cases[] = {
      {"killed", "You were killed by the enemies!", 2.0},
      {"dry", "You ran out of ammo!", 2.0},
      {"another conclusion", "", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh level, because the one before ended frozen with its fail screen up.
    StartLevel({});
    RunUntilGameTime(0.6);
    // Taken after the level has started, so that whatever starting it stores is not blamed on the
    // failure.
    const auto storedBefore = Stored();
    const std::string what = c.name;
    if (what == "killed") Player().ApplyDamage(1000.0f);
    if (what == "dry") {
      // Both weapons are emptied before the event is raised, so its listeners find no round left
      // in either. The event is raised by hand because no shot is fired here.
      for (WeaponHandler* w : {Manager().primaryWB.get(), Manager().secondaryWB.get()}) {
        w->SetBulletsLeft(0);
        w->SetAmmo(0);
      }
      Manager().primaryWB->AmmoFinished.Invoke(Manager().primaryWB.get());
    }
    // A failure with a conclusion that has no text of its own: the reason stays empty and the
    // screen comes without the two-second wait.
    if (what == "another conclusion") Manager().ConcludeMission(false, Conclusion::ALL_ENEMIES_KILLED);
    const double failedAt = Time::time();
    Frames(1);
    RunGameSeconds(3.0);  // stops as the game freezes

    ASSERT_EQ(CountObjects("LevelFailScreen"), 1);
    EXPECT_NEAR(Time::time() - failedAt, c.delay, 0.03);
    EXPECT_EQ(Label("ReasonTxt"), c.reason);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(HudShown());
    EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
    Frames(10);
    EXPECT_EQ(Stored(), storedBefore) << "a failed mission writes nothing";
    EXPECT_EQ(Manager().levelClearCash, 0);
  }
}

TEST_F(ResultScreensTest, TheLastKillStoresTheCashTheClearAndTheUnlockTogether) {
  test::LevelPlan plan;
  plan.waves = {1};
  StartLevel(plan);
  RunUntilGameTime(0.6);
  Kill(EnemyName(0, 0));
  Frames(1);
  // At the kill, before the screen: all three, committed.
  EXPECT_EQ(CountObjects("LevelClearScreen"), 0);
  // Nothing pending means that the cash, the clear and the unlock are already committed, so
  // leaving during the delay loses none of them.
  EXPECT_FALSE(store_->HasPendingWrites());
  EXPECT_EQ(Stored()["Cash"], "1000");
  EXPECT_EQ(Stored()["IsClearedLevelNumber0"], "1");
  EXPECT_EQ(Stored()["IsUnlockedLevelNumber1"], "1");
  RunGameSeconds(2.5);
  ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
  EXPECT_FALSE(Active("SaveNoticeTxt")) << "everything was saved";
  EXPECT_TRUE(ThePrefs().IsLevelCleared(0));
  EXPECT_TRUE(ThePrefs().IsLevelUnlocked(1));
  EXPECT_FALSE(PopupManager::Instance()->IsPopupVisible()) << "level 1 is still to clear";
  EXPECT_FALSE(ThePrefs().IsGameEndPopupShown());
}

TEST_F(ResultScreensTest, PausingAndGoingHomeInTheTwoSecondsAfterTheLastKillKeepsTheClear) {
  test::LevelPlan plan;
  plan.waves = {1};
  StartLevel(plan);
  RunUntilGameTime(0.6);
  Kill(EnemyName(0, 0));
  // Half a second at 60 frames, well inside the two-second delay.
  Frames(30);
  // The pause panel's Home: the game frozen, then the main menu, long
  // before the clear screen would have come up.
  Time::SetTimeScale(0.0f);
  LevelLoader::Instance()->GoToMainMenu();
  ASSERT_TRUE(RunUntil([] { return SceneManager::ActiveSceneName() == "MainMenu"; }, 10));
  // More than three seconds in the menu, longer than the delay, so a clear screen still on its way
  // would have appeared.
  Frames(200);
  EXPECT_EQ(CountObjects("LevelClearScreen"), 0);
  EXPECT_TRUE(ThePrefs().IsLevelCleared(0));
  EXPECT_TRUE(ThePrefs().IsLevelUnlocked(1));
  EXPECT_EQ(ThePrefs().CurrentCash(), 1000);
  EXPECT_FALSE(store_->HasPendingWrites());
}

TEST_F(ResultScreensTest, AFullDiskAtTheLastKillShowsTheClearScreenWithANoticeAndSavesOnceThereIsRoom) {
  // Opened again behind the shim, so that its writes can be refused.
  test::FullDisk::Install();
  // The service must let go of the old store before that store is destroyed, or it would be left
  // with a dangling pointer.
  PreferenceService::SetCurrent(nullptr);
  store_.reset();
  store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  PreferenceService::SetCurrent(store_.get());
  store_->SetInt("Cash", 500);

  test::LevelPlan plan;
  plan.waves = {1};
  StartLevel(plan);
  RunUntilGameTime(0.6);
  {
    // The disk counts as full while this object lives; the end of the block makes room again.
    test::FullDisk full;
    test::LogCapture log;
    Headshot(EnemyName(0, 0));
    Kill(EnemyName(0, 0));
    Frames(1);
    EXPECT_TRUE(store_->HasPendingWrites());
    EXPECT_EQ(log.Count("cannot store preferences"), 1u);
    RunGameSeconds(2.5);
    // The game goes on: frozen behind the clear screen, which counts up
    // the held result and says that it is not saved yet.
    ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(HudShown());
    EXPECT_TRUE(Active("SaveNoticeTxt"));
    EXPECT_EQ(Label("TotalCashTxt"), "500");
    Frames(400);
    // 500 + 1000 for the clear + 10 for one headshot. The screen and the preferences work from the
    // held values, although none of them is on disk yet.
    EXPECT_EQ(Label("TotalCashTxt"), "1510");
    EXPECT_TRUE(ThePrefs().IsLevelUnlocked(1)) << "the level selection would offer the next level";
    EXPECT_TRUE(Active("SaveNoticeTxt")) << "the disk is still full";
  }
  // Room again: within a couple of seconds the held clear is stored and
  // the notice goes.
  ASSERT_TRUE(RunUntil([this] { return !store_->HasPendingWrites(); }, 200));
  Frames(1);
  EXPECT_FALSE(Active("SaveNoticeTxt"));
  // The service lets go first, then the engine ends and the store closes. The store opened next
  // can thus find nothing but what reached the file.
  PreferenceService::SetCurrent(nullptr);
  engine_.reset();
  store_.reset();
  auto reopened = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  EXPECT_EQ(reopened->GetInt("Cash", 0), 1510);
  EXPECT_EQ(reopened->GetInt("IsClearedLevelNumber0", 0), 1);
  EXPECT_EQ(reopened->GetInt("IsUnlockedLevelNumber1", 0), 1);
}

TEST_F(ResultScreensTest, CashAtTheTopOfTheRangeStaysThereInsteadOfWrapping) {
  store_->SetInt("Cash", 2147483000);
  test::LevelPlan plan;
  plan.waves = {1};
  StartLevel(plan);
  RunUntilGameTime(0.6);
  Headshot(EnemyName(0, 0));
  Kill(EnemyName(0, 0));
  Frames(1);
  // 2147483000 + 1010 would pass the largest int, so the sum stops at 2147483647; wrapping would
  // turn it into a large debt.
  EXPECT_EQ(ThePrefs().CurrentCash(), 2147483647);
  RunGameSeconds(2.5);
  ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
  EXPECT_EQ(Label("TotalCashTxt"), "2147483000");
  Frames(400);
  // A 32-bit float cannot hold this number (the nearest is 2147483648), so the count-up has to end
  // on the integer itself.
  EXPECT_EQ(Label("TotalCashTxt"), "2147483647");
  // The lower end holds in the same way. The smallest int is written as a subtraction because
  // 2147483648 does not fit an int literal.
  EXPECT_EQ(Prefs::AddCash(-2147483000, -5000), -2147483647 - 1);
}

TEST_F(ResultScreensTest, ClearingTheLastLevelGreetsOnceAndAReplayPaysAgain) {
  // Level 0 is already cleared, so clearing level 1 completes the set and brings the popup.
  store_->SetInt("IsUnlockedLevelNumber0", 1);
  store_->SetInt("IsUnlockedLevelNumber1", 1);
  store_->SetInt("IsClearedLevelNumber0", 1);
  test::LevelPlan plan;
  plan.waves = {1};
  StartLevel(plan, 1);
  ClearLevel(1);
  ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
  EXPECT_TRUE(ThePrefs().IsLevelCleared(1));
  ASSERT_TRUE(PopupManager::Instance()->IsPopupVisible());
  PopupHandler& view = *PopupManager::Instance()->popupHandler;
  EXPECT_EQ(view.headingTxt->text, "Victory");
  EXPECT_EQ(view.msgTxt->text, "Every level cleared");
  EXPECT_EQ(view.positiveBtnTxt->text, "MORE GAMES");
  EXPECT_EQ(view.negativeBtnTxt->text, "RATE US");
  EXPECT_TRUE(view.closeBtn->sceneObject().activeSelf());
  EXPECT_TRUE(ThePrefs().IsGameEndPopupShown());
  EXPECT_EQ(ThePrefs().CurrentCash(), 1000);

  // The popup lies over the screen; its buttons answer in the frozen game.
  {
    test::LogCapture log;
    ASSERT_TRUE(UiSystem::Get().ClickButton("NegativeBtn"));
    Frames(1);
    EXPECT_FALSE(PopupManager::Instance()->IsPopupVisible());
    EXPECT_EQ(log.Count("open-address: "), 1u) << "RATE US opens the store page";
  }

  // Retry: the same level from its start, and the full reward again.
  ASSERT_TRUE(UiSystem::Get().ClickButton("RetryBtn"));
  WaitForScene("Level02");
  // The clear screen froze the game, so a retry that kept time scale 0 would never get its wave
  // going.
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(CountObjects("LevelClearScreen"), 0);
  ClearLevel(1);
  ASSERT_EQ(CountObjects("LevelClearScreen"), 1);
  // The second clear pays another 1000 although the level was already cleared.
  EXPECT_EQ(ThePrefs().CurrentCash(), 2000);
  EXPECT_FALSE(PopupManager::Instance()->IsPopupVisible()) << "the game-end popup comes once in the whole game";
}

TEST_F(ResultScreensTest, TheScreensButtonsLeadWhereTheySay) {
  struct Case {
    bool clear;
    const char* button;
    const char* scene;
  };
  const Case cases[] = {
      {true, "HomeBtn", "MainMenu"},  {true, "RetryBtn", "Level01"},  {true, "NextBtn", "LevelSelection"},
      {false, "HomeBtn", "MainMenu"}, {false, "RetryBtn", "Level01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clear ? "cleared " : "failed ") + c.button);
    test::LevelPlan plan;
    plan.waves = {1};
    StartLevel(plan);
    if (c.clear) {
      ClearLevel(1);
    } else {
      Player().ApplyDamage(1000.0f);
      RunGameSeconds(3.0);
    }
    ASSERT_EQ(CountObjects(c.clear ? "LevelClearScreen" : "LevelFailScreen"), 1);
    // Drops the sounds of the battle, so that the count below covers the button's click alone.
    audio_->ClearEvents();
    ASSERT_TRUE(UiSystem::Get().ClickButton(c.button));
    WaitForScene(c.scene);
    EXPECT_EQ(audio_->CountEvents(NullAudioBackend::EventKind::Start, "sounds/button_click"), 1u);
    EXPECT_EQ(CountObjects("LevelClearScreen") + CountObjects("LevelFailScreen"), 0);
  }
}

}  // namespace
}  // namespace fl
