// The files a scene names, read on worker threads while it is built (its
// templates, data assets and what those name in turn): the build sees the
// same assets, errors and log lines as when each file is read on the main
// thread the first time it is asked for, and no file is read twice.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "TestTypes.h"
#include "platform/engine/SceneManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fl::test {
namespace {

namespace fs = std::filesystem;

// A file asset that counts how often each file is read; a file whose text
// begins with "bad" does not load.
class CountedFile : public Asset {
 public:
  std::string text;
  static void Reflect(Reflector<CountedFile>&) {}
};

std::mutex countsMutex;
std::map<std::string, int> readCounts;

std::shared_ptr<Asset> LoadCountedFile(const AssetFiles& files, const std::string& path, std::string* error) {
  std::ifstream in;
  fs::path file;
  if (!files.OpenRawFile(path, ".cnt", "counted file", in, file, error)) return nullptr;
  {
    std::lock_guard<std::mutex> lock(countsMutex);
    ++readCounts[path];
  }
  std::string text{std::istreambuf_iterator<char>(in), {}};
  if (text.rfind("bad", 0) == 0) {
    *error = files.DisplayPath(file) + ": " + text;
    return nullptr;
  }
  auto a = std::make_shared<CountedFile>();
  a->text = text;
  return a;
}

const bool countedRegistered [[maybe_unused]] =
    TypeRegistry::Get().RegisterFileAsset<CountedFile>("CountedFile", ".cnt", &LoadCountedFile);

// A data asset that names a file of its own.
class CountedFileList : public Asset {
 public:
  std::shared_ptr<CountedFile> file;
  static void Reflect(Reflector<CountedFileList>& r) { r.Field("file", &CountedFileList::file); }
};
FL_REGISTER_ASSET(CountedFileList)

class CountedFileHolder : public Component {
 public:
  std::shared_ptr<CountedFile> file;
  std::shared_ptr<CountedFileList> list;
  static void Reflect(Reflector<CountedFileHolder>& r) {
    r.Field("file", &CountedFileHolder::file);
    r.Field("list", &CountedFileHolder::list);
  }
};
FL_REGISTER_COMPONENT(CountedFileHolder)

// What a load left behind, to compare one way of loading with the other.
struct Outcome {
  bool ok = false;
  std::string error;
  Lines log;
  Lines texts;            // each holder's file and its list's, in scene order ("-" for none)
  bool shared = true;     // holders of one path hold one asset
  std::map<std::string, int> reads;
  bool operator==(const Outcome&) const = default;
};

std::string Holder(const std::string& name, const std::string& path) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "CountedFileHolder", "file": {"asset": ")" + path +
         R"("}}]})";
}
std::string ListHolder(const std::string& name, const std::string& list) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "CountedFileHolder", "list": {"asset": ")" + list +
         R"("}}]})";
}

class SceneFileLoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Root() / "scenes");
    fs::create_directories(Root() / "files");
    fs::create_directories(Root() / "Templates");
    fs::create_directories(Root() / "Resources" / "Lists");
    Write("build.json",
          R"({"scenes": ["Good", "Bad", "Missing", "Later", "BadTemplate", "BadList", "BrokenInList"]})");
    for (const char* name : {"a", "b", "c", "d", "e"}) Write(std::string("files/") + name + ".cnt", name);
    Write("files/broken.cnt", "bad: cut short");
    // A template names a file too, and one the scene names as well.
    Write("Templates/Holder.json", R"({"name": "Inner", "children": [)" + Holder("InTemplate", "files/b") + ", " +
                                       Holder("InTemplate2", "files/e") + ", " + ListHolder("InTemplate3", "Lists/F") +
                                       "]}");
    // A data asset names a file, and is named from the template only.
    Write("Resources/Lists/F.json", R"({"type": "CountedFileList", "file": {"asset": "files/f"}})");
    Write("files/f.cnt", "f");
    Scene("Good", {Holder("A", "files/a"), Holder("A2", "files/a"), R"({"template": "Templates/Holder"})",
                   Holder("B", "files/b"), Holder("C", "files/c"), Holder("D", "files/d")});
    // Files that are not JSON, read ahead, are reported as a read on the spot reports them.
    Write("Templates/Cut.json", R"({"name": "Cut", "children": [)");
    Scene("BadTemplate", {Holder("A", "files/a"), R"({"template": "Templates/Cut"})", Holder("B", "files/b")});
    Write("Resources/Lists/Cut.json", R"({"type": "CountedFileList", "file": )");
    Scene("BadList", {Holder("A", "files/a"), ListHolder("L", "Lists/Cut"), Holder("B", "files/b")});
    Write("Resources/Lists/Broken.json", R"({"type": "CountedFileList", "file": {"asset": "files/broken"}})");
    Scene("BrokenInList", {Holder("A", "files/a"), ListHolder("L", "Lists/Broken"), Holder("B", "files/b")});
    Scene("Bad", {Holder("A", "files/a"), Holder("Broken", "files/broken"), Holder("C", "files/c"),
                  Holder("D", "files/d")});
    Scene("Missing", {Holder("A", "files/a"), Holder("None", "files/none"), Holder("B", "files/b")});
    Scene("Later", {Holder("C", "files/c")});
  }

  fs::path Root() const { return dir.Path() / "assets"; }
  void Write(const std::string& file, const std::string& text) { std::ofstream(Root() / file) << text; }
  void Scene(const std::string& name, const std::vector<std::string>& objects) {
    std::string json = R"({"objects": [)";
    for (size_t i = 0; i < objects.size(); ++i) json += (i ? ", " : "") + objects[i];
    Write("scenes/" + name + ".json", json + "]}");
  }

  // Loads the scenes one after another in a fresh engine with `threads`
  // workers; the outcome of the last.
  Outcome Load(int threads, const std::vector<std::string>& scenes) {
    {
      std::lock_guard<std::mutex> lock(countsMutex);
      readCounts.clear();
    }
    EngineOptions options;
    options.assetsRoot = Root();
    Engine engine(options);
    Assets::SetLoadThreads(threads);
    Outcome out;
    LogCapture log;
    for (const std::string& scene : scenes) {
      out.error.clear();
      out.ok = SceneManager::LoadSceneNow(scene, &out.error);
    }
    out.log = log.Lines();
    std::map<std::string, const CountedFile*> byPath;
    for (CountedFileHolder* h : FindAll<CountedFileHolder>()) {
      out.texts.push_back((h->file ? h->file->text : "-") + "/" +
                          (h->list ? (h->list->file ? h->list->file->text : "?") : "-"));
      if (!h->file) continue;
      auto [at, fresh] = byPath.emplace(h->file->assetPath(), h->file.get());
      if (!fresh && at->second != h->file.get()) out.shared = false;
    }
    std::lock_guard<std::mutex> lock(countsMutex);
    out.reads = readCounts;
    return out;
  }

  TempDir dir;
};

TEST_F(SceneFileLoadsTest, WorkersChangeNothingTheBuildSees) {
  struct Case {
    std::vector<std::string> scenes;
    bool ok;
    std::string error;  // the start of it
  } cases[] = {
      {{"Good"}, true, ""},
      // The build stops at the broken file, as it always did, and says why.
      {{"Bad"}, false, "assets/files/broken.cnt: bad: cut short"},
      {{"Missing"}, false, "assets/scenes/Missing.json#/objects/1/components/0/file: no counted file"},
      {{"BadTemplate"}, false, "assets/scenes/BadTemplate.json#/objects/1/template: assets/Templates/Cut.json: not valid JSON"},
      {{"BadList"}, false, "assets/Resources/Lists/Cut.json: not valid JSON"},
      {{"BrokenInList"}, false, "assets/files/broken.cnt: bad: cut short"},
  };
  for (const Case& c : cases) {
    const Outcome alone = Load(0, c.scenes);
    const Outcome workers = Load(3, c.scenes);
    const std::string what = c.scenes.back();
    EXPECT_EQ(alone.ok, c.ok) << what << ": " << alone.error;
    EXPECT_EQ(alone.error.rfind(c.error, 0), 0u) << what << ": " << alone.error;
    EXPECT_EQ(workers.ok, alone.ok) << what;
    EXPECT_EQ(workers.error, alone.error) << what;
    EXPECT_EQ(workers.log, alone.log) << what;
    EXPECT_EQ(workers.texts, alone.texts) << what;
    EXPECT_TRUE(workers.shared) << what;
    for (const auto& [path, reads] : workers.reads) EXPECT_EQ(reads, 1) << what << ": " << path << " read again";
  }
  const Outcome good = Load(3, {"Good"});
  EXPECT_EQ(good.texts, (Lines{"a/-", "a/-", "b/-", "e/-", "-/f", "b/-", "c/-", "d/-"}));
  EXPECT_EQ(good.reads.size(), 6u) << "every file the scene, its template and its data asset name, each once";
}

// A file read ahead for a build that failed before it asked for it is not
// kept: changed on disk before the next load, it is read as it now stands.
TEST_F(SceneFileLoadsTest, AFileTheBuildNeverAskedForIsReadAgainLater) {
  for (int threads : {0, 3}) {
    std::ofstream(Root() / "files" / "c.cnt") << "c";
    EngineOptions options;
    options.assetsRoot = Root();
    Engine engine(options);
    Assets::SetLoadThreads(threads);
    std::string error;
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadSceneNow("Bad", &error));
    std::ofstream(Root() / "files" / "c.cnt") << "c, changed";
    ASSERT_TRUE(SceneManager::LoadSceneNow("Later", &error)) << error;
    auto holders = FindAll<CountedFileHolder>();
    ASSERT_EQ(holders.size(), 1u);
    ASSERT_TRUE(holders[0]->file);
    EXPECT_EQ(holders[0]->file->text, "c, changed") << threads << " workers";
  }
}

}  // namespace
}  // namespace fl::test
