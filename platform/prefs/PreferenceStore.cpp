#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/NumberText.h"

namespace fl {

namespace {

namespace fs = std::filesystem;

// Type tags stored beside each value. Floats are kept as their IEEE-754 bit
// pattern in an integer: SQLite turns NaN into NULL and stores integral
// REAL values as integers (losing -0.0), so a REAL column would not give
// back every float bit for bit.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

// Long enough for a copy of the game that is just closing to let go of the
// file; another store that keeps it open is reported, not waited for.
constexpr int kBusyTimeoutMs = 500;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT type, value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs ORDER BY key";

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// An open database with the statements the store caches; everything is
// released by Close() unless ownership moves to a PreferenceStore.
struct Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* selectAll = nullptr;

  void Close() {
    // Statements must go before the connection or close_v2 keeps it alive.
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
    sqlite3_finalize(selectAll);
    sqlite3_close_v2(db);
    *this = {};
  }
};

enum class OpenStatus { Ok, Damaged, Failed };

struct OpenResult {
  OpenStatus status = OpenStatus::Failed;
  std::string reason;
};

OpenResult Fail(sqlite3* db, int rc, std::string_view what) {
  OpenResult r;
  r.status = IsDamage(rc) ? OpenStatus::Damaged : OpenStatus::Failed;
  r.reason = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  if ((rc & 0xff) == SQLITE_BUSY) r.reason += " (the file is in use by another store, perhaps another running copy of the game)";
  return r;
}

// Runs a statement that may return rows and hands back the first column of
// the first row.
int ExecFirst(sqlite3* db, const char* sql, std::string* first) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    if (first) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      *first = text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : std::string();
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Checks an existing file through a read-only connection, which leaves
// every byte of the file and of any WAL beside it as it was (a read-write
// connection would fold or delete the WAL on close), so a damaged set is
// moved aside intact.
OpenResult Inspect(const fs::path& file) {
  sqlite3* db = nullptr;
  OpenResult r = [&]() -> OpenResult {
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot open");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The first statement reads the header: a file that is not a database
    // shows up here.
    std::string check;
    rc = ExecFirst(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return Fail(db, rc, "integrity check failed");
    if (check != "ok") return {OpenStatus::Damaged, "integrity check failed: " + check};

    std::string tables;
    rc = ExecFirst(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &tables);
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot read the schema");
    if (tables != "1") return {OpenStatus::Ok, {}};
    // A prefs table with other columns is not ours to write into.
    for (const char* sql : {kUpsert, kSelectAll}) {
      sqlite3_stmt* probe = nullptr;
      rc = sqlite3_prepare_v2(db, sql, -1, &probe, nullptr);
      const std::string message = sqlite3_errmsg(db);
      sqlite3_finalize(probe);
      if (rc == SQLITE_ERROR) return {OpenStatus::Damaged, "not a preference database: " + message};
      if (rc != SQLITE_OK) return Fail(db, rc, "cannot read the schema");
    }
    return {OpenStatus::Ok, {}};
  }();
  sqlite3_close_v2(db);
  return r;
}

OpenResult OpenConnection(const fs::path& file, Connection& conn) {
  if (Exists(file)) {
    OpenResult inspected = Inspect(file);
    if (inspected.status != OpenStatus::Ok) return inspected;
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &conn.db, flags, nullptr);
  if (rc != SQLITE_OK) return Fail(conn.db, rc, "cannot open");
  sqlite3_extended_result_codes(conn.db, 1);
  sqlite3_busy_timeout(conn.db, kBusyTimeoutMs);

  // The store is the only user of its file while it is open. Exclusive
  // locking keeps the WAL index in process memory and takes the file locks
  // once instead of on every read and write (two fcntl calls per read
  // otherwise, most of a read's cost), and it keeps a second running copy
  // of the game from interleaving its writes with ours. It must be set
  // before the first access in WAL mode.
  rc = ExecFirst(conn.db, "PRAGMA locking_mode=EXCLUSIVE", nullptr);
  if (rc != SQLITE_OK) return Fail(conn.db, rc, "cannot configure");
  std::string mode;
  rc = ExecFirst(conn.db, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) return Fail(conn.db, rc, "cannot switch to WAL");
  if (mode != "wal") LogWarning("Preference store " + file.string() + " runs in journal mode " + mode + ", not WAL");
  // With WAL, NORMAL keeps every committed transaction through a killed
  // process; only a power cut can lose the last few.
  rc = ExecFirst(conn.db, "PRAGMA synchronous=NORMAL", nullptr);
  if (rc != SQLITE_OK) return Fail(conn.db, rc, "cannot configure");

  rc = ExecFirst(conn.db, kSchema, nullptr);
  if (rc != SQLITE_OK) return Fail(conn.db, rc, "cannot create the preference table");

  const std::pair<const char*, sqlite3_stmt**> statements[] = {
      {kSelect, &conn.select}, {kUpsert, &conn.upsert}, {kSelectAll, &conn.selectAll}};
  for (const auto& [sql, stmt] : statements) {
    rc = sqlite3_prepare_v3(conn.db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(conn.db, rc, "cannot prepare");
  }
  return {OpenStatus::Ok, {}};
}

std::string UtcStamp(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &parts);
  return buf;
}

fs::path WithSuffix(const fs::path& p, const char* suffix) { return fs::path(p.string() + suffix); }

// Moves a damaged file and its WAL companions to a fresh
// "<name>.corrupt-<stamp>[-N]" set in the same folder and returns the new
// name of the main file.
fs::path SetAside(const fs::path& file, const PreferenceStore::Clock& clock) {
  const std::string base = file.string() + ".corrupt-" + UtcStamp(clock());
  fs::path aside;
  for (int n = 0;; ++n) {
    aside = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    if (!Exists(aside) && !Exists(WithSuffix(aside, "-wal")) && !Exists(WithSuffix(aside, "-shm"))) break;
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    throw PreferenceStoreError("preference store " + file.string() + " is damaged and cannot be moved aside to " +
                               aside.string() + ": " + ec.message());
  }
  // A stale WAL left beside the fresh file would be replayed into it.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path from = WithSuffix(file, suffix);
    if (!Exists(from)) continue;
    fs::rename(from, WithSuffix(aside, suffix), ec);
    if (ec && !fs::remove(from, ec) && ec) {
      throw PreferenceStoreError("cannot remove " + from.string() + " left beside a damaged preference store: " +
                                 ec.message());
    }
  }
  return aside;
}

// Resets a cached statement when a call is done with it, so no read
// transaction stays open between calls (it would hold back checkpoints).
struct StatementUse {
  sqlite3_stmt* stmt;
  ~StatementUse() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // The text outlives the step, so SQLite need not copy it.
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string QuoteKey(std::string_view key) {
  constexpr size_t kMax = 80;
  std::string q = "\"";
  q.append(key.substr(0, kMax));
  if (key.size() > kMax) q += "...";
  q += "\"";
  return q;
}

std::string FloatText(float v) { return ShortestText(v); }

const char* TypeName(int tag) {
  switch (tag) {
    case kTypeInt: return "int";
    case kTypeFloat: return "float";
    case kTypeString: return "string";
    default: return nullptr;
  }
}

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

bool FitsFloatBits(int64_t v) { return v >= 0 && v <= std::numeric_limits<uint32_t>::max(); }

float FloatFromBits(int64_t v) { return std::bit_cast<float>(static_cast<uint32_t>(v)); }

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20 || b == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", b);
          out += buf;
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& file) {
  return Open(file, [] { return std::chrono::system_clock::now(); });
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& given, const Clock& clock) {
  // An absolute path can never be taken for an SQLite URI.
  std::error_code ec;
  fs::path file = fs::absolute(given, ec);
  if (ec) file = given;

  for (int attempt = 0; attempt < 2; ++attempt) {
    Connection conn;
    OpenResult r = OpenConnection(file, conn);
    if (r.status == OpenStatus::Ok) {
      auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore(file, conn.db));
      store->select_ = conn.select;
      store->upsert_ = conn.upsert;
      store->selectAll_ = conn.selectAll;
      return store;
    }
    conn.Close();
    if (r.status == OpenStatus::Failed || attempt > 0) {
      throw PreferenceStoreError("cannot open preference store " + file.string() + ": " + r.reason);
    }
    const fs::path aside = SetAside(file, clock);
    LogWarning("Preference store " + file.string() + " is damaged (" + r.reason + "); moved it aside to " +
               aside.string() + " and started with empty preferences");
  }
  return nullptr;  // not reached: the second attempt returns or throws
}

PreferenceStore::PreferenceStore(fs::path file, sqlite3* db) : file_(std::move(file)), db_(db) {}

PreferenceStore::~PreferenceStore() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(selectAll_);
  sqlite3_close_v2(db_);
}

namespace {

// Looks `key` up with the cached select statement; on SQLITE_ROW the
// statement is positioned on the row. Read errors are logged and read as
// absent, because readers always fall back to their default.
bool Lookup(sqlite3* db, sqlite3_stmt* stmt, std::string_view key, const fs::path& file) {
  int rc = BindText(stmt, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    LogError("cannot read preference " + QuoteKey(key) + " from " + file.string() + ": " + sqlite3_errmsg(db));
  }
  return false;
}

}  // namespace

int32_t PreferenceStore::GetInt(std::string_view key, int32_t def) const {
  std::lock_guard lock(mutex_);
  StatementUse use{select_};
  if (!Lookup(db_, select_, key, file_)) return def;
  if (sqlite3_column_int(select_, 0) != kTypeInt || sqlite3_column_type(select_, 1) != SQLITE_INTEGER) return def;
  const int64_t v = sqlite3_column_int64(select_, 1);
  return FitsInt32(v) ? static_cast<int32_t>(v) : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
  std::lock_guard lock(mutex_);
  StatementUse use{select_};
  if (!Lookup(db_, select_, key, file_)) return def;
  if (sqlite3_column_int(select_, 0) != kTypeFloat || sqlite3_column_type(select_, 1) != SQLITE_INTEGER) return def;
  const int64_t v = sqlite3_column_int64(select_, 1);
  return FitsFloatBits(v) ? FloatFromBits(v) : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  std::lock_guard lock(mutex_);
  StatementUse use{select_};
  if (!Lookup(db_, select_, key, file_)) return std::string(def);
  if (sqlite3_column_int(select_, 0) != kTypeString || sqlite3_column_type(select_, 1) != SQLITE_TEXT) {
    return std::string(def);
  }
  const auto* text = static_cast<const char*>(sqlite3_column_blob(select_, 1));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  StatementUse use{select_};
  return Lookup(db_, select_, key, file_);
}

void PreferenceStore::SetInt(std::string_view key, int32_t v) { Write(key, ValueType::Int, v, {}); }

void PreferenceStore::SetFloat(std::string_view key, float v) {
  Write(key, ValueType::Float, std::bit_cast<uint32_t>(v), {});
}

void PreferenceStore::SetString(std::string_view key, std::string_view v) { Write(key, ValueType::String, 0, v); }

void PreferenceStore::Write(std::string_view key, ValueType type, int64_t number, std::string_view text) {
  std::lock_guard lock(mutex_);
  StatementUse use{upsert_};
  int rc = BindText(upsert_, 1, key);
  if (rc == SQLITE_OK) {
    switch (type) {
      case ValueType::Int:
        rc = sqlite3_bind_int(upsert_, 2, kTypeInt);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(upsert_, 3, number);
        break;
      case ValueType::Float:
        rc = sqlite3_bind_int(upsert_, 2, kTypeFloat);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(upsert_, 3, number);
        break;
      case ValueType::String:
        rc = sqlite3_bind_int(upsert_, 2, kTypeString);
        if (rc == SQLITE_OK) rc = BindText(upsert_, 3, text);
        break;
    }
  }
  // Autocommit: SQLITE_DONE means the change is in the WAL and will be
  // there after a crash; any other result left the store unchanged.
  if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
  if (rc != SQLITE_DONE) {
    throw PreferenceStoreError("cannot store preference " + QuoteKey(key) + " in " + file_.string() + ": " +
                               sqlite3_errmsg(db_));
  }
}

std::vector<PreferenceStore::Entry> PreferenceStore::All() const {
  std::lock_guard lock(mutex_);
  StatementUse use{selectAll_};
  std::vector<Entry> entries;
  int rc;
  while ((rc = sqlite3_step(selectAll_)) == SQLITE_ROW) {
    const int tag = sqlite3_column_int(selectAll_, 1);
    const char* typeName = TypeName(tag);
    if (!typeName) continue;
    Entry e;
    const auto* key = static_cast<const char*>(sqlite3_column_blob(selectAll_, 0));
    e.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(selectAll_, 0)));
    e.type = typeName;
    const int64_t number = sqlite3_column_int64(selectAll_, 2);
    switch (tag) {
      case kTypeInt: e.value = std::to_string(number); break;
      case kTypeFloat: e.value = FloatText(FloatFromBits(number)); break;
      default: {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(selectAll_, 2));
        e.value.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(selectAll_, 2)));
      }
    }
    entries.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE) {
    LogError("cannot list preferences in " + file_.string() + ": " + sqlite3_errmsg(db_));
  }
  return entries;
}

std::string FormatDumpLine(const PreferenceStore::Entry& entry) {
  std::string line;
  AppendEscaped(line, entry.key);
  line += '\t';
  line += entry.type;
  line += '\t';
  AppendEscaped(line, entry.value);
  return line;
}

}  // namespace fl
