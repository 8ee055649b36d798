/*
 * Reads WAV headers into clip objects that carry format, frame count and length but no samples.
 * Load goes through the asset cache, which reaches LoadFile by way of the registration at the end;
 * Create fills the same fields without a file. LoadFile walks the chunk list, remembers "fmt " and
 * finishes at "data", so a file yields a clip only when both are present in that order. Failures
 * return null with the reason in the error string.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "platform/engine/Reflection.h"

namespace fl {
namespace {

// Built byte by byte, so neither the host's byte order nor alignment matters: 44 AC 00 00 gives
// 0xAC44, or 44100.
uint32_t Le32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::shared_ptr<Asset> AudioClip::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in;
  std::filesystem::path file;
  if (!Assets::OpenRawFile(path, ".wav", "sound", in, file, error)) return nullptr;
  auto fail = [&](const std::string& why) -> std::shared_ptr<Asset> {
    *error = file.string() + ": " + why;
    return nullptr;
  };
  std::error_code ec;
  auto fileSize = static_cast<unsigned long long>(std::filesystem::file_size(file, ec));
  if (ec) return fail("cannot read its size");

  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::string(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
      std::string(reinterpret_cast<char*>(riff + 8), 4) != "WAVE")
    return fail("not a WAV file");

  // Chunks follow one another, each padded to an even length; "fmt " must
  // come before "data". The samples themselves are skipped.
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  unsigned long long offset = 12;
  for (;;) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) return fail("no \"data\" chunk");
    std::string id(reinterpret_cast<char*>(head), 4);
    // 64 bits wide, so adding a size near 4 GB to the offset cannot wrap round to an earlier
    // chunk.
    unsigned long long size = Le32(head + 4);
    offset += 8;
    if (id == "fmt ") {
      if (size < 16) return fail("\"fmt \" chunk too short");
      unsigned char f[16];
      if (!in.read(reinterpret_cast<char*>(f), 16)) return fail("\"fmt \" chunk cut short");
      format = Le16(f);
      channels = Le16(f + 2);
      rate = Le32(f + 4);
      blockAlign = Le16(f + 12);
      bits = Le16(f + 14);
      haveFormat = true;
      // Counted from the start of the chunk's body, not from the 16 bytes just read, so longer
      // format chunks are skipped whole: a size of 18 at offset 20 leads to 38.
      in.seekg(static_cast<std::streamoff>(offset + size + (size & 1)));
    } else if (id == "data") {
      if (!haveFormat) return fail("\"data\" before \"fmt \"");
      // 1: integer PCM, 3: float, 0xFFFE: the extensible header around either.
      if (format != 1 && format != 3 && format != 0xFFFE) return fail("compressed WAV data is not supported");
      if (channels == 0 || rate == 0 || blockAlign == 0) return fail("format gives no channels, rate or frame size");
      // A file cut short plays what it holds.
      unsigned long long available = fileSize > offset ? fileSize - offset : 0;
      unsigned long long bytes = std::min(size, available);
      auto clip = std::make_shared<AudioClip>();
      clip->file_ = file;
      clip->frequency_ = static_cast<int>(rate);
      clip->channels_ = channels;
      clip->bitsPerSample_ = bits;
      // The division drops a partial last frame. With 4-byte frames at 22050 Hz, 44100 bytes give
      // 11025 frames, or 0.5 seconds.
      clip->frames_ = static_cast<long long>(bytes / blockAlign);
      clip->length_ = static_cast<double>(clip->frames_) / rate;
      return clip;
    } else {
      in.seekg(static_cast<std::streamoff>(offset + size + (size & 1)));
    }
    offset += size + (size & 1);
    // A seek past the end may still succeed; the next header read then fails with the same
    // message.
    if (!in) return fail("no \"data\" chunk");
  }
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  return std::dynamic_pointer_cast<AudioClip>(Assets::LoadRawLogged(typeid(AudioClip), path, "sound"));
}

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, double lengthSeconds, int frequency,
                                             int channels) {
  auto clip = std::make_shared<AudioClip>();
  Assets::SetPath(*clip, name);
  clip->frequency_ = std::max(1, frequency);
  clip->channels_ = std::max(1, channels);
  clip->bitsPerSample_ = 16;
  clip->length_ = std::max(0.0, lengthSeconds);
  // Uses the clamped values, so a negative length gives zero frames.
  clip->frames_ = static_cast<long long>(clip->length_ * clip->frequency_);
  return clip;
}

static const bool fl_registered_audio_clip [[maybe_unused]] =
    TypeRegistry::Get().RegisterRawAsset<AudioClip>("AudioClip", &AudioClip::LoadFile);

}  // namespace fl
