#pragma once
// Value types shared by the ad service interfaces.
#include <map>
#include <string>
#include <vector>

namespace fl {

enum class AdGender { Unknown, Male, Female };

struct AdDate {
  int year = 0, month = 0, day = 0;  // month and day from 1
  bool operator==(const AdDate&) const = default;
};

// What a load asks the mobile ads SDK for. Build one with AdRequest::Builder.
struct AdRequest {
  std::vector<std::string> testDevices;
  std::vector<std::string> keywords;
  AdGender gender = AdGender::Unknown;
  bool hasBirthday = false;
  AdDate birthday;
  bool tagForChildDirectedTreatment = false;
  std::map<std::string, std::string> extras;

  // The marker the SDK takes for "the emulator" in the test device list.
  static constexpr const char* kTestDeviceSimulator = "SIMULATOR";

  class Builder;
};

class AdRequest::Builder {
 public:
  Builder& AddTestDevice(std::string id) {
    r_.testDevices.push_back(std::move(id));
    return *this;
  }
  Builder& AddKeyword(std::string word) {
    r_.keywords.push_back(std::move(word));
    return *this;
  }
  Builder& SetGender(AdGender g) {
    r_.gender = g;
    return *this;
  }
  Builder& SetBirthday(AdDate d) {
    r_.hasBirthday = true;
    r_.birthday = d;
    return *this;
  }
  Builder& TagForChildDirectedTreatment(bool tag) {
    r_.tagForChildDirectedTreatment = tag;
    return *this;
  }
  Builder& AddExtra(std::string key, std::string value) {
    r_.extras[std::move(key)] = std::move(value);
    return *this;
  }
  AdRequest Build() const { return r_; }

 private:
  AdRequest r_;
};

struct AdSize {
  int width = 0, height = 0;
  // The SDK's standard banner.
  static constexpr AdSize Banner() { return {320, 50}; }
  bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };

// A load that came back empty or broken; `message` is the SDK's own text.
struct AdFailure {
  std::string message;
};

// What a rewarded video grants, as the service reports it.
struct AdReward {
  double amount = 0;
  std::string type;
};

// How a video of the video ads network ended.
enum class ShowResult { Failed, Skipped, Finished };

}  // namespace fl
