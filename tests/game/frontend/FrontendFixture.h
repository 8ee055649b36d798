#pragma once
// A small game for the front-end tests: the tiny scenes and build list of
// tests/fixtures/frontend, the shipped templates (plus the fixture's own),
// catalogues and sounds, and a config.json each test may write.
#include "support/GameHarness.h"

namespace fl::test {

class FrontendTest : public GameHarness {
 protected:
  FrontendTest() {
    Link("scenes", Fixtures("frontend") / "scenes");
    Link("build.json", Fixtures("frontend") / "build.json");
    Link("sounds", Shipped() / "sounds");
    Link("images", Shipped() / "images");
    Link("Resources", Shipped() / "Resources");
    Merge("Templates", {Shipped() / "Templates", Fixtures("frontend") / "Templates"});
  }

  // The first scene, with the singletons, as the app starts it.
  void Boot() { Load("Boot"); }
};

}  // namespace fl::test
