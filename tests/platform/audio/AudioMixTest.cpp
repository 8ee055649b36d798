/*
 * Checks what sources, one-shots and the listener make audible, by reading the voices and the
 * event log of a backend that only records. A test starts sounds through AudioSource or
 * AudioPlayback, steps the engine by frames of 1/60 s, and compares volumes, positions and the
 * order of events with what the mix should give. Clip lengths are chosen so that an ending falls
 * on a known frame, often checked one frame before and on the frame itself. The last two tests do
 * without the fixture: one needs an engine that has no backend yet, the other drives the backend
 * directly to fill its log.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"

namespace fl::test {
namespace {

using Kind = NullAudioBackend::EventKind;

// Frames of 1/60 s; clips made in code with lengths that are whole frames.
class AudioFixture : public ::testing::Test {
 protected:
  // The recording backend goes in before a sound can play, and `audio` is the test's view of it.
  // The clips below already exist at this point, since member initialisers run before this body;
  // creating a clip in code therefore needs no engine.
  AudioFixture() {
    EngineOptions o;
    o.seed = 3;
    engine = std::make_unique<Engine>(o);
    audio = NullAudioBackend::Use(*engine);
  }

  // Makes a source on an object of its own and leaves it silent; the test calls Play when its
  // other settings are in place.
  AudioSource* MakeSource(const std::string& name, const std::shared_ptr<AudioClip>& clip, bool loop = false) {
    auto* s = SceneObject::Create(name)->AddComponent<AudioSource>();
    s->SetClip(clip);
    s->SetLoop(loop);
    return s;
  }

  std::unique_ptr<Engine> engine;
  NullAudioBackend* audio = nullptr;
  std::shared_ptr<AudioClip> music = AudioClip::Create("sounds/music_menu", 22.4);
  // 0.05 s is 3 frames and the half-second clip below is 30; the counts in the tests rest on these
  // two lengths.
  std::shared_ptr<AudioClip> click = AudioClip::Create("sounds/button_click", 0.05);
  std::shared_ptr<AudioClip> half = AudioClip::Create("sounds/half_second", 0.5);
};

TEST_F(AudioFixture, WhatIsHeardIsVolumeTimesTheGlobalVolumeUnlessIgnoredAndNothingWhenMuted) {
  // Mute wins over everything, also over ignoring the global volume, as the row with 1, 0, true,
  // true shows. The row with 1.7 expects the level to be cut to 1.
  struct Case {
    float volume, global;
    bool ignoreGlobal, mute;
    float heard;
  } cases[] = {
      {0.5f, 0.5f, false, false, 0.25f}, {0.5f, 0.5f, true, false, 0.5f}, {0.8f, 0.0f, false, false, 0.0f},
      {0.8f, 0.0f, true, false, 0.8f},   {1.0f, 1.0f, false, true, 0.0f}, {1.0f, 0.0f, true, true, 0.0f},
      {1.7f, 1.0f, false, false, 1.0f},  // volumes stop at 1
  };
  for (const auto& c : cases)
    for (bool globalFirst : {true, false}) {
      // Set before the sound starts or changed while it plays: the same result.
      SCOPED_TRACE(testing::Message() << c.volume << " x " << c.global << (c.ignoreGlobal ? " ignored" : "")
                                      << (c.mute ? " muted" : "") << (globalFirst ? ", global set first" : ""));
      // In the second pass the sound starts at full global volume and the case's value arrives
      // only after Play, so a voice already running must follow the change.
      AudioListener::SetVolume(globalFirst ? c.global : 1.0f);
      AudioSource* s = MakeSource("Music", music, true);
      s->SetIgnoreListenerVolume(c.ignoreGlobal);
      s->SetVolume(c.volume);
      s->SetMute(c.mute);
      s->Play();
      if (!globalFirst) AudioListener::SetVolume(c.global);
      // A muted or zero-volume source still has its voice; it is only inaudible.
      ASSERT_EQ(audio->Voices().size(), 1u);
      EXPECT_FLOAT_EQ(audio->Voices()[0].volume, c.heard);
      EXPECT_EQ(audio->IsAudible("sounds/music_menu"), c.heard > 0);
      // Clears the source away so that the next pass again finds exactly one voice.
      engine->DestroyAll();
    }
  EXPECT_TRUE(audio->Voices().empty()) << "destroyed sources leave nothing playing";
}

TEST_F(AudioFixture, MutedMusicKeepsRunningAndResumesWhereItHasGot) {
  AudioSource* s = MakeSource("Music", music, true);
  s->SetVolume(0.6f);
  s->Play();
  engine->RunFrames(60);
  s->SetMute(true);
  EXPECT_FALSE(audio->IsAudible("sounds/music_menu"));
  EXPECT_TRUE(s->isPlaying());
  engine->RunFrames(120);
  s->SetVolume(0.3f);  // the level changes, nothing is heard yet
  EXPECT_FALSE(audio->IsAudible("sounds/music_menu"));
  s->SetMute(false);
  EXPECT_FLOAT_EQ(audio->AudibleVolume("sounds/music_menu"), 0.3f);
  EXPECT_EQ(audio->CountEvents(Kind::Start), 1u) << "never restarted";
  // 60 frames heard and 120 muted make 180, or 3 s: the position advances during mute as well.
  EXPECT_NEAR(s->playbackPosition(), 3.0, 1e-6);
}

TEST_F(AudioFixture, TheGlobalPauseHoldsEverySoundButThoseThatIgnoreIt) {
  AudioSource* musicSource = MakeSource("Music", music, true);
  musicSource->SetIgnoreListenerPause(true);
  musicSource->Play();
  AudioSource* voice = MakeSource("Sounds", half);
  voice->Play();
  engine->RunFrames(15);  // a quarter of a second of the half-second clip

  // A source held by the global pause still counts as playing, unlike one stopped by its own
  // Pause, and its remaining time is kept.
  AudioListener::SetPause(true);
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_TRUE(audio->IsAudible("sounds/music_menu"));
  EXPECT_FALSE(audio->IsAudible("sounds/half_second"));
  EXPECT_TRUE(voice->isPlaying()) << "held, not over";
  // Sounds started during the pause wait for it to end.
  AudioPlayback::PlayClipAtPoint(click, {1, 2, 3});
  EXPECT_FALSE(audio->IsAudible("sounds/button_click"));
  engine->RunFrames(120);  // two seconds held do not count towards the end
  EXPECT_TRUE(voice->isPlaying());

  AudioListener::SetPause(false);
  EXPECT_TRUE(audio->IsAudible("sounds/half_second"));
  EXPECT_TRUE(audio->IsAudible("sounds/button_click"));
  // 15 frames were played before the pause, so 14 more make 29 of the clip's 30 and the next one
  // ends it. The 120 frames of the pause are not in the sum.
  engine->RunFrames(14);
  EXPECT_TRUE(voice->isPlaying()) << "a frame of the clip is left";
  engine->RunFrames(1);
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_FALSE(audio->IsAudible("sounds/half_second"));
  EXPECT_TRUE(musicSource->isPlaying());
}

TEST_F(AudioFixture, ANonLoopingClipEndsAfterItsLengthOfRealTime) {
  AudioSource* once = MakeSource("Once", half);
  AudioSource* looped = MakeSource("Looped", click, true);
  // Set before the sounds start, so their whole length passes with game time standing still. If
  // playback counted scaled time, the clip would not end at frame 30.
  Time::SetTimeScale(0);  // a frozen game does not stop the sound
  once->Play();
  looped->Play();
  engine->RunFrames(29);
  EXPECT_TRUE(once->isPlaying());
  EXPECT_TRUE(audio->IsAudible("sounds/half_second"));
  engine->RunFrames(1);
  EXPECT_EQ(audio->CountEvents(Kind::Stop, "sounds/half_second"), 1u) << "the backend is told within the frame";
  EXPECT_FALSE(once->isPlaying());
  EXPECT_FALSE(audio->IsAudible("sounds/half_second"));
  // 600 frames are 200 rounds of the 3-frame click, so a loop that ended after some rounds would
  // very likely show.
  engine->RunFrames(600);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_TRUE(audio->IsAudible("sounds/button_click"));
}

TEST_F(AudioFixture, PauseHoldsASourceInPlaceAndPlayStartsAfresh) {
  AudioSource* s = MakeSource("Sounds", half);
  s->Play();
  engine->RunFrames(12);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(audio->IsAudible("sounds/half_second"));
  engine->RunFrames(60);
  s->UnPause();
  // Only the 12 frames before the pause count: 12 / 60 = 0.2 s. The 17 that follow bring the clip
  // to 29 of 30, so it is still playing when Play is called again.
  EXPECT_NEAR(s->playbackPosition(), 0.2, 1e-6);
  engine->RunFrames(17);
  EXPECT_TRUE(s->isPlaying());
  // Playing again replaces the clip under way: one voice, from the start.
  s->Play();
  EXPECT_EQ(audio->Voices().size(), 1u);
  EXPECT_EQ(audio->CountEvents(Kind::Start, "sounds/half_second"), 2u);
  // The voice that is replaced gets its own Stop event, so starts and stops stay paired: two
  // starts, one stop, one voice left.
  EXPECT_EQ(audio->CountEvents(Kind::Stop, "sounds/half_second"), 1u);
  EXPECT_NEAR(s->playbackPosition(), 0.0, 1e-9);
  // A new clip stops the old one; only Play starts it.
  s->SetClip(click);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_EQ(audio->Audible().size(), 1u);
  EXPECT_EQ(audio->Audible()[0].clip, "sounds/button_click");
}

TEST_F(AudioFixture, OneShotsAreRecordedWithTheirPositionAndEndByThemselves) {
  AudioListener::SetVolume(0.5f);
  VoiceId boom = AudioPlayback::PlayClipAtPoint(half, {10, 0, -4}, 0.8f);
  ASSERT_NE(boom, 0u);
  // Playing the shot has just logged its start, so that is the latest event; it is read before
  // other sounds add more.
  const auto& start = audio->Events().back();
  EXPECT_EQ(start.kind, Kind::Start);
  EXPECT_EQ(start.clip, "sounds/half_second");
  EXPECT_EQ(start.position, (Vector3{10, 0, -4}));
  // The shot's own 0.8 times the global 0.5.
  EXPECT_FLOAT_EQ(start.volume, 0.4f);
  EXPECT_TRUE(audio->Voices().at(0).spatial);
  // An id of 0 means that no voice was started, here for want of a clip.
  EXPECT_EQ(AudioPlayback::PlayClipAtPoint(nullptr, {}), 0u);

  // A source's one-shots play over its own clip and end with Stop.
  AudioSource* gun = MakeSource("Gun", music, true);
  gun->SetVolume(0.5f);
  gun->Play();
  gun->PlayOneShot(click, 0.5f);
  gun->PlayOneShot(click, 2.0f);
  // The shot at a point, the gun's looping music and its two clicks. One-shots from the same
  // source add voices and do not replace each other.
  EXPECT_EQ(audio->Voices().size(), 4u);
  // The first click comes to 0.5 x 0.5 x 0.5 = 0.125, so the 0.5 found here is the second one's. A
  // scale of 2 is therefore not itself cut to 1, which would give 0.25.
  EXPECT_FLOAT_EQ(audio->AudibleVolume("sounds/button_click"), 0.5f) << "0.5 x 0.5 global x 2";
  engine->RunFrames(3);
  EXPECT_FALSE(audio->IsAudible("sounds/button_click")) << "a 0.05 s click is over";
  gun->PlayOneShot(click);
  gun->Stop();
  EXPECT_FALSE(gun->isPlaying());
  EXPECT_FALSE(audio->IsAudible("sounds/button_click"));
  EXPECT_FALSE(audio->IsAudible("sounds/music_menu"));

  // With the 3 frames above this makes 30, the full length of the first shot. The gun's sounds
  // ended with Stop, so no voice is left.
  engine->RunFrames(27);
  EXPECT_FALSE(AudioPlayback::Get().IsLive(boom));
  EXPECT_TRUE(audio->Voices().empty());
}

// A battle: short and long shots started in turn. Those that end in one
// frame stop in the order they started and the rest play on in theirs.
TEST_F(AudioFixture, ShotsThatEndTogetherStopInTheirOrderAndTheOthersKeepTheirs) {
  std::vector<VoiceId> shortOnes, longOnes;
  // Even numbers start the 3-frame click and odd ones the 30-frame clip, so the voices that end
  // lie between voices that go on.
  for (int i = 0; i < 6; ++i) {
    const bool brief = i % 2 == 0;
    VoiceId id = AudioPlayback::PlayClipAtPoint(brief ? click : half, {static_cast<float>(i), 0, 0});
    ASSERT_NE(id, 0u);
    (brief ? shortOnes : longOnes).push_back(id);
  }
  // 6 frames are past the end of the short clips and far from the end of the long ones.
  engine->RunFrames(6);
  std::vector<VoiceId> stopped;
  for (const auto& e : audio->Events())
    if (e.kind == Kind::Stop) stopped.push_back(e.voice);
  EXPECT_EQ(stopped, shortOnes);
  std::vector<VoiceId> playing;
  for (const auto& v : audio->Voices()) playing.push_back(v.id);
  // Removing a voice must close the gap without reordering; filling the gap with the last voice
  // would fail here.
  EXPECT_EQ(playing, longOnes);
  for (VoiceId id : longOnes) EXPECT_TRUE(AudioPlayback::Get().IsLive(id));
  for (VoiceId id : shortOnes) EXPECT_FALSE(AudioPlayback::Get().IsLive(id));
}

TEST_F(AudioFixture, SpatialSourcesAndTheEarsReportWhereTheyAre) {
  SceneObject* camera = SceneObject::Create("Camera");
  camera->AddComponent<AudioListener>();
  AudioSource* plane = MakeSource("Plane", music, true);
  plane->SetSpatial(true);
  plane->transform().SetPosition({0, 50, 0});
  plane->Play();
  // The position is known from the start itself, before a frame has run.
  EXPECT_EQ(audio->Voices().at(0).position, (Vector3{0, 50, 0}));
  // Sends the first positions, so that the moves below are changes to voices and ears already
  // placed.
  engine->Frame();
  plane->transform().SetPosition({20, 50, 0});
  camera->transform().SetPosition({1, 2, 3});
  engine->Frame();
  EXPECT_EQ(audio->Voices().at(0).position, (Vector3{20, 50, 0}));
  EXPECT_EQ(audio->listenerPosition(), (Vector3{1, 2, 3}));
  // The count is taken after the moves were sent, so the 5 idle frames must add nothing to it.
  size_t moves = audio->CountEvents(Kind::Position);
  engine->RunFrames(5);
  EXPECT_EQ(audio->CountEvents(Kind::Position), moves) << "nothing sent while nothing moves";
  EXPECT_EQ(AudioListener::Current(), camera->GetComponent<AudioListener>());
  // An inactive object's listener no longer counts as the current one, even though the component
  // still exists.
  camera->SetActive(false);
  EXPECT_EQ(AudioListener::Current(), nullptr);
}

TEST_F(AudioFixture, ASourcePlaysOnlyWhileEnabledOnAnActiveObject) {
  std::vector<SceneObject*> roots;
  std::string err;
  Json doc = Json::parse(R"({"objects": [{"name": "AudioManager", "components": [
      {"type": "AudioSource", "clip": {"asset": "sounds/music_menu"}, "loop": true, "volume": 0.7,
       "playOnCreate": true, "ignoreListenerVolume": true, "ignoreListenerPause": true}]}]})");
  // Building only makes the objects and sets their fields. playOnCreate takes effect in Awaken, so
  // a scene that is built but not awakened stays silent.
  ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "a.json", &roots, &err)) << err;
  auto* s = roots[0]->GetComponent<AudioSource>();
  EXPECT_FALSE(s->isPlaying()) << "not before it is created";
  SceneLoader::Awaken(roots);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(audio->AudibleVolume("sounds/music_menu"), 0.7f);
  EXPECT_TRUE(s->ignoreListenerVolume());
  EXPECT_TRUE(s->ignoreListenerPause());

  // Deactivating ends the playback and does not merely hold it; what plays after reactivation is a
  // start made by playOnCreate.
  roots[0]->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_FALSE(s->isPlaying()) << "an inactive source cannot play";
  roots[0]->SetActive(true);
  EXPECT_TRUE(s->isPlaying()) << "playOnCreate starts it again";
  s->SetEnabled(false);
  EXPECT_TRUE(audio->Voices().empty());
}

// Uses a bare engine because the fixture would already have installed a backend. Reading the
// volume and pause state works before one exists.
TEST(AudioWithoutABackend, TheNullBackendIsInstalledWhenTheFirstSoundPlays) {
  Engine e;
  EXPECT_EQ(e.FindSystem<AudioBackend>(), nullptr);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_FALSE(AudioListener::pause());
  AudioPlayback::PlayClipAtPoint(AudioClip::Create("x", 1), {});
  // The cast gives null both when no backend was found and when it is of another type, so the
  // check below covers the two cases.
  auto* null = dynamic_cast<NullAudioBackend*>(e.FindSystem<AudioBackend>());
  ASSERT_NE(null, nullptr);
  EXPECT_TRUE(null->IsAudible("x"));
}

}  // namespace

// A long headless run keeps the latest events, oldest first, in a log of
// bounded size that takes up its recording again in order after a clear.
TEST(NullAudioLog, KeepsTheMostRecentEventsInOrderAndStartsAgainAfterAClear) {
  Engine engine{EngineOptions{}};
  NullAudioBackend* audio = NullAudioBackend::Use(engine);
  VoiceStart start;
  audio->StartVoice(1, start);
  // One start and kMaxEvents + 10 volume changes are 11 events too many, so the start and the
  // volumes 0 to 9 drop out. The oldest left is 10, which equals `extra`.
  const size_t extra = 10;
  for (size_t i = 0; i < NullAudioBackend::kMaxEvents + extra; ++i)
    audio->SetVoiceVolume(1, static_cast<float>(i));
  const auto& log = audio->Events();
  ASSERT_EQ(log.size(), NullAudioBackend::kMaxEvents);
  // The start and the first volumes have gone; the rest follow in order.
  EXPECT_EQ(log.front().kind, Kind::Volume);
  EXPECT_EQ(log.front().volume, static_cast<float>(extra));
  EXPECT_EQ(log.back().volume, static_cast<float>(NullAudioBackend::kMaxEvents + extra - 1));
  // Lies below the smallest volume sent, so the first comparison holds. As the volumes rise by 1,
  // any step out of order in the walk fails.
  float last = -1;
  size_t seen = 0;
  for (const auto& e : log) {
    EXPECT_GT(e.volume, last);
    last = e.volume;
    ++seen;
  }
  // Walking the log must visit as many events as size() reports, also once old events have been
  // dropped.
  EXPECT_EQ(seen, log.size());

  // The log was full and had dropped events before this, so the new events must come out from the
  // front again. Voice 1 was not stopped, so it needs no new start.
  audio->ClearEvents();
  EXPECT_TRUE(audio->Events().empty());
  audio->SetVoiceVolume(1, 0.25f);
  audio->StopVoice(1);
  ASSERT_EQ(audio->Events().size(), 2u);
  EXPECT_EQ(audio->Events().front().volume, 0.25f);
  EXPECT_EQ(audio->Events().back().kind, Kind::Stop);
}

}  // namespace fl::test
