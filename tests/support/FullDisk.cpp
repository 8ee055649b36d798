/*
 * Registers a SQLite VFS that wraps the default one and can refuse writes. Open pairs each shim
 * file with a real file handle, and the small functions forward SQLite's calls to that handle.
 * Write first looks at a process-wide counter, which FullDisk objects raise and lower, so files
 * already open through the shim are affected at once.
 */
#include "support/FullDisk.h"

#include <sqlite3.h>

#include <atomic>

namespace fl::test {
namespace {

// A count rather than a flag, so scopes may overlap: with two alive, ending one leaves 1 and
// writes still fail.
std::atomic<int> g_full{0};
sqlite3_vfs* g_real = nullptr;
sqlite3_io_methods g_methods1;
sqlite3_io_methods g_methods2;

// SQLite sees only the base part, so it must stay the first member for the casts between the two
// types to hold.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

// The real handle was allocated separately in Open, so it is freed here after its own close.
int Close(sqlite3_file* f) {
  int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
  sqlite3_free(Real(f));
  return rc;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (g_full.load() > 0) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); }
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int Size(sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int Reserved(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int Control(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int Sector(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// WAL needs the shared-memory methods; exclusive locking keeps the index in
// process memory, but they are forwarded all the same.
int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
  return Real(f)->pMethods->xShmMap(Real(f), pg, sz, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(f);
  shim->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
  // Cleared first so that, after a failed open, a non-null value means the real VFS set it and the
  // handle still needs closing.
  shim->real->pMethods = nullptr;
  int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
  if (rc != SQLITE_OK || !shim->real->pMethods) {
    if (shim->real->pMethods) shim->real->pMethods->xClose(shim->real);
    sqlite3_free(shim->real);
    // Null methods tell SQLite not to call xClose on this file, whose real handle is already
    // freed.
    shim->base.pMethods = nullptr;
    return rc;
  }
  // Shared-memory methods are offered only if the real file has them. Version 2 is the highest
  // offered, so SQLite does not look for the memory-mapping methods of version 3.
  shim->base.pMethods = shim->real->pMethods->iVersion >= 2 ? &g_methods2 : &g_methods1;
  return rc;
}

}  // namespace

void FullDisk::Install() {
  static bool installed = [] {
    g_real = sqlite3_vfs_find(nullptr);
    // Static because SQLite keeps the pointer after registration. Copying the real VFS keeps its
    // other functions, such as delete and access, working unchanged.
    static sqlite3_vfs shim = *g_real;
    shim.zName = "fl-full-disk";
    shim.szOsFile = sizeof(ShimFile);
    shim.xOpen = Open;
    g_methods1 = {1, Close, Read, Write, Truncate, Sync, Size, Lock, Unlock, Reserved, Control, Sector, Device,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    g_methods2 = g_methods1;
    g_methods2.iVersion = 2;
    g_methods2.xShmMap = ShmMap;
    g_methods2.xShmLock = ShmLock;
    g_methods2.xShmBarrier = ShmBarrier;
    g_methods2.xShmUnmap = ShmUnmap;
    // The 1 makes the shim the default VFS; g_real was looked up before this, so it still points
    // at the real one.
    sqlite3_vfs_register(&shim, 1);
    return true;
  }();
  (void)installed;
}

FullDisk::FullDisk() {
  Install();
  ++g_full;
}

FullDisk::~FullDisk() { --g_full; }

}  // namespace fl::test
