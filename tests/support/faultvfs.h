#pragma once
// A file layer for tests, over SQLite's default one: it fails the Nth call
// of one kind, once or from then on, as a disk or file system may. While a
// FaultVfs lives it is SQLite's default layer, so every connection opened
// meanwhile (the program's among them) goes through it.

#include <array>

namespace orvelt::test {

enum class IoKind {
  Read,      // xRead
  Write,     // xWrite
  Sync,      // xSync
  Size,      // xFileSize
  Truncate,  // xTruncate
  Lock,      // xLock, xUnlock, xCheckReservedLock
  Shm,       // xShmMap, xShmLock
};
inline constexpr int kIoKinds = 7;
const char *ioKindName(IoKind kind);

class FaultVfs {
 public:
  FaultVfs();
  ~FaultVfs();
  FaultVfs(const FaultVfs &) = delete;
  FaultVfs &operator=(const FaultVfs &) = delete;

  // Counts the calls of kind from now; the nth (from 1) fails, and with
  // persistent every one after it.
  void arm(IoKind kind, int nth, bool persistent);
  void disarm();
  // Whether the armed fault has failed a call.
  bool fired() const;
  // Calls of each kind since the last arm().
  int calls(IoKind kind) const;
};

}  // namespace orvelt::test
