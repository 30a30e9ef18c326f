/*
 * Registers a SQLite VFS that passes calls on to the default one and makes chosen file calls
 * return an I/O error. SQLite opens a file through vfsOpen, which puts a wrapper in front of the
 * real file; the wrapper's functions then either ask failNow, which counts the call and decides
 * the fault, or go straight to the real file. Everything shares one global State, so only one
 * FaultVfs may live at a time, and constructing another resets the method tables that files still
 * open point to.
 */
#include "faultvfs.h"

#include <sqlite3.h>

#include <new>

namespace orvelt::test {
namespace {

// Global because SQLite calls plain functions, which here take their state from nowhere else.
// SQLite also keeps pointers to vfs and methods, so their addresses must not change.
struct State {
  sqlite3_vfs *base = nullptr;
  sqlite3_vfs vfs{};
  sqlite3_io_methods methods[3]{};
  bool armed = false;
  IoKind kind = IoKind::Read;
  int nth = 0;
  bool persistent = false;
  bool fired = false;
  std::array<int, kIoKinds> calls{};
};

State g;

struct File {
  sqlite3_file base;  // first: SQLite sees only this
  sqlite3_file *real;
};

// Offset of the real file within the block SQLite allocates: the size of File rounded up to a
// multiple of 16, which keeps the base layer's structure aligned. 16 stays 16, 24 becomes 32.
constexpr std::size_t kRealAt = (sizeof(File) + 15) & ~std::size_t(15);

File *self(sqlite3_file *p) {
  return reinterpret_cast<File *>(p);
}
const sqlite3_io_methods *io(sqlite3_file *p) {
  return self(p)->real->pMethods;
}

// True when this call of kind is to fail.
bool failNow(IoKind kind) {
  // Counted even when nothing is armed, so calls() can measure a run without faults. With nth 3,
  // calls 1 and 2 pass and 3 fails; 4 fails only when persistent.
  const int n = ++g.calls[int(kind)];
  if (!g.armed || kind != g.kind) return false;
  if (n == g.nth || (g.persistent && n > g.nth)) {
    g.fired = true;
    return true;
  }
  return false;
}

int xClose(sqlite3_file *p) {
  const int rc = io(p)->xClose(self(p)->real);
  // Made by placement new in vfsOpen, so destroyed by hand; the memory itself belongs to SQLite.
  self(p)->~File();
  return rc;
}
int xRead(sqlite3_file *p, void *data, int amt, sqlite3_int64 off) {
  // The fault replaces the real call, so neither the file nor the buffer is touched.
  if (failNow(IoKind::Read)) return SQLITE_IOERR_READ;
  return io(p)->xRead(self(p)->real, data, amt, off);
}
int xWrite(sqlite3_file *p, const void *data, int amt, sqlite3_int64 off) {
  if (failNow(IoKind::Write)) return SQLITE_IOERR_WRITE;
  return io(p)->xWrite(self(p)->real, data, amt, off);
}
int xTruncate(sqlite3_file *p, sqlite3_int64 size) {
  if (failNow(IoKind::Truncate)) return SQLITE_IOERR_TRUNCATE;
  return io(p)->xTruncate(self(p)->real, size);
}
int xSync(sqlite3_file *p, int flags) {
  if (failNow(IoKind::Sync)) return SQLITE_IOERR_FSYNC;
  return io(p)->xSync(self(p)->real, flags);
}
int xFileSize(sqlite3_file *p, sqlite3_int64 *size) {
  if (failNow(IoKind::Size)) return SQLITE_IOERR_FSTAT;
  return io(p)->xFileSize(self(p)->real, size);
}
int xLock(sqlite3_file *p, int level) {
  if (failNow(IoKind::Lock)) return SQLITE_IOERR_LOCK;
  return io(p)->xLock(self(p)->real, level);
}
// A release that fails has still been made, as the system's would be:
// a lock kept by a failing test would stop every later connection.
int xUnlock(sqlite3_file *p, int level) {
  const int rc = io(p)->xUnlock(self(p)->real, level);
  return failNow(IoKind::Lock) ? SQLITE_IOERR_UNLOCK : rc;
}
int xCheckReservedLock(sqlite3_file *p, int *out) {
  if (failNow(IoKind::Lock)) return SQLITE_IOERR_CHECKRESERVEDLOCK;
  return io(p)->xCheckReservedLock(self(p)->real, out);
}
int xFileControl(sqlite3_file *p, int op, void *arg) {
  return io(p)->xFileControl(self(p)->real, op, arg);
}
int xSectorSize(sqlite3_file *p) {
  return io(p)->xSectorSize(self(p)->real);
}
int xDeviceCharacteristics(sqlite3_file *p) {
  return io(p)->xDeviceCharacteristics(self(p)->real);
}
int xShmMap(sqlite3_file *p, int region, int size, int extend, void volatile **out) {
  if (failNow(IoKind::Shm)) return SQLITE_IOERR_SHMMAP;
  return io(p)->xShmMap(self(p)->real, region, size, extend, out);
}
int xShmLock(sqlite3_file *p, int offset, int n, int flags) {
  // As in xUnlock, a release is carried out first and only its result replaced. Taking a lock
  // fails before the real layer is asked, so nothing is left held.
  if (flags & SQLITE_SHM_UNLOCK) {
    const int rc = io(p)->xShmLock(self(p)->real, offset, n, flags);
    return failNow(IoKind::Shm) ? SQLITE_IOERR_SHMLOCK : rc;
  }
  if (failNow(IoKind::Shm)) return SQLITE_IOERR_SHMLOCK;
  return io(p)->xShmLock(self(p)->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file *p) {
  io(p)->xShmBarrier(self(p)->real);
}
int xShmUnmap(sqlite3_file *p, int deleteFlag) {
  return io(p)->xShmUnmap(self(p)->real, deleteFlag);
}
int xFetch(sqlite3_file *p, sqlite3_int64 off, int amt, void **out) {
  return io(p)->xFetch(self(p)->real, off, amt, out);
}
int xUnfetch(sqlite3_file *p, sqlite3_int64 off, void *page) {
  return io(p)->xUnfetch(self(p)->real, off, page);
}

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *p, int flags, int *outFlags) {
  File *f = new (p) File;
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(p) + kRealAt);
  f->real->pMethods = nullptr;
  const int rc = g.base->xOpen(g.base, name, f->real, flags, outFlags);
  if (rc != SQLITE_OK || !f->real->pMethods) {
    // SQLite closes a file whose pMethods is set even when its open failed. The wrapper reports
    // null, so that close has to be made here.
    if (f->real->pMethods) f->real->pMethods->xClose(f->real);
    f->~File();
    p->pMethods = nullptr;
    return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
  }
  const int version = f->real->pMethods->iVersion;
  // SQLite reads iVersion to learn which methods exist, so the wrapper shows the real file's
  // version, clamped to 1..3: 0 takes methods[0], 3 and 4 take methods[2].
  f->base.pMethods = &g.methods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir) {
  return g.base->xDelete(g.base, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
  return g.base->xAccess(g.base, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int n, char *out) {
  return g.base->xFullPathname(g.base, name, n, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name) {
  return g.base->xDlOpen(g.base, name);
}
void vfsDlError(sqlite3_vfs *, int n, char *out) {
  g.base->xDlError(g.base, n, out);
}
void (*vfsDlSym(sqlite3_vfs *, void *lib, const char *sym))(void) {
  return g.base->xDlSym(g.base, lib, sym);
}
void vfsDlClose(sqlite3_vfs *, void *lib) {
  g.base->xDlClose(g.base, lib);
}
int vfsRandomness(sqlite3_vfs *, int n, char *out) {
  return g.base->xRandomness(g.base, n, out);
}
int vfsSleep(sqlite3_vfs *, int us) {
  return g.base->xSleep(g.base, us);
}
int vfsCurrentTime(sqlite3_vfs *, double *out) {
  return g.base->xCurrentTime(g.base, out);
}
int vfsGetLastError(sqlite3_vfs *, int n, char *out) {
  return g.base->xGetLastError ? g.base->xGetLastError(g.base, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
  return g.base->xCurrentTimeInt64(g.base, out);
}

}  // namespace

const char *ioKindName(IoKind kind) {
  // In the order of IoKind, whose value is the index.
  static const char *const names[] = {"read", "write", "sync", "size", "truncate", "lock", "shm"};
  return names[int(kind)];
}

FaultVfs::FaultVfs() {
  g = State();
  // Looked up before g.vfs becomes the default; afterwards this would find g.vfs itself and its
  // calls would recurse.
  g.base = sqlite3_vfs_find(nullptr);
  for (int v = 1; v <= 3; ++v) {
    sqlite3_io_methods &m = g.methods[v - 1];
    m.iVersion = v;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    // These stay null in the version 1 table, since a version 1 file has no shared memory methods
    // to pass on to.
    if (v >= 2) {
      m.xShmMap = xShmMap;
      m.xShmLock = xShmLock;
      m.xShmBarrier = xShmBarrier;
      m.xShmUnmap = xShmUnmap;
    }
    if (v >= 3) {
      m.xFetch = xFetch;
      m.xUnfetch = xUnfetch;
    }
  }
  sqlite3_vfs &v = g.vfs;
  v.iVersion = 2;
  // SQLite allocates this many bytes for a file: the wrapper with its padding, then the base
  // layer's own structure.
  v.szOsFile = int(kRealAt) + g.base->szOsFile;
  v.mxPathname = g.base->mxPathname;
  v.zName = "orvelt-test-faults";
  v.xOpen = vfsOpen;
  v.xDelete = vfsDelete;
  v.xAccess = vfsAccess;
  v.xFullPathname = vfsFullPathname;
  v.xDlOpen = vfsDlOpen;
  v.xDlError = vfsDlError;
  v.xDlSym = vfsDlSym;
  v.xDlClose = vfsDlClose;
  v.xRandomness = vfsRandomness;
  v.xSleep = vfsSleep;
  v.xCurrentTime = vfsCurrentTime;
  v.xGetLastError = vfsGetLastError;
  v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  sqlite3_vfs_register(&g.vfs, 1);
}

FaultVfs::~FaultVfs() {
  sqlite3_vfs_unregister(&g.vfs);
  // The base layer was never unregistered; this makes it the default again.
  sqlite3_vfs_register(g.base, 1);
}

void FaultVfs::arm(IoKind kind, int nth, bool persistent) {
  // Every kind starts again from zero, not just the armed one.
  g.calls = {};
  g.kind = kind;
  g.nth = nth;
  g.persistent = persistent;
  g.fired = false;
  g.armed = true;
}

void FaultVfs::disarm() {
  // The counts and fired() stay readable, and counting goes on.
  g.armed = false;
}

bool FaultVfs::fired() const {
  return g.fired;
}

int FaultVfs::calls(IoKind kind) const {
  return g.calls[int(kind)];
}

}  // namespace orvelt::test
