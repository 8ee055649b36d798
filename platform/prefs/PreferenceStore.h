#pragma once
// The persistent key-value store everything the game remembers between
// launches lives in. One SQLite file in the data folder, WAL journal,
// autocommit: when a Set... call returns, the value survives the process
// being killed. A store holds its file locked while it is open: one store
// per file at a time, in this process or any other.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fl {

// Raised when the store refuses a write (disk full, read-only file, I/O
// error) or the file cannot be opened at all. Callers above let it
// propagate so that an operation whose write failed does not go on as if
// the value had been kept.
class PreferenceStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PreferenceStore {
 public:
  struct Entry {
    std::string key;
    std::string type;   // "int", "float" or "string"
    std::string value;  // ints in decimal, floats in their shortest round-trip text, strings unchanged
  };

  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Opens the store at `file`, creating it (not its folder) when absent.
  // A file that is damaged or is not a preference database is moved aside
  // to "<name>.corrupt-<UTC timestamp>" with one warning, and a fresh empty
  // store takes its place, so a damaged file never stops the game.
  // Throws PreferenceStoreError only when no usable store can be had at
  // that path (the folder is missing or not writable, another store has the
  // file open, the damaged file cannot be moved aside).
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);
  // Same, with the clock that stamps a set-aside file's name.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file, const Clock& clock);

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  // Reads never fail: an absent key, a key stored with another type or a
  // failed read (logged) yields `def`.
  int32_t GetInt(std::string_view key, int32_t def) const;
  float GetFloat(std::string_view key, float def) const;
  std::string GetString(std::string_view key, std::string_view def) const;

  // Each write replaces the key's value and type and is committed before it
  // returns. Throws PreferenceStoreError when the write is refused.
  void SetInt(std::string_view key, int32_t v);
  void SetFloat(std::string_view key, float v);
  void SetString(std::string_view key, std::string_view v);

  bool HasKey(std::string_view key) const;

  // Every stored key, in byte order of the key.
  std::vector<Entry> All() const;

 private:
  enum class ValueType { Int, Float, String };

  PreferenceStore(std::filesystem::path file, sqlite3* db);

  void Write(std::string_view key, ValueType type, int64_t number, std::string_view text);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  // Cached statements are stateful, so one call at a time uses them.
  mutable std::mutex mutex_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;
};

// One line of a preference dump: key, type and value separated by tabs.
// Backslashes, tabs, line breaks and other control bytes in the key and the
// value are written as escapes (\\, \t, \n, \r, \xHH) so that every entry
// stays on one line with exactly two tabs.
std::string FormatDumpLine(const PreferenceStore::Entry& entry);

}  // namespace fl
