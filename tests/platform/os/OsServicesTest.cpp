#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/os/DesktopBridge.h"
#include "platform/os/OsConfig.h"
#include "platform/os/OsServices.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Every log line with its level.
class LevelledLog {
 public:
  // The sink holds a pointer to this object, so it must stay at one address for its whole life.
  // SetLogSink hands back the sink it replaces, which the destructor restores, so nested logs must
  // end in reverse order.
  LevelledLog() {
    previous_ = SetLogSink([this](LogLevel level, std::string_view m) { lines_.push_back({level, std::string(m)}); });
  }
  ~LevelledLog() { SetLogSink(previous_); }
  // Matches the level exactly and keeps the order of arrival, so tests can compare whole lists or
  // index into them.
  std::vector<std::string> At(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& [l, m] : lines_)
      if (l == level) out.push_back(m);
    return out;
  }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::pair<LogLevel, std::string>> lines_;
  LogSink previous_;
};

OsConfig StoreConfig() {
  OsConfig c;
  c.packageId = "org.example.shooter";
  c.storeScheme = "market";
  return c;
}

TEST(OsServicesTest, OnlyHttpHttpsAndTheStoreSchemeAreOpenable) {
  OsServices os(StoreConfig());
  struct Case {
    const char* address;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.org/privacy", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/a?b=c&d=e#f", true},
      {"market://details?id=org.example.shooter", true},
      {"MARKET://details?id=x", true},
      {"market:", false},
      {"https:/example.org", false},
      {"https:///etc/passwd", false},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"intent://x#Intent;end", false},
      {"example.org", false},
      {"://example.org", false},
      {"", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nopen-address: forged", false},
      {"https://example.org/\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(os.IsOpenableAddress(c.address), c.openable) << c.address;
}

TEST(OsServicesTest, HeadlessAnAddressIsLoggedAndARefusedOneOnlyWarned) {
  Engine engine;
  OsServices& os = OsServices::Get();
  LevelledLog log;
  EXPECT_TRUE(os.OpenAddress("https://example.org/privacy"));
  EXPECT_FALSE(os.OpenAddress("file:///etc/passwd"));
  EXPECT_FALSE(os.OpenAddress("https://example.org/\nopen-address: https://forged"));
  // Comparing the whole list also proves that neither refused address left an Info line.
  EXPECT_EQ(log.At(LogLevel::Info), std::vector<std::string>{"open-address: https://example.org/privacy"});
  std::vector<std::string> warnings = log.At(LogLevel::Warning);
  // Must be fatal on failure, since the lines below index both warnings.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("\"file:///etc/passwd\""), std::string::npos) << warnings[0];
  // A refused address cannot start a log line of its own.
  EXPECT_EQ(warnings[1].find('\n'), std::string::npos) << warnings[1];
}

// The browser program is started with the address as its one argument: a
// stand-in records what it was given.
TEST(OsServicesTest, OnTheDesktopTheAddressIsTheBrowsersOnlyArgumentAndNoShellSeesIt) {
  test::TempDir dir;
  const fs::path recorder = dir.Path() / "browser";
  const fs::path record = dir.Path() / "args.txt";
  {
    // The inner scope closes the stream before the script is run; otherwise its text might still
    // be buffered, and Linux refuses to execute a file open for writing.
    std::ofstream script(recorder);
    // Prints one line per argument, so a split address would show as extra lines. Writing to a
    // .tmp name and renaming it means the record only appears once complete, which the wait below
    // relies on.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".tmp'\n"
           << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  // A file made by ofstream has no execute permission.
  chmod(recorder.c_str(), 0700);

  OsServices os(StoreConfig());
  os.SetOpensWithSystemBrowser(true);
  os.SetBrowserProgram(recorder.string());
  LevelledLog log;
  // A shell would expand ${IFS} to whitespace and run touch, creating "pwned". The address itself
  // holds no literal space, because that alone would get it refused.
  const std::string address = "https://example.org/a;touch${IFS}" + (dir.Path() / "pwned").string() +
                              "&b=$(id)`id`|x'\"";
  ASSERT_TRUE(os.OpenAddress(address));
  // The browser runs as a separate process, so its record may appear after OpenAddress returns.
  // Waits at most 500 × 10 ms, about five seconds.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(record));
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), address + "\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
  EXPECT_TRUE(log.At(LogLevel::Info).empty());

  // A program that cannot be started is reported, not fatal.
  os.SetBrowserProgram((dir.Path() / "no-such-browser").string());
  EXPECT_FALSE(os.OpenAddress("https://example.org"));
  // The count covers the whole test, so the successful opening before it must have warned of
  // nothing.
  EXPECT_EQ(log.At(LogLevel::Warning).size(), 1u);
}

TEST(OsServicesTest, TheConfigurationComesFromTheOsSection) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "config.json";
  std::string error;

  // The file does not exist yet: that is no error, and the defaults apply.
  OsConfig missing = OsConfig::Read(file, &error);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(missing.storeScheme, "market");
  EXPECT_EQ(missing.storeListingPrefix, "market://details?id=");

  // The temporary stream closes at the end of this statement, so the text is on disk before Read
  // opens it.
  std::ofstream(file) << R"({"ads": {}, "os": {"packageId": "org.example.x", "storeScheme": "itms-apps",
      "storeListingPrefix": "itms-apps://app?id=", "moreGamesAddress": "https://example.org/more",
      "privacyPolicyAddress": "https://example.org/privacy"}})";
  OsConfig read = OsConfig::Read(file, &error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(read.packageId, "org.example.x");
  EXPECT_EQ(read.storeScheme, "itms-apps");
  EXPECT_EQ(read.storeListingPrefix, "itms-apps://app?id=");
  EXPECT_EQ(read.moreGamesAddress, "https://example.org/more");
  EXPECT_EQ(read.privacyPolicyAddress, "https://example.org/privacy");
  // The configured store scheme replaces the default one, so market addresses are now refused.
  OsServices os(read);
  EXPECT_TRUE(os.IsOpenableAddress("itms-apps://app?id=org.example.x"));
  EXPECT_FALSE(os.IsOpenableAddress("market://details?id=org.example.x"));

  struct Bad {
    const char* json;
    const char* where;
  };
  const Bad bad[] = {
      {R"({"os": {"packageId": 7}})", "#/os/packageId"},
      {R"({"os": {"storeScheme": "mar ket"}})", "#/os/storeScheme"},
      // Schemes that would open a file or run code are no store's.
      {R"({"os": {"storeScheme": "file"}})", "#/os/storeScheme: expected a store's scheme"},
      {R"({"os": {"storeScheme": "JavaScript"}})", "#/os/storeScheme: expected a store's scheme"},
      {R"({"os": {"storeScheme": "data"}})", "#/os/storeScheme: expected a store's scheme"},
      {R"({"os": []})", "#/os"},
  };
  for (const Bad& b : bad) {
    std::ofstream(file) << b.json;
    // Cleared so that a message from the previous case cannot satisfy this one.
    error.clear();
    OsConfig c = OsConfig::Read(file, &error);
    // The message must give the file's path directly followed by the JSON pointer to the bad
    // value.
    EXPECT_NE(error.find(file.string() + b.where), std::string::npos) << error;
    EXPECT_EQ(c.storeScheme, "market");
  }
}

TEST(OsServicesTest, APageBesideAnotherTakesItsFolderAndAnEncodedParameter) {
  struct Case {
    const char* page;
    const char* value;
    const char* expected;
  } cases[] = {
      {"https://h.example/game/index.html?seed=3&level=2#x", "https://m.example/privacy?a=1&b=2",
       "https://h.example/game/about.html?policy=https%3A%2F%2Fm.example%2Fprivacy%3Fa%3D1%26b%3D2"},
      {"http://127.0.0.1:8080/", "https://m.example/p", "http://127.0.0.1:8080/about.html?policy=https%3A%2F%2Fm.example%2Fp"},
      // A slash in the query is not the page's folder.
      {"http://h/index.html?script=scripts/a.script", "", "http://h/about.html"},
      {"http://h/index.html", "a b\"<é>", "http://h/about.html?policy=a%20b%22%3C%C3%A9%3E"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressBesidePage(c.page, "about.html", "policy", c.value), c.expected) << c.page;
}

TEST(OsServicesTest, AScreenCaptureGoesIntoTheDataFolderUnderAPlainName) {
  Engine engine;
  OsServices& os = OsServices::Get();
  std::vector<fs::path> asked;
  os.SetScreenCaptureHook([&](const fs::path& file) {
    asked.push_back(file);
    return true;
  });
  LevelledLog log;
  EXPECT_FALSE(os.CaptureScreen("Screenshot.png"));  // no data folder yet
  os.SetDataFolder("/data/forwardline");
  EXPECT_TRUE(os.CaptureScreen("Screenshot.png"));
  for (const char* bad : {"../Screenshot.png", "shots/Screenshot.png", "/tmp/x.png", "..", "", "."})
    EXPECT_FALSE(os.CaptureScreen(bad)) << bad;
  // Only the one accepted name reached the hook, already joined to the data folder.
  EXPECT_EQ(asked, std::vector<fs::path>{"/data/forwardline/Screenshot.png"});
  // One warning for the missing data folder plus one for each of the six bad names.
  EXPECT_EQ(log.At(LogLevel::Warning).size(), 7u);
}

TEST(OsServicesTest, QuittingAsksTheEngineToStop) {
  Engine engine;
  EXPECT_FALSE(engine.quitRequested());
  OsServices::Get().QuitApplication();
  EXPECT_TRUE(engine.quitRequested());
}

TEST(DesktopBridgeTest, ADirectShareWithoutAChooserStillGoesOut) {
  std::vector<std::string> clipboard;
  DesktopBridge bridge([&](const std::string& text) { clipboard.push_back(text); });
  LevelledLog log;
  NativeHandle intentClass = bridge.FindClass("android.content.Intent");
  NativeHandle intent = bridge.NewObject(intentClass);
  bridge.CallMethod(intent, "setAction", {bridge.GetStaticField(intentClass, "ACTION_SEND")});
  bridge.CallMethod(intent, "setType", {std::string("text/plain")});
  bridge.CallMethod(intent, "putExtra", {bridge.GetStaticField(intentClass, "EXTRA_TEXT"), std::string("hi")});
  EXPECT_EQ(bridge.CallMethod(intent, "getType", {}), NativeValue(std::string("text/plain")));
  // Stored under the EXTRA_TEXT field but read back by its literal key, which pins the value that
  // field must have.
  EXPECT_EQ(bridge.CallMethod(intent, "getStringExtra", {std::string("android.intent.extra.TEXT")}),
            NativeValue(std::string("hi")));
  NativeValue activity = bridge.GetStaticField(bridge.FindClass(NativeBridge::kEnginePlayerClass), "currentActivity");
  ASSERT_TRUE(std::holds_alternative<NativeHandle>(activity));
  bridge.CallMethod(std::get<NativeHandle>(activity), "startActivity", {intent});
  // No title was set, so it is logged as empty.
  EXPECT_EQ(log.At(LogLevel::Info), std::vector<std::string>{"share: type=text/plain title= text=hi"});
  EXPECT_EQ(clipboard, std::vector<std::string>{"hi"});
}

TEST(DesktopBridgeTest, WhatThePlatformDoesNotKnowIsNullAndStartsNothing) {
  DesktopBridge bridge;
  LevelledLog log;
  EXPECT_FALSE(bridge.FindClass("android.os.Vibrator"));
  NativeHandle intentClass = bridge.FindClass("android.content.Intent");
  EXPECT_EQ(bridge.GetStaticField(intentClass, "ACTION_DIAL"), NativeValue{});
  NativeHandle intent = bridge.NewObject(intentClass);
  EXPECT_EQ(bridge.CallMethod(intent, "launchMissiles", {}), NativeValue{});
  // A handle the bridge never gave out yields null.
  EXPECT_EQ(bridge.CallMethod(NativeHandle{999}, "setType", {std::string("x")}), NativeValue{});
  EXPECT_FALSE(bridge.NewObject(bridge.FindClass("android.net.Uri")));  // made by parse only
  // A request that is not a send starts nothing.
  bridge.CallMethod(intent, "setAction", {std::string("android.intent.action.VIEW")});
  NativeValue activity = bridge.GetStaticField(bridge.FindClass(NativeBridge::kEnginePlayerClass), "currentActivity");
  bridge.CallMethod(std::get<NativeHandle>(activity), "startActivity", {intent});
  EXPECT_TRUE(bridge.Shares().empty());
  EXPECT_TRUE(log.At(LogLevel::Info).empty());
  // The journal keeps calls in order, so its first entry is the failed lookup at the top of this
  // test.
  EXPECT_EQ(bridge.Journal().front(), "FindClass android.os.Vibrator -> null");
}

}  // namespace
}  // namespace fl
