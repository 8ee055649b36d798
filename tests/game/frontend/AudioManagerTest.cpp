/*
 * Checks AudioManager by what can be heard from a fake audio backend, which tells a clip that has
 * started from one that is audible. Each test boots the small front-end scene, asks the manager
 * for sounds or flips its switches, then runs frames, because a requested sound starts in a later
 * frame and not inside the call. The music and sound switches are also followed into the store,
 * where they must survive a new start.
 */
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "game/frontend/LevelLoader.h"
#include "game/presentation/AudioManager.h"
#include "platform/audio/AudioListener.h"

namespace fl {
namespace {

// The backend is asked about clips by these paths.
constexpr const char* kMusic = "sounds/music_menu";
constexpr const char* kClick = "sounds/button_click";
constexpr const char* kAttack = "sounds/attack";
constexpr const char* kAllyDown = "sounds/ally_down";
constexpr const char* kMoveOut = "sounds/move_out";
constexpr const char* kFollowMe = "sounds/follow_me";

using Kind = NullAudioBackend::EventKind;

class AudioManagerTest : public test::FrontendTest {
 protected:
  void Start() {
    Boot();
    Frames(1);
  }
  // Valid only after Start, since the instance comes with the Boot scene.
  AudioManager& Audio() { return *AudioManager::Instance(); }
  bool Heard(const char* clip) const { return audio_->IsAudible(clip); }
};

TEST_F(AudioManagerTest, TheStoredSwitchesAreAppliedAndWrittenBackAtStart) {
  struct Case {
    int storedMusic, storedSound;  // -1: never stored (a first launch)
    bool musicHeard;
    float globalVolume;
  };
  // The first case runs on the fresh store of a first launch.
  const Case cases[] = {{-1, -1, true, 1}, {0, 1, false, 1}, {1, 0, true, 0}, {0, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "music " << c.storedMusic << ", sound " << c.storedSound);
    // Drops the engine of the previous case, so each Start reads the switches anew; the store is
    // what carries over.
    engine_.reset();
    if (c.storedMusic >= 0) store_->SetInt("MusicState", c.storedMusic);
    if (c.storedSound >= 0) store_->SetInt("SoundState", c.storedSound);
    Start();
    EXPECT_EQ(Heard(kMusic), c.musicHeard);
    EXPECT_TRUE(Audio().musicSource->isPlaying()) << "muted music keeps running";
    EXPECT_EQ(AudioListener::volume(), c.globalVolume);
    // On the first launch nothing was stored, so finding 1 here shows that the default itself was
    // written at start.
    EXPECT_EQ(store_->GetInt("MusicState", -1), c.musicHeard ? 1 : 0);
    EXPECT_EQ(store_->GetInt("SoundState", -1), c.globalVolume > 0 ? 1 : 0);
  }
}

TEST_F(AudioManagerTest, AButtonSoundNeverStartsWithinTheRequest) {
  Start();
  audio_->ClearEvents();
  Audio().PlayBtnSound(0);
  EXPECT_EQ(audio_->CountEvents(Kind::Start, kClick), 0u);
  Frames(1);
  EXPECT_TRUE(Heard(kClick));

  // A zero delay plays on the next frame even with the game frozen; a
  // longer one waits for game time.
  Time::SetTimeScale(0);
  // Requested with a delay of 1 second while time is frozen. Three seconds of frames do not bring
  // it closer; once the scale is 1 again, 1.05 seconds are enough.
  Audio().PlayMoveOutSound(1);
  Audio().PlayAttackSound(0);
  Frames(1);
  EXPECT_TRUE(Heard(kAttack));
  RunSeconds(3);
  EXPECT_FALSE(Heard(kMoveOut));
  Time::SetTimeScale(1);
  RunSeconds(1.05);
  EXPECT_TRUE(Heard(kMoveOut));
}

TEST_F(AudioManagerTest, TheSoundSwitchSilencesEverythingButTheMusic) {
  Start();
  Audio().SetBGMusicVolume(0.6f);
  Audio().PlayBtnSound(0);
  Audio().EnableSound(false);  // the click was requested first, yet starts after
  Frames(1);
  // The click did start, so the switch silences sounds without cancelling them.
  EXPECT_EQ(audio_->CountEvents(Kind::Start, kClick), 1u);
  EXPECT_FALSE(Heard(kClick));
  EXPECT_FLOAT_EQ(audio_->AudibleVolume(kMusic), 0.6f);
  EXPECT_EQ(store_->GetInt("SoundState", -1), 0);

  Audio().PlayFollowMeSound(0);
  Frames(1);
  EXPECT_FALSE(Heard(kFollowMe));

  // Requested while sound is still off, and heard because the switch is on again by the time it
  // starts.
  Audio().PlayBtnSound(0);
  Audio().EnableSound(true);
  Frames(1);
  EXPECT_TRUE(Heard(kClick));
  EXPECT_EQ(store_->GetInt("SoundState", -1), 1);
}

TEST_F(AudioManagerTest, MusicOffKeepsItRunningAndOnResumesItAtTheLastVolume) {
  Start();
  RunSeconds(0.5);
  // Forgets the start of the music at boot, so that a count of 0 further down means it was not
  // restarted.
  audio_->ClearEvents();
  Audio().EnableMusic(false);
  // Changed while the music is off: it stays silent now, and 0.3 is the volume it comes back with.
  Audio().SetBGMusicVolume(0.3f);
  Frames(1);
  EXPECT_FALSE(Heard(kMusic));
  EXPECT_EQ(store_->GetInt("MusicState", -1), 0);
  // Read while the music is muted; a larger position later proves that it kept running in silence.
  const double position = Audio().musicSource->playbackPosition();
  RunSeconds(0.5);

  Audio().EnableMusic(true);
  Frames(1);
  EXPECT_FLOAT_EQ(audio_->AudibleVolume(kMusic), 0.3f);
  EXPECT_EQ(audio_->CountEvents(Kind::Start, kMusic), 0u) << "not restarted";
  EXPECT_GT(Audio().musicSource->playbackPosition(), position);
  EXPECT_EQ(store_->GetInt("MusicState", -1), 1);

  // Mute and unmute store nothing.
  Audio().MuteBGMusic();
  EXPECT_FALSE(Heard(kMusic));
  Audio().UnmuteBGMusic();
  EXPECT_TRUE(Heard(kMusic));
  EXPECT_EQ(store_->GetInt("MusicState", -1), 1);
}

TEST_F(AudioManagerTest, TheGlobalPauseHoldsTheSoundsButNotTheMusic) {
  Start();
  AudioListener::SetPause(true);  // the first seconds of a level
  Audio().PlayAttackSound(0);
  Frames(1);
  EXPECT_TRUE(Heard(kMusic));
  EXPECT_FALSE(Heard(kAttack));
  // The attack sound was requested during the pause and must be held, not lost.
  AudioListener::SetPause(false);
  Frames(1);
  EXPECT_TRUE(Heard(kAttack));
}

TEST_F(AudioManagerTest, ANewSoundReplacesTheOneThatIsPlaying) {
  Start();
  Audio().PlayAttackSound(0);
  Audio().PlayAllyDieSound(0);  // same frame: the second wins
  Frames(1);
  EXPECT_FALSE(Heard(kAttack));
  EXPECT_TRUE(Heard(kAllyDown));

  // The delay is 1 second: at 0.9 it has not started, at 0.9 + 0.15 = 1.05 it has, and it has
  // taken over from the ally sound.
  Audio().PlayMoveOutSound(1);
  RunSeconds(0.9);
  EXPECT_FALSE(Heard(kMoveOut));
  RunSeconds(0.15);
  EXPECT_TRUE(Heard(kMoveOut));
  EXPECT_FALSE(Heard(kAllyDown));
  Audio().PlayBtnSound(0);
  Frames(1);
  EXPECT_FALSE(Heard(kMoveOut));
  EXPECT_TRUE(Heard(kClick));
}

TEST_F(AudioManagerTest, AClickRequestedBeforeASceneChangeIsHeardAfterIt) {
  Start();
  // The delay reaches past the scene change, so the pending request has to survive the load
  // together with the manager.
  Audio().PlayBtnSound(0.05f);
  LevelLoader::Instance()->GoToMainMenu();
  Frames(1);
  ASSERT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
  EXPECT_FALSE(Heard(kClick));
  Frames(3);
  EXPECT_TRUE(Heard(kClick));
  EXPECT_TRUE(Heard(kMusic)) << "the music source survives the load with its manager";
}

}  // namespace
}  // namespace fl
