/*
 * Stateless helpers for text, numbers, dates, money and byte widths. A date value first becomes
 * text, is reduced to a run of digits and separators, parsed as year, month and day, and written
 * out by the pattern. The helpers that take a source by reference shorten it, so repeated calls
 * walk through a text. Byte counts are summed from gbk::charWidth character by character, so a cut
 * does not split a double-byte character.
 */
#include "common/strutil.h"

#include "platform/gbk.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// ASCII digits alone: QChar::isDigit also accepts digits of other scripts, which the arithmetic on
// character codes below could not use.
bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Strips U+0020 only; QString::trimmed would also take tabs and line ends.
QString trimBlanks(const QString &text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return text.mid(b, e - b);
}

// Rounds a decimal text of digits with at most one point to two decimals,
// half away from zero, as the display pattern "0.00" does.
double roundDecimalText(const QString &run) {
  // Works on the digits because a double cannot hold most decimal fractions exactly: "1.005" has
  // cents 00 and third decimal 5, which gives 1.01.
  const qsizetype dot = run.indexOf(u'.');
  const QString whole = dot < 0 ? run : run.left(dot);
  QString frac = dot < 0 ? QString() : run.mid(dot + 1);
  // The padding guarantees three decimals for left(2) and frac[2]: "5" becomes "5000", that is 50
  // cents.
  frac += QStringLiteral("000");
  double value = whole.isEmpty() ? 0.0 : whole.toDouble();
  double cents = frac.left(2).toInt();
  // Cents may reach 100 here; the addition below carries them, so "0.999" gives 1.00.
  if (frac[2] >= u'5') cents += 1;
  value += cents / 100.0;
  return std::round(value * 100.0) / 100.0;
}

QString dateAsText(const QVariant &value) {
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
      return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
      return value.toString();
  }
}

// A text of year, month and day (or year and month) joined by "-".
QDate readYmd(const QString &text) {
  const QStringList parts = text.split(u'-');
  if (parts.size() < 2 || parts.size() > 3) return {};
  // The day starts as 1, so a text of year and month alone means the first of that month.
  int n[3] = {0, 0, 1};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    bool ok = false;
    n[i] = parts[i].toInt(&ok);
    if (!ok || parts[i].isEmpty() || parts[i].size() > 4) return {};
  }
  // A year of one or two digits is completed with 30 as the turning point: 29 becomes 2029, 30
  // becomes 1930.
  if (parts[0].size() <= 2) n[0] += n[0] < 30 ? 2000 : 1900;
  // A month or day out of range gives an invalid QDate, which strFormatDate tests for.
  return QDate(n[0], n[1], n[2]);
}

// Writes a date with the date tokens of a display pattern (yyyy, yy, mm, m,
// dd, d in either case); other characters stand as they are.
QString writeDate(const QDate &d, const QString &pattern) {
  QString out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i].toLower();
    // Equal letters are taken as one run, whatever their case. The letter m means the month, not
    // minutes, and a single y is copied as it stands.
    qsizetype run = 1;
    while (i + run < pattern.size() && pattern[i + run].toLower() == c) ++run;
    if (c == u'y' && run >= 4)
      out += QString::number(d.year()).rightJustified(4, u'0');
    else if (c == u'y' && run >= 2)
      out += QString::number(d.year() % 100).rightJustified(2, u'0');
    else if (c == u'm' || c == u'd') {
      const int v = c == u'm' ? d.month() : d.day();
      out += run >= 2 ? QString::number(v).rightJustified(2, u'0') : QString::number(v);
    } else
      out += pattern.mid(i, run);
    i += run;
  }
  return out;
}

}  // namespace

QString strCollapseBlanks(const QString &text) {
  qsizetype b = 0, e = text.size();
  const QChar *in = text.constData();
  while (b < e && in[b] == u' ') ++b;
  while (e > b && in[e - 1] == u' ') --e;
  // Most texts (every key, once collapsed) have nothing to collapse.
  if (b == 0 && e == text.size() && e > 0) {
    qsizetype i = 1;
    while (i < e && !(in[i] == u' ' && in[i - 1] == u' ')) ++i;
    if (i >= e) return text;
  }
  // The result can only shrink, so the trimmed length is room enough. A blank is skipped when the
  // last character written is a blank; a text of blanks alone leaves b equal to e and gives an
  // empty result.
  QString out(e - b, Qt::Uninitialized);
  QChar *const start = out.data();
  QChar *o = start;
  for (qsizetype i = b; i < e; ++i)
    if (in[i] != u' ' || o == start || o[-1] != u' ') *o++ = in[i];
  out.truncate(o - start);
  return out;
}

QString strTrimBlanksDbcs(const QString &text) {
  // Collapsing first also trims both ends, so a remaining blank has a character on either side and
  // the i - 1 and i + 1 reads stay inside the text. "中 A B" becomes "中A B".
  const QString t = strCollapseBlanks(text);
  const QChar *in = t.constData();
  auto dropped = [&](qsizetype i) {
    // After collapsing, the neighbours of a blank are never blanks.
    return in[i] == u' ' && (blnIsDoubleByteChar(in[i - 1]) || blnIsDoubleByteChar(in[i + 1]));
  };
  qsizetype first = 0;
  while (first < t.size() && !dropped(first)) ++first;
  if (first == t.size()) return t;
  QString out(t.size(), Qt::Uninitialized);
  QChar *const start = out.data();
  QChar *o = start;
  for (qsizetype i = 0; i < t.size(); ++i)
    if (!dropped(i)) *o++ = in[i];
  out.truncate(o - start);
  return out;
}

QString strReplaceStr(const QString &text, const QString &find, const QString &replacement,
                      int &start) {
  if (text.isEmpty() || find.isEmpty()) return text;
  if (start <= 0) start = 1;
  QString out = text;
  for (;;) {
    const qsizetype at = out.indexOf(find, start - 1);
    if (at < 0) break;
    out.replace(at, find.size(), replacement);
    // Moves past the inserted text, which keeps the loop finite when the replacement contains
    // find: "aa" with "a" replaced by "aa" gives "aaaa".
    start = int(at + replacement.size()) + 1;
  }
  start = 0;
  return out;
}

QString strPopToken(QString &source, const QString &delimiter) {
  const qsizetype at = delimiter.isEmpty() ? -1 : source.indexOf(delimiter);
  if (at < 0) {
    QString all = source;
    source.clear();
    return all;
  }
  QString head = source.left(at);
  // The delimiter goes too: "a,b,c" returns "a" and leaves "b,c". Both "a" and "a," leave an empty
  // source, so the caller cannot tell a trailing empty item from none.
  source.remove(0, at + delimiter.size());
  return head;
}

QString strTakeBetween(QString &source, const QString &opening, const QString &closing) {
  const qsizetype open = opening.isEmpty() ? -1 : source.indexOf(opening);
  if (open < 0) {
    source.clear();
    return {};
  }
  // The closing delimiter is looked for after the opening one, so that a
  // quote can open and close.
  const qsizetype from = open + opening.size();
  const qsizetype close = closing.isEmpty() ? -1 : source.indexOf(closing, from);
  if (close < 0) {
    QString rest = source.mid(from);
    source.clear();
    return rest;
  }
  QString between = source.mid(from, close - from);
  source.remove(0, close + closing.size());
  return between;
}

QString strPopWord(QString &source) {
  // Trimming on entry takes up the blanks left by the call before: "a  b" returns "a" and leaves "
  // b", and the next call returns "b".
  source = trimBlanks(source);
  return strPopToken(source, QStringLiteral(" "));
}

bool blnIsNumKey(int key) {
  return key == 8 || key == 13 || (key >= '0' && key <= '9');
}
bool blnIsNumKeyDot(int key) {
  return blnIsNumKey(key) || key == '.';
}

bool blnIsDoubleByteChar(const QString &text) {
  return gbk::width(text) == 2 && !text.isEmpty();
}
bool blnIsDoubleByteChar(QChar c) {
  return gbk::charWidth(c.unicode()) == 2;
}
bool blnIsWideChar(const QString &text) {
  return blnIsDoubleByteChar(text);
}

bool blnIsDigitChar(const QString &text) {
  return QStringView(text).compare(u"0") >= 0 && QStringView(text).compare(u"9") <= 0;
}

double dblFirstNumber(const QString &text) {
  qsizetype b = 0;
  while (b < text.size() && !isAsciiDigit(text[b]) && text[b] != u'.') ++b;
  qsizetype e = b;
  while (e < text.size() && (isAsciiDigit(text[e]) || text[e] == u'.')) ++e;
  // Of a run like "1.2.3" the number is what reads as one: "1.2".
  const QString run = text.mid(b, e - b);
  const qsizetype dot = run.indexOf(u'.');
  const qsizetype second = dot < 0 ? -1 : run.indexOf(u'.', dot + 1);
  const QString number = second < 0 ? run : run.left(second);
  // A lone point counts as no number, while ".5" goes on and gives 0.5.
  if (!std::any_of(number.begin(), number.end(), isAsciiDigit)) return 0.0;
  return roundDecimalText(number);
}

qint32 lngFirstInteger(const QString &text) {
  qsizetype b = 0;
  while (b < text.size() && !isAsciiDigit(text[b])) ++b;
  // Summed in 64 bits so that the limit is tested before narrowing: 2147483647 is returned,
  // 2147483648 gives 0. Leaving at the first excess keeps v from overflowing on a long run of
  // digits.
  qint64 v = 0;
  for (qsizetype i = b; i < text.size() && isAsciiDigit(text[i]); ++i) {
    v = v * 10 + (text[i].unicode() - '0');
    if (v > 2147483647) return 0;
  }
  return qint32(v);
}

QString strFormatDate(const QVariant &value, const QString &pattern) {
  const QString original = dateAsText(value);
  QString s = original;
  // Must be tested before the text in front of the first digit is cut away below.
  const bool minguo =
      s.startsWith(QString::fromUtf8("民国")) || s.startsWith(QString::fromUtf8("民國"));

  qsizetype first = 0;
  while (first < s.size() && !isAsciiDigit(s[first])) ++first;
  s = s.mid(first);
  qsizetype stop = 0;
  while (stop < s.size() &&
         (isAsciiDigit(s[stop]) || s[stop] == u'.' || s[stop] == u'-' || s[stop] == u'/'))
    ++stop;
  s.truncate(stop);

  // A text of just two digits is a bare year: "民国85" becomes 1996, while without the prefix 50
  // becomes 2050 and 51 becomes 1951.
  if (s.size() == 2 && isAsciiDigit(s[0]) && isAsciiDigit(s[1])) {
    const int y = s.toInt();
    if (minguo)
      s = QString::number(y + 1911);
    else
      s.prepend(y <= 50 ? QStringLiteral("20") : QStringLiteral("19"));
  }
  // A bare year gets a month because readYmd needs at least two parts.
  if (s.size() == 4) s += QStringLiteral("-01");
  for (QChar &c : s)
    if (!isAsciiDigit(c)) c = u'-';

  // The year alone needs no valid date: "1998-13" still gives "1998".
  if (pattern == QStringLiteral("yyyy")) return s.left(4);
  const QDate d = readYmd(s);
  if (!d.isValid()) return s.left(pattern.size());
  return writeDate(d, pattern).left(pattern.size());
}

double dblRoundMoney(double amount) {
  // Infinity and NaN print without a decimal point, which the digit positions below depend on.
  if (!std::isfinite(amount)) return amount;
  if (amount < 0) return -dblRoundMoney(-amount);
  char buf[64];
  // Printing four decimals absorbs the binary error: 0.285 is stored slightly off but prints as
  // "0.2850".
  std::snprintf(buf, sizeof buf, "%.4f", amount);
  const QByteArray s(buf);
  const qsizetype dot = s.indexOf('.');
  qint64 cents = s.left(dot).toLongLong() * 100 + s.mid(dot + 1, 2).toInt();
  const int third = s[dot + 3] - '0';
  // A third decimal of 5 rounds up only from odd cents: 1.115 has 111 cents and gives 1.12, 0.285
  // has 28 and stays 0.28.
  if (third >= 6 || (third == 5 && (cents % 2) == 1)) cents += 1;
  return double(cents) / 100.0;
}

namespace {
// Leading characters within width bytes; *reached tells whether the width
// was reached before the text ended.
int fitChars(const QString &text, int width, bool *reached) {
  int bytes = 0;
  *reached = true;
  for (qsizetype k = 0; k < text.size(); ++k) {
    bytes += gbk::charWidth(text[k].unicode());
    // The low half of a pair counts nothing and stays with its high half.
    if (bytes == width)
      return int(k + 1 < text.size() && text[k + 1].isLowSurrogate() ? k + 2 : k + 1);
    // The character crossing the limit is left out whole: with width 3, "中文" sums to 2 and then 4,
    // so one character fits.
    if (bytes > width) return int(k);
  }
  *reached = false;
  return int(text.size());
}

int lessTrailingBlanks(const QString &text, int n) {
  while (n > 0 && text[n - 1] == u' ') --n;
  return n;
}
}  // namespace

int intTextFitBytes(const QString &text, int maxBytes) {
  bool reached = false;
  return lessTrailingBlanks(text, fitChars(text, maxBytes, &reached));
}

int intCharsInBytes(const QString &text, int width) {
  bool reached = false;
  const int n = fitChars(text, width, &reached);
  // Length plus one tells the caller that the text ran out first: "abc" gives 3 for width 3 but 4
  // for width 5.
  return reached ? lessTrailingBlanks(text, n) : int(text.size()) + 1;
}

QString strMidBytes(const QString &text, int start, int length) {
  if (text.isEmpty()) return {};
  // Characters wholly inside the first start - 1 bytes come before the result.
  const qint64 skip = qMax(start, 1) - 1;
  qint64 bytes = 0;
  qsizetype from = 0;
  // A character that begins before start but ends at or after it is kept whole: in "中文A", start 2
  // and length 3 give "中文".
  while (from < text.size() && bytes + gbk::charWidth(text[from].unicode()) <= skip)
    bytes += gbk::charWidth(text[from++].unicode());
  if (length < 0) return text.mid(from);
  // Then the characters that end within byte start + length - 1.
  const qint64 last = skip + length;
  // bytes carries over from the first loop, since last is also measured from the beginning of the
  // text.
  qsizetype to = from;
  while (to < text.size() && bytes + gbk::charWidth(text[to].unicode()) <= last)
    bytes += gbk::charWidth(text[to++].unicode());
  // A surrogate pair's low half (width 0) goes with its high half.
  while (to < text.size() && text[to].isLowSurrogate()) ++to;
  return text.mid(from, to - from);
}
