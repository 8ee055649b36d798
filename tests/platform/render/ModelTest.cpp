/*
 * Checks model loading, clip sampling and the reading of a scene's models on worker threads. Some
 * tests walk the shipped .glb files under the asset root; others build a tiny glTF binary in
 * memory, Floats making the raw data, Triangle the JSON around it and Glb the container. The last
 * argument of Model::Parse picks the quick or the general reader, so the parsing cases run through
 * both and expect the same outcome. The asset root is shared static state, so a test that moves it
 * has to read its shipped files first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/render/Model.h"
#include "platform/render/ModelRenderer.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened yields an empty string, not an error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Looks the root up on every call, so after Assets::SetRoot it names the new root's folder.
fs::path Shipped() { return Assets::Root() / "models"; }

// Every model the game ships loads, stands where its family says, and the
// clips the game plays by name are there with their events inside them.
TEST(Model, EveryShippedModelLoadsWithSaneBoundsAndClips) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(Shipped())) {
    // Passes over the .clips.json files that sit beside the models.
    if (entry.path().extension() != ".glb") continue;
    std::string name = entry.path().stem().string();
    std::string error;
    // The name is relative to the asset root and has no extension; the loader adds it.
    auto asset = Model::LoadFile("models/" + name, &error);
    ASSERT_TRUE(asset) << error;
    // A borrowed pointer, valid while asset lives, which is to the end of this pass.
    auto* model = static_cast<Model*>(asset.get());
    ++seen;
    // A model flattened along an axis, or one with no geometry, would fall below the 0.05 limit on
    // some side.
    Vector3 size = model->boundsMax - model->boundsMin;
    EXPECT_GT(size.x, 0.05f) << name;
    EXPECT_GT(size.y, 0.05f) << name;
    EXPECT_GT(size.z, 0.05f) << name;
    for (const auto& clip : model->clips) {
      EXPECT_GT(clip.length, 0) << name << " " << clip.name;
      // The millisecond of slack allows for rounding in an event placed right at the end of its
      // clip.
      for (const auto& ev : clip.events) EXPECT_LE(ev.time, clip.length + 1e-3f) << name << " " << clip.name;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("FP_", 0) == 0) {
      for (const char* clip : {"idle", "fire", "reload", "lower", "raise", "aim"})
        EXPECT_TRUE(model->FindClip(clip)) << name << " lacks " << clip;
    }
  }
  // Without a lower limit, an empty or misplaced folder would pass with nothing checked.
  EXPECT_GE(seen, 30);
}

TEST(Model, SoldiersStandOnTheGroundFacingForwardWithEveryClip) {
  for (const char* name : {"AllySoldier", "EnemyRifleman", "EnemySniper", "EnemyMachineGunner", "EnemyGrenadier"}) {
    auto model = Model::Load(std::string("models/") + name);
    ASSERT_TRUE(model) << name;
    EXPECT_NEAR(model->boundsMin.y, 0.0f, 0.05f) << name;
    // Accepts heights from 1.65 to 1.95.
    EXPECT_NEAR(model->boundsMax.y, 1.8f, 0.15f) << name;
    // The rifle points ahead of the body along +Z.
    EXPECT_GT(model->boundsMax.z, 0.7f) << name;
    // The model must reach further ahead of its origin than behind it, which fails if it was
    // turned round on import.
    EXPECT_GT(model->boundsMax.z, -model->boundsMin.z) << name;
    EXPECT_TRUE(model->skinned());
    for (const char* clip : {"idle", "walk", "run", "aim", "fire", "crouch_fire", "reload", "hit", "death",
                             "death_headshot"})
      EXPECT_TRUE(model->FindClip(clip)) << name << " lacks " << clip;
    EXPECT_TRUE(model->FindClip("walk")->loop);
    EXPECT_FALSE(model->FindClip("death")->loop);
    const ModelClip* fire = model->FindClip("fire");
    // Fatal, because the next line reads the first event.
    ASSERT_FALSE(fire->events.empty());
    EXPECT_EQ(fire->events[0].name, "shot");
  }
}

// A dead soldier lies on the ground: the death clip's last pose brings every
// skinned vertex down near the ground, where the first pose stands tall.
TEST(Model, DeathClipEndsWithTheBodyOnTheGround) {
  auto model = Model::Load("models/EnemyRifleman");
  ASSERT_TRUE(model);
  // Returns the height of the topmost vertex with the clip applied at the given time. The steps
  // depend on each other: the sampled pose gives world matrices for the nodes, and those give the
  // joint matrices that move the vertices.
  auto highest = [&](const char* clip, float time) {
    // Starts from the rest pose so that nodes the clip does not animate still have a valid
    // transform.
    ModelPose pose = model->RestPose();
    model->Sample(*model->FindClip(clip), time, pose);
    std::vector<Matrix4> world, joints;
    model->WorldMatrices(pose, world);
    model->JointMatrices(world, joints);
    // Far below any vertex, so the first one examined replaces it.
    float top = -1e9f;
    for (const auto& mesh : model->meshes)
      for (const auto& p : mesh.primitives)
        for (const auto& v : p.vertices) {
          Vector3 s{};
          // Linear blend skinning: the position is moved by each of the vertex's four joints and
          // the results are summed by weight. With weights 0.75 and 0.25 on joints that take it to
          // heights 1 and 2, it ends at 1.25. An influence with weight 0 adds nothing.
          for (int k = 0; k < 4; ++k) s = s + joints[v.joints[k]].MultiplyPoint3x4(v.position) * v.weights[k];
          top = std::max(top, s.y);
        }
    return top;
  };
  // The standing height is checked too; otherwise a body that was low from the start would pass
  // the checks below.
  EXPECT_GT(highest("death", 0), 1.6f);
  EXPECT_LT(highest("death", model->FindClip("death")->length), 0.8f);
  EXPECT_LT(highest("death_headshot", model->FindClip("death_headshot")->length), 0.8f);
}

// Aiming, a soldier's rifle points ahead of him (+Z), not off to a side.
TEST(Model, AimingSoldierPointsTheRifleAhead) {
  auto model = Model::Load("models/EnemyRifleman");
  ASSERT_TRUE(model);
  ModelPose pose = model->RestPose();
  model->Sample(*model->FindClip("aim"), 0, pose);
  std::vector<Matrix4> world, joints;
  model->WorldMatrices(pose, world);
  model->JointMatrices(world, joints);
  // Will hold the skinned vertex furthest along +Z, which in the aiming pose is taken as the tip
  // of the rifle.
  Vector3 front{0, 0, -1e9f};
  for (const auto& mesh : model->meshes)
    for (const auto& p : mesh.primitives)
      for (const auto& v : p.vertices) {
        Vector3 s{};
        for (int k = 0; k < 4; ++k) s = s + joints[v.joints[k]].MultiplyPoint3x4(v.position) * v.weights[k];
        if (s.z > front.z) front = s;
      }
  EXPECT_GT(front.z, 0.8f);
  // The sideways limit is what catches a rifle held across the body; the height limit below
  // catches one pointing at the ground.
  EXPECT_LT(std::abs(front.x), 0.4f);
  EXPECT_GT(front.y, 1.1f);
}

TEST(Model, SamplingHoldsTheEndsAndWrapsLoops) {
  Model m;
  // One node is enough: the channel leaves its node field at the default, and the checks read
  // entry 0 of the pose.
  m.nodes.push_back({});
  ModelClip clip;
  clip.length = 1;
  ModelChannel ch;
  ch.path = ModelChannel::Path::Position;
  ch.times = {0, 1};
  // Three floats to a key, so x goes from 0 at time 0 to 2 at time 1 while y and z stay 0.
  ch.values = {0, 0, 0, 2, 0, 0};
  clip.channels.push_back(ch);
  ModelPose pose = m.RestPose();
  // Halfway between the keys, linear interpolation gives x = 1.
  m.Sample(clip, 0.5f, pose);
  EXPECT_FLOAT_EQ(pose.positions[0].x, 1.0f);
  // Time 7 lies past the clip's length of 1. The clip does not loop yet, so the last key holds.
  m.Sample(clip, 7.0f, pose);
  EXPECT_FLOAT_EQ(pose.positions[0].x, 2.0f);  // held at the end
  clip.loop = true;
  // With looping on, 2.25 wraps to 0.25, and a quarter of the way from 0 to 2 is 0.5.
  m.Sample(clip, 2.25f, pose);
  EXPECT_FLOAT_EQ(pose.positions[0].x, 0.5f);  // wrapped
}

// The quick reader the game loads its files with builds, for every shipped
// model, exactly the model the general glTF library builds.
TEST(Model, QuickReaderBuildsWhatTheGeneralReaderBuilds) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(Shipped())) {
    if (entry.path().extension() != ".glb") continue;
    const std::string name = entry.path().stem().string();
    fs::path clipsFile = entry.path();
    // Swaps the whole ".glb" ending, so Crate.glb is paired with Crate.clips.json.
    clipsFile.replace_extension(".clips.json");
    const std::string bytes = Slurp(entry.path());
    // A model without a clips file is parsed with empty clip text by both readers.
    const std::string clips = fs::exists(clipsFile) ? Slurp(clipsFile) : "";
    std::string quickError, fullError;
    // The final argument is the only difference between the two calls, so a mismatch below comes
    // from the reader and not from the input.
    auto quick = Model::Parse(bytes, name, clips, &quickError, true);
    auto full = Model::Parse(bytes, name, clips, &fullError, false);
    ASSERT_TRUE(quick) << quickError;
    ASSERT_TRUE(full) << fullError;
    ++seen;
    // Adds the model's name to any failure reported in the rest of this pass.
    SCOPED_TRACE(name);
    // The size checks are fatal throughout, because the loops after them index both models by the
    // size of one.
    ASSERT_EQ(quick->nodes.size(), full->nodes.size());
    for (size_t i = 0; i < full->nodes.size(); ++i) {
      const ModelNode &a = quick->nodes[i], &b = full->nodes[i];
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.parent, b.parent);
      EXPECT_EQ(a.mesh, b.mesh);
      // Exact comparison with no tolerance: both readers have to arrive at the same floats, not
      // merely close ones.
      EXPECT_TRUE(a.position == b.position && a.rotation == b.rotation && a.scale == b.scale) << "node " << i;
    }
    ASSERT_EQ(quick->meshes.size(), full->meshes.size());
    for (size_t m = 0; m < full->meshes.size(); ++m) {
      ASSERT_EQ(quick->meshes[m].primitives.size(), full->meshes[m].primitives.size());
      for (size_t p = 0; p < full->meshes[m].primitives.size(); ++p) {
        const ModelPrimitive &a = quick->meshes[m].primitives[p], &b = full->meshes[m].primitives[p];
        EXPECT_EQ(a.indices, b.indices);
        EXPECT_EQ(a.texture, b.texture);
        EXPECT_EQ(a.skinned, b.skinned);
        EXPECT_TRUE(a.baseColor.r == b.baseColor.r && a.baseColor.g == b.baseColor.g && a.baseColor.b == b.baseColor.b &&
                    a.baseColor.a == b.baseColor.a);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        // Fatal on the first difference, so one misread buffer does not print a failure for
        // thousands of vertices.
        for (size_t v = 0; v < b.vertices.size(); ++v)
          ASSERT_TRUE(a.vertices[v].position == b.vertices[v].position && a.vertices[v].normal == b.vertices[v].normal &&
                      a.vertices[v].joints == b.vertices[v].joints && a.vertices[v].weights == b.vertices[v].weights)
              << "mesh " << m << " primitive " << p << " vertex " << v;
      }
    }
    EXPECT_EQ(quick->joints, full->joints);
    ASSERT_EQ(quick->inverseBind.size(), full->inverseBind.size());
    for (size_t j = 0; j < full->inverseBind.size(); ++j)
      EXPECT_TRUE(std::equal(std::begin(quick->inverseBind[j].m), std::end(quick->inverseBind[j].m),
                             std::begin(full->inverseBind[j].m)))
          << "joint " << j;
    ASSERT_EQ(quick->clips.size(), full->clips.size());
    for (size_t c = 0; c < full->clips.size(); ++c) {
      const ModelClip &a = quick->clips[c], &b = full->clips[c];
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.length, b.length);
      EXPECT_EQ(a.loop, b.loop);
      ASSERT_EQ(a.events.size(), b.events.size());
      for (size_t e = 0; e < b.events.size(); ++e)
        EXPECT_TRUE(a.events[e].name == b.events[e].name && a.events[e].time == b.events[e].time);
      ASSERT_EQ(a.channels.size(), b.channels.size());
      for (size_t k = 0; k < b.channels.size(); ++k) {
        EXPECT_EQ(a.channels[k].node, b.channels[k].node);
        EXPECT_EQ(a.channels[k].path, b.channels[k].path);
        EXPECT_EQ(a.channels[k].step, b.channels[k].step);
        // Key times and values are compared as whole vectors, so a difference in length fails here
        // as well.
        EXPECT_EQ(a.channels[k].times, b.channels[k].times);
        EXPECT_EQ(a.channels[k].values, b.channels[k].values);
      }
    }
    EXPECT_TRUE(quick->boundsMin == full->boundsMin && quick->boundsMax == full->boundsMax);
  }
  EXPECT_GE(seen, 30);
}

// A glTF binary of `json` and `bin`, each padded as the format wants.
std::string Glb(std::string json, std::string bin) {
  while (json.size() % 4) json += ' ';
  while (bin.size() % 4) bin += '\0';
  // Copies the integer in the machine's own byte order. glTF binaries are little-endian, so the
  // result fits the format on little-endian hosts.
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The total length counts the file itself: 12 bytes of file header and 8 of chunk header make
  // the 20, then the padded JSON, then 8 more and the data if there is a binary chunk. With
  // Triangle's 112 data bytes that is 20 + JSON + 120.
  std::string out = "glTF" + u32(2) + u32(static_cast<uint32_t>(20 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
  // A chunk is its padded length, its type and then its data, in that order.
  out += u32(static_cast<uint32_t>(json.size())) + u32(0x4E4F534Au) + json;
  // With no data the chunk is left out altogether, which the total above allows for.
  if (!bin.empty()) out += u32(static_cast<uint32_t>(bin.size())) + u32(0x004E4942u) + bin;
  return out;
}

// Appends the raw four bytes of each float, so n values take 4n bytes; the offsets in Triangle are
// counted on that basis.
std::string Floats(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) out.append(reinterpret_cast<const char*>(&v), 4);
  return out;
}

// One triangle whose positions and normals share a buffer view, a vertex to
// a 24-byte row, and a clip of two rotation keys; `position` and `key` are
// put into the data where the cases want a bad number.
std::string Triangle(float position, float key, const std::string& name = "body",
                     const std::string& firstAccessorFront = "", const std::string& firstViewFront = "") {
  // Six floats to a row, position then normal, so three rows of 24 bytes. The position argument is
  // the x of the second vertex.
  std::string bin = Floats({0, 0, 0, 0, 0, 1, position, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1});  // 72 bytes
  bin += Floats({0, 1});                                                                    // key times at 72
  // Two quaternions in x, y, z, w order. The key argument is the z of the second one, and the 32
  // bytes end at 112, the declared buffer length.
  bin += Floats({0, 0, 0, 1, 0, 0, key, 1});                                                // rotations at 80
  // The arguments are pasted in as they stand. The name must therefore already be valid inside
  // JSON quotes unless a broken file is wanted, and the two "front" strings need their own
  // trailing comma. They come before the regular fields of the first accessor and first view,
  // which lets a caller give a field twice with the regular value last.
  const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":112}],
    "bufferViews":[{)" + firstViewFront + R"("buffer":0,"byteOffset":0,"byteLength":72,"byteStride":24},
                   {"buffer":0,"byteOffset":72,"byteLength":8},{"buffer":0,"byteOffset":80,"byteLength":32}],
    "accessors":[{)" + firstAccessorFront + R"("bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                 {"bufferView":0,"byteOffset":12,"componentType":5126,"count":3,"type":"VEC3"},
                 {"bufferView":1,"componentType":5126,"count":2,"type":"SCALAR"},
                 {"bufferView":2,"componentType":5126,"count":2,"type":"VEC4"}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1}}]}],
    "nodes":[{"name":")" + name + R"(","mesh":0}],
    "animations":[{"name":"nod","channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}}],
                   "samplers":[{"input":2,"output":3}]}]})";
  return Glb(json, bin);
}

// Numbers read from rows that hold more than one attribute come out whole,
// and a number that is not finite, wherever it is, is a located error;
// both readers agree.
TEST(Model, InterleavedDataReadsWholeAndABadNumberIsLocated) {
  // The error is matched as a whole, so a case fixes both the place named in the message and its
  // wording.
  struct Case {
    const char* name;
    float position, key;
    const char* error;  // empty: loads
  } cases[] = {
      {"good", 1, 0, ""},
      {"not a number in a position", NAN, 0, "t: mesh 0 primitive 0: accessor 0: a value is not a finite number"},
      {"infinite key", 1, INFINITY, "t: animation 'nod' channel 0: accessor 3: a value is not a finite number"},
  };
  for (const auto& c : cases)
    for (bool quickRead : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (quickRead ? " (quick reader)" : " (general reader)"));
      std::string error;
      auto m = Model::Parse(Triangle(c.position, c.key), "t", "", &error, quickRead);
      // Tests the first character, so an empty expected error means the file should load.
      if (*c.error) {
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(error, c.error);
        continue;
      }
      ASSERT_TRUE(m) << error;
      ASSERT_EQ(m->meshes.size(), 1u);
      const auto& v = m->meshes[0].primitives[0].vertices;
      ASSERT_EQ(v.size(), 3u);
      // Mirrored into the game's frame: x changes sign.
      EXPECT_TRUE(v[1].position == (Vector3{-1, 0, 0}) && v[2].position == (Vector3{0, 1, 0}));
      for (const auto& vertex : v) EXPECT_TRUE(vertex.normal == (Vector3{0, 0, 1}));
      ASSERT_EQ(m->clips.size(), 1u);
      // The clip's length comes from its last key, at time 1, as no clips text is given.
      EXPECT_EQ(m->clips[0].length, 1.0f);
      EXPECT_EQ(m->clips[0].channels[0].times, (std::vector<float>{0, 1}));
    }
}

// Names the quick reader leaves to the general one (an escape, a letter
// beyond ASCII) load all the same, and a name cut short is a located error.
TEST(Model, NamesTheQuickReaderDoesNotTakeStillLoad) {
  // The json text goes between the quotes as written; name is what the node should be called once
  // escapes are resolved.
  struct Case {
    std::string json, name;
  } cases[] = {{"body", "body"},
               {R"(bo\"dy)", "bo\"dy"},
               {R"(b\u00f6dy)", "b\xc3\xb6" "dy"},
               {"b\xc3\xb6" "dy", "b\xc3\xb6" "dy"}};
  for (const auto& c : cases)
    for (bool quickRead : {true, false}) {
      std::string error;
      auto m = Model::Parse(Triangle(1, 0, c.json), "t", "", &error, quickRead);
      ASSERT_TRUE(m) << c.json << ": " << error;
      ASSERT_EQ(m->nodes.size(), 1u);
      EXPECT_EQ(m->nodes[0].name, c.name) << c.json;
    }
  std::string error;
  // The trailing backslash escapes the quote meant to close the name, so the string runs on to the
  // next quote and the JSON after it no longer parses.
  EXPECT_EQ(Model::Parse(Triangle(1, 0, "bo\\"), "t", "", &error), nullptr);
  // Only the start is compared: the message has to name the model, whatever the parser says next.
  EXPECT_EQ(error.rfind("t: ", 0), 0u) << error;
}

// A field given twice means its last value to both readers, and a field
// neither reads is passed over.
TEST(Model, AFieldGivenTwiceIsReadAsItsLastValue) {
  for (bool quickRead : {true, false}) {
    SCOPED_TRACE(quickRead ? "quick reader" : "general reader");
    std::string error;
    // The extra values come first and would do visible harm if they won: a count of 1 instead of
    // 3, scalars instead of vectors, and a buffer 7 that the file does not have. The "extras"
    // object is the field that neither reader uses.
    auto m = Model::Parse(Triangle(1, 0, "body", R"("count":1,"bufferView":2,"type":"SCALAR","extras":{},)",
                                   R"("byteStride":12,"buffer":7,)"),
                          "t", "", &error, quickRead);
    ASSERT_TRUE(m) << error;
    const auto& v = m->meshes[0].primitives[0].vertices;
    ASSERT_EQ(v.size(), 3u);
    EXPECT_TRUE(v[1].position == (Vector3{-1, 0, 0}) && v[2].position == (Vector3{0, 1, 0}));
    for (const auto& vertex : v) EXPECT_TRUE(vertex.normal == (Vector3{0, 0, 1}));
  }
}

// Broken files name the file and what is wrong with it; none crashes.
TEST(Model, BrokenFilesAreLocatedErrors) {
  test::TempDir dir;
  // Kept so that the shared root can be put back at the end.
  const fs::path before = Assets::Root();
  fs::create_directories(dir.Path() / "assets" / "models");
  // Read before the root moves, since Shipped() would then point into the temporary folder.
  std::string good = Slurp(Shipped() / "Crate.glb");
  std::string soldier = Slurp(Shipped() / "EnemyRifleman.glb");
  // The expect text is the start of the message: the file's path and, for a fault inside the clips
  // file, the place within its JSON.
  struct Case {
    std::string name, bytes, clips, expect;
  } cases[] = {
      {"Empty", "", "", "assets/models/Empty.glb: "},
      {"Text", "hello, not a model", "", "assets/models/Text.glb: "},
      {"Cut", good.substr(0, good.size() / 2), "", "assets/models/Cut.glb: "},
      {"BadClips", soldier, "{\"clips\": {\"dance\": {}}}", "assets/models/BadClips.clips.json#/clips/dance: "},
      {"LateEvent", soldier, R"({"clips": {"fire": {"events": [{"name": "shot", "time": 9}]}}})",
       "assets/models/LateEvent.clips.json#/clips/fire/events/0/time: "},
      {"NotJson", soldier, "{", "assets/models/NotJson.clips.json: "},
  };
  Assets::SetRoot(dir.Path() / "assets");
  for (const auto& c : cases) {
    std::ofstream(dir.Path() / "assets" / "models" / (c.name + ".glb"), std::ios::binary) << c.bytes;
    // Models with no clips text get no clips file, so the first three cases fail on the .glb
    // alone.
    if (!c.clips.empty()) std::ofstream(dir.Path() / "assets" / "models" / (c.name + ".clips.json")) << c.clips;
    std::string error;
    EXPECT_FALSE(Model::LoadFile("models/" + c.name, &error)) << c.name;
    EXPECT_EQ(error.rfind(c.expect, 0), 0u) << c.name << ": " << error;
  }
  std::string error;
  // No file was written under this name, and the message differs from that of a file that exists
  // but is broken.
  EXPECT_FALSE(Model::LoadFile("models/Missing", &error));
  EXPECT_EQ(error.rfind("no model", 0), 0u) << error;
  // Later tests in the same process read the shipped models through this root.
  Assets::SetRoot(before);
}

// A scene's models are read on worker threads while it is built: each one
// the build is handed is the model it reads alone, and a broken file among
// them stops the load with the message it always gave.
TEST(Model, ModelsReadAheadOfASceneAreTheModelsReadAlone) {
  test::TempDir dir;
  const fs::path root = dir.Path() / "assets";
  fs::create_directories(root / "scenes");
  // Without the recursive option this copies the files directly inside the folder, not subfolders.
  fs::copy(Shipped(), root / "models");
  // Cut after 300 bytes, so the file exists but cannot be read whole.
  std::ofstream(root / "models" / "Cut.glb", std::ios::binary) << Slurp(Shipped() / "Crate.glb").substr(0, 300);
  std::ofstream(root / "build.json") << R"({"scenes": ["Every", "Broken"]})";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Shipped()))
    if (entry.path().extension() == ".glb") names.push_back(entry.path().stem().string());
  // Directory order is unspecified; sorting makes the scenes the same from run to run.
  std::sort(names.begin(), names.end());
  // Writes a scene with one object per model, named M0, M1 and so on, each holding a single
  // ModelRenderer that refers to its model by asset path.
  auto scene = [&](const std::string& file, const std::vector<std::string>& models) {
    std::string json = R"({"objects": [)";
    for (size_t i = 0; i < models.size(); ++i)
      json += std::string(i ? ", " : "") + R"({"name": "M)" + std::to_string(i) +
              R"(", "components": [{"type": "ModelRenderer", "model": {"asset": "models/)" + models[i] + R"("}}]})";
    std::ofstream(root / "scenes" / file) << json << "]}";
  };
  std::vector<std::string> every = names;
  // The repeats cover a model that is asked for again when it has already been requested.
  every.insert(every.end(), names.begin(), names.end());  // each named twice
  scene("Every.json", every);
  // The broken model goes in the middle, so there are good ones both before and after it when the
  // load stops.
  std::vector<std::string> broken(names.begin(), names.begin() + names.size() / 2);
  broken.push_back("Cut");
  broken.insert(broken.end(), names.begin() + names.size() / 2, names.end());
  scene("Broken.json", broken);

  // What the build was handed, model by model, in scene order.
  auto load = [&](int threads, const std::string& name, std::string* error) {
    EngineOptions options;
    options.assetsRoot = root;
    Engine engine(options);
    Assets::SetLoadThreads(threads);
    std::vector<std::string> seen;
    // A failed load gives an empty list, with the reason left in error.
    if (!SceneManager::LoadSceneNow(name, error)) return seen;
    for (ModelRenderer* r : FindAll<ModelRenderer>()) {
      const Model& m = *r->model;
      // The summary holds the path and the sizes of the parts, so a wrong, incomplete or misplaced
      // model changes its line.
      std::string s = m.assetPath() + " nodes " + std::to_string(m.nodes.size()) + " meshes " +
                      std::to_string(m.meshes.size()) + " joints " + std::to_string(m.joints.size());
      for (const auto& mesh : m.meshes)
        for (const auto& p : mesh.primitives)
          s += " " + std::to_string(p.vertices.size()) + "/" + std::to_string(p.indices.size());
      for (const auto& c : m.clips) s += " " + c.name + "@" + std::to_string(c.length) + "#" + std::to_string(c.events.size());
      s += " bounds " + std::to_string(m.boundsMin.x) + " " + std::to_string(m.boundsMax.y);
      seen.push_back(s);
    }
    return seen;
  };
  std::string aloneError, workersError;
  // With 0 threads the models are read without workers, which makes this the reference for the
  // load with 3.
  const auto alone = load(0, "Every", &aloneError);
  const auto workers = load(3, "Every", &workersError);
  // Rules out two empty lists comparing equal: there must be two entries for every shipped model.
  ASSERT_EQ(alone.size(), every.size()) << aloneError;
  EXPECT_EQ(workers, alone) << workersError;

  aloneError.clear();
  workersError.clear();
  EXPECT_TRUE(load(0, "Broken", &aloneError).empty());
  EXPECT_TRUE(load(3, "Broken", &workersError).empty());
  EXPECT_NE(aloneError.find("assets/models/Cut.glb: "), std::string::npos) << aloneError;
  // The same text with and without workers, so the thread that meets the broken file does not
  // affect what is reported.
  EXPECT_EQ(workersError, aloneError);
}

}  // namespace
}  // namespace fl
