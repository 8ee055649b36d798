/*
 * Runs an engine whose sound goes through a DeferredAudio, with the callback that opens the device
 * held by the test: it answers false until ready is set, then gives either a NullAudioBackend or
 * an error. The tests start, change and stop voices through AudioSource on both sides of that
 * moment and step the engine to let the polls happen. They judge the outcome by the device's
 * voices and events and by how often the callback was asked.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/DeferredAudio.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

namespace fl::test {
namespace {

using Kind = NullAudioBackend::EventKind;

// The game plays through a device that is still opening; the test decides
// when it opens, and whether there is one at all.
class DeferredAudioTest : public ::testing::Test {
 protected:
  DeferredAudioTest() {
    EngineOptions o;
    o.seed = 3;
    engine = std::make_unique<Engine>(o);
    // The result says whether opening is over, not whether it worked: false means ask again, true
    // ends it with either *out filled or *error set and *out left as it was.
    auto deferred = std::make_unique<DeferredAudio>([this](std::unique_ptr<AudioBackend>* out, std::string* error) {
      ++polls;
      if (!ready) return false;
      if (hasDevice) {
        auto d = std::make_unique<NullAudioBackend>();
        // Taken before the move below, because ownership leaves through *out; the test keeps a
        // bare pointer for looking only.
        device = d.get();
        *out = std::move(d);
      } else {
        *error = "no sound device: nothing here";
      }
      return true;
    });
    audio = deferred.get();
    engine->InstallSystem<AudioBackend>(std::move(deferred));
  }

  AudioSource* MakeSource(const std::string& name, const std::shared_ptr<AudioClip>& clip, bool loop) {
    auto* s = SceneObject::Create(name)->AddComponent<AudioSource>();
    s->SetClip(clip);
    s->SetLoop(loop);
    return s;
  }

  std::unique_ptr<Engine> engine;
  DeferredAudio* audio = nullptr;
  NullAudioBackend* device = nullptr;
  // With these defaults a test begins while the device is still opening, and gets one unless it
  // clears hasDevice before setting ready.
  bool ready = false, hasDevice = true;
  int polls = 0;
  std::shared_ptr<AudioClip> music = AudioClip::Create("sounds/music_menu", 22.4);
  std::shared_ptr<AudioClip> wind = AudioClip::Create("sounds/wind", 8.0);
  std::shared_ptr<AudioClip> click = AudioClip::Create("sounds/button_click", 0.05);
};

TEST_F(DeferredAudioTest, VoicesStartedWhileTheDeviceOpensReachItWithTheirLatestStateInStartOrder) {
  SceneObject* ears = SceneObject::Create("Ears");
  ears->AddComponent<AudioListener>();
  ears->transform().SetPosition({1, 2, 3});
  AudioSource* menu = MakeSource("Music", music, true);
  menu->Play();
  AudioSource* windSource = MakeSource("Wind", wind, true);
  windSource->SetSpatial(true);
  windSource->Play();
  AudioSource* gone = MakeSource("Gone", click, true);
  gone->Play();
  engine->RunFrames(3);
  EXPECT_EQ(polls, 3) << "asked once a frame while opening";
  EXPECT_FALSE(audio->settled());

  // Changed and stopped before the device is there.
  menu->SetVolume(0.4f);
  windSource->transform().SetPosition({3, 0, 4});
  gone->Stop();
  engine->RunFrames(1);

  // This frame makes the fifth poll: three while opening, one after the changes, and this one,
  // which succeeds. The count checked at the end must still be five.
  ready = true;
  engine->RunFrames(1);
  ASSERT_TRUE(audio->settled());
  ASSERT_NE(device, nullptr);
  const auto voices = device->Voices();
  ASSERT_EQ(voices.size(), 2u) << "the stopped voice is not handed over";
  EXPECT_EQ(voices[0].clip, "sounds/music_menu");
  // Set after Play() but before the device existed, so the handover carries the state of that
  // moment and not the one at the start.
  EXPECT_FLOAT_EQ(voices[0].volume, 0.4f);
  EXPECT_EQ(voices[1].clip, "sounds/wind");
  EXPECT_TRUE(voices[1].spatial);
  EXPECT_EQ(voices[1].position, (Vector3{3, 0, 4}));
  std::vector<Kind> firstEvents;
  for (const auto& e : device->Events()) firstEvents.push_back(e.kind);
  ASSERT_GE(firstEvents.size(), 3u);
  EXPECT_EQ(firstEvents[0], Kind::Listener) << "the ears arrive before any placed voice";
  EXPECT_LT(voices[0].id, voices[1].id);

  // Once there, every call goes straight through, and nothing is asked again.
  menu->SetVolume(0.9f);
  menu->Pause();
  engine->RunFrames(2);
  EXPECT_EQ(polls, 5);
  ASSERT_EQ(device->Voices().size(), 2u);
  EXPECT_FLOAT_EQ(device->Voices()[0].volume, 0.9f);
  EXPECT_TRUE(device->Voices()[0].paused);
  // No frame runs between this stop and the check, so the device must lose the voice within the
  // call itself.
  windSource->Stop();
  EXPECT_EQ(device->Voices().size(), 1u);
}

TEST_F(DeferredAudioTest, WithoutADeviceTheGameGoesOnSilentAndStopsAsking) {
  hasDevice = false;
  AudioSource* menu = MakeSource("Music", music, true);
  menu->Play();
  engine->RunFrames(2);
  ready = true;
  engine->RunFrames(1);
  EXPECT_TRUE(audio->settled());
  EXPECT_EQ(audio->device(), nullptr);
  // Sounds go on being asked for; nothing holds them, nothing breaks.
  for (int i = 0; i < 50; ++i) {
    MakeSource("Click", click, false)->Play();
    menu->SetVolume(0.1f * (i % 10));
    engine->RunFrames(1);
  }
  menu->Stop();
  // Two polls answered false and the third ended the opening with an error; the fifty frames since
  // have added none.
  EXPECT_EQ(polls, 3);
  engine->DestroyAll();
}

}  // namespace
}  // namespace fl::test
