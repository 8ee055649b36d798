/*
 * Makes Sprite assets from the first 24 bytes of a PNG, enough to check the format and learn the
 * size without decoding pixels. Load asks the asset system for a path and LoadFile reads the
 * header; Create skips the file and takes its size from the caller.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

#include "platform/engine/Reflection.h"

namespace fl {
namespace {

// The bytes 0, 0, 5, 0 give 5 * 256 = 1280. Widening before the shift keeps a high top byte out of
// a signed int's sign bit.
uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

std::shared_ptr<Asset> Sprite::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in;
  std::filesystem::path file;
  if (!Assets::OpenRawFile(path, ".png", "picture", in, file, error)) return nullptr;
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A file shorter than the header fails here by its byte count, before its contents are compared.
  if (in.gcount() != static_cast<std::streamsize>(head.size()) ||
      !std::equal(std::begin(kSignature), std::end(kSignature), head.begin()) ||
      std::string(reinterpret_cast<const char*>(&head[12]), 4) != "IHDR") {
    *error = file.string() + ": not a PNG file";
    return nullptr;
  }
  // The 8 signature bytes, 4 of length and 4 of chunk type put the width at 16 and the height at
  // 20.
  uint32_t w = BigEndian32(&head[16]), h = BigEndian32(&head[20]);
  // The format limits both sides to 2^31 - 1; zero is invalid.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
    *error = file.string() + ": PNG header gives a size of " + std::to_string(w) + "x" + std::to_string(h);
    return nullptr;
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->file_ = file;
  sprite->width_ = static_cast<int>(w);
  sprite->height_ = static_cast<int>(h);
  return sprite;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path) {
  // The cast gives null when the load failed.
  return std::dynamic_pointer_cast<Sprite>(Assets::LoadRawLogged(typeid(Sprite), path, "picture"));
}

std::shared_ptr<Sprite> Sprite::Create(const std::string& name, int width, int height) {
  auto sprite = std::make_shared<Sprite>();
  Assets::SetPath(*sprite, name);
  // Negative sizes become 0, for which aspect() still has an answer.
  sprite->width_ = std::max(0, width);
  sprite->height_ = std::max(0, height);
  return sprite;
}

// Initialising this static registers the loader; the variable itself is not read.
static const bool fl_registered_sprite [[maybe_unused]] =
    TypeRegistry::Get().RegisterRawAsset<Sprite>("Sprite", &Sprite::LoadFile);

}  // namespace fl
