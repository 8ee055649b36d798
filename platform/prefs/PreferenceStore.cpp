#include "platform/prefs/PreferenceStore.h"

#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <ctime>
#include <limits>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "platform/engine/BitCast.h"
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

enum class OpenStatus { Ok, Damaged, Foreign, Failed };

struct OpenResult {
  OpenStatus status = OpenStatus::Failed;
  std::string reason;
  int code = SQLITE_OK;  // the SQLite result behind a failure
};

OpenResult Fail(sqlite3* db, int rc, std::string_view what) {
  OpenResult r;
  r.code = rc;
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
OpenResult InspectOnce(const fs::path& file) {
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
    if (tables != "1") {
      // An empty database is one of ours that died before its table was
      // made; one with tables of its own belongs to another program.
      std::string others;
      rc = ExecFirst(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                     &others);
      if (rc != SQLITE_OK) return Fail(db, rc, "cannot read the schema");
      if (others != "0") return {OpenStatus::Foreign, "a database of another program (it has no preference table)"};
      return {OpenStatus::Ok, {}};
    }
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

// A process killed inside a rollback-journal transaction (a first launch
// switching its new file to WAL) leaves a hot journal beside the file. A
// read-only connection cannot roll it back and refuses the file; a
// read-write one rolls it back on its first read, which is all recovery
// is. Returns false when the rollback itself fails.
bool RollBackHotJournal(const fs::path& file, OpenResult* failure) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    rc = ExecFirst(db, "PRAGMA schema_version", nullptr);
  }
  if (rc != SQLITE_OK) *failure = Fail(db, rc, "cannot roll back the journal left by an interrupted write");
  sqlite3_close_v2(db);
  return rc == SQLITE_OK;
}

OpenResult Inspect(const fs::path& file) {
  OpenResult r = InspectOnce(file);
  if (r.status != OpenStatus::Failed || (r.code & 0xff) != SQLITE_READONLY) return r;
  OpenResult failure;
  if (!RollBackHotJournal(file, &failure)) return failure;
  return InspectOnce(file);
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
  // SQLite falls back to reading a file it may not write; a store that
  // could never save is refused here, not at the first lost write.
  if (sqlite3_db_readonly(conn.db, "main") == 1) {
    return {OpenStatus::Failed, "the file is read-only, so progress could not be saved; make it writable or remove it",
            SQLITE_READONLY};
  }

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

// The files SQLite keeps beside a database, which belong with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Moves a damaged (or foreign) file and its companions to a fresh
// "<name>.<tag>-<stamp>[-N]" set in the same folder and returns the new
// name of the main file.
fs::path SetAside(const fs::path& file, const char* tag, const PreferenceStore::Clock& clock) {
  const std::string base = file.string() + "." + tag + "-" + UtcStamp(clock());
  fs::path aside;
  for (int n = 0;; ++n) {
    aside = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    bool free = !Exists(aside);
    for (const char* suffix : kCompanions) free = free && !Exists(WithSuffix(aside, suffix));
    if (free) break;
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    throw PreferenceStoreError("preference store " + file.string() + " cannot be used and cannot be moved aside to " +
                               aside.string() + ": " + ec.message());
  }
  // A stale WAL or journal left beside the fresh file would be replayed
  // into it.
  for (const char* suffix : kCompanions) {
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

float FloatFromBits(int64_t v) { return BitCast<float>(static_cast<uint32_t>(v)); }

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

// Paths SQLite would refuse with a vague "unable to open database file",
// or open read-only and then refuse every write: said plainly, up front.
void CheckPath(const fs::path& file) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(file, ec);
  if (link.type() == fs::file_type::symlink) {
    const fs::path target = fs::read_symlink(file, ec);
    if (!fs::exists(fs::status(file, ec))) {
      throw PreferenceStoreError("cannot open preference store " + file.string() + ": it is a link to " +
                                 target.string() + ", which does not exist; remove the link or restore its target");
    }
  }
  const fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::directory) {
    throw PreferenceStoreError("cannot open preference store " + file.string() +
                               ": it is a folder, not a file; move it out of the way");
  }
  if (st.type() == fs::file_type::regular && access(file.c_str(), W_OK) != 0) {
    throw PreferenceStoreError("cannot open preference store " + file.string() +
                               ": the file is read-only, so progress could not be saved; make it writable or remove it");
  }
}

struct SalvagedRow {
  PreferenceStore::Entry entry;
  int tag = 0;
  int64_t number = 0;
};

// Reads what still reads from a set-aside damaged store: its rows in key
// order up to the first damaged page, then backwards from the last key up
// to the damage, so rows on both sides of a bad page are found. Works on a
// scratch copy so that the set-aside files stay exactly as they were found.
std::vector<SalvagedRow> ReadSalvage(const fs::path& aside, const fs::path& scratch) {
  std::vector<SalvagedRow> rows;
  std::error_code ec;
  auto removeScratch = [&] {
    fs::remove(scratch, ec);
    for (const char* suffix : kCompanions) fs::remove(WithSuffix(scratch, suffix), ec);
  };
  removeScratch();
  fs::copy_file(aside, scratch, ec);
  if (ec) return rows;
  if (Exists(WithSuffix(aside, "-wal"))) fs::copy_file(WithSuffix(aside, "-wal"), WithSuffix(scratch, "-wal"), ec);

  sqlite3* db = nullptr;
  std::map<std::string, SalvagedRow> found;
  if (sqlite3_open_v2(scratch.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    for (const char* sql : {"SELECT key, type, value FROM prefs ORDER BY key",
                            "SELECT key, type, value FROM prefs ORDER BY key DESC"}) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) break;
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        SalvagedRow row;
        row.tag = sqlite3_column_int(stmt, 1);
        const char* typeName = TypeName(row.tag);
        if (!typeName || sqlite3_column_type(stmt, 0) != SQLITE_TEXT) continue;
        const auto* key = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
        row.entry.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        row.entry.type = typeName;
        const int valueType = sqlite3_column_type(stmt, 2);
        if (row.tag == kTypeString) {
          if (valueType != SQLITE_TEXT) continue;
          const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, 2));
          row.entry.value.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
        } else {
          if (valueType != SQLITE_INTEGER) continue;
          row.number = sqlite3_column_int64(stmt, 2);
          if (row.tag == kTypeInt && !FitsInt32(row.number)) continue;
          if (row.tag == kTypeFloat && !FitsFloatBits(row.number)) continue;
          row.entry.value = row.tag == kTypeInt ? std::to_string(row.number) : FloatText(FloatFromBits(row.number));
        }
        found.emplace(row.entry.key, std::move(row));
      }
      sqlite3_finalize(stmt);
    }
  }
  sqlite3_close_v2(db);
  removeScratch();
  for (auto& [key, row] : found) rows.push_back(std::move(row));
  return rows;
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& file) { return Open(file, OpenOptions{}); }

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& file, const Clock& clock) {
  OpenOptions options;
  options.clock = clock;
  return Open(file, options);
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& given, const OpenOptions& options) {
  const Clock clock = options.clock ? options.clock : [] { return std::chrono::system_clock::now(); };
  // An absolute path can never be taken for an SQLite URI.
  std::error_code ec;
  fs::path file = fs::absolute(given, ec);
  if (ec) file = given;
  CheckPath(file);

  std::optional<Recovery> recovery;
  std::vector<SalvagedRow> salvaged;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Connection conn;
    OpenResult r = OpenConnection(file, conn);
    if (r.status == OpenStatus::Ok) {
      auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore(file, conn.db));
      store->select_ = conn.select;
      store->upsert_ = conn.upsert;
      store->selectAll_ = conn.selectAll;
      if (recovery && !salvaged.empty()) {
        // Into the fresh store in one commit; a store that cannot take
        // them keeps them pending like any refused write.
        Transaction tx(*store);
        for (const SalvagedRow& row : salvaged) {
          if (row.tag == kTypeString) store->SetString(row.entry.key, row.entry.value);
          else if (row.tag == kTypeInt) store->SetInt(row.entry.key, static_cast<int32_t>(row.number));
          else store->SetFloat(row.entry.key, FloatFromBits(row.number));
          recovery->keptKeys.push_back(row.entry.key);
        }
        tx.CommitOrKeep();
      }
      store->recovery_ = std::move(recovery);
      return store;
    }
    conn.Close();
    if (r.status == OpenStatus::Failed || attempt > 0) {
      throw PreferenceStoreError("cannot open preference store " + file.string() + ": " + r.reason);
    }
    const bool foreign = r.status == OpenStatus::Foreign;
    const fs::path aside = SetAside(file, foreign ? "other" : "corrupt", clock);
    recovery = Recovery{};
    recovery->kind = foreign ? Recovery::Kind::Foreign : Recovery::Kind::Damaged;
    recovery->setAside = aside;
    recovery->reason = r.reason;
    size_t read = 0;
    if (!foreign && options.keep) {
      std::vector<SalvagedRow> rows = ReadSalvage(aside, WithSuffix(file, ".salvage"));
      read = rows.size();
      for (SalvagedRow& row : rows)
        if (options.keep(row.entry)) salvaged.push_back(std::move(row));
    }
    recovery->rowsRead = read;
    if (foreign) {
      LogWarning("Preference store " + file.string() + " is " + r.reason + "; moved it aside to " + aside.string() +
                 " untouched and started with empty preferences");
    } else {
      LogWarning("Preference store " + file.string() + " is damaged (" + r.reason + "); moved it aside to " +
                 aside.string() + " and started with " + std::to_string(salvaged.size()) + " of " +
                 std::to_string(read) + " readable preferences kept");
    }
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

const PreferenceStore::Value* PreferenceStore::Overlay(std::string_view key) const {
  if (!staged_.empty())
    if (auto it = staged_.find(key); it != staged_.end()) return &it->second;
  if (!pending_.empty())
    if (auto it = pending_.find(key); it != pending_.end()) return &it->second;
  return nullptr;
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t def) const {
  std::lock_guard lock(mutex_);
  if (const Value* v = Overlay(key)) return v->type == ValueType::Int ? static_cast<int32_t>(v->number) : def;
  StatementUse use{select_};
  if (!Lookup(db_, select_, key, file_)) return def;
  if (sqlite3_column_int(select_, 0) != kTypeInt || sqlite3_column_type(select_, 1) != SQLITE_INTEGER) return def;
  const int64_t v = sqlite3_column_int64(select_, 1);
  return FitsInt32(v) ? static_cast<int32_t>(v) : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
  std::lock_guard lock(mutex_);
  if (const Value* v = Overlay(key)) return v->type == ValueType::Float ? FloatFromBits(v->number) : def;
  StatementUse use{select_};
  if (!Lookup(db_, select_, key, file_)) return def;
  if (sqlite3_column_int(select_, 0) != kTypeFloat || sqlite3_column_type(select_, 1) != SQLITE_INTEGER) return def;
  const int64_t v = sqlite3_column_int64(select_, 1);
  return FitsFloatBits(v) ? FloatFromBits(v) : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  std::lock_guard lock(mutex_);
  if (const Value* v = Overlay(key)) return v->type == ValueType::String ? v->text : std::string(def);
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
  if (Overlay(key)) return true;
  StatementUse use{select_};
  return Lookup(db_, select_, key, file_);
}

void PreferenceStore::SetInt(std::string_view key, int32_t v) { Write(key, ValueType::Int, v, {}); }

void PreferenceStore::SetFloat(std::string_view key, float v) {
  Write(key, ValueType::Float, BitCast<uint32_t>(v), {});
}

void PreferenceStore::SetString(std::string_view key, std::string_view v) { Write(key, ValueType::String, 0, v); }

int PreferenceStore::BindValue(sqlite3_stmt* stmt, const std::string& key, const Value& v) {
  int rc = BindText(stmt, 1, key);
  if (rc != SQLITE_OK) return rc;
  switch (v.type) {
    case ValueType::Int:
      rc = sqlite3_bind_int(stmt, 2, kTypeInt);
      return rc == SQLITE_OK ? sqlite3_bind_int64(stmt, 3, v.number) : rc;
    case ValueType::Float:
      rc = sqlite3_bind_int(stmt, 2, kTypeFloat);
      return rc == SQLITE_OK ? sqlite3_bind_int64(stmt, 3, v.number) : rc;
    case ValueType::String:
      rc = sqlite3_bind_int(stmt, 2, kTypeString);
      return rc == SQLITE_OK ? BindText(stmt, 3, v.text) : rc;
  }
  return SQLITE_MISUSE;
}

std::optional<std::string> PreferenceStore::CommitLocked(const Batch& batch) {
  // One key alone goes through autocommit, the cheap path every setting
  // change takes.
  const bool single = pending_.empty() && batch.size() == 1;
  int rc = single ? SQLITE_OK : sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  std::string failedKey;
  for (const Batch* part : std::initializer_list<const Batch*>{&pending_, &batch}) {
    for (const auto& [key, value] : *part) {
      if (rc != SQLITE_OK) break;
      StatementUse use{upsert_};
      rc = BindValue(upsert_, key, value);
      if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
      else failedKey = key;
    }
  }
  if (rc == SQLITE_OK && !single) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    // SQLITE_OK on COMMIT (or DONE in autocommit) means the group is in
    // the WAL and will be there after a crash.
    pending_.clear();
    return std::nullopt;
  }
  std::string message = sqlite3_errmsg(db_);
  // A refused commit leaves the transaction open; nothing of it stays.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  std::string what = failedKey.empty() ? "preferences" : "preference " + QuoteKey(failedKey);
  if (failedKey.empty() && batch.size() == 1) what = "preference " + QuoteKey(batch.begin()->first);
  return "cannot store " + what + " in " + file_.string() + ": " + message;
}

void PreferenceStore::Write(std::string_view key, ValueType type, int64_t number, std::string_view text) {
  std::lock_guard lock(mutex_);
  Value value{type, number, std::string(text)};
  if (transactionDepth_ > 0) {
    staged_.insert_or_assign(std::string(key), std::move(value));
    return;
  }
  Batch batch;
  batch.emplace(std::string(key), std::move(value));
  if (auto error = CommitLocked(batch)) throw PreferenceStoreError(*error);
}

PreferenceStore::Transaction::Transaction(PreferenceStore& store) : store_(store) {
  std::lock_guard lock(store_.mutex_);
  outer_ = store_.transactionDepth_++ == 0;
}

PreferenceStore::Transaction::~Transaction() {
  std::lock_guard lock(store_.mutex_);
  if (done_) return;
  --store_.transactionDepth_;
  if (outer_) store_.staged_.clear();
}

// Ends this transaction (writes after it go straight to the store again)
// and hands back the outer one's group; an inner one leaves its writes to
// the outer. Mutex held.
std::optional<PreferenceStore::Batch> PreferenceStore::Transaction::Finish() {
  if (done_) return std::nullopt;
  done_ = true;
  --store_.transactionDepth_;
  if (!outer_) return std::nullopt;
  Batch batch = std::move(store_.staged_);
  store_.staged_.clear();
  return batch;
}

void PreferenceStore::Transaction::Commit() {
  std::lock_guard lock(store_.mutex_);
  std::optional<Batch> batch = Finish();
  if (!batch || (batch->empty() && store_.pending_.empty())) return;
  if (auto error = store_.CommitLocked(*batch)) throw PreferenceStoreError(*error);
}

bool PreferenceStore::Transaction::CommitOrKeep() {
  std::lock_guard lock(store_.mutex_);
  std::optional<Batch> batch = Finish();
  if (!batch || (batch->empty() && store_.pending_.empty())) return true;
  auto error = store_.CommitLocked(*batch);
  if (!error) return true;
  for (auto& [key, value] : *batch) store_.pending_.insert_or_assign(key, std::move(value));
  LogError(*error + "; keeping " + std::to_string(store_.pending_.size()) +
           " preferences in memory until the store takes them");
  return false;
}

bool PreferenceStore::HasPendingWrites() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

bool PreferenceStore::RetryPendingWrites() {
  std::lock_guard lock(mutex_);
  // Inside a transaction the retry waits for its commit, which carries
  // the pending writes first.
  if (pending_.empty() || transactionDepth_ > 0) return pending_.empty();
  if (CommitLocked({})) return false;
  LogInfo("Preference store " + file_.string() + " took the preferences it had refused before");
  return true;
}

std::optional<PreferenceStore::Recovery> PreferenceStore::TakeRecovery() {
  std::lock_guard lock(mutex_);
  return std::exchange(recovery_, std::nullopt);
}

std::vector<PreferenceStore::Entry> PreferenceStore::All() const {
  std::lock_guard lock(mutex_);
  StatementUse use{selectAll_};
  std::map<std::string, Entry, std::less<>> entries;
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
    std::string k = e.key;
    entries.insert_or_assign(std::move(k), std::move(e));
  }
  if (rc != SQLITE_DONE) {
    LogError("cannot list preferences in " + file_.string() + ": " + sqlite3_errmsg(db_));
  }
  // What reads see, the file under the held writes.
  for (const Batch* held : std::initializer_list<const Batch*>{&pending_, &staged_}) {
    for (const auto& [key, v] : *held) {
      Entry e{key, {}, {}};
      switch (v.type) {
        case ValueType::Int: e.type = "int"; e.value = std::to_string(v.number); break;
        case ValueType::Float: e.type = "float"; e.value = FloatText(FloatFromBits(v.number)); break;
        case ValueType::String: e.type = "string"; e.value = v.text; break;
      }
      entries.insert_or_assign(key, std::move(e));
    }
  }
  std::vector<Entry> list;
  list.reserve(entries.size());
  for (auto& [key, e] : entries) list.push_back(std::move(e));
  return list;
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
