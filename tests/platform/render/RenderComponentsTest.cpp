/*
 * Runs the drawing side of the platform through real engines stepped by hand: particle effects,
 * camera choice and projection, scene files that fill component fields, and overlays and
 * screenshots without a screen. An engine comes first, then its objects, and tests that need time
 * move it on with RunFrames, a tenth of a second per frame. Tests that count particles install a
 * drawing renderer, because without one an effect keeps its timing but makes no particles.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Gui.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RendererBackend.h"
#include "support/DrawingRenderer.h"
#include "support/TempDir.h"

namespace fl {
namespace {

EngineOptions Fixed() {
  EngineOptions o;
  o.frameLength = 0.1;  // ten frames a second: counts come out round
  o.seed = 7;
  return o;
}

// The object is not deactivated before the effect is added, so a test that needs a controlled
// start clears playOnCreate, sets the fields and then calls Play itself.
ParticleEffect* MakeEffect(const char* name = "Fx") {
  SceneObject* o = SceneObject::Create(name);
  auto* fx = o->AddComponent<ParticleEffect>();
  return fx;
}

// ---- particles ----

TEST(ParticleEffect, BurstThenRateUntilDurationThenParticlesDieOut) {
  Engine e(Fixed());
  test::InstallDrawingRenderer(e);
  SceneObject* o = SceneObject::Create("Fx");
  // Kept inactive while the fields are set, because activation starts the play with the values of
  // that moment.
  o->SetActive(false);
  auto* fx = o->AddComponent<ParticleEffect>();
  fx->burstCount = 5;
  fx->emissionRate = 10;  // one per frame
  fx->duration = 1.0f;
  // Lies between two frame times, so no particle reaches its end exactly on a frame, where
  // rounding would decide.
  fx->lifetime = 0.55f;
  o->SetActive(true);  // plays on activation
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 5);

  e.RunFrames(3);  // 0.3 s: burst still alive (age 0.3) plus 3 emitted
  EXPECT_EQ(fx->particleCount(), 8);
  e.RunFrames(3);  // 0.6 s: burst gone; those emitted at 0.1..0.6 alive
  EXPECT_EQ(fx->particleCount(), 6);
  e.RunFrames(4);  // 1.0 s: emission ends with the duration
  EXPECT_FALSE(fx->isPlaying());
  // Alive are those emitted at 0.5 to 1.0 s; the one from 0.4 s is 0.6 s old and gone.
  EXPECT_EQ(fx->particleCount(), 6);
  e.RunFrames(6);  // nothing new, the last ones live out their 0.55 s
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_FALSE(fx->IsAlive());
}

TEST(ParticleEffect, LoopingKeepsEmittingAndRepeatsItsBurstEachCycle) {
  Engine e(Fixed());
  test::InstallDrawingRenderer(e);
  ParticleEffect* fx = MakeEffect();
  fx->playOnCreate = false;
  fx->looping = true;
  fx->duration = 0.5f;
  fx->burstCount = 3;
  fx->emissionRate = 0;
  // Outlives the test, so the count is the sum of the bursts: at 0, 0.5, 1, 1.5 and 2 s, 5 times 3
  // makes 15.
  fx->lifetime = 100;
  fx->Play();
  e.RunFrames(20);  // 2 s: four cycles -> the first burst and four more
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 15);
}

TEST(ParticleEffect, CountNeverExceedsTheCap) {
  Engine e(Fixed());
  test::InstallDrawingRenderer(e);
  ParticleEffect* fx = MakeEffect();
  fx->maxParticles = 40;
  fx->burstCount = 100;
  fx->emissionRate = 1000;
  fx->lifetime = 10;
  fx->looping = true;
  fx->Play();
  EXPECT_EQ(fx->particleCount(), 40);
  e.RunFrames(5);
  EXPECT_EQ(fx->particleCount(), 40);

  fx->maxParticles = 1 << 20;
  // At this rate a frame asks for 10000 particles, and maxParticles now allows over a million, so
  // the fixed cap is what limits the count.
  fx->emissionRate = 100000;
  e.RunFrames(1);
  EXPECT_EQ(fx->particleCount(), ParticleEffect::kHardParticleCap);
}

TEST(ParticleEffect, StandsStillAtTimeScaleZero) {
  Engine e(Fixed());
  test::InstallDrawingRenderer(e);
  ParticleEffect* fx = MakeEffect();
  fx->playOnCreate = false;
  fx->burstCount = 4;
  fx->emissionRate = 10;
  fx->startSpeed = 3;
  fx->gravity = 9.8f;
  fx->lifetime = 0.5f;
  fx->duration = 5;
  fx->Play();
  e.RunFrames(1);
  std::vector<Particle> before = fx->particles();
  Time::SetTimeScale(0);
  // Six lifetimes of real time: ageing by the real clock would have emptied the list.
  e.RunFrames(30);  // three seconds of real time
  ASSERT_EQ(fx->particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(fx->particles()[i].position, before[i].position);
    EXPECT_EQ(fx->particles()[i].age, before[i].age);
  }
  EXPECT_TRUE(fx->isPlaying());
  Time::SetTimeScale(1);
  e.RunFrames(6);
  // Scaled time is now 0.7 s. The five were emitted at 0.3 to 0.7 s, while the one from 0.2 s has
  // just reached its 0.5 s lifetime.
  EXPECT_EQ(fx->particleCount(), 5);  // the burst died, the rate goes on
}

TEST(ParticleEffect, MotionFollowsSpeedAndGravityAndFadesToEndColour) {
  Engine e(Fixed());
  test::InstallDrawingRenderer(e);
  SceneObject* o = SceneObject::Create("Fx");
  o->transform().SetPosition({0, 10, 0});
  o->transform().SetRotation(Quaternion::Euler(-90, 0, 0));  // forward points up
  auto* fx = o->AddComponent<ParticleEffect>();
  fx->playOnCreate = false;
  fx->shape = EmitShape::Cone;
  // No spread, so the particle leaves exactly along forward and x can be checked for 0.
  fx->coneAngle = 0;
  fx->burstCount = 1;
  fx->emissionRate = 0;
  fx->startSpeed = 10;
  fx->gravity = 10;
  fx->lifetime = 2;
  fx->startColor = {1, 0, 0, 1};
  fx->endColor = {0, 0, 1, 0};
  fx->Play();
  e.RunFrames(10);  // one second of semi-implicit steps: v goes 10 -> 0
  const Particle& p = fx->particles().at(0);
  EXPECT_NEAR(p.velocity.y, 0.0f, 1e-3f);
  // Velocity changes before position, so the first step moves 0.9 rather than 1; the other order
  // would end at 15.5.
  EXPECT_NEAR(p.position.y, 10 + 4.5f, 1e-3f);  // sum of 0.1 * (10 - k) for k = 1..10
  EXPECT_NEAR(p.position.x, 0, 1e-4f);
  // Age 1 of lifetime 2 is halfway from start to end colour, so red and alpha have both fallen
  // from 1 to 0.5.
  EXPECT_NEAR(p.color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
}

TEST(ParticleEffect, ReactivationClearsTheOldParticlesAndPlaysAgain) {
  Engine e(Fixed());
  test::InstallDrawingRenderer(e);
  SceneObject* o = SceneObject::Create("Explosion");
  o->SetActive(false);  // a pool member, made inactive
  auto* fx = o->AddComponent<ParticleEffect>();
  fx->burstCount = 10;
  fx->emissionRate = 0;
  fx->lifetime = 5;
  fx->duration = 0.2f;
  o->SetActive(true);
  e.RunFrames(4);
  EXPECT_FALSE(fx->isPlaying());
  // The 0.2 s play is over, but its particles have a 5 s life of their own.
  EXPECT_EQ(fx->particleCount(), 10);
  o->SetActive(false);
  // Cleared by the deactivation itself, with no frame in between; leftovers would make the count
  // below 20.
  EXPECT_EQ(fx->particleCount(), 0);
  o->SetActive(true);
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 10);
}

// Headless, nobody sees particles: an effect plays out its timeline, as the
// game may ask whether it still plays, and makes none.
TEST(ParticleEffect, HeadlessAnEffectKeepsItsTimelineAndMakesNoParticles) {
  Engine e(Fixed());
  ParticleEffect* once = MakeEffect("Once");
  once->playOnCreate = false;
  once->burstCount = 10;
  once->emissionRate = 100;
  once->duration = 0.5f;
  once->Play();
  ParticleEffect* looped = MakeEffect("Looped");
  looped->playOnCreate = false;
  looped->looping = true;
  looped->duration = 0.2f;
  looped->burstCount = 4;
  looped->Play();
  EXPECT_TRUE(once->isPlaying());
  e.RunFrames(4);  // 0.4 s
  EXPECT_TRUE(once->isPlaying());
  e.RunFrames(1);  // 0.5 s: its play is over
  EXPECT_FALSE(once->isPlaying());
  e.RunFrames(20);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_EQ(once->particleCount(), 0);
  EXPECT_EQ(looped->particleCount(), 0);
  looped->Stop();
  EXPECT_FALSE(looped->isPlaying());
}

// ---- cameras ----

TEST(Camera, MainIsTheEnabledActiveCameraWithTheHighestDepth) {
  Engine e(Fixed());
  EXPECT_EQ(Camera::main(), nullptr);
  auto* a = SceneObject::Create("A")->AddComponent<Camera>();
  auto* b = SceneObject::Create("B")->AddComponent<Camera>();
  auto* c = SceneObject::Create("C")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), a);  // a tie goes to the first made
  b->depth = 2;
  c->depth = 1;
  EXPECT_EQ(Camera::main(), b);
  b->SetEnabled(false);
  EXPECT_EQ(Camera::main(), c);
  c->sceneObject().SetActive(false);
  EXPECT_EQ(Camera::main(), a);
  // C is still inactive, so the choice is between A at -5 and B at 2, made anew now that B is
  // enabled.
  a->depth = -5;
  b->SetEnabled(true);
  EXPECT_EQ(Camera::main(), b);
}

TEST(Camera, ProjectsThroughItsPlacementAndFieldOfView) {
  Engine e(Fixed());  // 1280 x 720
  SceneObject* o = SceneObject::Create("Cam");
  o->transform().SetPosition({1, 2, 3});
  o->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // looks along +X
  auto* cam = o->AddComponent<Camera>();
  cam->fieldOfView = 90;

  Vector3 ahead = cam->WorldToScreenPoint({11, 2, 3});
  EXPECT_NEAR(ahead.x, 640, 1e-2f);
  EXPECT_NEAR(ahead.y, 360, 1e-2f);
  // z is the distance ahead of the camera in world units, here 11 - 1; behind the camera it turns
  // negative, as checked below.
  EXPECT_NEAR(ahead.z, 10, 1e-4f);
  // 45 degrees up is the top edge at a 90-degree vertical field of view.
  Vector3 top = cam->WorldToScreenPoint({11, 12, 3});
  EXPECT_NEAR(top.y, 720, 1e-2f);
  // The camera's right is world -Z when it looks along +X (left-handed, Y up).
  EXPECT_GT(cam->WorldToScreenPoint({11, 2, 1}).x, 640);
  EXPECT_LT(cam->WorldToScreenPoint({-9, 2, 3}).z, 0);

  // The inverse of the top-edge check: y 720 at mid-width is 45 degrees up, so the direction
  // splits evenly between +X and +Y.
  Vector3 d = cam->ScreenPointToDirection({640, 720});
  EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(d.y, std::sqrt(0.5f), 1e-4f);
  // A round trip: a point 7 units along the pixel's direction must project back to that pixel.
  Vector3 back = cam->WorldToScreenPoint(Vector3{1, 2, 3} + cam->ScreenPointToDirection({100, 200}) * 7);
  EXPECT_NEAR(back.x, 100, 1e-2f);
  EXPECT_NEAR(back.y, 200, 1e-2f);
}

// ---- scene files ----

TEST(RenderComponents, SceneFilesSetEveryKindOfField) {
  Engine e(Fixed());
  Json doc = Json::parse(R"({"objects": [
    {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 45, "clearFlags": "SolidColor",
                                    "clearColor": "#102030", "depth": 3}]},
    {"name": "Sun", "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.8}]},
    {"name": "Head", "components": [{"type": "MeshRenderer", "mesh": "Sphere", "color": [1, 0.8, 0.6],
                                     "size": [0.3, 0.3, 0.3], "offset": [0, 1.7, 0]}]},
    {"name": "Trail", "components": [{"type": "ParticleEffect", "startColor": [1, 1, 1, 0.5], "looping": true,
                                      "shape": 1, "playOnCreate": false}]},
    {"name": "Look", "components": [{"type": "RenderSettings", "fogDensity": 0.02}]}]})");
  std::vector<SceneObject*> roots;
  std::string err;
  ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "look.json", &roots, &err)) << err;
  // The build has already set the fields, so playOnCreate is false by the time the effect wakes.
  SceneLoader::Awaken(roots);
  auto* cam = roots[0]->GetComponent<Camera>();
  EXPECT_EQ(cam->fieldOfView, 45);
  EXPECT_EQ(cam->clearFlags, CameraClear::SolidColor);
  // Two hex digits a channel: green is 0x20 = 32, and 32 / 255 is about 0.125.
  EXPECT_NEAR(cam->clearColor.g, 0x20 / 255.0f, 1e-4f);
  EXPECT_EQ(Camera::main(), cam);
  auto* mesh = roots[2]->GetComponent<MeshRenderer>();
  EXPECT_EQ(mesh->mesh, MeshPrimitive::Sphere);
  EXPECT_EQ(mesh->offset, (Vector3{0, 1.7f, 0}));
  auto* fx = roots[3]->GetComponent<ParticleEffect>();
  // The file gives the number 1; enum fields take a value's number as well as its name.
  EXPECT_EQ(fx->shape, EmitShape::Cone);
  EXPECT_TRUE(fx->looping);
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(RenderSettings::Active().fogDensity, 0.02f);
}

TEST(RenderComponents, AWordThatNamesNoValueIsAnErrorAtItsPlace) {
  struct Case {
    const char* component;
    const char* error;
  };
  const Case cases[] = {
      {R"({"type": "MeshRenderer", "mesh": "Cone"})", "expected one of Box, Sphere, Capsule"},
      {R"({"type": "MeshRenderer", "mesh": 9})", "expected a value from 0 to 5"},
      {R"({"type": "Light", "lightType": "Spot"})", "expected one of Directional, Point"},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so that objects left from a failed build cannot reach the next
    // one.
    Engine e(Fixed());
    Json doc = Json::parse(std::string(R"({"objects": [{"name": "X", "components": [)") + c.component + "]}]}");
    std::vector<SceneObject*> roots;
    std::string err;
    EXPECT_FALSE(SceneLoader::BuildSceneJson(doc, "bad.json", &roots, &err)) << c.component;
    // The place is the file name and a path down to the component; the trailing slash shows that
    // the path goes on to something inside it.
    EXPECT_NE(err.find("bad.json#/objects/0/components/0/"), std::string::npos) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

// ---- the null renderer ----

class Overlay : public Component {
 public:
  void onGui() override {
    // The text carries the frame number, so the test can tell which frame's overlay was kept.
    Gui::Label({0, 0, 200, 14}, "frame " + std::to_string(Time::frameCount()), {14, Color{0, 0, 0.5f, 1}});
  }
};

TEST(NullRenderer, KeepsTheLastFramesOverlayAndWritesScreenshots) {
  // Declared before the engine and so destroyed after it, which keeps the folder there while the
  // engine lives.
  test::TempDir dir;
  EngineOptions small = Fixed();
  small.screenWidth = 64;
  small.screenHeight = 36;
  Engine e(small);
  SceneObject::Create("Ui")->AddComponent<Overlay>();
  auto* cam = SceneObject::Create("Cam")->AddComponent<Camera>();
  cam->clearFlags = CameraClear::SolidColor;
  cam->clearColor = {1, 0, 0, 1};
  e.RunFrames(3);
  RendererBackend& r = RendererBackend::Get();
  EXPECT_TRUE(r.headless());
  // One label after three frames: each frame's overlay replaces the one before instead of adding
  // to it.
  ASSERT_EQ(Gui::LastFrame().size(), 1u);
  EXPECT_EQ(Gui::LastFrame()[0].text, "frame 3");
  EXPECT_EQ(Gui::LastFrame()[0].color.b, 0.5f);
  EXPECT_TRUE(Gui::Pending().empty());

  std::string path = (dir.Path() / "Screenshot.png").string();
  r.RequestScreenshot(path);
  EXPECT_FALSE(std::filesystem::exists(path));  // written when the frame is presented
  e.Frame();
  ASSERT_TRUE(std::filesystem::exists(path));
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  // A PNG file starts with the byte 0x89 and then these three letters; sig starts zeroed, so a
  // very short file fails here too.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  EXPECT_FALSE(r.SaveScreenshot((dir.Path() / "no/such/folder/x.png").string()));
}

}  // namespace
}  // namespace fl
