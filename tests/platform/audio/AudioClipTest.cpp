/*
 * Checks how sound files on disk become AudioClip objects and how loading fails. The first test
 * reads shipped clips; the others write small WAV files, built field by field, into a temporary
 * assets folder and point an engine at it. Clips are then loaded by a path without extension,
 * either directly or through a scene document. The two routes treat a missing file differently: a
 * direct load gives null and one log line, while a scene build fails with an error that names the
 * place in the document.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fl::test {
namespace {

TEST(ShippedClips, LoadByPathWithTheLengthFromTheirHeader) {
  Engine e;
  // The numbers belong to the files themselves, so replacing a clip means changing its row. Length
  // is frames over rate: 33075 / 22050 = 1.5 s.
  struct Case {
    const char* path;
    long long frames;
    int rate;
  } cases[] = {
      {"sounds/button_click", 992, 22050},
      {"sounds/plane_loop", 33075, 22050},
      {"sounds/music_menu", 246976, 11025},
  };
  for (const auto& c : cases) {
    auto clip = AudioClip::Load(c.path);
    ASSERT_TRUE(clip) << c.path;
    EXPECT_EQ(clip->frames(), c.frames) << c.path;
    EXPECT_EQ(clip->frequency(), c.rate) << c.path;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->bitsPerSample(), 16);
    EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(c.frames) / c.rate) << c.path;
    EXPECT_EQ(clip->assetPath(), c.path);
    EXPECT_EQ(AudioClip::Load(c.path), clip) << "one shared copy per path";
  }
}

// Gives the low `bytes` bytes of v, lowest first, as the number fields of a WAV file need them:
// Le(8000, 2) is 0x40 0x1f. Higher bytes are dropped.
std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

// A WAV file: RIFF header, optional extra chunk before the format, a format
// chunk and a data chunk that claims `claimed` bytes but holds `held`.
std::string Wav(uint16_t format, uint16_t channels, uint32_t rate, uint32_t claimed, uint32_t held,
                bool extraChunk = false) {
  // Bytes per frame, at two for each channel's 16-bit sample: 4 for stereo.
  uint16_t align = static_cast<uint16_t>(channels * 2);
  std::string body = "WAVE";
  // The size field says 3 while 4 bytes follow. A reader that skips only 3 lands on the padding
  // byte and misses the format chunk.
  if (extraChunk) body += "LIST" + Le(3, 4) + "abc" + std::string(1, '\0');  // odd size, padded
  // The announced 16 is the sum of the field sizes that follow it: 2 + 2 + 4 + 4 + 2 + 2.
  body += "fmt " + Le(16, 4) + Le(format, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) +
          Le(16, 2);
  body += "data" + Le(claimed, 4) + std::string(held, '\0');
  return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

class ClipFiles : public ::testing::Test {
 protected:
  ClipFiles() {
    std::filesystem::create_directories(dir.Path() / "sounds");
    Write("stereo", Wav(1, 2, 8000, 16000, 16000, true));     // 4000 frames: 0.5 s
    Write("cut_short", Wav(1, 1, 10000, 20000, 5000));       // holds 2500 frames of 10000
    Write("compressed", Wav(2, 1, 8000, 100, 100));
    // The 36 bytes kept are the 12 of the RIFF header and the 24 of the format chunk, so the cut
    // falls right before the data chunk.
    Write("no_data", Wav(1, 1, 8000, 0, 0).substr(0, 36));
    Write("text", "this is no sound");
    EngineOptions o;
    o.assetsRoot = dir.Path();
    engine = std::make_unique<Engine>(o);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.Path() / "sounds" / (name + ".wav"), std::ios::binary) << bytes;
  }
  std::string File(const std::string& name) const { return (dir.Path() / "sounds" / (name + ".wav")).string(); }
  // Declared before the engine, so the folder is there first and is destroyed after it.
  TempDir dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(ClipFiles, TheHeaderGivesFormatAndLength) {
  auto stereo = AudioClip::Load("sounds/stereo");
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->channels(), 2);
  EXPECT_DOUBLE_EQ(stereo->length(), 0.5);
  EXPECT_EQ(stereo->file(), dir.Path() / "sounds/stereo.wav");
  // The 5000 bytes held are 2500 frames, 0.25 s at 10000 a second. The 20000 claimed would make it
  // 1 s.
  auto cut = AudioClip::Load("sounds/cut_short");
  ASSERT_TRUE(cut);
  EXPECT_DOUBLE_EQ(cut->length(), 0.25) << "a file cut short plays what it holds";
}

TEST_F(ClipFiles, AFileThatIsNoPlayableSoundLoadsAsNoneWithALogLine) {
  struct Case {
    const char* path;
    std::string logged;
  } cases[] = {
      {"sounds/missing", "no sound file '" + File("missing") + "'"},
      {"sounds/text", File("text") + ": not a WAV file"},
      {"sounds/compressed", File("compressed") + ": compressed WAV data is not supported"},
      {"sounds/no_data", File("no_data") + ": no \"data\" chunk"},
      {"../sounds/stereo", "not a path inside the assets"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the lines of earlier cases out of the count.
    LogCapture log;
    EXPECT_EQ(AudioClip::Load(c.path), nullptr) << c.path;
    ASSERT_EQ(log.Lines().size(), 1u) << c.path;
    EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(std::string("sound '") + c.path + "'"), std::string::npos) << log.Lines()[0];
  }
}

TEST_F(ClipFiles, ASceneNamesItsClipsByPathAndAMissingOneIsAnErrorWhereItIsNamed) {
  std::vector<SceneObject*> roots;
  std::string err;
  Json ok = Json::parse(R"({"objects": [{"name": "S", "components": [
      {"type": "AudioSource", "clip": {"asset": "sounds/stereo"}}]}]})");
  ASSERT_TRUE(SceneLoader::BuildSceneJson(ok, "a.json", &roots, &err)) << err;
  // This compares pointers: the scene and a direct load must share one clip.
  EXPECT_EQ(roots[0]->GetComponent<AudioSource>()->clip(), AudioClip::Load("sounds/stereo"));

  roots.clear();
  Json missing = Json::parse(R"({"objects": [{"name": "S", "components": [
      {"type": "AudioSource", "clip": {"asset": "sounds/gone"}}]}]})");
  EXPECT_FALSE(SceneLoader::BuildSceneJson(missing, "a.json", &roots, &err));
  // The part after # leads to the faulty value by keys and array indexes.
  EXPECT_EQ(err, "a.json#/objects/0/components/0/clip: no sound file '" + File("gone") + "'");
}

}  // namespace
}  // namespace fl::test
