#pragma once
// What the game knows of its place on the phone, the "os" section of
// assets/config.json:
//
//   "os": {
//     "packageId": "org.forwardline.game",
//     "storeScheme": "market",
//     "storeListingPrefix": "market://details?id=",
//     "storeWebListingPrefix": "https://.../details?id=",
//     "moreGamesAddress": "https://...",
//     "privacyPolicyAddress": "https://..."
//   }
//
// Addresses of outside services are settings, never part of the logic; the
// store prefix ends so that the package identifier can follow it directly.
#include <filesystem>
#include <string>

namespace fl {

struct OsConfig {
  // The application's package identifier, as the phone reports it.
  std::string packageId = "org.forwardline.game";
  // The address scheme of the store application; addresses in it are opened
  // alongside http and https.
  std::string storeScheme = "market";
  // The schemes a config may name as the store's.
  static constexpr const char* kStoreSchemes[] = {"market", "itms-apps", "itms-appss", "amzn"};
  std::string storeListingPrefix = "market://details?id=";
  // The same listing as a web page, for platforms without the store
  // application (the desktop, the browser), where the scheme opens nothing.
  std::string storeWebListingPrefix = "https://forwardline.example.org/app?id=";
  std::string moreGamesAddress;
  std::string privacyPolicyAddress;

  // Reads the "os" section of a config file. A missing file or section
  // gives the defaults; a malformed one gives the defaults with `error` set
  // (file and location).
  static OsConfig Read(const std::filesystem::path& file, std::string* error);
};

}  // namespace fl
