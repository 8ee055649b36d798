#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/kit/AnimationPlayer.h"

namespace fl {
namespace {

// A body that tips over backwards in 1 s while its head drops.
const char* kFall = R"({"type": "AnimationClip", "tracks": [
  {"path": "", "rotationKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [-90, 0, 0]}]},
  {"path": "Head", "positionKeys": [{"time": 0, "value": [0, 1.6, 0]}, {"time": 0.5, "value": [0, 1.0, 0]},
                                    {"time": 1, "value": [0, 0.2, 0]}]}]})";
const char* kSlump = R"({"type": "AnimationClip", "clipName": "Slump", "tracks": [
  {"path": "", "positionKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, -1, 0]}]}]})";
const char* kBreath = R"({"type": "AnimationClip", "loop": true, "layer": 1, "tracks": [
  {"path": "Head", "rotationKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 40, 0]},
                                    {"time": 2, "value": [0, 0, 0]}]}]})";

class AnimationPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = tmp_.Path() / "Resources" / "Anim";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Fall.json") << kFall;
    std::ofstream(dir / "SlumpFile.json") << kSlump;
    std::ofstream(dir / "Breath.json") << kBreath;
    EngineOptions o;
    o.frameLength = 0.05;
    o.assetsRoot = tmp_.Path();
    engine_ = std::make_unique<Engine>(o);
    body_ = SceneObject::Create("Body");
    head_ = SceneObject::Create("Head", &body_->transform());
    head_->transform().SetLocalPosition({0, 1.6f, 0});
    player_ = body_->AddComponent<AnimationPlayer>();
    fall_ = Resources::Load<AnimationClip>("Anim/Fall");
    slump_ = Resources::Load<AnimationClip>("Anim/SlumpFile");
    breath_ = Resources::Load<AnimationClip>("Anim/Breath");
    ASSERT_TRUE(fall_ && slump_ && breath_);
    player_->clips = {fall_, slump_, breath_};
  }
  float Pitch() const { return body_->transform().localEulerAngles().x; }

  test::TempDir tmp_;
  std::unique_ptr<Engine> engine_;
  SceneObject* body_ = nullptr;
  SceneObject* head_ = nullptr;
  AnimationPlayer* player_ = nullptr;
  std::shared_ptr<AnimationClip> fall_, slump_, breath_;
};

TEST_F(AnimationPlayerTest, ClipsFromFilesPlayByNameAndHoldTheirLastPose) {
  EXPECT_EQ(fall_->name(), "Fall");
  EXPECT_EQ(slump_->name(), "Slump");
  EXPECT_FLOAT_EQ(fall_->length(), 1.0f);
  ASSERT_TRUE(player_->Play("Fall"));
  EXPECT_TRUE(player_->IsPlaying("Fall"));
  engine_->RunFrames(5);  // 0.25 s
  EXPECT_NEAR(head_->transform().localPosition().y, 1.3f, 1e-3f);
  EXPECT_NEAR(Mathf::DeltaAngle(0, Pitch()), -22.5f, 0.1f);
  engine_->RunFrames(5);  // 0.5 s
  EXPECT_NEAR(head_->transform().localPosition().y, 1.0f, 1e-3f);
  engine_->RunFrames(20);
  EXPECT_FALSE(player_->IsPlaying("Fall"));
  EXPECT_NEAR(head_->transform().localPosition().y, 0.2f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(body_->transform().localRotation(), Quaternion::Euler(-90, 0, 0)), 0.0f, 0.05f);
  EXPECT_FALSE(player_->Play("Missing"));
}

TEST_F(AnimationPlayerTest, DefaultClipAndItsSpeedAsTheDeathAnimationUsesThem) {
  player_->clip = fall_;
  AnimationState* s = player_->State(fall_->name());
  ASSERT_NE(s, nullptr);
  s->speed = 2.0f;
  ASSERT_TRUE(player_->Play());
  engine_->RunFrames(5);  // 0.25 s at double speed
  EXPECT_NEAR(head_->transform().localPosition().y, 1.0f, 1e-3f);
  engine_->RunFrames(6);
  EXPECT_FALSE(player_->isPlaying());

  // A default clip that is not listed still gets a state.
  player_->clips.clear();
  auto fresh = std::make_shared<AnimationClip>();
  fresh->clipName = "Fresh";
  player_->clip = fresh;
  EXPECT_NE(player_->State("Fresh"), nullptr);
}

TEST_F(AnimationPlayerTest, PlayStopsTheSameLayerOnlyAndTimeScaleZeroHolds) {
  ASSERT_TRUE(player_->Play("Breath"));  // layer 1, loops
  ASSERT_TRUE(player_->Play("Fall"));
  EXPECT_TRUE(player_->IsPlaying("Breath"));
  ASSERT_TRUE(player_->Play("Slump"));  // same layer as Fall
  EXPECT_FALSE(player_->IsPlaying("Fall"));
  EXPECT_TRUE(player_->IsPlaying("Slump"));
  EXPECT_TRUE(player_->IsPlaying("Breath"));

  engine_->RunFrames(4);  // 0.2 s
  float y = body_->transform().localPosition().y;
  EXPECT_NEAR(y, -0.1f, 1e-3f);
  Time::SetTimeScale(0);
  engine_->RunFrames(20);
  EXPECT_FLOAT_EQ(body_->transform().localPosition().y, y);
  Time::SetTimeScale(1);
  engine_->RunFrames(60);  // 3 s more: Slump is over, Breath goes round and round
  EXPECT_FALSE(player_->IsPlaying("Slump"));
  EXPECT_TRUE(player_->IsPlaying("Breath"));
  player_->Stop("Breath");
  EXPECT_FALSE(player_->isPlaying());
}

TEST_F(AnimationPlayerTest, EveryStateRunsWhereverItStandsAmongManyClips) {
  // Seventy clips, each lifting the body 1 m in 1 s: more states than a
  // player walks by its quick list, played in an order that starts states
  // again after they ended.
  for (int i = 0; i < 70; ++i) {
    auto c = std::make_shared<AnimationClip>();
    c->clipName = "Rise" + std::to_string(i);
    AnimationTrack t;
    t.positionKeys = {{0, {0, 0, 0}}, {1, {0, 1, 0}}};
    c->tracks.push_back(t);
    player_->AddClip(c);
  }
  for (int i : {0, 5, 63, 5, 64, 69, 0}) {
    SCOPED_TRACE(i);
    const std::string name = "Rise" + std::to_string(i);
    ASSERT_TRUE(player_->Play(name));
    engine_->RunFrames(4);  // 0.2 s
    EXPECT_NEAR(body_->transform().localPosition().y, 0.2f, 1e-3f);
    engine_->RunFrames(30);
    EXPECT_FALSE(player_->IsPlaying(name));
    EXPECT_NEAR(body_->transform().localPosition().y, 1.0f, 1e-3f);
  }
  // One whose speed is set through its state before it plays.
  player_->State("Rise40")->speed = 2;
  ASSERT_TRUE(player_->Play("Rise40"));
  engine_->RunFrames(4);
  EXPECT_NEAR(body_->transform().localPosition().y, 0.4f, 1e-3f);
}

TEST_F(AnimationPlayerTest, NamesAlikeInLengthAndFirstLettersFindTheirOwnStates) {
  // Each clip moves the body to its own height at once, all on one layer:
  // the height tells which clip played.
  const std::vector<std::string> names = {"Crouch_fire_a", "Crouch_fire_b", "Slumped", "Slumpe", "Slumped_", ""};
  for (size_t i = 0; i < names.size(); ++i) {
    auto c = std::make_shared<AnimationClip>();
    c->clipName = names[i];
    AnimationTrack t;
    t.positionKeys = {{0, {0, 10.0f + static_cast<float>(i), 0}}};
    c->tracks.push_back(t);
    player_->AddClip(c);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    AnimationState* s = player_->State(names[i]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, names[i]);
    ASSERT_TRUE(player_->Play(names[i]));
    EXPECT_FLOAT_EQ(body_->transform().localPosition().y, 10.0f + static_cast<float>(i));
    for (size_t j = 0; j < names.size(); ++j) EXPECT_EQ(player_->IsPlaying(names[j]), i == j) << names[j];
  }
  for (const char* missing : {"Crouch_fire_c", "Slumpy", "Slumpedx", "Crouch_fire_"}) {
    EXPECT_EQ(player_->State(missing), nullptr) << missing;
    EXPECT_FALSE(player_->IsPlaying(missing)) << missing;
  }
}

}  // namespace
}  // namespace fl
