#pragma once
// A full disk as SQLite sees it: while a FullDisk is in scope, every write
// to a file opened through SQLite's default VFS fails with SQLITE_FULL,
// as a disk with no room left answers. Reads go on. The shim stands in
// front of the real VFS from the first FullDisk::Install() on, so a store
// must be opened after that call for its writes to be refused.
namespace fl::test {

class FullDisk {
 public:
  // Puts the shim in front of SQLite's default VFS (once per process).
  static void Install();

  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace fl::test
