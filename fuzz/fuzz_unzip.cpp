// Outside bytes as an add-in package: listing must end without a fault and
// list the same entries twice; a package listed safe extracts only below
// its folder, an entry that breaks the path rules marks it unsafe, and no
// package writes more than the bounds allow, whatever its headers say.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "extensions/core/unzip.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Bounds low enough for the seeds of a few small entries to pass them.
  cUnzip::kMaxEntryBytes = 1 << 20;
  cUnzip::kMaxTotalBytes = 4 << 20;
  cUnzip::kMaxEntries = 1000;
  QTemporaryDir dir;
  const QString pkg = dir.filePath("p.hpz");
  {
    QFile f(pkg);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  cUnzip a, b;
  a.setZipFile(pkg);
  a.Directory();
  b.setZipFile(pkg);
  b.Directory();
  check(a.FileCount() == b.FileCount() && a.blnUnsafe() == b.blnUnsafe());
  for (int i = 1; i <= a.FileCount(); ++i) {
    check(a.FileName(i) == b.FileName(i) && a.FileDirectory(i) == b.FileDirectory(i));
    const QString path =
        a.FileDirectory(i).isEmpty() ? a.FileName(i) : a.FileDirectory(i) + u'/' + a.FileName(i);
    if (!a.blnUnsafe()) check(cUnzip::blnSafeEntryPath(path));
  }
  const QString out = dir.filePath("out/inner");
  QDir().mkpath(out);
  a.setUnzipFolder(out);
  a.UseFolderNames = true;
  const bool unpacked = a.Unzip();
  if (a.blnUnsafe()) check(!unpacked);
  // Nothing lands beside the target folder, and what lands in it stays
  // inside the bounds; a refusal leaves nothing.
  QDirIterator it(dir.filePath("out"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  while (it.hasNext()) check(it.next() == out);
  qint64 written = 0, files = 0;
  QDirIterator all(out, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (all.hasNext()) {
    all.next();
    check(all.fileInfo().size() <= cUnzip::kMaxEntryBytes);
    written += all.fileInfo().size();
    ++files;
  }
  check(written <= cUnzip::kMaxTotalBytes && files <= cUnzip::kMaxEntries);
  if (!unpacked) check(files == 0);
  return 0;
}
