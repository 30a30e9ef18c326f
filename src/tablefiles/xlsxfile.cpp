/*
 * Reads Excel workbooks into tables of text, taking the zipped XML form through ZipReader and the
 * older binary form through FreeXL. For the XML form, loading follows the package's relations to
 * the sheet list and notes where shared strings and styles lie; those two parts are unpacked at
 * the first sheet read and kept for later ones. In both forms cells go one by one into a
 * SheetGrid, whose build gives the Table. Helpers for the XML form report trouble by throwing
 * Failure, which the class turns into a why text. Loading must succeed before a table is asked
 * for.
 */
#include "tablefiles/xlsxfile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

#include <freexl.h>

#include "tablefiles/sheetgrid_p.h"
#include "tablefiles/xmlscan_p.h"
#include "tablefiles/zipread.h"

namespace orvelt::tablefiles {
namespace {

using detail::SheetGrid;
using detail::XmlScan;

// No part of an order workbook is near this unpacked.
constexpr qint64 kPartLimit = 256LL * 1024 * 1024;

// Thrown by the part readers below and caught in XlsxFile::load and readSheetNamed, which copy the
// text to *why, so it does not leave the class.
struct Failure {
  QString why;
};

// Keeps the trailing slash, so a relative target can be appended directly: "xl/workbook.xml" gives
// "xl/", and a name without a slash gives an empty string.
QString folderOf(const QString &part) {
  const qsizetype slash = part.lastIndexOf(u'/');
  return slash < 0 ? QString() : part.left(slash + 1);
}

// A relation's target as a part name: absolute from the package root, or
// relative to the folder of the part that names it.
QString resolve(const QString &base, const QString &target) {
  QString t = target;
  t.replace(u'\\', u'/');
  QString path = t.startsWith(u'/') ? t.mid(1) : folderOf(base) + t;
  QStringList out;
  // From base "xl/workbook.xml", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and
  // "../a.xml" becomes "a.xml". Empty pieces are dropped, so doubled slashes do no harm to the
  // match with a zip entry's name.
  for (const QString &piece : path.split(u'/', Qt::SkipEmptyParts)) {
    if (piece == QLatin1String(".")) continue;
    if (piece == QLatin1String("..")) {
      // A ".." at the package root has nothing to remove and is passed over, so the result stays a
      // name inside the package.
      if (!out.isEmpty()) out.removeLast();
      continue;
    }
    out << piece;
  }
  return out.join(u'/');
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part stands for the package
// itself and gives "_rels/.rels", because a missing slash (-1) makes the folder empty and the file
// name start at 0.
QString relsOf(const QString &part) {
  const qsizetype slash = part.lastIndexOf(u'/');
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
         QStringLiteral(".rels");
}

// Call this after the read loop: atEnd() is also true once the reader has met an error, so without
// the check a broken part would pass for a short one.
void failOnXmlError(const QXmlStreamReader &x, const QString &part) {
  if (x.hasError())
    throw Failure{part + QStringLiteral(": not readable XML (%1, line %2)")
                             .arg(x.errorString())
                             .arg(x.lineNumber())};
}

// Turns a failed read into a Failure, so callers can use the bytes without a test. A part larger
// than kPartLimit unpacked is left to ZipReader to refuse.
QByteArray readPart(const ZipReader &zip, const QString &part) {
  QString why;
  std::optional<QByteArray> bytes = zip.read(part, kPartLimit, &why);
  if (!bytes) throw Failure{why};
  return *bytes;
}

struct Relation {
  QString type;
  QString target;
};

// Relations by id; a package part without relations has none.
QHash<QString, Relation> readRelations(const ZipReader &zip, const QString &part) {
  QHash<QString, Relation> out;
  const QString rels = relsOf(part);
  if (!zip.contains(rels)) return out;
  QXmlStreamReader x(readPart(zip, rels));
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement() || x.name() != QLatin1String("Relationship")) continue;
    const auto a = x.attributes();
    // An external target is no part of the package, and resolving it against the part's folder
    // would give a meaningless name.
    if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
    out.insert(a.value(QLatin1String("Id")).toString(),
               {a.value(QLatin1String("Type")).toString(),
                resolve(part, a.value(QLatin1String("Target")).toString())});
  }
  failOnXmlError(x, rels);
  return out;
}

// The shared strings: each <si> one text, its rich runs joined, phonetic
// runs (<rPh>) left out.
QStringList readSharedStrings(const ZipReader &zip, const QString &part) {
  QStringList out;
  const QByteArray bytes = readPart(zip, part);
  XmlScan x(bytes);
  QString current;
  bool inItem = false, inText = false;
  // A depth rather than a flag: text is taken while it is 0, so a <t> inside <rPh> adds nothing to
  // the item.
  int phonetic = 0;
  for (;;) {
    const XmlScan::Token t = x.next();
    if (t == XmlScan::End) break;
    if (t == XmlScan::Invalid) throw Failure{part + QStringLiteral(": not readable XML (") + x.error() + u')'};
    if (t == XmlScan::StartElement) {
      if (x.name() == "si") {
        inItem = true;
        current.clear();
      } else if (x.name() == "rPh") {
        ++phonetic;
      } else if (x.name() == "t") {
        inText = true;
      }
    } else if (t == XmlScan::EndElement) {
      if (x.name() == "si") {
        // An item without text is added too. Cells refer to strings by position, so leaving one
        // out would shift every later string.
        out << current;
        inItem = false;
      } else if (x.name() == "rPh") {
        --phonetic;
      } else if (x.name() == "t") {
        inText = false;
      }
    } else if (inItem && inText && phonetic == 0) {
      x.appendText(current);
    }
  }
  return out;
}

// The number format ids that show a date without a format code in the styles part: 14 to 22 count,
// 23 does not.
bool isBuiltInDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

// A format code shows a date or time when it holds a date or time letter
// outside quoted text, escapes and bracketed parts ("[Red]").
bool isDateFormatCode(const QString &code) {
  // "yyyy-mm-dd" is a date at its first letter. "[Red]0.00" is not, since the bracket is jumped
  // over and no date letter follows, nor is 0"d", whose letter is quoted.
  bool quoted = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'\\' || c == u'_' || c == u'*') {
      // The character after a backslash, "_" or "*" is literal, a width or a fill, so it must not
      // be taken for a date letter or an opening quote.
      ++i;
      continue;
    }
    if (c == u'[') {
      const qsizetype close = code.indexOf(u']', i);
      if (close < 0) return false;
      i = close;
      continue;
    }
    switch (c.toLower().unicode()) {
      case u'y':
      case u'm':
      case u'd':
      case u'h':
      case u's':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Per cell style index: whether the number shows a date.
std::vector<bool> readDateStyles(const ZipReader &zip, const QString &part) {
  std::vector<bool> out;
  QHash<int, bool> custom;
  QXmlStreamReader x(readPart(zip, part));
  // <xf> elements also stand in other lists of the styles part. A cell's style index counts those
  // within <cellXfs>, so counting others would shift every index.
  bool inCellXfs = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      const auto name = x.name();
      if (name == QLatin1String("numFmt")) {
        const auto a = x.attributes();
        custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                      isDateFormatCode(a.value(QLatin1String("formatCode")).toString()));
      } else if (name == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (name == QLatin1String("xf") && inCellXfs) {
        const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
        // The file's own format code goes before the built-in meaning of the same id. This relies
        // on <numFmts> coming ahead of <cellXfs>, as the format's schema orders them.
        out.push_back(custom.contains(id) ? custom.value(id) : isBuiltInDateFormat(id));
      }
    } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
  failOnXmlError(x, part);
  return out;
}

// A serial day number as a date (and a time when it has a fraction).
QString serialDateText(double serial, bool from1904) {
  // A number that cannot be a day in range, negative or not finite included, is shown as a plain
  // number instead of a date.
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return SheetGrid::numberText(serial);
  const QDate epoch = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
  // Rounded to whole seconds before day and time are split, so a fraction just short of 1 moves to
  // the next day instead of giving 24:00:00. Serial 45000.5 is 3888043200 seconds, that is 45000
  // days and 43200 seconds: "2023-03-15 12:00:00".
  qint64 seconds = qint64(std::llround(serial * 86400.0));
  const QDate date = epoch.addDays(seconds / 86400);
  seconds %= 86400;
  const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
  if (seconds == 0) return day;
  return day + u' ' + QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("hh:mm:ss"));
}

// "B12" as column 1 and row 11 (both from 0); false when it is no
// reference within the sheet's bounds.
bool parseReference(QByteArrayView ref, int *row, int *col) {
  qsizetype i = 0;
  qint64 c = 0, r = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    // Letters are digits from 1 to 26, so "AA" is 1 * 26 + 1 = 27, column 26 from 0. Clearing bit
    // 0x20 makes a small letter a capital. The bound is tested at each letter, which keeps a long
    // run from overflowing; the row below does the same.
    c = c * 26 + ((ref[i] & ~0x20) - 'A' + 1);
    if (c > detail::kMaxSheetColumns) return false;
    ++i;
  }
  if (i == 0) return false;
  const qsizetype digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
    r = r * 10 + (ref[i] - '0');
    if (r > detail::kMaxSheetRows) return false;
    ++i;
  }
  // Refuses "B", "B0" and "B12x". The outputs are written only after this test, so a refused
  // reference leaves the caller's row and column as they were.
  if (i == digits || i != ref.size() || r == 0) return false;
  *row = int(r - 1);
  *col = int(c - 1);
  return true;
}

// Row and column from 0 as the sheet names the cell ("B12").
QString cellName(int row, int col) {
  QString letters;
  // There is no zero digit, hence the c - 1 in both places: column 27 starts as 28, gives 'B' and
  // leaves 1, which gives 'A', so the letters are "AB".
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
  return letters + QString::number(row + 1);
}

// One worksheet of the workbook; part is its full name in the package, already resolved from the
// relation.
struct Sheet {
  QString name;
  QString part;
  bool hidden = false;
};

enum class CellType { Number, Shared, Inline, Text, Boolean, Error, Date };

// A missing or unknown type counts as Number. That loses nothing, since cellValue gives back the
// raw text when it does not parse as a number.
CellType cellTypeOf(QByteArrayView t) {
  if (t.size() == 1) {
    switch (t[0]) {
      case 's':
        return CellType::Shared;
      case 'b':
        return CellType::Boolean;
      case 'e':
        return CellType::Error;
      case 'd':
        return CellType::Date;
      default:
        return CellType::Number;
    }
  }
  if (t == "str") return CellType::Text;
  if (t == "inlineStr") return CellType::Inline;
  return CellType::Number;
}

// Serves two uses: single visible sheets by name through TableFile, and the whole workbook through
// readAll. They share readSheet, and m_lossy tells cellValue which form of value is wanted.
class XlsxFile : public TableFile {
 public:
  bool load(std::unique_ptr<ZipReader> zip, QString *why) {
    m_zip = std::move(zip);
    try {
      // The usual place, used when the package's relations name no office document.
      QString workbook = QStringLiteral("xl/workbook.xml");
      for (const Relation &r : readRelations(*m_zip, QString()))
        if (r.type.endsWith(QLatin1String("/officeDocument"))) workbook = r.target;
      const QHash<QString, Relation> rels = readRelations(*m_zip, workbook);
      QXmlStreamReader x(readPart(*m_zip, workbook));
      while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        const auto a = x.attributes();
        if (x.name() == QLatin1String("workbookPr")) {
          const auto v = a.value(QLatin1String("date1904"));
          m_1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (x.name() == QLatin1String("sheet")) {
          const auto state = a.value(QLatin1String("state"));
          const bool hidden =
              state == QLatin1String("hidden") || state == QLatin1String("veryHidden");
          QString id;
          // The relation id is the "id" attribute with a namespace prefix, whichever prefix the
          // file chose, so the prefix itself is not compared.
          for (const QXmlStreamAttribute &attr : a)
            if (attr.name() == QLatin1String("id") && !attr.prefix().isEmpty())
              id = attr.value().toString();
          const Relation rel = rels.value(id);
          // Drops chart sheets and the like, and also a sheet whose id has no relation, for which
          // rels.value gives an empty type.
          if (!rel.type.endsWith(QLatin1String("/worksheet"))) continue;
          m_sheets.push_back({a.value(QLatin1String("name")).toString(), rel.target, hidden});
        }
      }
      failOnXmlError(x, workbook);
      // Only the names are kept here; the parts are unpacked by the first readSheetNamed, so
      // listing the tables costs little.
      for (const Relation &r : rels) {
        if (r.type.endsWith(QLatin1String("/sharedStrings"))) m_sharedStringsPart = r.target;
        if (r.type.endsWith(QLatin1String("/styles"))) m_stylesPart = r.target;
      }
    } catch (const Failure &f) {
      *why = f.why;
      return false;
    }
    return true;
  }

  QStringList tableNames() const override {
    QStringList out;
    for (const Sheet &s : m_sheets)
      if (!s.hidden) out << s.name;
    return out;
  }

  std::optional<Table> readTable(const QString &name, QString *why) override {
    return readSheetNamed(name, false, why);
  }

  // Every sheet, hidden ones included, and what a rewrite of values loses.
  std::optional<XlsxWorkbook> readAll(QString *why) {
    XlsxWorkbook book;
    // Points at the local book, so each way out of this function must set it back to null; a later
    // readTable would otherwise write its flags into a dead object and give values in the kept
    // form.
    m_lossy = &book;
    for (const Sheet &s : m_sheets) {
      std::vector<unsigned char> kinds;
      std::optional<Table> t = readSheetNamed(s.name, true, why, &kinds);
      if (!t) {
        m_lossy = nullptr;
        return std::nullopt;
      }
      std::vector<XlsxKind> k(kinds.size());
      std::transform(kinds.begin(), kinds.end(), k.begin(),
                     [](unsigned char c) { return XlsxKind(c); });
      book.sheets.push_back({std::move(*t), s.hidden, std::move(k)});
    }
    m_lossy = nullptr;
    return book;
  }

 private:
  std::optional<Table> readSheetNamed(const QString &name, bool hiddenToo, QString *why,
                                      std::vector<unsigned char> *kinds = nullptr) {
    // A hidden sheet is found for readAll alone; for readTable it is reported as missing, in step
    // with tableNames.
    const auto it = std::find_if(m_sheets.begin(), m_sheets.end(), [&](const Sheet &s) {
      return s.name == name && (hiddenToo || !s.hidden);
    });
    if (it == m_sheets.end()) {
      *why = name + QStringLiteral(": no such worksheet");
      return std::nullopt;
    }
    try {
      // Shared strings and styles serve all sheets and are read once. The flag is set after both
      // succeed, so a Failure leaves it false and the next call tries again. A workbook may lack
      // either part.
      if (!m_partsRead) {
        if (!m_sharedStringsPart.isEmpty() && m_zip->contains(m_sharedStringsPart))
          m_shared = readSharedStrings(*m_zip, m_sharedStringsPart);
        if (!m_stylesPart.isEmpty() && m_zip->contains(m_stylesPart))
          m_dateStyles = readDateStyles(*m_zip, m_stylesPart);
        m_partsRead = true;
      }
      SheetGrid grid;
      readSheet(it->part, grid);
      return grid.build(name, why, kinds, (unsigned char)XlsxKind::BlankTitle);
    } catch (const Failure &f) {
      *why = f.why;
      return std::nullopt;
    }
  }

  // Walks the sheet's tokens with a few flags for where it stands: an opening <c> fixes position,
  // type and style, text is gathered until the tags close, and the closing </c> hands the cell to
  // the grid. The valueView points into bytes, which therefore must live to the end of the
  // function.
  void readSheet(const QString &part, SheetGrid &grid) {
    const QByteArray bytes = readPart(*m_zip, part);
    XmlScan x(bytes);
    int row = -1, col = -1;
    // The cell being read: its type, style, <v> text and inline text.
    bool inCell = false, inValue = false, inInline = false, inText = false;
    // A formula's value is the one the file holds (<v>): one that holds
    // none is not read as empty.
    bool formula = false, sawValue = false;
    int phonetic = 0;
    CellType type = CellType::Number;
    int style = 0;
    // A value is nearly always one run of plain text: it is then kept as a
    // view of the part's bytes.
    QByteArrayView valueView;
    QByteArray valueBytes;
    bool valueOwned = false;
    QString inlineText;
    grid.reserve(bytes.size() / 32);
    for (;;) {
      const XmlScan::Token t = x.next();
      if (t == XmlScan::End) break;
      if (t == XmlScan::Invalid)
        throw Failure{part + QStringLiteral(": not readable XML (") + x.error() + u')'};
      if (t == XmlScan::Text) {
        if (inValue) {
          if (!valueOwned && valueView.isEmpty() && x.plainText()) {
            valueView = x.rawText();
          } else {
            // A second run, or one that needs decoding, ends the use of the view: what it held is
            // copied first, then the decoded run is appended. From then on valueBytes alone holds
            // the value.
            if (!valueOwned) valueBytes = valueView.toByteArray();
            valueOwned = true;
            QString decoded;
            x.appendText(decoded);
            valueBytes += decoded.toUtf8();
          }
        }
        else if (inInline && inText && phonetic == 0)
          x.appendText(inlineText);
        continue;
      }
      const QByteArrayView name = x.name();
      // The names compared most often first, by their length.
      const auto is = [&](const char (&n)[2]) { return name.size() == 1 && name[0] == n[0]; };
      if (t == XmlScan::StartElement) {
        if (is("c")) {
          const QByteArrayView ref = x.attribute("r");
          if (ref.isEmpty()) {
            // A cell without a reference follows the one before it in the same row. parseReference
            // tests the bounds for named cells; here the column needs its own test.
            ++col;
            if (row < 0) row = 0;
            if (col >= detail::kMaxSheetColumns)
              throw Failure{part + QStringLiteral(": a cell past column XFD")};
          } else if (!parseReference(ref, &row, &col)) {
            throw Failure{part + QStringLiteral(": cell reference %1 out of the sheet")
                                     .arg(QString::fromUtf8(ref))};
          }
          type = cellTypeOf(x.attribute("t"));
          const QByteArrayView st = x.attribute("s");
          style = 0;
          // "12" becomes 1, then 12. A character that is no digit, or a number grown too long,
          // gives -1, which isDateStyle takes as no date style.
          for (char ch : st) style = ch >= '0' && ch <= '9' && style < 1000000 ? style * 10 + (ch - '0') : -1;
          if (m_lossy && style != 0) m_lossy->formats = true;
          // Nothing of the previous cell may remain: a cell without <v> would otherwise repeat the
          // last value.
          valueView = {};
          valueBytes.clear();
          valueOwned = false;
          inlineText.clear();
          inCell = true;
          formula = sawValue = false;
        } else if (inCell && is("v")) {
          // Set by the tag, not by its text, so a formula whose result is an empty string still
          // counts as calculated.
          inValue = sawValue = true;
        } else if (inCell && is("f")) {
          formula = true;
          if (m_lossy) m_lossy->formulas = true;
        } else if (m_lossy && name == "mergeCell") {
          m_lossy->merged = true;
        } else if (name == "row") {
          const QByteArrayView r = x.attribute("r");
          if (r.isEmpty()) {
            ++row;
          } else {
            bool ok = false;
            const int n = r.toByteArray().toInt(&ok);
            if (!ok || n < 1 || n > detail::kMaxSheetRows)
              throw Failure{part + QStringLiteral(": row %1 out of the sheet")
                                       .arg(QString::fromUtf8(r))};
            row = n - 1;
          }
          // The first cell without a reference then lands in column 0. A row without a number is
          // the one after the last, and the starting -1 makes the first such row 0.
          col = -1;
        } else if (inCell && name == "is") {
          inInline = true;
        } else if (inInline && name == "rPh") {
          ++phonetic;
        } else if (inInline && name == "t") {
          inText = true;
        }
      } else {
        if (is("c") && inCell) {
          // An inline cell keeps its text in <is>, so a missing <v> says nothing about it.
          if (formula && !sawValue && type != CellType::Inline) {
            grid.addBad(row, col, QStringLiteral("单元格%1的公式没有计算结果").arg(cellName(row, col)));
          } else {
            XlsxKind kind = XlsxKind::Text;
            QString value =
                cellValue(type, style, valueOwned ? QByteArrayView(valueBytes) : valueView,
                          inlineText, part, &kind);
            grid.add(row, col, std::move(value), (unsigned char)kind);
          }
          inCell = false;
        } else if (is("v")) {
          inValue = false;
        } else if (name == "is") {
          inInline = false;
        } else if (name == "rPh") {
          --phonetic;
        } else if (name == "t") {
          inText = false;
        }
      }
    }
  }

  // The cell's text; for a workbook read whole (m_lossy), a cell that is
  // no text gives the value the file holds, and its kind.
  QString cellValue(CellType type, int style, QByteArrayView raw, const QString &inlineText,
                    const QString &part, XlsxKind *kind) {
    // Shared, inline and string cells are text in both uses and go on below, as does a cell with a
    // blank value, which keeps the kind Text the caller set.
    if (m_lossy && type != CellType::Inline && type != CellType::Shared && type != CellType::Text &&
        !raw.trimmed().isEmpty())
      return keptValue(type, style, raw.trimmed(), kind);
    if (type == CellType::Inline) return inlineText;
    if (raw.isEmpty()) return inlineText;
    if (type == CellType::Shared) {
      qint64 i = 0;
      const QByteArrayView digits = raw.trimmed();
      bool ok = !digits.isEmpty() && digits.size() < 12;
      for (char c : digits) {
        if (c < '0' || c > '9') ok = false;
        i = i * 10 + (c - '0');
      }
      // With 5 shared strings the indexes 0 to 4 are good. A bad one fails the whole sheet,
      // because a blank in its place would look like real data.
      if (!ok || i >= m_shared.size())
        throw Failure{part + QStringLiteral(": shared string %1 of %2")
                                 .arg(QString::fromUtf8(raw))
                                 .arg(m_shared.size())};
      return m_shared[qsizetype(i)];
    }
    const QString v = QString::fromUtf8(raw);
    if (type == CellType::Text) return v;
    // The words serve the table read; keptValue gives "1" or "0" for the same cell.
    if (type == CellType::Boolean)
      return v.trimmed() == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
    if (type == CellType::Error) return {};
    if (type == CellType::Date) {
      QString d = v.trimmed();
      d.replace(u'T', u' ');
      // Midnight is taken as a date without a time, as serialDateText does: "2024-03-05T00:00:00"
      // gives "2024-03-05". The 9 characters are the blank and the time.
      if (d.endsWith(QLatin1String(" 00:00:00"))) d.chop(9);
      return d;
    }
    bool ok = false;
    const double d = raw.trimmed().toByteArray().toDouble(&ok);
    if (!ok) return v;
    if (isDateStyle(style)) return serialDateText(d, m_1904);
    return SheetGrid::numberText(d);
  }

  // An index outside the list, negative included, is no date, so a workbook without a styles part
  // shows its dates as numbers.
  bool isDateStyle(int style) const {
    return style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
  }

  // Expects raw trimmed and not empty, as cellValue passes it. A value that does not parse is
  // returned unchanged without setting *kind, which leaves it Text.
  QString keptValue(CellType type, int style, QByteArrayView raw, XlsxKind *kind) const {
    const QString v = QString::fromUtf8(raw);
    switch (type) {
      case CellType::Boolean:
        *kind = XlsxKind::Boolean;
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("1")
                   : QStringLiteral("0");
      case CellType::Error:
        *kind = XlsxKind::Error;
        return v;
      case CellType::Date: {
        // An ISO date (and time) as its serial day.
        const QDateTime t = QDateTime::fromString(v, Qt::ISODateWithMs);
        if (!t.isValid()) return v;
        *kind = XlsxKind::Date;
        // Counts from 1899-12-30 whatever the workbook's own date system, to agree with the shift
        // below: 2024-03-05T12:00:00 gives 45356.5.
        const double day = double(QDate(1899, 12, 30).daysTo(t.date())) +
                           t.time().msecsSinceStartOfDay() / 86400000.0;
        return QString::number(day, 'g', QLocale::FloatingPointShortest);
      }
      default:
        break;
    }
    bool ok = false;
    double d = raw.toByteArray().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return v;
    if (isDateStyle(style)) {
      *kind = XlsxKind::Date;
      if (!m_1904) return v;
      // 1904-01-01 lies 1462 days after 1899-12-30, so serial 0 of such a workbook becomes 1462
      // and kept dates share one epoch.
      return QString::number(d + 1462, 'g', QLocale::FloatingPointShortest);
    }
    *kind = XlsxKind::Number;
    // The file's own digits, not the parsed double, so nothing is lost by formatting the number
    // again.
    return v;
  }

  // Kept for the life of the object, since sheets are unpacked when asked for.
  std::unique_ptr<ZipReader> m_zip;
  std::vector<Sheet> m_sheets;
  QString m_sharedStringsPart, m_stylesPart;
  QStringList m_shared;
  std::vector<bool> m_dateStyles;
  bool m_partsRead = false;
  bool m_1904 = false;
  XlsxWorkbook *m_lossy = nullptr;  // while readAll runs
};

std::unique_ptr<TableFile> fromZip(std::unique_ptr<ZipReader> zip, QString *why) {
  auto file = std::make_unique<XlsxFile>();
  if (!file->load(std::move(zip), why)) return nullptr;
  return file;
}

// FreeXL reads the whole workbook when opened; a sheet is then walked cell
// by cell.
class XlsFile : public TableFile {
 public:
  ~XlsFile() override {
    // Also closes a workbook that load opened and then refused, for instance one with a password.
    if (m_handle) freexl_close(m_handle);
  }
  bool load(const QString &path, QString *why) {
    const QByteArray native = QFile::encodeName(path);
    const int rc = freexl_open(native.constData(), &m_handle);
    if (rc != FREEXL_OK) {
      *why = QStringLiteral("not an Excel 97-2003 workbook (FreeXL error %1)").arg(rc);
      return false;
    }
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info != FREEXL_BIFF_PLAIN) {
      *why = QStringLiteral("the workbook is protected by a password");
      return false;
    }
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
      *why = QStringLiteral("the workbook's sheets cannot be counted");
      return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
      const char *name = nullptr;
      if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK ||
          !name)
        continue;
      m_names << QString::fromUtf8(name);
      // FreeXL's own sheet number, needed because unnamed sheets are skipped: if sheet 1 of 0 to 2
      // has no name, m_names holds two entries and m_index holds 0 and 2.
      m_index << i;
    }
    return true;
  }

  QStringList tableNames() const override { return m_names; }

  std::optional<Table> readTable(const QString &name, QString *why) override {
    const qsizetype at = m_names.indexOf(name);
    if (at < 0) {
      *why = name + QStringLiteral(": no such worksheet");
      return std::nullopt;
    }
    // The size and cell calls below work on the active worksheet, so this must come before them on
    // each read.
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(m_index[at])) !=
        FREEXL_OK) {
      *why = name + QStringLiteral(": the worksheet cannot be read");
      return std::nullopt;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(m_handle, &rows, &cols) != FREEXL_OK) {
      *why = name + QStringLiteral(": the worksheet's size cannot be read");
      return std::nullopt;
    }
    // Widened before multiplying so the product cannot wrap, and tested before the loop, which
    // visits every position of the stated size.
    if (qint64(rows) * cols > detail::kMaxSheetCells) {
      *why = name + QStringLiteral(": worksheet too large");
      return std::nullopt;
    }
    SheetGrid grid;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK) continue;
        QString text;
        switch (v.type) {
          case FREEXL_CELL_INT:
            text = QString::number(v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            text = SheetGrid::numberText(v.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          // FreeXL hands over dates and times as finished text, so no epoch or style is needed
          // here, unlike in the XML form.
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_TIME:
            text = QString::fromUtf8(v.value.text_value);
            break;
          case FREEXL_CELL_DATETIME:
            text = QString::fromUtf8(v.value.text_value);
            if (text.endsWith(QLatin1String(" 00:00:00"))) text.chop(9);
            break;
          // An empty cell, or one of another type, goes to the grid with empty text.
          default:
            break;
        }
        grid.add(int(r), int(c), std::move(text));
      }
    }
    return grid.build(name, why);
  }

 private:
  const void *m_handle = nullptr;
  QStringList m_names;
  // Runs parallel to m_names: the same position in both describes one sheet.
  QVector<unsigned int> m_index;
};

}  // namespace

std::unique_ptr<TableFile> openXlsx(const QString &path, QString *why) {
  auto zip = std::make_unique<ZipReader>();
  if (!zip->open(path, why)) return nullptr;
  return fromZip(std::move(zip), why);
}

std::optional<XlsxWorkbook> readXlsxWorkbook(const QString &path, QString *why) {
  auto zip = std::make_unique<ZipReader>();
  if (!zip->open(path, why)) return std::nullopt;
  // Held as an XlsxFile, not through fromZip, because readAll is not reached through the TableFile
  // pointer that fromZip returns.
  auto file = std::make_unique<XlsxFile>();
  if (!file->load(std::move(zip), why)) return std::nullopt;
  return file->readAll(why);
}

std::unique_ptr<TableFile> openXlsxBytes(const QByteArray &bytes, QString *why) {
  auto zip = std::make_unique<ZipReader>();
  if (!zip->openBytes(bytes, why)) return nullptr;
  return fromZip(std::move(zip), why);
}

std::unique_ptr<TableFile> openXls(const QString &path, QString *why) {
  auto file = std::make_unique<XlsFile>();
  if (!file->load(path, why)) return nullptr;
  return file;
}

}  // namespace orvelt::tablefiles
