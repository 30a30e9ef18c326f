// Outside bytes as an add-in package: listing must end without a fault and
// list the same entries twice; a package listed safe extracts only below
// its folder, and an entry that breaks the path rules marks it unsafe.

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
  cUnzip::kMaxEntryBytes = 1 << 20;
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
  // Nothing lands beside the target folder.
  QDirIterator it(dir.filePath("out"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  while (it.hasNext()) check(it.next() == out);
  return 0;
}
