/*
 * Checks how picture files become sprites, both loaded directly by path and named in a scene. The
 * fixture writes small files into a temporary assets folder and starts an engine on it; the
 * pictures are bare PNG headers, since the tests look at sizes and identity, not pixels. A failed
 * direct load gives null and one log line, while a failed scene build returns false and puts the
 * reason in its error string.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fl::test {
namespace {

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // anything loads them.
  std::ofstream(p, std::ios::binary) << bytes;
}

// The first 33 bytes of a PNG: the signature and a whole IHDR chunk.
std::string PngHeader(uint32_t w, uint32_t h) {
  std::string s = "\x89PNG\r\n\x1a\n";
  // The explicit length of 4 is needed because the literal starts with NUL bytes, which would
  // otherwise end the string at once. 0x0d is the chunk's data length, 13.
  s += std::string("\0\0\0\x0d", 4) + "IHDR";
  // PNG stores numbers with the high byte first: a width of 64 becomes 00 00 00 40.
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  // Eight bits per channel, RGBA, then zero for compression, filter and interlace. Four zero bytes
  // stand in the checksum's place; no CRC is computed.
  s += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
  return s;
}

class SpriteFiles : public ::testing::Test {
 protected:
  SpriteFiles() {
    WriteFile(dir.Path() / "images/flag.png", PngHeader(64, 32));
    WriteFile(dir.Path() / "images/notes.png", "just some text, no picture in it");
    WriteFile(dir.Path() / "images/empty.png", PngHeader(0, 32));
    EngineOptions o;
    o.assetsRoot = dir.Path();
    engine = std::make_unique<Engine>(o);
  }
  // Declared before the engine, so it is destroyed after it and the folder outlasts its user.
  TempDir dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(SpriteFiles, APictureIsLoadedByPathWithTheSizeFromItsHeader) {
  auto flag = Sprite::Load("images/flag");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->width(), 64);
  EXPECT_EQ(flag->height(), 32);
  EXPECT_FLOAT_EQ(flag->aspect(), 2.0f);
  EXPECT_EQ(flag->file(), dir.Path() / "images/flag.png");
  EXPECT_EQ(flag->assetPath(), "images/flag");
  EXPECT_EQ(Sprite::Load("images/flag"), flag) << "one shared copy per path";
}

TEST_F(SpriteFiles, AFileThatIsNoPictureLoadsAsNoneWithALogLine) {
  struct Case {
    const char* path;
    std::string logged;
  } cases[] = {
      {"images/missing", "no picture file '" + (dir.Path() / "images/missing.png").string() + "'"},
      {"images/notes", (dir.Path() / "images/notes.png").string() + ": not a PNG file"},
      {"images/empty", (dir.Path() / "images/empty.png").string() + ": PNG header gives a size of 0x32"},
      {"../outside", "not a path inside the assets"},
      {"/etc/passwd", "not a path inside the assets"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the single line counted below belongs to this load alone.
    LogCapture log;
    EXPECT_EQ(Sprite::Load(c.path), nullptr) << c.path;
    ASSERT_EQ(log.Lines().size(), 1u) << c.path;
    EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.path), std::string::npos) << "names what was asked for";
  }
}

TEST_F(SpriteFiles, SceneImagesNameTheirPicturesByPath) {
  std::vector<SceneObject*> roots;
  std::string err;
  Json ok = Json::parse(R"({"objects": [{"name": "Icon", "components": [
      {"type": "Image", "sprite": {"asset": "images/flag"}, "preserveAspect": true}]}]})");
  ASSERT_TRUE(SceneLoader::BuildSceneJson(ok, "s.json", &roots, &err)) << err;
  EXPECT_EQ(roots[0]->GetComponent<Image>()->sprite, Sprite::Load("images/flag"));

  roots.clear();
  Json missing = Json::parse(R"({"objects": [{"name": "Icon", "components": [
      {"type": "Image", "sprite": {"asset": "images/nope"}}]}]})");
  EXPECT_FALSE(SceneLoader::BuildSceneJson(missing, "s.json", &roots, &err));
  // The error leads with the scene file and the JSON path of the field that named the picture.
  EXPECT_EQ(err, "s.json#/objects/0/components/0/sprite: no picture file '" +
                     (dir.Path() / "images/nope.png").string() + "'");
}

}  // namespace
}  // namespace fl::test
