// Outside bytes as a dBase table: the reader must end without a fault,
// refuse with a reason or give a table whose rows all have its columns,
// and read the same bytes the same way twice.

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "tablefiles/dbffile.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QString why, why2;
  const auto a = orvelt::tablefiles::readDbfBytes(bytes, QStringLiteral("t"), &why);
  const auto b = orvelt::tablefiles::readDbfBytes(bytes, QStringLiteral("t"), &why2);
  check(bool(a) == bool(b));
  if (!a) {
    check(!why.isEmpty() && why == why2);
    return 0;
  }
  check(a->columnCount() > 0 && a->rowCount() == b->rowCount());
  for (int r = 0; r < a->rowCount(); ++r)
    for (int c = 0; c < a->columnCount(); ++c) check(a->cell(r, c) == b->cell(r, c));
  return 0;
}
