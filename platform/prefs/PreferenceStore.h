#pragma once
// The persistent key-value store everything the game remembers between
// launches lives in. One SQLite file in the data folder, WAL journal,
// autocommit: when a Set... call returns, the value survives the process
// being killed. A store holds its file locked while it is open: one store
// per file at a time, in this process or any other.
//
// Everything that touches the file itself (opening, recovering, setting a
// damaged file aside, salvaging from it) lives in PreferenceStore.cpp, so a
// platform that keeps its files elsewhere changes one place.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  enum class ValueType { Int, Float, String };
  struct Value {
    ValueType type;
    int64_t number;
    std::string text;
  };
  using Batch = std::map<std::string, Value, std::less<>>;

 public:
  struct Entry {
    std::string key;
    std::string type;   // "int", "float" or "string"
    std::string value;  // ints in decimal, floats in their shortest round-trip text, strings unchanged
  };

  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Whether a row read back from a damaged file may be kept.
  using SalvageFilter = std::function<bool(const Entry&)>;

  struct OpenOptions {
    // Stamps a set-aside file's name; the system clock when empty.
    Clock clock;
    // Rows of a damaged store that pass are copied into the fresh one;
    // when empty, nothing is salvaged.
    SalvageFilter keep;
  };

  // What opening found at the path when it was not a healthy store.
  struct Recovery {
    enum class Kind { Damaged, Foreign };
    Kind kind = Kind::Damaged;
    std::filesystem::path setAside;  // where the old file went
    std::string reason;
    // Rows that still read from the damaged file, and the keys of those kept.
    size_t rowsRead = 0;
    std::vector<std::string> keptKeys;
  };

  // Opens the store at `file`, creating it (not its folder) when absent.
  // A rollback journal left by a killed process is rolled back, as SQLite
  // does on any write access: that is a healthy store, not damage.
  // A file that is damaged is moved aside to "<name>.corrupt-<UTC timestamp>"
  // with one warning, the rows that still read and pass `keep` are copied
  // into a fresh store, and the game goes on with it. Another program's
  // database (no preference table, other tables) is moved aside the same
  // way, untouched and unsalvaged, never written into.
  // Throws PreferenceStoreError only when no usable store can be had at
  // that path (the folder is missing or not writable, the path is a folder,
  // a read-only file or a link to nothing, another store has the file open,
  // the damaged file cannot be moved aside); the message says which.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);
  // Same, with the clock that stamps a set-aside file's name.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file, const Clock& clock);
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file, const OpenOptions& options);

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
  // Inside a Transaction the write is held until the transaction commits.
  void SetInt(std::string_view key, int32_t v);
  void SetFloat(std::string_view key, float v);
  void SetString(std::string_view key, std::string_view v);

  bool HasKey(std::string_view key) const;

  // Every stored key, in byte order of the key.
  std::vector<Entry> All() const;

  // Groups writes that belong together (a purchase: the weapon and the
  // cash) so that they are stored all or none. While a transaction is open
  // every Set... on the store is held in memory, where reads already see
  // it, and Commit stores the group in one SQLite transaction. A
  // transaction opened while another is open joins it: the outer one
  // commits. One left without a commit drops its writes.
  class Transaction {
   public:
    explicit Transaction(PreferenceStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws PreferenceStoreError when the store refuses; nothing of the
    // group is stored then.
    void Commit();
    // For results that must not be lost to a full disk: on refusal the group
    // is kept in memory as pending writes instead (see HasPendingWrites)
    // and false is returned.
    bool CommitOrKeep();

   private:
    std::optional<Batch> Finish();

    PreferenceStore& store_;
    bool outer_;
    bool done_ = false;
  };

  // Writes the store refused and is holding in memory. Reads see them; the
  // next write of any kind stores them first, in the same commit, and
  // RetryPendingWrites tries on its own. They are lost if the process ends
  // before the store takes them.
  bool HasPendingWrites() const;
  // True when nothing is pending afterwards. Never throws.
  bool RetryPendingWrites();

  // Set when opening moved a damaged or foreign file aside; handed out
  // once, to whoever tells the player.
  std::optional<Recovery> TakeRecovery();

 private:
  PreferenceStore(std::filesystem::path file, sqlite3* db);

  void Write(std::string_view key, ValueType type, int64_t number, std::string_view text);
  // Stores pending_ then `batch` in one SQLite transaction; on success
  // pending_ is empty. Returns the error text on refusal. Mutex held.
  std::optional<std::string> CommitLocked(const Batch& batch);
  int BindValue(sqlite3_stmt* stmt, const std::string& key, const Value& v);
  // The value a read sees before the file: staged, then pending. Mutex held.
  const Value* Overlay(std::string_view key) const;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  // Cached statements are stateful, so one call at a time uses them.
  mutable std::mutex mutex_;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;

  int transactionDepth_ = 0;
  Batch staged_;   // writes of the open transaction
  Batch pending_;  // refused writes held until the store takes them
  std::optional<Recovery> recovery_;
};

// One line of a preference dump: key, type and value separated by tabs.
// Backslashes, tabs, line breaks and other control bytes in the key and the
// value are written as escapes (\\, \t, \n, \r, \xHH) so that every entry
// stays on one line with exactly two tabs.
std::string FormatDumpLine(const PreferenceStore::Entry& entry);

}  // namespace fl
