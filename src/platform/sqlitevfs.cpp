// SQLite writes each frame of its write-ahead log as two writes, the
// frame's 24-byte header and its page, so a save of thirty pages cost sixty
// system calls. This layer holds the frames a transaction appends and
// writes them at once when the commit frame is complete, inside the write
// of that frame, where an error still fails the commit.
//
// Held frames never outlive what could see them: a read, sync, size,
// truncate, file control or close of the log writes them first, and so do
// the shared-memory barrier that publishes a commit to other connections
// and any release of a shared-memory lock, so that frames of a transaction
// rolled back cannot land after the write lock has passed to another
// connection. A write anywhere but at the end of the last one writes what
// is held, then itself, as SQLite would have.

#include "platform/sqlitevfs_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <vector>

namespace orvelt::db::detail {
namespace {

constexpr int kFrameHeader = 24;
// A transaction larger than this (an import, say) is written in parts.
constexpr std::size_t kHoldAtMost = std::size_t(1) << 20;
// The default layer writes at most 128 KB less one byte per call.
constexpr int kWriteAtMost = 124 * 1024;

sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods[3];  // by the version of the file beneath

struct File {
  sqlite3_file base;  // first: SQLite sees only this
  sqlite3_file *real = nullptr;
  bool log = false;
  File *db = nullptr;   // a log's database file
  File *wal = nullptr;  // a database file's open log
  std::vector<char> held;
  sqlite3_int64 heldAt = 0;
  sqlite3_int64 end = -1;       // where the last write ended
  sqlite3_int64 commitAt = -1;  // the header just written, if it closes a commit
};

constexpr std::size_t kRealAt = (sizeof(File) + 15) & ~std::size_t(15);

File *self(sqlite3_file *p) {
  return reinterpret_cast<File *>(p);
}
const sqlite3_io_methods *io(File *f) {
  return f->real->pMethods;
}

bool ours(const sqlite3_file *p) {
  return p && p->pMethods >= g_methods && p->pMethods < g_methods + 3;
}

// Held data is dropped whether or not the write succeeds: SQLite hears of
// a failure and rolls back, and stale bytes must not be written later.
int flush(File *f) {
  if (!f || f->held.empty()) return SQLITE_OK;
  int rc = SQLITE_OK;
  const auto size = sqlite3_int64(f->held.size());
  for (sqlite3_int64 at = 0; at < size && rc == SQLITE_OK; at += kWriteAtMost) {
    const int n = int(std::min<sqlite3_int64>(kWriteAtMost, size - at));
    rc = io(f)->xWrite(f->real, f->held.data() + at, n, f->heldAt + at);
  }
  f->held.clear();
  f->commitAt = -1;
  if (rc != SQLITE_OK) f->end = -1;
  return rc;
}

bool closesCommit(const void *data, int amt) {
  // Bytes 4-7 of a frame header: the database's size after a commit, zero
  // in every other frame.
  const auto *c = static_cast<const unsigned char *>(data);
  return amt == kFrameHeader && (c[4] | c[5] | c[6] | c[7]) != 0;
}

int xClose(sqlite3_file *p) {
  File *f = self(p);
  int rc = flush(f);
  if (f->db) f->db->wal = nullptr;
  if (f->wal) f->wal->db = nullptr;
  const int closed = io(f)->xClose(f->real);
  if (rc == SQLITE_OK) rc = closed;
  f->~File();
  return rc;
}

int xRead(sqlite3_file *p, void *data, int amt, sqlite3_int64 off) {
  File *f = self(p);
  if (const int rc = flush(f)) return rc;
  return io(f)->xRead(f->real, data, amt, off);
}

int xWrite(sqlite3_file *p, const void *data, int amt, sqlite3_int64 off) {
  File *f = self(p);
  if (!f->log) return io(f)->xWrite(f->real, data, amt, off);
  const bool completesCommit = f->commitAt >= 0 && off == f->commitAt + kFrameHeader;
  f->commitAt = closesCommit(data, amt) ? off : -1;
  if (off != f->end) {
    int rc = flush(f);
    if (rc == SQLITE_OK) rc = io(f)->xWrite(f->real, data, amt, off);
    f->end = rc == SQLITE_OK ? off + amt : -1;
    if (rc != SQLITE_OK) f->commitAt = -1;
    return rc;
  }
  if (f->held.empty()) f->heldAt = off;
  const auto *c = static_cast<const char *>(data);
  f->held.insert(f->held.end(), c, c + amt);
  f->end = off + amt;
  if (completesCommit || f->held.size() >= kHoldAtMost) return flush(f);
  return SQLITE_OK;
}

int xTruncate(sqlite3_file *p, sqlite3_int64 size) {
  File *f = self(p);
  if (const int rc = flush(f)) return rc;
  return io(f)->xTruncate(f->real, size);
}

int xSync(sqlite3_file *p, int flags) {
  File *f = self(p);
  if (const int rc = flush(f)) return rc;
  return io(f)->xSync(f->real, flags);
}

int xFileSize(sqlite3_file *p, sqlite3_int64 *size) {
  File *f = self(p);
  if (const int rc = flush(f)) return rc;
  return io(f)->xFileSize(f->real, size);
}

int xLock(sqlite3_file *p, int level) {
  return io(self(p))->xLock(self(p)->real, level);
}
int xUnlock(sqlite3_file *p, int level) {
  return io(self(p))->xUnlock(self(p)->real, level);
}
int xCheckReservedLock(sqlite3_file *p, int *out) {
  return io(self(p))->xCheckReservedLock(self(p)->real, out);
}

int xFileControl(sqlite3_file *p, int op, void *arg) {
  File *f = self(p);
  if (const int rc = flush(f)) return rc;
  return io(f)->xFileControl(f->real, op, arg);
}

int xSectorSize(sqlite3_file *p) {
  return io(self(p))->xSectorSize(self(p)->real);
}
int xDeviceCharacteristics(sqlite3_file *p) {
  return io(self(p))->xDeviceCharacteristics(self(p)->real);
}

int xShmMap(sqlite3_file *p, int region, int size, int extend, void volatile **out) {
  return io(self(p))->xShmMap(self(p)->real, region, size, extend, out);
}

int xShmLock(sqlite3_file *p, int offset, int n, int flags) {
  File *f = self(p);
  if (flags & SQLITE_SHM_UNLOCK) flush(f->wal);
  return io(f)->xShmLock(f->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file *p) {
  File *f = self(p);
  // A commit's frames were written with its last frame; anything still held
  // is written before the commit becomes visible.
  flush(f->wal);
  io(f)->xShmBarrier(f->real);
}

int xShmUnmap(sqlite3_file *p, int deleteFlag) {
  File *f = self(p);
  flush(f->wal);
  return io(f)->xShmUnmap(f->real, deleteFlag);
}

int xFetch(sqlite3_file *p, sqlite3_int64 off, int amt, void **out) {
  return io(self(p))->xFetch(self(p)->real, off, amt, out);
}
int xUnfetch(sqlite3_file *p, sqlite3_int64 off, void *page) {
  return io(self(p))->xUnfetch(self(p)->real, off, page);
}

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *p, int flags, int *outFlags) {
  File *f = new (p) File;
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(p) + kRealAt);
  f->real->pMethods = nullptr;
  const int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
  if (rc != SQLITE_OK || !f->real->pMethods) {
    if (f->real->pMethods) f->real->pMethods->xClose(f->real);
    f->~File();
    p->pMethods = nullptr;
    return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
  }
  const int version = f->real->pMethods->iVersion;
  f->base.pMethods = &g_methods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  if ((flags & SQLITE_OPEN_WAL) && name) {
    sqlite3_file *db = sqlite3_database_file_object(name);
    // Without its database file no barrier would write held frames.
    if (ours(db)) {
      f->log = true;
      f->db = self(db);
      f->db->wal = f;
    }
  }
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir) {
  return g_base->xDelete(g_base, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
  return g_base->xAccess(g_base, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int n, char *out) {
  return g_base->xFullPathname(g_base, name, n, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name) {
  return g_base->xDlOpen(g_base, name);
}
void vfsDlError(sqlite3_vfs *, int n, char *out) {
  g_base->xDlError(g_base, n, out);
}
void (*vfsDlSym(sqlite3_vfs *, void *lib, const char *sym))(void) {
  return g_base->xDlSym(g_base, lib, sym);
}
void vfsDlClose(sqlite3_vfs *, void *lib) {
  g_base->xDlClose(g_base, lib);
}
int vfsRandomness(sqlite3_vfs *, int n, char *out) {
  return g_base->xRandomness(g_base, n, out);
}
int vfsSleep(sqlite3_vfs *, int us) {
  return g_base->xSleep(g_base, us);
}
int vfsCurrentTime(sqlite3_vfs *, double *out) {
  return g_base->xCurrentTime(g_base, out);
}
int vfsGetLastError(sqlite3_vfs *, int n, char *out) {
  return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) {
  return g_base->xCurrentTimeInt64(g_base, out);
}

const char *registerVfs() {
  g_base = sqlite3_vfs_find(nullptr);
  if (!g_base || g_base->iVersion < 2 || !g_base->xCurrentTimeInt64) return nullptr;
  for (int v = 1; v <= 3; ++v) {
    sqlite3_io_methods &m = g_methods[v - 1];
    m = {};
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
  g_vfs = {};
  g_vfs.iVersion = 2;
  g_vfs.szOsFile = int(kRealAt) + g_base->szOsFile;
  g_vfs.mxPathname = g_base->mxPathname;
  g_vfs.zName = "orvelt-gather";
  g_vfs.xOpen = vfsOpen;
  g_vfs.xDelete = vfsDelete;
  g_vfs.xAccess = vfsAccess;
  g_vfs.xFullPathname = vfsFullPathname;
  g_vfs.xDlOpen = vfsDlOpen;
  g_vfs.xDlError = vfsDlError;
  g_vfs.xDlSym = vfsDlSym;
  g_vfs.xDlClose = vfsDlClose;
  g_vfs.xRandomness = vfsRandomness;
  g_vfs.xSleep = vfsSleep;
  g_vfs.xCurrentTime = vfsCurrentTime;
  g_vfs.xGetLastError = vfsGetLastError;
  g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
  return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK ? g_vfs.zName : nullptr;
}

}  // namespace

const char *gatheringVfsName() {
  static const char *const name = registerVfs();
  return name;
}

}  // namespace orvelt::db::detail
