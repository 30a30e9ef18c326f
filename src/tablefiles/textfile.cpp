#include "tablefiles/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gbk.h"
#include "tablefiles/codepage_p.h"

namespace orvelt::tablefiles {
namespace {

using detail::CodePage;
using detail::decodeField;
using detail::trimmedOrNull;

// A line of a GBK file: its characters are one byte, or two when the first
// is a lead byte; a GBK character is as wide as its bytes.
struct GbkLine {
  const char *p;
  qsizetype n;
  // A lead byte before a line break is a byte alone: the break still ends
  // its record.
  qsizetype charLen(qsizetype i) const {
    const uchar b = uchar(p[i]);
    return (b >= 0x81 && b <= 0xFE && i + 1 < n && p[i + 1] != '\n' && p[i + 1] != '\r') ? 2 : 1;
  }
  int width(qsizetype i) const { return int(charLen(i)); }
  bool is(qsizetype i, QChar c) const { return c.unicode() < 0x80 && p[i] == char(c.unicode()); }
  bool isDelimiter(qsizetype i, const QByteArray &d) const {
    const qsizetype len = charLen(i);
    return len == d.size() && std::memcmp(p + i, d.constData(), size_t(len)) == 0;
  }
  QString take(qsizetype a, qsizetype b, bool *bad) const {
    return decodeField(CodePage::Gbk, p + a, b - a, bad);
  }
};

// A line of a UTF-8 file, decoded: a character is one unit or a surrogate
// pair, as wide as GBK would make it.
struct Utf16Line {
  const QChar *p;
  qsizetype n;
  bool decodeErrors;
  qsizetype charLen(qsizetype i) const {
    return (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) ? 2 : 1;
  }
  int width(qsizetype i) const {
    return charLen(i) == 2 ? 1 : gbk::charWidth(p[i].unicode());
  }
  bool is(qsizetype i, QChar c) const { return p[i] == c; }
  bool isDelimiter(qsizetype i, const QString &d) const {
    const qsizetype len = charLen(i);
    return len == d.size() && QStringView(p + i, len) == d;
  }
  QString take(qsizetype a, qsizetype b, bool *bad) const {
    QString s(p + a, b - a);
    if (decodeErrors && s.contains(QChar(QChar::ReplacementCharacter))) *bad = true;
    return s;
  }
};

QStringList columnNames(const TextFormat &f);

template <class Line>
void fixedRow(const Line &line, const TextFormat &f, Table &t, int row) {
  const int cols = int(f.columns.size());
  std::vector<char> bad(size_t(cols) + 1, 0);
  qsizetype pos = 0;
  qint64 off = 0, boundary = 0;
  for (int c = 0; c < cols; ++c) {
    boundary += std::max(0, f.columns[c].width);
    const qsizetype start = pos;
    while (pos < line.n && off + line.width(pos) <= boundary) {
      off += line.width(pos);
      pos += line.charLen(pos);
    }
    if (pos < line.n && off < boundary) {
      // A double-byte character across the boundary belongs to neither.
      bad[size_t(c)] = bad[size_t(c) + 1] = 1;
      off += line.width(pos);
      pos += line.charLen(pos);
    }
    if (pos == start) continue;
    bool b = bad[size_t(c)] != 0;
    QString v = trimmedOrNull(line.take(start, pos, &b));
    t.setCell(row, c, std::move(v));
    if (b) t.markBad(row, c);
  }
  for (int c = 0; c < cols; ++c)
    if (bad[size_t(c)]) t.markBad(row, c);
}

// A line end at i: LF, CR LF, or a CR that ends the file.
template <class Text>
qsizetype lineEndLength(const Text &b, qsizetype i) {
  if (b.is(i, u'\n')) return 1;
  if (b.is(i, u'\r')) {
    if (i + 1 < b.n && b.is(i + 1, u'\n')) return 2;
    if (i + 1 == b.n) return 1;
  }
  return 0;
}

// One record of a delimited file from pos, as spreadsheet programs write
// them (RFC 4180): a field that begins with '"' runs to its closing quote,
// line breaks and delimiters included ("" inside is one '"'); a quote left
// open runs to the end of the file and marks its field bad. Fields past the
// description are read past, so that their quotes still count. Returns
// where the next record begins.
template <class Text, class Delim>
qsizetype delimitedRecord(const Text &b, qsizetype pos, const Delim &delim, const TextFormat &f,
                          Table &t, int row) {
  const int cols = int(f.columns.size());
  auto plainEnd = [&](qsizetype j) {
    while (j < b.n && !b.isDelimiter(j, delim) && lineEndLength(b, j) == 0) j += b.charLen(j);
    return j;
  };
  for (int c = 0;; ++c) {
    // Blanks before an opening quote do not count.
    qsizetype q = pos;
    while (q < b.n && (b.is(q, u' ') || b.is(q, u'\t'))) ++q;
    bool bad = false;
    QString value;
    if (q < b.n && b.is(q, u'"')) {
      qsizetype i = q + 1, from = i;
      bool closed = false;
      while (i < b.n) {
        if (b.is(i, u'"')) {
          if (c < cols) value += b.take(from, i, &bad);
          if (i + 1 < b.n && b.is(i + 1, u'"')) {
            if (c < cols) value += u'"';
            i += 2;
            from = i;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        i += b.charLen(i);
      }
      if (!closed) {
        if (c < cols) value += b.take(from, i, &bad);
        bad = true;
      }
      // Anything after the closing quote up to the delimiter stays with it.
      const qsizetype j = plainEnd(i);
      if (j > i && c < cols) value += b.take(i, j, &bad);
      pos = j;
    } else {
      const qsizetype j = plainEnd(pos);
      if (c < cols) value = b.take(pos, j, &bad);
      pos = j;
    }
    if (c < cols) {
      t.setCell(row, c, trimmedOrNull(value));
      if (bad) t.markBad(row, c);
    }
    if (pos >= b.n) return b.n;
    if (const qsizetype e = lineEndLength(b, pos)) return pos + e;
    pos += b.charLen(pos);  // past the delimiter
  }
}

// Every record of a delimited file; an empty line is no row.
template <class Text, class Delim>
void delimitedRows(const Text &b, const Delim &delim, const TextFormat &f, Table &t,
                   bool skipFirst) {
  qsizetype pos = 0;
  bool first = true;
  while (pos < b.n) {
    if (const qsizetype e = lineEndLength(b, pos)) {
      pos += e;
      continue;
    }
    if (first && skipFirst) {
      // The names' line goes by the same rules, and is no row.
      Table names(QString(), columnNames(f));
      pos = delimitedRecord(b, pos, delim, f, names, names.appendRow());
    } else {
      pos = delimitedRecord(b, pos, delim, f, t, t.appendRow());
    }
    first = false;
  }
}

// Each non-empty line, without its CR LF or LF, in file order.
template <class Unit, class Fn>
void forEachLine(const Unit *p, qsizetype n, Unit lf, Unit cr, Fn fn) {
  qsizetype i = 0;
  while (i < n) {
    const Unit *nl = std::find(p + i, p + n, lf);
    qsizetype end = nl - p;
    qsizetype e = end;
    if (e > i && p[e - 1] == cr) --e;
    if (e > i) fn(i, e);
    i = end + 1;
  }
}

QStringList columnNames(const TextFormat &f) {
  QStringList names;
  for (int i = 0; i < f.columns.size(); ++i)
    names << (f.columns[i].name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : f.columns[i].name);
  return names;
}

}  // namespace

QChar TextFormat::delimiter() const {
  if (delimiterCode.isEmpty() || delimiterCode == QLatin1String(",")) return u',';
  if (delimiterCode == QLatin1String("^")) return u'\t';
  return delimiterCode.at(0);
}

QString fullSchemaName(const QString &folder) {
  return folder.endsWith(u'/') ? folder + QStringLiteral("Schema.ini")
                               : folder + QStringLiteral("/Schema.ini");
}

QByteArray schemaIniBytes(const TextFormat &f, const QString &fileTitle) {
  QStringList lines;
  lines << u'[' + fileTitle + u']'
        << (f.colNameHeader ? QStringLiteral("ColNameHeader = True")
                            : QStringLiteral("ColNameHeader = False"))
        << QStringLiteral("MaxScanRows = 0") << QStringLiteral("CharacterSet = OEM");
  if (f.kind == 0)
    lines << QStringLiteral("Format=FixedLength");
  else if (f.delimiterCode == QLatin1String(","))
    lines << QStringLiteral("Format=CSVDelimited");
  else if (f.delimiterCode == QLatin1String("^"))
    lines << QStringLiteral("Format=TabDelimited");
  else
    lines << QStringLiteral("Format=Delimited(") + f.delimiterCode + u')';
  for (int i = 0; i < f.columns.size(); ++i) {
    QString line = QStringLiteral("Col%1=").arg(i + 1) + f.columns[i].name + QStringLiteral(" Char");
    if (f.kind == 0) line += QStringLiteral(" Width ") + f.columns[i].widthText;
    lines << line;
  }
  QByteArray out;
  for (const QString &l : lines) out += gbk::encode(l) + "\r\n";
  return out;
}

bool writeSchemaIni(const QString &folder, const QString &fileTitle, const TextFormat &format,
                    QString *why) {
  const QString path = fullSchemaName(folder);
  QSaveFile file(path);
  const QByteArray bytes = schemaIniBytes(format, fileTitle);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *why = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
    return false;
  }
  return true;
}

std::optional<Table> readTextBytes(const QByteArray &bytes, const QString &tableName,
                                   const TextFormat &f, QString *why) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    *why = QStringLiteral("UTF-16 text is not read");
    return std::nullopt;
  }
  Table t(tableName, columnNames(f));
  if (f.columns.isEmpty()) return t;
  const QChar delimiter = f.delimiter();
  // A fixed-width file is read line by line; its names' line is its first.
  auto fixedLines = [&](auto makeLine, auto *p, qsizetype n, auto lf, auto cr) {
    bool first = true;
    forEachLine(p, n, lf, cr, [&](qsizetype a, qsizetype b) {
      if (std::exchange(first, false) && f.colNameHeader) return;
      fixedRow(makeLine(a, b), f, t, t.appendRow());
    });
  };
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(bytes).sliced(3));
    const bool errors = utf8.hasError();
    if (f.kind == 0) {
      fixedLines([&](qsizetype a, qsizetype b) { return Utf16Line{text.constData() + a, b - a, errors}; },
                 text.constData(), text.size(), QChar(u'\n'), QChar(u'\r'));
    } else {
      delimitedRows(Utf16Line{text.constData(), text.size(), errors}, QString(delimiter), f, t,
                    f.colNameHeader);
    }
    return t;
  }
  if (f.kind == 0) {
    fixedLines([&](qsizetype a, qsizetype b) { return GbkLine{bytes.constData() + a, b - a}; },
               bytes.constData(), bytes.size(), '\n', '\r');
  } else {
    delimitedRows(GbkLine{bytes.constData(), bytes.size()}, gbk::encode(QString(delimiter)), f, t,
                  f.colNameHeader);
  }
  return t;
}

std::optional<Table> readTextTable(const QString &path, const QString &tableName,
                                   const TextFormat &format, QString *why) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *why = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
  }
  // Read no further than the bound: a file that grows meanwhile is no
  // larger for it.
  if (file.size() > kMaxTextFileBytes) {
    *why = QDir::toNativeSeparators(path) + QStringLiteral(": larger than %1 bytes")
                                                 .arg(kMaxTextFileBytes);
    return std::nullopt;
  }
  const QByteArray bytes = file.read(kMaxTextFileBytes + 1);
  if (bytes.size() > kMaxTextFileBytes) {
    *why = QDir::toNativeSeparators(path) + QStringLiteral(": larger than %1 bytes")
                                                 .arg(kMaxTextFileBytes);
    return std::nullopt;
  }
  if (file.error() != QFileDevice::NoError) {
    *why = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
    return std::nullopt;
  }
  return readTextBytes(bytes, tableName, format, why);
}

}  // namespace orvelt::tablefiles
