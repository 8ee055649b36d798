// Systems by type: made on first use, installed under a base type, replaced,
// and gone with their engine.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineSystem.h"

namespace fl::test {
namespace {

std::vector<const char*>& Steps() {
  static std::vector<const char*> steps;
  return steps;
}

struct Counter : EngineSystem {
  int fixedSteps = 0;
  void FixedStep(float) override { ++fixedSteps; }
};

// Stands for a backend: the game asks for the base, a platform installs one.
struct Backend : EngineSystem {
  virtual const char* Name() const { return "base"; }
  void Render() override { Steps().push_back(Name()); }
};
struct FirstBackend : Backend {
  const char* Name() const override { return "first"; }
  ~FirstBackend() override { Steps().push_back("first gone"); }
};
struct SecondBackend : Backend {
  const char* Name() const override { return "second"; }
};

// Made by another system in the middle of a frame's step.
struct Late : EngineSystem {
  int renders = 0;
  void Render() override { ++renders; }
};
struct Maker : EngineSystem {
  void FixedStep(float) override { Engine::Get().System<Late>(); }
};

TEST(SystemLookup, MadeOnceOnFirstUseAndFoundAfter) {
  Engine e;
  EXPECT_EQ(e.FindSystem<Counter>(), nullptr);
  Counter& c = e.System<Counter>();
  EXPECT_EQ(&e.System<Counter>(), &c);
  EXPECT_EQ(e.FindSystem<Counter>(), &c);
  // Another type is not found through this one's number.
  EXPECT_EQ(e.FindSystem<Late>(), nullptr);
  e.RunFrames(3);
  EXPECT_GT(c.fixedSteps, 0);
}

TEST(SystemLookup, AnInstalledBackendIsFoundByItsBaseAndAReplacementTakesOver) {
  Steps().clear();
  Engine e;
  Backend& first = e.InstallSystem<Backend>(std::make_unique<FirstBackend>());
  EXPECT_EQ(&e.System<Backend>(), &first);
  EXPECT_EQ(e.FindSystem<Backend>(), &first);
  EXPECT_EQ(e.FindSystem<FirstBackend>(), nullptr);
  e.Frame();
  Backend& second = e.InstallSystem<Backend>(std::make_unique<SecondBackend>());
  EXPECT_EQ(e.FindSystem<Backend>(), &second);
  e.Frame();
  EXPECT_EQ(Steps(), (std::vector<const char*>{"first", "first gone", "second"}));
}

TEST(SystemLookup, ASystemMadeDuringAStepIsFoundAndRuns) {
  Engine e;
  e.System<Maker>();
  e.RunFrames(5);
  Late* late = e.FindSystem<Late>();
  ASSERT_NE(late, nullptr);
  EXPECT_GT(late->renders, 0);
}

TEST(SystemLookup, ANewEngineHasNoneOfTheLastOnesSystems) {
  {
    Engine e;
    e.System<Counter>();
    e.InstallSystem<Backend>(std::make_unique<SecondBackend>());
  }
  Engine next;
  EXPECT_EQ(next.FindSystem<Counter>(), nullptr);
  EXPECT_EQ(next.FindSystem<Backend>(), nullptr);
  EXPECT_EQ(next.System<Counter>().fixedSteps, 0);
}

}  // namespace
}  // namespace fl::test
