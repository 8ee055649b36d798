#pragma once
// A sound loaded by path from assets/<path>.wav ({"asset":
// "sounds/button_click"} in a scene). Only the header is read here, for the
// clip's format and length; the audio backend reads the samples.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Asset.h"

namespace fl {

class AudioClip : public Asset {
 public:
  // The WAV file on disk (empty for a clip made in code).
  const std::filesystem::path& file() const { return file_; }
  // Seconds of sound at normal speed.
  double length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  int bitsPerSample() const { return bitsPerSample_; }
  // Sample frames (one sample per channel each).
  long long frames() const { return frames_; }

  // Loads (or returns the cached) clip; null with a log line naming the
  // file when it is missing or not a WAV file this game can play.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // A clip made in code (tests, generated sounds); no file behind it.
  static std::shared_ptr<AudioClip> Create(const std::string& name, double lengthSeconds, int frequency = 22050,
                                           int channels = 1);

  // The loader behind Load and scene references. Errors for a missing file
  // begin with "no " so a scene reference reports where it was made.
  static std::shared_ptr<Asset> LoadFile(const std::string& path, std::string* error);

 private:
  std::filesystem::path file_;
  double length_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
  int bitsPerSample_ = 0;
  long long frames_ = 0;
};

}  // namespace fl
