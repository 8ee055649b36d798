#pragma once
// The few calls every front-end screen makes into the surviving managers,
// each skipped when its manager is not running (a scene started on its own
// in a test or a tool), so no screen has to ask first.
namespace fl::frontend {

// The click every button handler plays as its first step.
void PlayBtnSound();
void ShowInterstitial();
void HideBanner();

}  // namespace fl::frontend
