/*
 * Romanises Chinese text and keeps the pinyin subfields of a grid in step with their source
 * subfields. strPinyin() walks the text, taking whole words first and single characters next, and
 * collects the characters with several readings for one question to the chooser. subPinyinFields()
 * writes its results into the grid, while intDropStalePinyin() removes outdated ones and has to
 * run before it, because a field that still holds a pinyin subfield is passed over. The database
 * answers are kept in one static cache shared by all calls.
 */
#include "recordwindow/editor/pinyinfields.h"

#include <QHash>
#include <QPair>
#include <QVariant>

#include <optional>

#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "marc/marckeys.h"
#include "marc/pinyin.h"
#include "recordwindow/editor/editorgrid.h"

namespace orvelt::editor {

namespace {

struct WordRow {
  QString strWord;
  QString strReading;
};

// The answers of the two queries by character, as the database gave them.
struct RowCache {
  QHash<QString, QVector<WordRow>> words;
  QHash<QString, QStringList> readings;
  int queries = 0;
};

RowCache &rowCache() {
  static RowCache cache;
  return cache;
}

// The words of word_lst beginning with c, longest first; nullopt when the
// database did not answer (nothing is kept then).
std::optional<QVector<WordRow>> wordRows(const QString &c) {
  RowCache &cache = rowCache();
  const auto it = cache.words.constFind(c);
  if (it != cache.words.constEnd()) return *it;
  // Counted before the outcome is known, so a failed query counts too. An answer without rows is
  // stored like any other and is not asked for again.
  ++cache.queries;
  const auto rows = varQueryWordPinyin(c);
  if (!rows) return std::nullopt;
  QVector<WordRow> out;
  out.reserve(rows->lngRecordCount);
  for (int r = 0; r < rows->lngRecordCount; ++r) out.append({rows->text(0, r), rows->text(1, r)});
  cache.words.insert(c, out);
  return out;
}

// The readings of c, most often chosen first.
std::optional<QStringList> readingRows(const QString &c) {
  RowCache &cache = rowCache();
  const auto it = cache.readings.constFind(c);
  if (it != cache.readings.constEnd()) return *it;
  ++cache.queries;
  const auto rows = varQueryCharPinyin(c);
  if (!rows) return std::nullopt;
  QStringList out;
  out.reserve(rows->lngRecordCount);
  for (int r = 0; r < rows->lngRecordCount; ++r) out << rows->text(0, r);
  cache.readings.insert(c, out);
  return out;
}

// A tag of three digits above the control fields and one subfield code.
bool blnIsSubfieldSpec(const QString &spec) {
  // "200a" passes; "005a" fails for being below "010", and "200" for having no code.
  if (spec.size() != 4) return false;
  for (int i = 0; i < 3; ++i)
    if (!spec[i].isDigit()) return false;
  const QChar code = spec[3];
  return code > u' ' && code != QChar(MarcSubfieldDelim) && code != QChar(MarcFieldEnd) &&
         code != QChar(MarcRecordEnd) && QStringView(spec).left(3).compare(u"010") >= 0;
}

}  // namespace

QStringList pinyinPreselected(const QString &, const QVector<PinyinOffer> &offers) {
  QStringList out;
  out.reserve(offers.size());
  for (const PinyinOffer &o : offers)
    out << (o.arrReadings.isEmpty() ? QString() : o.arrReadings[0]);
  return out;
}

PinyinSettings PinyinSettings::fromSettings() {
  PinyinSettings s;
  s.strAutoPinyin = settingText(QStringLiteral("AutoPinyin"));
  s.intPyMode = settingInt(QStringLiteral("PyMode"));
  s.intPyFirstChar = settingInt(QStringLiteral("PyFirstChar"));
  s.intEditMode = settingInt(QStringLiteral("EditMode"));
  return s;
}

QString strPinyin(const QString &text, const PinyinSettings &settings,
                  const PinyinChooser &chooser) {
  const QChar blank = QLatin1Char(' ');
  QString out;
  QString rest = text;
  QVector<PinyinOffer> offers;
  QVector<int> insertAt;  // where in out each offered character's reading goes
  while (!rest.isEmpty()) {
    const QString c = rest.left(1);
    if (!blnIsDoubleByteChar(rest[0])) {
      out += c;
      rest.remove(0, 1);
      // A run of single-byte text is closed by one blank.
      if (rest.isEmpty() || blnIsDoubleByteChar(rest[0])) out += blank;
      continue;
    }
    if (const auto words = wordRows(c)) {
      // The list runs from longest to shortest, so the first hit is the longest word: with "中国人"
      // and "中国" listed, "中国人民" takes "中国人" and leaves "民". A hit of one character is ignored, and
      // the character goes through its readings below.
      const WordRow *match = nullptr;
      for (const WordRow &w : *words)
        if (!w.strWord.isEmpty() && rest.startsWith(w.strWord)) {
          match = &w;
          break;
        }
      if (match && match->strWord.size() >= 2) {
        out += match->strReading + blank;
        rest.remove(0, match->strWord.size());
        continue;
      }
    }
    const auto readings = readingRows(c);
    // A character without readings, or whose query failed, is copied as it stands and gets no
    // blank after it.
    if (!readings || readings->isEmpty()) {
      out += c;
    } else if (readings->size() == 1) {
      out += readings->first() + blank;
    } else if (offers.size() < kPinyinMaxOffers) {
      // Offered; a polyphonic character beyond the last offer gets no reading.
      insertAt << int(out.size());
      offers.append({c, readings->mid(0, kPinyinMaxReadings)});
    }
    rest.remove(0, 1);
  }

  // The chooser is called once for the whole text, with the offers in text order. A missing or
  // empty answer falls back to the first reading.
  if (!offers.isEmpty()) {
    QStringList answer = chooser ? chooser(text, offers) : pinyinPreselected(text, offers);
    QVector<QPair<QString, QString>> chosen;
    int inserted = 0;
    for (int i = 0; i < offers.size(); ++i) {
      QString r = i < answer.size() ? answer[i] : QString();
      if (r.isEmpty()) r = offers[i].arrReadings.first();
      chosen.append({offers[i].strChar, r});
      // insertAt was noted before anything was inserted, so each position moves by the readings
      // already put in. With positions 0 and 5 and "hang" as the first reading, the second goes in
      // at 5 + 5 = 10.
      out.insert(insertAt[i] + inserted, r + blank);
      inserted += int(r.size()) + 1;
    }
    subRaisePinyinCounts(chosen);
    // The counts that order these characters' readings have changed.
    for (const auto &c : chosen) rowCache().readings.remove(c.first);
  }

  if (settings.intPyFirstChar == 1) {
    // Blanks only: a line break is part of the text.
    QString s = strCollapseBlanks(out).toLower();
    out.clear();
    while (!s.isEmpty()) {
      const QString word = strPopWord(s);
      if (word.isEmpty()) continue;
      int i = 0;
      while (i < word.size() && blnIsStopChar(word.mid(i, 1))) ++i;
      out += word.left(i);
      if (i < word.size()) out += word.mid(i, 1).toUpper() + word.mid(i + 1);
      out += blank;
    }
  }
  out = strTrimBlanksDbcs(out);
  // Takes away the blank that closes a reading at the end of a line: "guo \r\n" becomes "guo\r\n".
  if (settings.intEditMode == 1) out.replace(QStringLiteral(" \r\n"), QStringLiteral("\r\n"));
  return out;
}

void subPinyinFields(EditorGrid &grid, const PinyinSettings &settings,
                     const PinyinChooser &chooser) {
  const QChar delim = grid.displayDelimiter();
  const QStringList specs = settings.strAutoPinyin.split(QLatin1Char(','));
  for (const QString &spec : specs) {
    // An empty entry ends the list: of "200a,,701a" only 200a is used.
    if (spec.isEmpty()) break;
    if (!blnIsSubfieldSpec(spec)) continue;
    // With PyMode 0 the pinyin of "200a" goes into subfield A, otherwise into 9.
    const QString code = settings.intPyMode != 0 ? QStringLiteral("9") : spec.right(1).toUpper();
    const QString mark = QString(delim) + code;
    grid.subResetGridCursor();
    // Each turn asks the grid for the next matching subfield after its cursor, and an empty value
    // ends the search. The field text is read anew each time, so a pinyin subfield written for one
    // match makes a later match in the same field be skipped.
    for (;;) {
      const QString v = grid.strGetGridSubField(spec);
      if (v.isEmpty()) break;
      const int row = grid.gridCursorRow();
      const int p = grid.gridCursorPos();
      QString d = grid.strGetGridData(row);
      // A field that already holds its pinyin subfield gets no second one.
      if (d.contains(mark)) continue;
      // p counts from 1: the first p - 1 characters stay in front of the new subfield and the rest
      // follows it.
      d = d.left(p - 1) + mark + strPinyin(v, settings, chooser) + d.mid(p - 1);
      grid.subSetGridData(row, d);
      grid.subCommitEditText();
    }
  }
  grid.subResetGridCursor();
}

namespace {

// The value of a field text's first subfield with the code (delimiter d),
// with where it starts (its delimiter) and ends; null when there is none.
struct SubfieldAt {
  // from is the delimiter's index and to is one past the last character, so to - from covers
  // delimiter, code and value.
  qsizetype from = -1, to = -1;
  QString value;
  bool found() const { return from >= 0; }
};
SubfieldAt firstSubfield(const QString &data, QChar d, QChar code) {
  SubfieldAt at;
  for (qsizetype i = data.indexOf(d); i >= 0 && i + 1 < data.size(); i = data.indexOf(d, i + 1)) {
    if (data[i + 1] != code) continue;
    at.from = i;
    at.to = data.indexOf(d, i + 1);
    if (at.to < 0) at.to = data.size();
    at.value = data.mid(i + 2, at.to - i - 2);
    return at;
  }
  return at;
}

}  // namespace

int intDropStalePinyin(EditorGrid &grid, const typMarcRecord &before,
                       const PinyinSettings &settings) {
  const QChar shown = grid.displayDelimiter();
  const QChar stored(MarcSubfieldDelim);
  int dropped = 0;
  for (const QString &spec : settings.strAutoPinyin.split(QLatin1Char(','))) {
    if (spec.isEmpty()) break;
    if (!blnIsSubfieldSpec(spec)) continue;
    const QString tag = spec.left(3);
    const QChar source = spec.at(3);
    const QChar pinyin = settings.intPyMode != 0 ? QChar(u'9') : source.toUpper();
    // A code without an upper case, such as a digit, would be its own pinyin subfield, and
    // dropping it would delete the source.
    if (pinyin == source) continue;
    subResetFieldCursor();
    int occurrence = 0;
    for (int row = FirstFieldRow; row < grid.rows(); ++row) {
      if (grid.varGetGridTag(row) != tag) continue;
      ++occurrence;
      QString was;
      // Fields are paired by position: the third row with a tag is compared with the third such
      // field of the old record. Each call moves on by one field, which is why the cursor is reset
      // after every search. A row beyond the old fields finds nothing and is left alone.
      for (int k = 0; k < occurrence; ++k) was = strFindNextField(before, tag);
      subResetFieldCursor();
      if (was.isEmpty()) continue;
      QString now = grid.strGetGridData(row);
      const SubfieldAt nowSource = firstSubfield(now, shown, source);
      const SubfieldAt nowPinyin = firstSubfield(now, shown, pinyin);
      const SubfieldAt wasSource = firstSubfield(was, stored, source);
      const SubfieldAt wasPinyin = firstSubfield(was, stored, pinyin);
      if (!nowPinyin.found() || !wasPinyin.found()) continue;
      // Dropped only when the source changed and the pinyin did not. If "中国" with "zhong guo"
      // became "中华" with the same pinyin, the pinyin goes; one edited by hand differs from the old
      // record and stays.
      if (nowSource.value == wasSource.value || nowPinyin.value != wasPinyin.value) continue;
      now.remove(nowPinyin.from, nowPinyin.to - nowPinyin.from);
      grid.subSetGridData(row, now);
      ++dropped;
    }
  }
  subResetFieldCursor();
  return dropped;
}

int intPinyinQueryCount() {
  return rowCache().queries;
}

void subClearPinyinRows() {
  // Only the stored rows go; the query count runs on.
  RowCache &cache = rowCache();
  cache.words.clear();
  cache.readings.clear();
  subClearPinyinCache();
}

}  // namespace orvelt::editor
