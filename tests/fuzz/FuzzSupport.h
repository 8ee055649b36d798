#pragma once
// What every loader's fuzz target shares: an engine on a scratch copy of the
// shipped assets (links to them, plus a folder the target writes its input
// into), made once per process, with the log silenced so that a run spends
// its time loading, not printing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fl::fuzz {

// The scratch assets folder: every shipped file and folder is there, and
// Fuzz/ and Resources/Fuzz/ are the target's own.
const std::filesystem::path& Assets();
// Starts the engine on Assets() the first time; later calls do nothing.
void StartEngine();
// Writes the input where the loaders will find it, and forgets every loaded
// asset so the new file is read afresh.
void WriteInput(const std::filesystem::path& file, const uint8_t* data, size_t size);
// A scratch folder of the process's own, emptied.
std::filesystem::path EmptyScratch();

}  // namespace fl::fuzz
