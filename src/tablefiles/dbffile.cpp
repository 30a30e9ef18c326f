/*
 * Turns the bytes of a dBase table into a Table. readDbfTable loads the file and hands its bytes
 * to readDbfBytes, which checks the header, builds the field list from the descriptors and then
 * walks the records. The length checks come before the first record is touched, and the pointer
 * arithmetic in the record loop relies on them. A damaged header or a short file gives nullopt
 * with a reason, while a single unreadable value only marks its cell bad and reading goes on.
 */
#include "tablefiles/dbffile.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>

#include "common/errorreport.h"
#include "tablefiles/codepage_p.h"

namespace orvelt::tablefiles {
namespace {

using detail::CodePage;
using detail::decodeField;
using detail::trimmedOrNull;

quint32 le32(const uchar *p) {
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const uchar *p) {
  return quint16(p[0] | p[1] << 8);
}

struct Field {
  char type = 'C';
  int offset = 0;  // from the record's start, past the deletion flag
  int length = 0;
};

// Sets note only for a language byte outside the list, so an empty note tells the caller that the
// byte was known.
CodePage codePageOf(uchar language, QString *note) {
  switch (language) {
    case 0x00:
    case 0x4D:
    case 0x7A:
      return CodePage::Gbk;
    case 0x03:
    case 0x57:
      return CodePage::Windows1252;
    case 0x01:
      return CodePage::Cp437;
    default:
      *note = QStringLiteral("dBase language byte 0x%1 read as GBK")
                  .arg(language, 2, 16, QLatin1Char('0'));
      return CodePage::Gbk;
  }
}

// A number as the table holds it, written plainly: whole numbers without a
// fraction or exponent, others in up to 15 significant digits.
QString numberText(const QString &text, bool *bad) {
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (!ok || !std::isfinite(d)) {
    *bad = true;
    return text;
  }
  // Below 1e15 a whole double converts to qint64 exactly, so "12.00" gives 12 and "1E3" gives
  // 1000; "12.50" takes the next line and gives 12.5.
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
  return QString::number(d, 'g', 15);
}

QString dateText(const QString &text, bool *bad) {
  // The input must be eight digits: "20240131" becomes "2024-01-31". Anything else, eight zeros
  // included, comes back unchanged with bad set.
  if (text.size() != 8 || text == QLatin1String("00000000")) {
    *bad = true;
    return text;
  }
  for (QChar c : text)
    if (!c.isDigit()) {
      *bad = true;
      return text;
    }
  return text.left(4) + u'-' + text.mid(4, 2) + u'-' + text.mid(6, 2);
}

}  // namespace

std::optional<Table> readDbfBytes(const QByteArray &bytes, const QString &tableName, QString *why,
                                  QString *note) {
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  const qint64 size = bytes.size();
  // The fixed part takes 32 bytes, so past this check the reads up to p[29] stay inside the
  // buffer.
  if (size < 33) {
    *why = QStringLiteral("dBase header cut short");
    return std::nullopt;
  }
  const qint64 count = le32(p + 4);
  const int headerLength = le16(p + 8);
  const int recordLength = le16(p + 10);
  // Holding headerLength within size keeps the descriptor loop below inside the buffer, and a
  // recordLength of at least 1 leaves room for the deletion flag.
  if (headerLength < 33 || headerLength > size || recordLength < 1) {
    *why = QStringLiteral("dBase header damaged (header length %1, record length %2)")
               .arg(headerLength)
               .arg(recordLength);
    return std::nullopt;
  }
  QString languageNote;
  const CodePage page = codePageOf(p[29], &languageNote);
  if (!languageNote.isEmpty()) {
    if (note) *note = languageNote;
    LIB_WriteLogFile(QStringLiteral("readDbfTable"), tableName + QStringLiteral(": ") + languageNote);
  }

  std::vector<Field> fields;
  QStringList names;
  int offset = 0;
  for (int at = 32; at + 32 <= headerLength; at += 32) {
    if (p[at] == 0x0D) break;
    const char *name = reinterpret_cast<const char *>(p + at);
    const qsizetype nameLength = qsizetype(strnlen(name, 11));
    bool badName = false;
    QString n = trimmedOrNull(decodeField(page, name, nameLength, &badName));
    Field f;
    f.type = char(p[at + 11]);
    f.length = p[at + 16];
    // Character fields may be longer than 255: the decimal byte is the
    // high byte of the length then.
    if (f.type == 'C') f.length += p[at + 17] * 256;
    // Fields lie one after another, so lengths of 10 and 8 give offsets 0 and 10 and leave the sum
    // at 18.
    f.offset = offset;
    offset += f.length;
    names << (n.isEmpty() ? QStringLiteral("F%1").arg(fields.size() + 1) : n);
    fields.push_back(f);
  }
  if (fields.empty()) {
    *why = QStringLiteral("dBase header has no fields");
    return std::nullopt;
  }
  // The extra byte is the deletion flag: fields of 18 bytes need a record of 19. A longer record
  // is accepted.
  if (offset + 1 > recordLength) {
    *why = QStringLiteral("dBase fields (%1 bytes) longer than the record (%2)")
               .arg(offset + 1)
               .arg(recordLength);
    return std::nullopt;
  }
  // count comes from the header and may be up to 2^32 - 1; it is a qint64, so the product does not
  // overflow.
  if (qint64(headerLength) + count * recordLength > size) {
    *why = QStringLiteral("dBase file cut short: %1 records of %2 bytes do not fit in %3 bytes")
               .arg(count)
               .arg(recordLength)
               .arg(size);
    return std::nullopt;
  }

  Table t(tableName, names);
  // The cap bounds only the memory reserved up front; rows past 1,048,576 are still appended.
  t.reserveRows(int(std::min<qint64>(count, 1 << 20)));
  for (qint64 r = 0; r < count; ++r) {
    const uchar *rec = p + headerLength + r * recordLength;
    // 0x1A where a deletion flag belongs ends the data, even if the header counts more records.
    if (rec[0] == 0x1A) break;
    if (rec[0] == '*') continue;
    // Deleted records take no row, so row can fall behind r.
    const int row = t.appendRow();
    for (int c = 0; c < int(fields.size()); ++c) {
      const Field &f = fields[size_t(c)];
      const char *data = reinterpret_cast<const char *>(rec + 1 + f.offset);
      bool bad = false;
      QString v;
      switch (f.type) {
        case 'C':
          v = trimmedOrNull(decodeField(page, data, f.length, &bad));
          break;
        case 'N':
        case 'F': {
          const QString s = trimmedOrNull(QString::fromLatin1(data, f.length));
          // A blank field stays Null without a mark; text that is no number, such as "***", is
          // kept and marked bad.
          if (!s.isNull()) v = numberText(s, &bad);
          break;
        }
        case 'D': {
          const QString s = trimmedOrNull(QString::fromLatin1(data, f.length));
          if (!s.isNull()) v = dateText(s, &bad);
          break;
        }
        case 'L':
          if (f.length > 0) {
            switch (data[0]) {
              case 'T':
              case 't':
              case 'Y':
              case 'y':
                v = QStringLiteral("True");
                break;
              case 'F':
              case 'f':
              case 'N':
              case 'n':
                v = QStringLiteral("False");
                break;
              default:
                break;
            }
          }
          break;
        default:
          break;  // memo and the other kinds: Null
      }
      if (!v.isNull()) t.setCell(row, c, std::move(v));
      if (bad) t.markBad(row, c);
    }
  }
  return t;
}

std::optional<Table> readDbfTable(const QString &path, const QString &tableName, QString *why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  std::optional<Table> t = readDbfBytes(bytes, tableName, why);
  if (!t) *why = QDir::toNativeSeparators(path) + QStringLiteral(": ") + *why;
  return t;
}

}  // namespace orvelt::tablefiles
