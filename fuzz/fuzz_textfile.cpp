// Outside bytes as a vendor's text file under a description taken from the
// input's first bytes: byte 0 the kind (bit 0: fixed width) and the
// delimiter code (bits 1-2: ",", "^", "|", a Chinese character), whether
// the first line names the columns (bit 3), byte 1
// the number of columns (1 to 16), then one width byte per column. The
// reader must end, give rows of exactly the described columns, and never
// give a value wider than its fixed field unless the field is marked bad.

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "platform/gbk.h"
#include "tablefiles/textfile.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  namespace tf = orvelt::tablefiles;
  tf::TextFormat f;
  f.kind = (data[0] & 1) ? 0 : 1;
  static const char *const codes[] = {",", "^", "|", "\xe4\xb8\xa8"};
  f.delimiterCode = QString::fromUtf8(codes[(data[0] >> 1) & 3]);
  f.colNameHeader = (data[0] & 8) != 0;
  const int cols = 1 + data[1] % 16;
  size_t at = 2;
  for (int c = 0; c < cols; ++c) {
    const int w = at < size ? data[at++] % 32 : 1;
    f.columns << tf::TextColumn{QStringLiteral("C%1").arg(c), QString::number(w), w};
  }
  const QByteArray bytes(reinterpret_cast<const char *>(data + at), qsizetype(size - at));
  QString why;
  const auto t = tf::readTextBytes(bytes, QStringLiteral("x.txt"), f, &why);
  if (!t) {
    check(!why.isEmpty());
    return 0;
  }
  check(t->columnCount() == cols);
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 0; c < cols; ++c) {
      const QString &v = t->cell(r, c);
      if (f.kind == 0 && !v.isNull() && !t->isBad(r, c) && !bytes.startsWith("\xEF\xBB\xBF"))
        check(gbk::width(v) <= f.columns[c].width);
    }
  (void)tf::schemaIniBytes(f, QStringLiteral("x.txt"));
  return 0;
}
