#pragma once
// A picture for an Image, loaded by path from assets/<path>.png
// ({"asset": "images/level_locked"} in a scene). Only the header is read
// here: the renderer decodes the file when it first draws it.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Asset.h"

namespace fl {

class Sprite : public Asset {
 public:
  // The PNG file on disk.
  const std::filesystem::path& file() const { return file_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Width over height (1 for a picture without pixels).
  float aspect() const { return height_ > 0 ? static_cast<float>(width_) / static_cast<float>(height_) : 1.0f; }

  // Loads (or returns the cached) picture; null with a log line naming the
  // file when it is missing or not a PNG.
  static std::shared_ptr<Sprite> Load(const std::string& path);
  // A picture made in code (tests, generated textures); no file behind it.
  static std::shared_ptr<Sprite> Create(const std::string& name, int width, int height);

  // The loader behind Load and scene references. Errors for a missing file
  // begin with "no " so a scene reference reports where it was made.
  static std::shared_ptr<Asset> LoadFile(const std::string& path, std::string* error);

 private:
  std::filesystem::path file_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace fl
