#pragma once
// The ad services' configuration, the "ads" section of assets/config.json:
//
//   "ads": {
//     "testService": {"fill": true, "loadDelay": 0.5, "adLength": 5},
//     "appId": "...", "bannerUnit": "...", "interstitialUnit": "...",
//     "rewardedUnit": "...", "videoNetworkId": "...",
//     "testAppId": "...", "testBannerUnit": "...",
//     "testInterstitialUnit": "...", "testRewardedUnit": "..."
//   }
//
// The game's own identifiers are what the ads manager starts with when its
// scene does not name others. The test identifiers are the SDK's fixed
// application identifier and its published test ad units, which the
// game's own test mode asks for.
#include <filesystem>
#include <string>

namespace fl {

struct TestAdSettings {
  // Whether loads are filled; without fill every load fails and nothing is ready.
  bool fill = true;
  // Seconds of real time a load (or the video network's initialisation) takes.
  double loadDelay = 0.5;
  // Seconds a full-screen ad runs when someone is watching; a rewarded
  // video pays once it has run this long.
  double adLength = 5.0;
  // Someone is watching (the windowed game): full-screen ads show an overlay
  // that waits for its close button. Otherwise (headless) a full-screen ad
  // lasts one frame and closes by itself, a rewarded one after paying.
  bool interactive = false;
};

struct AdsConfig {
  TestAdSettings testService;
  std::string appId;
  std::string bannerUnit;
  std::string interstitialUnit;
  std::string rewardedUnit;
  std::string videoNetworkId;
  std::string testAppId = "ca-app-pub-3940256099942544~3347511713";
  std::string testBannerUnit = "ca-app-pub-3940256099942544/6300978111";
  std::string testInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";
  std::string testRewardedUnit = "ca-app-pub-3940256099942544/5224354917";

  // Reads the "ads" section of a config file. A missing file or section
  // gives the defaults; a malformed one gives the defaults with `error` set
  // (file and location).
  static AdsConfig Read(const std::filesystem::path& file, std::string* error);
};

}  // namespace fl
