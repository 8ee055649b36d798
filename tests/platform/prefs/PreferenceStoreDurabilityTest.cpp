// What happens to the player's preferences when things go wrong: the
// process is killed mid-write, the disk refuses a write, the file on disk
// is damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/FileSizeCap.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Every log line with its level, for checking that exactly one warning is
// reported.
class LevelCapture {
 public:
  // The sink captures this, so the object has to stay where it was built until the destructor
  // takes the sink out again. Each message is copied into a string because the view is only handed
  // over for the call.
  LevelCapture() {
    previous_ = SetLogSink([this](LogLevel level, std::string_view m) { lines.emplace_back(level, std::string(m)); });
  }
  // Puts the earlier sink back, so later log lines do not reach the lambda, whose captured this
  // would by then point at a dead object.
  ~LevelCapture() { SetLogSink(previous_); }
  std::vector<std::pair<LogLevel, std::string>> lines;

 private:
  LogSink previous_;
};

// A file that cannot be opened reads as an empty string, not as an error, so a missing file shows
// up as a mismatch with the expected bytes.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is closed on return, so the bytes have left its
// buffer before a test opens the path.
void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The same length and seed give the same bytes every time. Tests rely on this to work out the
// expected contents again, as with RandomBytes(5000, 7) for the WAL, without keeping a copy.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

// Returns void because the ASSERT macros need it. A failed one leaves only this helper, and the
// calling test runs on with the failure recorded.
void Exec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// 2026-12-22 20:30:00 UTC
std::chrono::system_clock::time_point FixedTime() {
  return std::chrono::system_clock::from_time_t(1797971400);
}

// The name a damaged prefs.sqlite is moved to when the store is opened with FixedTime as its
// clock: the file name, then the clock's time in UTC. It has to change together with FixedTime.
constexpr const char* kAsideName = "prefs.sqlite.corrupt-20261222T203000Z";

// --- killed process ---------------------------------------------------------

// Runs a child that writes `Count<i>` and `Name<i>` for i = first, first+1, ...
// reporting each completed pair through a pipe, kills it once `killAfter`
// pairs are reported and returns the highest i the child reported done.
int32_t WriteUntilKilled(const fs::path& file, int32_t first, int killAfter) {
  int fds[2];
  if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
  // The child gets a copy of the whole test process, so every path through it ends in _exit. That
  // skips the exit handlers and buffered output inherited from the parent, and keeps the child
  // from running on into the rest of the test.
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    try {
      auto store = PreferenceStore::Open(file);
      // The bound is far beyond what is written before the kill arrives, so a child that ends by
      // itself points to an error and not to a finished loop.
      for (int32_t i = first; i < first + 50'000'000; ++i) {
        store->SetInt("Count" + std::to_string(i), i);
        store->SetString("Name" + std::to_string(i), "soldier-" + std::to_string(i));
        // The number is sent only after both setters have returned, so a reported i stands for two
        // completed writes. The kill can still land between a write and its report, which is why
        // the result is a lower bound on what the file holds.
        if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
      }
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  // The parent's copy of the write end has to go. While it is open, read would wait for ever after
  // the child's death instead of returning 0 and ending the loop.
  close(fds[1]);
  // Starting one below first makes the first report pass the check for last + 1, and makes the
  // result first - 1 when nothing was reported.
  int32_t last = first - 1;
  int reported = 0;
  bool killed = false;
  int32_t value;
  // Reads on after the kill: reports already in the pipe are writes the
  // child finished before it died.
  while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
    EXPECT_EQ(value, last + 1);
    last = value;
    if (++reported == killAfter && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  close(fds[0]);
  int status = 0;
  // Waits until the child is really gone, so the next run or the final open does not meet a writer
  // still alive on the same file.
  waitpid(pid, &status, 0);
  // An exit status of 2 here means the store threw, and 3 that a report could not be written to
  // the pipe.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself, status " << status;
  return last;
}

TEST(PreferenceStoreDurability, AKilledWriterKeepsEveryCompletedWrite) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  LevelCapture log;
  // Several runs on the same file, each killed at another point, so later
  // runs also start from a file whose writer died.
  int32_t next = 0;
  // Each run goes on from the number after the last one reported, so no reported pair is written
  // again. With next = 0 and killAfter = 150, last is at least 149 and the second run starts at
  // 150 or later.
  for (int killAfter : {150, 400, 50}) {
    const int32_t last = WriteUntilKilled(file, next, killAfter);
    ASSERT_GE(last, next + killAfter - 1);
    next = last + 1;
  }
  auto store = PreferenceStore::Open(file);
  for (int32_t i = 0; i < next; ++i) {
    // The default of -1 is never stored, so a lost row cannot pass for a kept one, not even for
    // Count0, whose value is 0.
    ASSERT_EQ(store->GetInt("Count" + std::to_string(i), -1), i);
    ASSERT_EQ(store->GetString("Name" + std::to_string(i), ""), "soldier-" + std::to_string(i));
  }
  // The message after the check is only evaluated when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().second;
}

// --- refused write -------------------------------------------------------------

TEST(PreferenceStoreDurability, ARefusedWriteThrowsAndKeepsTheOldValue) {
  test::TempDir dir;
  auto store = PreferenceStore::Open(dir.Path() / "prefs.sqlite");
  store->SetString("SelectedWeapon", "Pistol");
  store->SetInt("Cash", 100);
  {
    // The value below is 4 MiB, sixteen times this cap, so it cannot fit, while the two small
    // writes above were made before the cap applied.
    test::FileSizeCap cap(256 * 1024);
    try {
      store->SetString("SelectedWeapon", std::string(4 * 1024 * 1024, 'x'));
      // Written as try and catch rather than EXPECT_THROW because the message is checked too: it
      // has to name the key whose write was refused.
      ADD_FAILURE() << "the write past the size cap was reported as done";
    } catch (const PreferenceStoreError& e) {
      EXPECT_NE(std::string(e.what()).find("SelectedWeapon"), std::string::npos) << e.what();
    }
    // Read while the cap still holds, so the old value has to be there without any later write or
    // reopening to bring it back.
    EXPECT_EQ(store->GetString("SelectedWeapon", ""), "Pistol");
  }
  // Once there is room again the same store writes normally.
  store->SetInt("Cash", 250);
  // Closes the store first, so that the values read below come from the file and not from anything
  // this object still holds.
  store.reset();
  auto reopened = PreferenceStore::Open(dir.Path() / "prefs.sqlite");
  EXPECT_EQ(reopened->GetInt("Cash", 0), 250);
  EXPECT_EQ(reopened->GetString("SelectedWeapon", ""), "Pistol");
}

TEST(PreferenceStoreDurability, ATransactionStoresAllOrNothing) {
  test::FullDisk::Install();
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  auto store = PreferenceStore::Open(file);
  store->SetInt("Cash", 500);
  {
    PreferenceStore::Transaction tx(*store);
    store->SetInt("HasWeaponNumberRifle", 1);
    store->SetInt("Cash", 100);
    // Held, and already what reads see.
    EXPECT_EQ(store->GetInt("Cash", 0), 100);
    // Declared after the transaction and so destroyed before it: the disk has room again by the
    // time tx ends. The values must be gone because Commit failed, not because the disk was still
    // full.
    test::FullDisk full;
    EXPECT_THROW(tx.Commit(), PreferenceStoreError);
  }
  EXPECT_EQ(store->GetInt("Cash", 0), 500);
  EXPECT_FALSE(store->HasKey("HasWeaponNumberRifle")) << "half a purchase was kept";
  // A Commit that throws drops what it held. Keeping refused writes for later is what CommitOrKeep
  // does, as the next test shows.
  EXPECT_FALSE(store->HasPendingWrites());

  {
    PreferenceStore::Transaction tx(*store);
    store->SetInt("HasWeaponNumberRifle", 1);
    store->SetInt("Cash", 100);
    // Left without a commit: dropped.
  }
  EXPECT_EQ(store->GetInt("Cash", 0), 500);
  {
    PreferenceStore::Transaction tx(*store);
    store->SetInt("HasWeaponNumberRifle", 1);
    {
      PreferenceStore::Transaction inner(*store);
      store->SetInt("Cash", 100);
      inner.Commit();  // joins the outer one
    }
    // Opens a different file while the transaction is still open: what is held for one store must
    // not show up in another, so the default of -1 comes back.
    EXPECT_EQ(PreferenceStore::Open(dir.Path() / "other.sqlite")->GetInt("Cash", -1), -1);
    tx.Commit();
  }
  store.reset();
  auto reopened = PreferenceStore::Open(file);
  EXPECT_EQ(reopened->GetInt("Cash", 0), 100);
  EXPECT_EQ(reopened->GetInt("HasWeaponNumberRifle", 0), 1);
}

TEST(PreferenceStoreDurability, RefusedWritesKeptPendingAreStoredOnceThereIsRoom) {
  test::FullDisk::Install();
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  auto store = PreferenceStore::Open(file);
  store->SetInt("Cash", 500);
  LevelCapture log;
  {
    // Declared before the transaction, so the disk is still full when tx is destroyed. The kept
    // writes have to survive the end of their transaction as well as the refusal.
    test::FullDisk full;
    PreferenceStore::Transaction tx(*store);
    store->SetInt("Cash", 1500);
    store->SetInt("IsClearedLevelNumber0", 1);
    // Reports the refusal by returning false where Commit would throw, and leaves the writes
    // pending on the store, so they outlive tx.
    EXPECT_FALSE(tx.CommitOrKeep());
    EXPECT_TRUE(store->HasPendingWrites());
    EXPECT_EQ(store->GetInt("Cash", 0), 1500) << "reads see what is held";
    EXPECT_FALSE(store->RetryPendingWrites()) << "still no room";
    // A later write cannot overtake the held ones: it is refused with them.
    EXPECT_THROW(store->SetInt("SoundState", 0), PreferenceStoreError);
  }
  // An ASSERT, because the next line indexes the first entry.
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].first, LogLevel::Error);
  std::vector<std::string> keys;
  for (const auto& e : store->All()) keys.push_back(e.key + "=" + e.value);
  // The disk has not taken these rows yet, so All() must include pending writes. SoundState is
  // absent: the write refused along with them was not itself added to what is held.
  EXPECT_EQ(keys, (std::vector<std::string>{"Cash=1500", "IsClearedLevelNumber0=1"}));

  // The simulated full disk ended with the block above, so this retry is the first one that can
  // succeed.
  EXPECT_TRUE(store->RetryPendingWrites());
  EXPECT_FALSE(store->HasPendingWrites());
  store.reset();
  auto reopened = PreferenceStore::Open(file);
  EXPECT_EQ(reopened->GetInt("Cash", 0), 1500);
  EXPECT_EQ(reopened->GetInt("IsClearedLevelNumber0", 0), 1);

  // The next ordinary write carries held ones along with it, held first.
  {
    test::FullDisk full;
    PreferenceStore::Transaction tx(*reopened);
    reopened->SetInt("Cash", 2500);
    EXPECT_FALSE(tx.CommitOrKeep());
  }
  // No explicit retry here: this one write has to store the pending Cash of 2500 as well as its
  // own value, which the cleared pending state and the reopened file confirm.
  reopened->SetInt("SoundState", 0);
  EXPECT_FALSE(reopened->HasPendingWrites());
  reopened.reset();
  EXPECT_EQ(PreferenceStore::Open(file)->GetInt("Cash", 0), 2500);
}

// --- a first launch killed while its new store switched to WAL --------------

// tests/fixtures/prefs/make_hot_journal.cpp made this pair by killing a
// process at that moment: the new file's header written, the rollback
// journal still hot beside it.
const fs::path kHotJournalFixture = fs::path(FL_TEST_FIXTURES_DIR) / "prefs" / "hot_journal";

TEST(PreferenceStoreDurability, AHotJournalFromAKilledFirstLaunchIsRolledBackNotDamage) {
  test::TempDir dir;
  for (const char* name : {"prefs.sqlite", "prefs.sqlite-journal"})
    fs::copy_file(kHotJournalFixture / name, dir.Path() / name);
  const fs::path file = dir.Path() / "prefs.sqlite";

  LevelCapture log;
  // Opened with the fixed clock so that, if the file were wrongly taken for damage, it would land
  // under exactly the name checked below.
  auto store = PreferenceStore::Open(file, FixedTime);
  ASSERT_TRUE(store);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().second;
  EXPECT_FALSE(store->TakeRecovery());
  EXPECT_FALSE(fs::exists(dir.Path() / kAsideName));
  // SQLite removes the journal once it has been rolled back, so its absence shows that the
  // recovery ran to its end.
  EXPECT_FALSE(fs::exists(dir.Path() / "prefs.sqlite-journal"));
  EXPECT_TRUE(store->All().empty());
  store->SetInt("LaunchCounter", 1);
  store.reset();
  EXPECT_EQ(PreferenceStore::Open(file)->GetInt("LaunchCounter", 0), 1);
}

// --- damaged file ---------------------------------------------------------------

struct DamageCase {
  // Also becomes the last part of the test's name, so it has to be unique and made of letters and
  // digits only.
  const char* name;
  // Leaves a damaged store at `file`.
  void (*make)(const fs::path& file);
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

void MakeGarbage(const fs::path& file) { WriteAll(file, RandomBytes(8192, 1234)); }

void MakeBadHeader(const fs::path& file) {
  // The length of 16 is given because the signature ends in a zero byte, at which a plain string
  // constructor would stop after 15. With 4080 random bytes the file comes to 4096 bytes.
  WriteAll(file, std::string("SQLite format 3\0", 16) + RandomBytes(4080, 99));
}

void MakeForeignDatabase(const fs::path& file) {
  // A sound SQLite file whose table has the store's name but other columns. It is expected under
  // the corrupt name, unlike a database without a prefs table, which is set aside as another
  // program's.
  Exec(file, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2);");
}

void MakeDamagedPages(const fs::path& file) {
  {
    auto store = PreferenceStore::Open(file);
    for (int i = 0; i < 400; ++i) store->SetString("Key" + std::to_string(i), std::string(100, 'v'));
  }
  // Closing folded the WAL into the main file; now wreck the table's pages.
  std::string bytes = ReadAll(file);
  // The 400 values alone come to 40,000 bytes, so a file of 16,384 bytes or less would mean that
  // the rows were not in the main file and there was nothing worth wrecking.
  ASSERT_GT(bytes.size(), 4u * 4096);
  // Starts after the first 4096 bytes, so the header stays intact and the damage only shows once
  // the later pages are read.
  for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xa5);
  WriteAll(file, bytes);
}

class DamagedStore : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsSetAsideWithOneWarningAndTheGameStartsFromDefaults) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  GetParam().make(file);
  // Taken before the store is opened, since opening moves this file away and puts a fresh one in
  // its place.
  const std::string damagedBytes = ReadAll(file);

  LevelCapture log;
  auto store = PreferenceStore::Open(file, FixedTime);
  ASSERT_TRUE(store);

  const fs::path aside = dir.Path() / kAsideName;
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, LogLevel::Warning);
  EXPECT_NE(log.lines[0].second.find(file.string()), std::string::npos) << log.lines[0].second;
  EXPECT_NE(log.lines[0].second.find(aside.string()), std::string::npos) << log.lines[0].second;
  ASSERT_TRUE(fs::exists(aside));
  // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of binary bytes, as
  // EXPECT_EQ would.
  EXPECT_TRUE(ReadAll(aside) == damagedBytes) << "the set-aside file differs from the damaged one";

  EXPECT_TRUE(store->All().empty());
  EXPECT_EQ(store->GetInt("Cash", 0), 0);
  store->SetInt("Cash", 50);
  store.reset();

  // Forgets the one expected warning, so the check after the second open sees only what that open
  // logs.
  log.lines.clear();
  EXPECT_EQ(PreferenceStore::Open(file, FixedTime)->GetInt("Cash", 0), 50);
  EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore,
                         ::testing::Values(DamageCase{"Garbage", MakeGarbage},
                                           DamageCase{"BadHeader", MakeBadHeader},
                                           DamageCase{"ForeignDatabase", MakeForeignDatabase},
                                           DamageCase{"DamagedPages", MakeDamagedPages}),
                         [](const auto& damage) { return std::string(damage.param.name); });

TEST(PreferenceStoreDamage, StaleJournalFilesMoveAsideWithTheDamagedFile) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  MakeGarbage(file);
  WriteAll(dir.Path() / "prefs.sqlite-wal", RandomBytes(5000, 7));
  WriteAll(dir.Path() / "prefs.sqlite-shm", RandomBytes(32768, 8));

  LevelCapture log;
  auto store = PreferenceStore::Open(file, FixedTime);
  EXPECT_EQ(log.lines.size(), 1u);
  const fs::path aside = dir.Path() / kAsideName;
  // The suffix follows the whole new name, as in prefs.sqlite.corrupt-20261222T203000Z-wal. SQLite
  // looks for a WAL at the database's name plus -wal, so the moved files still belong together.
  EXPECT_TRUE(ReadAll(fs::path(aside.string() + "-wal")) == RandomBytes(5000, 7)) << "the WAL was not kept as it was";
  // The shared-memory index is rebuilt from the WAL by whoever opens it
  // next; it only has to go with the set it describes.
  EXPECT_TRUE(fs::exists(fs::path(aside.string() + "-shm")));
  store->SetString("SelectedWeapon", "Rifle");
  EXPECT_EQ(store->GetString("SelectedWeapon", ""), "Rifle");
}

TEST(PreferenceStoreDamage, AnEarlierSetAsideFileIsNeverOverwritten) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  WriteAll(dir.Path() / kAsideName, "first");
  WriteAll(dir.Path() / (std::string(kAsideName) + "-1"), "second");
  MakeGarbage(file);

  LevelCapture log;
  PreferenceStore::Open(file, FixedTime);
  // The plain name and the one ending in -1 are both taken, so the next free number is 2.
  const fs::path third = dir.Path() / (std::string(kAsideName) + "-2");
  EXPECT_EQ(ReadAll(dir.Path() / kAsideName), "first");
  EXPECT_EQ(ReadAll(dir.Path() / (std::string(kAsideName) + "-1")), "second");
  EXPECT_TRUE(ReadAll(third) == RandomBytes(8192, 1234));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].second.find(third.string()), std::string::npos) << log.lines[0].second;
}

// Valid for the key: only what the fixture's filter accepts is kept.
bool KeepCashAndWeapons(const PreferenceStore::Entry& e) {
  if (e.key == "Cash") return e.type == "int";
  // Calling rfind with position 0 tests for a prefix. HasWeaponNumberRifle with value 1 passes;
  // HasWeaponNumberShotgun with 7 fails on the value, and Cash2 matches neither this prefix nor
  // the exact key above. Values arrive as text, hence the comparison with strings.
  return e.key.rfind("HasWeaponNumber", 0) == 0 && e.type == "int" && (e.value == "0" || e.value == "1");
}

TEST(PreferenceStoreDamage, ReadableRowsValidForTheirKeyAreSalvagedIntoTheFreshStore) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  {
    auto store = PreferenceStore::Open(file);
    store->SetInt("Cash", 1234);
    store->SetInt("HasWeaponNumberRifle", 1);
    store->SetInt("HasWeaponNumberShotgun", 7);   // not a boolean: dropped
    store->SetString("Cash2", "x");                // not a known key: dropped
    // Filler that spreads the table over many pages, so that its tail can be wrecked while the
    // four rows written first stay readable.
    for (int i = 0; i < 400; ++i) store->SetString("Zz" + std::to_string(i), std::string(100, 'v'));
  }
  // Wreck the pages that hold the tail of the table, past the rows above.
  std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 8u * 4096);
  // Overwrites the last 12,288 bytes. The check above guarantees more than 32,768, so over 20,480
  // bytes at the front are left as they were.
  for (size_t i = bytes.size() - 3 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xa5);
  WriteAll(file, bytes);

  LevelCapture log;
  PreferenceStore::OpenOptions options;
  options.clock = FixedTime;
  options.keep = KeepCashAndWeapons;
  auto store = PreferenceStore::Open(file, options);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, LogLevel::Warning);
  EXPECT_TRUE(ReadAll(dir.Path() / kAsideName) == bytes) << "the damaged file was changed";
  EXPECT_EQ(store->GetInt("Cash", 0), 1234);
  EXPECT_EQ(store->GetInt("HasWeaponNumberRifle", 0), 1);
  EXPECT_FALSE(store->HasKey("HasWeaponNumberShotgun"));
  EXPECT_FALSE(store->HasKey("Cash2"));

  auto recovery = store->TakeRecovery();
  ASSERT_TRUE(recovery);
  EXPECT_EQ(recovery->kind, PreferenceStore::Recovery::Kind::Damaged);
  EXPECT_EQ(recovery->keptKeys, (std::vector<std::string>{"Cash", "HasWeaponNumberRifle"}));
  // Counts rows read, not rows kept: the four named rows are all readable, though the filter lets
  // only two of them through.
  EXPECT_GE(recovery->rowsRead, 4u);
  // Taking the recovery also clears it, so a second call gives nothing.
  EXPECT_FALSE(store->TakeRecovery()) << "told once";
  // Salvaged rows are committed, not just held.
  store.reset();
  EXPECT_EQ(PreferenceStore::Open(file)->GetInt("Cash", 0), 1234);
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().string().find("salvage"), std::string::npos) << "scratch copy left: " << entry.path();
}

TEST(PreferenceStoreDamage, AnotherProgramsDatabaseIsSetAsideUntouchedNotAdopted) {
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  Exec(file, "CREATE TABLE contacts(name, phone); INSERT INTO contacts VALUES('Ann', '555');");
  const std::string theirs = ReadAll(file);

  LevelCapture log;
  PreferenceStore::OpenOptions options;
  options.clock = FixedTime;
  // Accepts every row, so the empty store checked at the end cannot be the filter's doing.
  options.keep = [](const PreferenceStore::Entry&) { return true; };
  auto store = PreferenceStore::Open(file, options);
  const fs::path aside = dir.Path() / "prefs.sqlite.other-20261222T203000Z";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].second.find("another program"), std::string::npos) << log.lines[0].second;
  EXPECT_TRUE(ReadAll(aside) == theirs) << "their file was written into";
  auto recovery = store->TakeRecovery();
  ASSERT_TRUE(recovery);
  EXPECT_EQ(recovery->kind, PreferenceStore::Recovery::Kind::Foreign);
  EXPECT_TRUE(store->All().empty());
}

TEST(PreferenceStoreDamage, AnEmptyFileIsAFreshStoreNotDamage) {
  // A crash right after the file was created leaves zero bytes.
  test::TempDir dir;
  const fs::path file = dir.Path() / "prefs.sqlite";
  WriteAll(file, "");
  LevelCapture log;
  auto store = PreferenceStore::Open(file, FixedTime);
  store->SetInt("LaunchCounter", 1);
  EXPECT_EQ(store->GetInt("LaunchCounter", 0), 1);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(fs::exists(dir.Path() / kAsideName));
}

// --- paths that can never hold a store ---------------------------------------

// Opens `file` as an unprivileged user when this test runs as root (root
// may write a read-only file) and returns the error, empty when it opened.
std::string OpenError(const fs::path& file) {
  auto attempt = [&]() -> std::string {
    try {
      PreferenceStore::Open(file);
    } catch (const PreferenceStoreError& e) {
      return e.what();
    }
    return {};
  };
  // Without root the file permissions already apply to this process, so no child is needed.
  if (geteuid() != 0) return attempt();
  int fds[2];
  if (pipe(fds) != 0) return "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group is dropped first, because once the user is no longer root the process may not
    // change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    const std::string error = attempt();
    // When the store opened, the message is empty and nothing is sent. The parent then sees only
    // the end of the pipe and returns an empty string.
    if (write(fds[1], error.data(), error.size()) < 0) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  std::string error;
  char buf[512];
  // Reads until the child closes its end, since a message may be longer than the buffer or arrive
  // in pieces. Doing this before waitpid keeps the child from blocking on a full pipe while the
  // parent waits for it.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) error.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return error;
}

TEST(PreferenceStorePaths, UnusablePathsAreRefusedWithAClearMessage) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    const char* says;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, "is a folder, not a file"},
      {"dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone.sqlite", f); },
       "which does not exist"},
      {"read-only file",
       [](const fs::path& f) {
         // Makes a proper store before taking the write permission away, so the permission is the
         // only thing wrong with the file.
         PreferenceStore::Open(f)->SetInt("Cash", 5);
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Lets the unprivileged child enter and write to the folder, so the refusal comes from the
    // path under test and not from the folder round it.
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path file = dir.Path() / "prefs.sqlite";
    c.make(file);
    const std::string error = OpenError(file);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.Path() / kAsideName)) << "a usable-looking path was treated as damage";
  }
}

}  // namespace
}  // namespace fl
