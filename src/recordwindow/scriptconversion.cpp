/*
 * Converts text between traditional and simplified Chinese one code point at a time, using tables
 * read from a bzip2-compressed Unihan variants file. strTc2Sc and strSc2Tc get the tables from
 * loadedTables, which reads them on first use, and convert copies whatever has no entry. If the
 * read fails, text passes through unchanged, and no new attempt is made until
 * setUnihanVariantsPath resets the tables. Apart from that, subShowCover gathers the ISBNs of the
 * record in the editor grid and hands them to the cover hook.
 */
#include "recordwindow/scriptconversion.h"

#include <QDebug>
#include <QHash>
#include <QVector>

#include <mutex>
#include <vector>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "suitedb/pinyinload.h"

namespace orvelt::recordwindow {

namespace {

// One direction: the BMP by table (0: unchanged), the rest by hash.
struct CharMap {
  // Either empty or exactly 0x10000 entries long; lookup relies on this when it indexes without a
  // bounds check.
  std::vector<char32_t> bmp;
  QHash<char32_t, char32_t> astral;

  void add(char32_t from, char32_t to) {
    if (from < 0x10000) {
      if (bmp.empty()) bmp.assign(0x10000, 0);
      bmp[from] = to;
    } else {
      astral.insert(from, to);
    }
  }
  char32_t lookup(char32_t c) const {
    if (c < 0x10000) return bmp.empty() ? 0 : bmp[c];
    return astral.value(c, 0);
  }
};

struct Tables {
  bool read = false;
  QString path = unihanVariantsPath();
  CharMap toSimplified, toTraditional;
};

// Guards tables(): when several threads convert for the first time, one reads the file and the
// others wait for it.
std::mutex g_mutex;

Tables &tables() {
  static Tables t;
  return t;
}

// The tables, read on first use.
const Tables &loadedTables() {
  std::lock_guard lock(g_mutex);
  Tables &t = tables();
  if (t.read) return t;
  // Set before the read, so a failure is reported once and not repeated with every conversion.
  t.read = true;
  QByteArray text;
  QString error;
  if (t.path.isEmpty()) {
    error = QStringLiteral("没有指定文件");
  } else if (orvelt::suitedb::readBzip2File(t.path, &text, &error)) {
    for (const auto &[from, to] : parseUnihanVariants(text, "kSimplifiedVariant"))
      t.toSimplified.add(from, to);
    for (const auto &[from, to] : parseUnihanVariants(text, "kTraditionalVariant"))
      t.toTraditional.add(from, to);
    // A file that was read but yielded no BMP entry for either direction counts as a failure too.
    if (t.toSimplified.bmp.empty() && t.toTraditional.bmp.empty())
      error = QStringLiteral("no variants in %1").arg(t.path);
  }
  if (!error.isEmpty()) {
    const QString why = QStringLiteral("简繁转换表未能读取，文字不作转换：") + error;
    qWarning().noquote() << why;
    // The log's own failure is no failure of the caller's.
    const DbSharedState state = saveDbSharedState();
    LIB_WriteLogFile(QStringLiteral("strTc2Sc"), why);
    restoreDbSharedState(state);
  }
  return t;
}

void appendCodePoint(QString &out, char32_t c) {
  if (c < 0x10000) {
    out.append(QChar(char16_t(c)));
  } else {
    out.append(QChar(QChar::highSurrogate(c)));
    out.append(QChar(QChar::lowSurrogate(c)));
  }
}

// Works on UTF-16: a surrogate pair is joined for the lookup, so D840 DC00 is looked up as
// U+20000. A lone surrogate finds no entry and is copied as it stands. The result can differ in
// length from the text, since a pair may map to a single unit or the reverse.
QString convert(QStringView text, const CharMap &map) {
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text[i].unicode();
    char32_t c = u;
    bool pair = false;
    if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      c = QChar::surrogateToUcs4(u, text[i + 1].unicode());
      pair = true;
    }
    const char32_t m = map.lookup(c);
    if (m) {
      appendCodePoint(out, m);
    } else {
      out.append(QChar(u));
      if (pair) out.append(text[i + 1]);
    }
    // The low half was handled together with the high one.
    if (pair) ++i;
  }
  return out;
}

// Reads "U+4F1A" as well as "U+4F1A<kMatthews", where the source note from '<' on is ignored.
// Surrogates and values above 0x10FFFF are refused, so they never enter the tables.
bool parseCodePoint(QByteArrayView item, char32_t *out) {
  if (!item.startsWith("U+")) return false;
  const qsizetype end = item.indexOf('<');
  bool ok = false;
  const uint c = item.sliced(2, (end < 0 ? item.size() : end) - 2).toUInt(&ok, 16);
  if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  *out = c;
  return true;
}

}  // namespace

QString unihanVariantsPath() {
  return QStringLiteral("/usr/share/unicode/Unihan_Variants.txt.bz2");
}

// Assigning a fresh Tables drops both maps and the read flag, so the next conversion reads from
// the new path.
void setUnihanVariantsPath(const QString &path) {
  std::lock_guard lock(g_mutex);
  Tables &t = tables();
  t = Tables();
  t.path = path;
}

// Expects lines of code point, tab, field name, tab and blank-separated values. Other lines, other
// fields and lines without a usable variant are skipped; each remaining line gives one pair.
QVector<QPair<char32_t, char32_t>> parseUnihanVariants(const QByteArray &text,
                                                       QByteArrayView field) {
  QVector<QPair<char32_t, char32_t>> out;
  const QByteArrayView all(text);
  for (qsizetype pos = 0, next = 0; pos < all.size(); pos = next + 1) {
    next = all.indexOf('\n', pos);
    // The last line may lack its newline.
    if (next < 0) next = all.size();
    QByteArrayView line = all.sliced(pos, next - pos);
    if (line.endsWith('\r')) line.chop(1);
    if (!line.startsWith("U+")) continue;
    const qsizetype tab1 = line.indexOf('\t');
    const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
    if (tab2 < 0 || line.sliced(tab1 + 1, tab2 - tab1 - 1) != field) continue;
    char32_t from = 0, to = 0;
    if (!parseCodePoint(line.first(tab1), &from)) continue;
    // The first variant other than the character itself: a list that
    // names the character first (会: 会 會) still has its counterpart next.
    QByteArrayView values = line.sliced(tab2 + 1).trimmed();
    while (!values.isEmpty()) {
      const qsizetype blank = values.indexOf(' ');
      const QByteArrayView item = blank < 0 ? values : values.first(blank);
      values = blank < 0 ? QByteArrayView() : values.sliced(blank + 1);
      if (parseCodePoint(item, &to) && to != from) {
        out.append({from, to});
        break;
      }
    }
  }
  return out;
}

QString strTc2Sc(QStringView text) {
  // Returning here spares empty text the loading of the tables.
  if (text.isEmpty()) return {};
  return convert(text, loadedTables().toSimplified);
}

QString strSc2Tc(QStringView text) {
  if (text.isEmpty()) return {};
  return convert(text, loadedTables().toTraditional);
}

}  // namespace orvelt::recordwindow

namespace rw = orvelt::recordwindow;

QString frmMarcBrowse::strTc2Sc(const QString &text) const {
  return rw::strTc2Sc(text);
}

QString frmMarcBrowse::strSc2Tc(const QString &text) const {
  return rw::strSc2Tc(text);
}

void frmMarcBrowse::subShowCover() {
  orvelt::editor::EditorGrid &grid = editGrid();
  // The loop below takes one value per call until an empty one comes back, so the search has to
  // start from a reset cursor.
  grid.subResetGridCursor();
  const QString spec =
      m_typCurMarc.strMarcType == u"C" ? QStringLiteral("010a") : QStringLiteral("020a");
  QString isbns;
  for (;;) {
    const QString value = grid.strGetGridSubField(spec);
    if (value.isEmpty()) break;
    // Each value is followed by a bar, the last included: two ISBNs A and B give "A|B|".
    isbns += value + u'|';
  }
  if (isbns.isEmpty()) {
    intShowMsg(QStringLiteral("I请先著录ISBN"));
    return;
  }
  rw::recordWindowHooks().showCover(*this, isbns);
}
