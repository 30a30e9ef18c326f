/*
 * Reads a bzip2-compressed Unihan readings file and inserts its pinyin into pytable. The data goes
 * from unpacked bytes to parsed rows, losing its tones on the way, then into a cache that later
 * loads in the process share, and from there to the database in batches. Errors travel back as
 * text through a pointer, and the creation step logs that text and returns false. No transaction
 * is opened here, so undoing batches already inserted is left to the caller.
 */
#include "suitedb/pinyinload.h"

#include <bzlib.h>

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QSet>

#include <mutex>

namespace orvelt::suitedb {

QString unihanReadingsPath() {
  return QStringLiteral("/usr/share/unicode/Unihan_Readings.txt.bz2");
}

// Canonical decomposition turns an accented letter into its base letter followed by combining
// marks, so dropping the marks leaves the plain letter.
QString plainPinyin(const QString &reading) {
  const QString decomposed = reading.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (qsizetype i = 0; i < decomposed.size(); ++i) {
    const QChar c = decomposed.at(i);
    // "lǚ" decomposes to l, u, diaeresis, caron: the diaeresis turns the u into v here and the
    // caron is dropped below, giving "lv". This must come before the mark test, which would
    // discard the diaeresis.
    if (c == QChar(0x0308) && !out.isEmpty() && out.back() == QLatin1Char('u')) {
      out.back() = QLatin1Char('v');
      continue;
    }
    if (c.category() == QChar::Mark_NonSpacing) continue;
    out.append(c.toLower());
  }
  return out;
}

QVector<PinyinReading> parseUnihanReadings(const QByteArray &text) {
  // Readings per character in file order of the characters, kMandarin before
  // kHanyuPinyin whatever their order in the file.
  struct Entry {
    QStringList mandarin, hanyu;
  };
  QHash<uint, Entry> entries;
  QVector<uint> order;
  const QByteArrayView all(text);
  for (qsizetype pos = 0, next = 0; pos < all.size(); pos = next + 1) {
    next = all.indexOf('\n', pos);
    if (next < 0) next = all.size();
    const QByteArrayView line = all.sliced(pos, next - pos);
    if (line.isEmpty() || line.front() == '#' || !line.startsWith("U+")) continue;
    const qsizetype tab1 = line.indexOf('\t');
    const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
    if (tab2 < 0) continue;
    const QByteArrayView field = line.sliced(tab1 + 1, tab2 - tab1 - 1);
    const bool mandarin = field == "kMandarin";
    if (!mandarin && field != "kHanyuPinyin") continue;
    bool ok = false;
    // In a line starting "U+4E2D" the tab is at 6, so the four digits from position 2 are read as
    // hexadecimal.
    const uint code = line.sliced(2, tab1 - 2).toUInt(&ok, 16);
    if (!ok) continue;
    const QString value = QString::fromUtf8(line.sliced(tab2 + 1)).trimmed();
    auto it = entries.find(code);
    if (it == entries.end()) {
      it = entries.insert(code, {});
      order.append(code);
    }
    for (const QString &item : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (mandarin) {
        it->mandarin.append(item);
      } else {
        // "10028.100:zhong,zhong": the readings follow the dictionary place.
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        it->hanyu.append(item.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
      }
    }
  }

  QVector<PinyinReading> out;
  out.reserve(order.size() * 5 / 4);
  for (uint code : order) {
    const Entry &e = entries.value(code);
    const char32_t ucs4 = code;
    const QString hz = QString::fromUcs4(&ucs4, 1);
    // Duplicates are judged after the tones are gone: zhōng and zhòng both become zhong and make
    // one row. The first row kept for a character gets 1, even when it comes from kHanyuPinyin
    // because kMandarin is absent.
    QSet<QString> seen;
    bool first = true;
    for (const QStringList *list : {&e.mandarin, &e.hanyu}) {
      for (const QString &r : *list) {
        const QString py = plainPinyin(r);
        if (py.isEmpty() || seen.contains(py)) continue;
        seen.insert(py);
        out.append({hz, py, first ? 1 : 0});
        first = false;
      }
    }
  }
  return out;
}

bool readBzip2File(const QString &path, QByteArray *out, QString *error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    return false;
  }
  QByteArray packed = file.readAll();
  out->clear();
  char buffer[1 << 16];
  qsizetype offset = 0;
  // A file may hold several streams one after another, as bzip2 writes them.
  while (offset < packed.size()) {
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) {
      *error = QStringLiteral("cannot read %1: decompressor failed to start").arg(path);
      return false;
    }
    s.next_in = packed.data() + offset;
    s.avail_in = static_cast<unsigned>(packed.size() - offset);
    int rc = BZ_OK;
    // Goes on while input is left or the buffer came back full, since more output may be waiting.
    // A truncated file leaves the loop with BZ_OK and is rejected below.
    do {
      s.next_out = buffer;
      s.avail_out = sizeof buffer;
      rc = BZ2_bzDecompress(&s);
      out->append(buffer, static_cast<qsizetype>(sizeof buffer - s.avail_out));
    } while (rc == BZ_OK && (s.avail_in > 0 || s.avail_out == 0));
    // Input left unused belongs to the next stream, so the offset advances only by what this one
    // took.
    const qsizetype consumed = packed.size() - offset - s.avail_in;
    BZ2_bzDecompressEnd(&s);
    if (rc != BZ_STREAM_END) {
      *error = QStringLiteral("cannot read %1: not a complete bzip2 file").arg(path);
      return false;
    }
    offset += consumed;
  }
  return true;
}

namespace {

// Every created database reads the same file: parse it once per process.
bool cachedReadings(const QString &path, QVector<PinyinReading> *rows, QString *error) {
  static std::mutex mutex;
  static QHash<QString, QVector<PinyinReading>> cache;
  // Held through reading and parsing, so that a second thread waits for the first result instead
  // of repeating the work. Failures are not cached, and the next call tries again.
  std::lock_guard lock(mutex);
  auto it = cache.constFind(path);
  if (it == cache.constEnd()) {
    QByteArray text;
    if (!readBzip2File(path, &text, error)) return false;
    QVector<PinyinReading> parsed = parseUnihanReadings(text);
    if (parsed.isEmpty()) {
      *error = QStringLiteral("no pinyin readings in %1").arg(path);
      return false;
    }
    it = cache.insert(path, std::move(parsed));
  }
  *rows = *it;
  return true;
}

}  // namespace

bool loadPinyinTable(db::Connection &conn, QString *error, const QString &path) {
  QVector<PinyinReading> rows;
  if (!cachedReadings(path, &rows, error)) {
    *error = QStringLiteral("pinyin table not loaded: ") + *error;
    return false;
  }
  // Three values a row make at most 1500 bound values a statement; 1200 rows would go as 500, 500
  // and 200.
  constexpr int kBatch = 500;
  for (qsizetype start = 0; start < rows.size(); start += kBatch) {
    const qsizetype n = std::min<qsizetype>(kBatch, rows.size() - start);
    QString sql = QStringLiteral("INSERT INTO pytable (hz, py, counts) VALUES ");
    QVector<QVariant> params;
    params.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
      const PinyinReading &r = rows.at(start + i);
      // Placeholders count from 1 across the whole statement: the third row, with i = 2, uses 7, 8
      // and 9.
      const int p = static_cast<int>(i * 3);
      if (i) sql += QLatin1Char(',');
      sql += QStringLiteral("(%1, %2, %3)")
                 .arg(conn.placeholder(p + 1), conn.placeholder(p + 2), conn.placeholder(p + 3));
      params << r.hz << r.py << r.counts;
    }
    if (!conn.execute(sql, params)) {
      *error = QStringLiteral("pinyin table not loaded: ") + conn.lastError().text;
      return false;
    }
  }
  return true;
}

bool loadPinyinTableStep(db::Connection &conn) {
  QString error;
  if (loadPinyinTable(conn, &error)) return true;
  qCritical().noquote() << error;
  return false;
}

}  // namespace orvelt::suitedb
