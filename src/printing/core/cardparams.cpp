/*
 * Reads the card and book-mark parameter files from INI text into typed sets, writes base and
 * book-mark sets back as GBK bytes, and keeps the live sets in the one store that cardParams()
 * returns. ParamReader fetches and checks single values; the read functions build a new set on the
 * side and return nothing on failure, so the intLoad functions swap in only a set that read
 * completely. Writing goes the other way: LineWriter builds the text, and a book-mark design must
 * first pass bookMarkParamOfDesign. A three-line file names what intLoadComposeParam loads: base,
 * fields, book mark.
 */
#include "printing/core/cardparams.h"

#include <QFile>

#include <cfloat>
#include <charconv>
#include <cmath>

#include "common/codetables.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/profile.h"
#include "common/settingsregistry.h"
#include "common/windowglobals.h"
#include "platform/gbk.h"

namespace {

// The position is the card kind that indexes the g_arrCardKind arrays, and the word is part of the
// key names in the file, so reordering or respelling an entry changes which keys are read and
// written.
const char *const kKinds[5] = {"Main", "Title", "Author", "Subject", "Series"};
// Position 0 or 1 is the MARC format index of the two-element parameter arrays; the word starts
// key and section names such as "CNFieldTag" or "USFooter".
const char *const kFormats[2] = {"CN", "US"};
// The list sections of kinds 1 to 4, by the key word of their kind.
const char *const kHeadingKeys[5] = {nullptr, "TitleHeading", "AuthorHeading", "SubjectHeading",
                                     "SeriesHeading"};
const char *const kTraceKeys[5] = {nullptr, "TitleTrace", "AuthorTrace", "SubjectTrace",
                                   "SeriesTrace"};

// Every value of a parameter file is read as a Windows profile reader reads
// it into a 256-byte buffer.
constexpr int kValueBytes = 255;

// The log texts are UTF-8 bytes and must go through QString::fromUtf8; latin() would turn them
// into the wrong characters.
const char kBaseLog[] =
    "初始化卡片基本参数出错，请编目代码管理员检查cfg\\bm\\cardparam\\下数据是否正确。";
const char kFieldLog[] =
    "初始化卡片字段参数出错，请编目代码管理员检查cfg\\bm\\cardparam\\下数据是否正确。";
const char kBookMarkLog[] =
    "初始化书标参数出错，请编目代码管理员检查cfg\\bm\\cardparam\\下数据是否正确。";

// For the ASCII key words of the tables above and for literal key names; Chinese captions go
// through fromUtf8 instead.
QString latin(const char *s) {
  return QString::fromLatin1(s);
}

// The longest prefix that fits maxBytes GBK bytes, never half a character.
QString cutToBytes(const QString &text, int maxBytes) {
  // Counts GBK bytes but cuts at a character index. With a limit of 255, a text of 128 Chinese
  // characters at 2 bytes each stops after 127 of them (254 bytes), because the next one would
  // make 256.
  qsizetype bytes = 0, i = 0;
  for (; i < text.size(); ++i) {
    const int w = gbk::charWidth(text[i].unicode());
    if (bytes + w > maxBytes) break;
    bytes += w;
  }
  // When the loop stops between the two halves of a surrogate pair, the first half is dropped too,
  // so the result does not end in a lone surrogate.
  if (i > 0 && i < text.size() && text[i - 1].isHighSurrogate()) --i;
  return text.left(i);
}

// Leaves out untouched on failure. The range is tested after rounding: 32767.4 gives 32767, while
// 32767.5 rounds to 32768 and fails. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives
// 4.
bool roundToShort(double d, short *out) {
  if (!std::isfinite(d)) return false;
  // Rounding before the range test matters because converting an out-of-range double to short is
  // undefined behaviour.
  const double r = std::nearbyint(d);  // default rounding mode: halves to even
  if (r < -32768.0 || r > 32767.0) return false;
  *out = short(r);
  return true;
}

// The whole text as a number (surrounding blanks aside); false when empty
// or anything else.
bool wholeNumber(const QString &text, double *out) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

// A fraction is accepted and rounded: "2.5" gives 2. Text that is empty, has anything after the
// number or lies outside 16 bits gives false and leaves out as it was.
bool wholeShort(const QString &text, short *out) {
  double d = 0;
  return wholeNumber(text, &d) && roundToShort(d, out);
}

// The leading number of the text (0 without one), rounded to 16 bits.
bool leadingShort(const QString &text, short *out) {
  // Text without a number gives 0 and counts as success, so a missing key passes here; failure
  // means the rounded number does not fit 16 bits.
  return roundToShort(orvelt::codes::leadingNumber(text), out);
}

// Pads to at least two digits and does not cut: 3 gives "03", 123 gives "123". Section and field
// keys in the file are spelled this way.
QString twoDigits(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A list item as a section number of two digits; anything that is not a
// number stays as it is.
QString sectionNumberText(const QString &item) {
  // "3" gives "03", "-3" gives "-03" and "12.6" gives "13". llround takes halves away from zero,
  // so "2.5" gives "03", unlike roundToShort. The 1e9 limit keeps the later conversion to int in
  // range; larger numbers stay as text.
  double d = 0;
  if (!wholeNumber(item, &d) || std::fabs(d) > 1e9) return item;
  const long long n = std::llround(d);
  return (n < 0 ? QStringLiteral("-") : QString()) + twoDigits(int(n < 0 ? -n : n));
}

// Looks for the plain blank U+0020 alone, so a tab or a full-width space counts as content. The
// empty text is blank, which ends the loop in parseFieldValue.
bool blankText(const QString &s) {
  for (QChar c : s)
    if (c != u' ') return false;
  return true;
}

// One parameter file read key by key; the first failing key is remembered.
class ParamReader {
 public:
  explicit ParamReader(const QString &path) : m_ini(path) {}

  // A missing key gives the empty text, the same as a key with no value; the checks below can't
  // tell the two apart.
  QString value(const QString &section, const QString &key) const {
    return cutToBytes(m_ini.value(section, key).value_or(QString()), kValueBytes);
  }
  // Returns false so that callers can write "read || fail". A later call overwrites the name, so
  // it stays the first failing key because callers stop reading at the first false.
  bool fail(const QString &section, const QString &key) {
    m_failed = section + u'/' + key;
    return false;
  }
  const QString &failed() const { return m_failed; }

  // A number: the leading number of the text, 0 when there is none.
  bool number(const QString &s, const QString &k, short &out) {
    return leadingShort(value(s, k), &out) || fail(s, k);
  }
  // An integer: the whole value; empty or anything else fails.
  bool integer(const QString &s, const QString &k, short &out) {
    return wholeShort(value(s, k), &out) || fail(s, k);
  }
  bool real(const QString &s, const QString &k, float &out) {
    // The FLT_MAX test comes before the cast because a double beyond the range of float has no
    // defined conversion. On failure out keeps its value.
    double d = 0;
    if (!wholeNumber(value(s, k), &d) || std::fabs(d) > double(FLT_MAX)) return fail(s, k);
    out = float(d);
    return true;
  }
  void text(const QString &s, const QString &k, QString &out) const { out = value(s, k); }
  // The result has exactly length characters: with length 3, "05" becomes "05 " and "2001" becomes
  // "200". A missing key gives blanks, not an empty text.
  void fixed(const QString &s, const QString &k, int length, QString &out) const {
    out = value(s, k).left(length).leftJustified(length, u' ');
  }
  // Up to ten comma-separated items; text after the tenth comma is dropped
  // and the elements after the last item are emptied.
  void list(const QString &s, const QString &k, std::array<QString, 10> &out) const {
    // "a,b" fills elements 0 and 1. With a comma at the end, "a,b,", the loop goes round once more
    // and stores the empty remainder in element 2, so the form with a closing comma reads back to
    // the same array.
    QString rest = value(s, k);
    out.fill(QString());
    for (int i = 0; i < 10; ++i) {
      const qsizetype comma = rest.indexOf(u',');
      if (comma < 0) {
        out[size_t(i)] = rest;
        return;
      }
      out[size_t(i)] = rest.left(comma);
      rest = rest.mid(comma + 1);
    }
  }
  // A footer item: the column before the first comma, the text after it.
  bool footer(const QString &s, const QString &k, short &column, QString &text) {
    const QString v = value(s, k);
    // Only the first comma separates, so "5,a,b" gives column 5 and the text "a,b". Without a
    // comma the item fails; an empty column before the comma counts as 0.
    const qsizetype comma = v.indexOf(u',');
    if (comma < 0 || !leadingShort(v.left(comma), &column)) return fail(s, k);
    text = v.mid(comma + 1);
    return true;
  }

 private:
  orvelt::IniFile m_ini;
  QString m_failed;
};

// Fills p key by key and returns at the first key that fails, leaving p partly overwritten; the
// caller must pass a copy it can throw away. Values read with text(), fixed() and list() cannot
// fail: a missing key replaces the old value with an empty or blank one.
bool readBase(ParamReader &r, CardBaseParams &p) {
  const QString base = QStringLiteral("BaseParam");
  if (!r.number(base, QStringLiteral("Line"), p.g_intCardLines) ||
      !r.number(base, QStringLiteral("Colum"), p.g_intCardCols))
    return false;
  r.text(base, QStringLiteral("OmitChar"), p.g_strCardOmitChar);
  r.text(base, QStringLiteral("SectionChar"), p.g_strCardSectionChar);
  // The separating blank is added in memory and is not part of the file value, so a value of "."
  // is used as ". ".
  p.g_strCardSectionChar += u' ';
  r.text(base, QStringLiteral("SepChar"), p.g_strCardSepChars);

  const QString stock = QStringLiteral("CardStock");
  if (!r.integer(stock, QStringLiteral("YornIndex"), p.g_intCardUseStock) ||
      !r.integer(stock, QStringLiteral("ChinesePy"), p.g_intCardPrintPinyin) ||
      !r.integer(stock, QStringLiteral("ChineseUpcase"), p.g_intCardPinyinUpper) ||
      !r.integer(stock, QStringLiteral("PyMaxLine"), p.g_intCardPinyinMaxLines))
    return false;
  // The kind word comes after "Print" but before the other suffixes, as in "PrintMain" and
  // "MainName". The spelling "Sumary" is the key in the file and is the same in
  // cardBaseParamFileBytes; the two must change together.
  for (size_t k = 0; k < 5; ++k) {
    const QString kind = latin(kKinds[k]);
    r.text(stock, kind + QStringLiteral("Name"), p.g_arrCardKindName[k]);
    if (!r.integer(stock, QStringLiteral("Print") + kind, p.g_arrCardKindPrint[k]) ||
        !r.integer(stock, kind + QStringLiteral("BaseNumber"), p.g_arrCardKindBaseNumber[k]) ||
        !r.real(stock, kind + QStringLiteral("CardIndex"), p.g_arrCardKindIndex[k]) ||
        !r.integer(stock, kind + QStringLiteral("Continue"), p.g_arrCardKindContinue[k]) ||
        !r.integer(stock, kind + QStringLiteral("Note"), p.g_arrCardKindNote[k]) ||
        !r.integer(stock, kind + QStringLiteral("Trace"), p.g_arrCardKindTrace[k]) ||
        !r.integer(stock, kind + QStringLiteral("Sumary"), p.g_arrCardKindSumary[k]) ||
        !r.integer(stock, kind + QStringLiteral("ISBN"), p.g_arrCardKindISBN[k]))
      return false;
  }

  const QString cls = QStringLiteral("Classification");
  for (size_t f = 0; f < 2; ++f) {
    const QString fm = latin(kFormats[f]);
    if (!r.integer(cls, fm + QStringLiteral("PrintDocType"), p.g_arrCardClsPrintDocType[f]))
      return false;
    // Padding to a fixed width keeps these three fields at 3, 1 and 1 characters even when the key
    // is missing, in which case they are blanks.
    r.fixed(cls, fm + QStringLiteral("FieldTag"), 3, p.g_arrCardClsFieldTag[f]);
    r.fixed(cls, fm + QStringLiteral("ClassSubfldId"), 1, p.g_arrCardClsSubfldId[f]);
    r.fixed(cls, fm + QStringLiteral("AccessSubfldId"), 1, p.g_arrCardAccessSubfldId[f]);
  }
  if (!r.integer(cls, QStringLiteral("PrintClassRow"), p.g_intCardClsRow) ||
      !r.integer(cls, QStringLiteral("PrintClassCol"), p.g_intCardClsCol) ||
      !r.integer(cls, QStringLiteral("MaxCharactor"), p.g_intCardClsMaxChars) ||
      !r.integer(cls, QStringLiteral("MaxLineChar"), p.g_intCardClsMaxLineChars) ||
      !r.integer(cls, QStringLiteral("MaxLine"), p.g_intCardClsMaxLines))
    return false;
  r.text(cls, QStringLiteral("LineReturn"), p.g_strCardClsLineReturn);
  // After a successful read this field holds at least one character; an empty or missing value
  // stands for a single blank.
  if (p.g_strCardClsLineReturn.isEmpty()) p.g_strCardClsLineReturn = QStringLiteral(" ");
  if (!r.integer(cls, QStringLiteral("ClassOnly"), p.g_intCardClassOnly) ||
      !r.integer(cls, QStringLiteral("FontSize"), p.g_intCardClsFontSize))
    return false;

  const QString dim = QStringLiteral("Dimensions");
  if (!r.integer(dim, QStringLiteral("LeftMargin"), p.g_intCardLeftMargin) ||
      !r.integer(dim, QStringLiteral("RightMargin"), p.g_intCardRightMargin) ||
      !r.integer(dim, QStringLiteral("TopMargin"), p.g_intCardTopMargin) ||
      !r.integer(dim, QStringLiteral("BottomMargin"), p.g_intCardBottomMargin) ||
      !r.integer(dim, QStringLiteral("IndentionSpace"), p.g_intCardIndent) ||
      !r.integer(dim, QStringLiteral("PrintBorder"), p.g_intCardPrintBorder))
    return false;
  // The key may be absent or empty. p then keeps the value it came with, which is the caller's
  // previous set, so this setting carries over from the file loaded before. A value that is there
  // but is not an integer still fails the read.
  if (!r.value(dim, QStringLiteral("CompressLine")).isEmpty() &&
      !r.integer(dim, QStringLiteral("CompressLine"), p.g_intCardCompressLine))
    return false;

  const QString heading = QStringLiteral("Heading");
  if (!r.integer(heading, QStringLiteral("HeadingLine"), p.g_intCardHeadingLines) ||
      !r.integer(heading, QStringLiteral("HeadingUpCase"), p.g_intCardHeadingUpCase))
    return false;
  // Starts at kind 1: the main card has no heading list, its key word is a null pointer, and
  // element 0 of these arrays keeps the previous value.
  for (size_t f = 0; f < 2; ++f)
    for (size_t k = 1; k < 5; ++k)
      r.text(latin(kFormats[f]) + heading, latin(kHeadingKeys[k]), p.g_arrCardHeading[f][k]);

  const QString footer = QStringLiteral("PrintFooter");
  if (!r.integer(footer, QStringLiteral("FootLine"), p.g_intCardFootLine) ||
      !r.integer(footer, QStringLiteral("CNPrintFooter"), p.g_arrCardPrintFooter[0]) ||
      !r.integer(footer, QStringLiteral("USPrintFooter"), p.g_arrCardPrintFooter[1]))
    return false;
  // The keys are counted from 1 and the array from 0: "Footer01" fills element 0 and "Footer03"
  // element 2.
  for (size_t f = 0; f < 2; ++f)
    for (size_t n = 0; n < 3; ++n)
      if (!r.footer(latin(kFormats[f]) + QStringLiteral("Footer"),
                    QStringLiteral("Footer0") + QString::number(n + 1), p.g_arrCardFooterCol[f][n],
                    p.g_arrCardFooterText[f][n]))
        return false;

  const QString special = QStringLiteral("SpecialSection");
  for (size_t f = 0; f < 2; ++f) {
    const QString fm = latin(kFormats[f]);
    r.text(special, fm + QStringLiteral("Note"), p.g_arrCardSpecialNote[f]);
    r.text(special, fm + QStringLiteral("ISBN"), p.g_arrCardSpecialISBN[f]);
    r.text(special, fm + QStringLiteral("Summary"), p.g_arrCardSpecialSummary[f]);
  }

  const QString holding = QStringLiteral("Holding");
  if (!r.integer(holding, QStringLiteral("HoldingYorn"), p.g_intCardHoldingYorn) ||
      !r.integer(holding, QStringLiteral("PrintRow"), p.g_intCardHoldingRow) ||
      !r.integer(holding, QStringLiteral("PrintCol"), p.g_intCardHoldingCol) ||
      !r.integer(holding, QStringLiteral("HoldingMax"), p.g_intCardHoldingMax))
    return false;

  const QString tracing = QStringLiteral("Tracing");
  // The two lists take up to ten items each and replace the old ones in full; elements past the
  // last item become empty rather than keeping earlier values.
  for (size_t f = 0; f < 2; ++f) {
    const QString fm = latin(kFormats[f]);
    r.list(tracing, fm + QStringLiteral("TraceID"), p.g_arrCardTraceID[f]);
    r.list(tracing, fm + QStringLiteral("SubTraceID"), p.g_arrCardSubTraceID[f]);
    if (!r.integer(tracing, fm + QStringLiteral("TraceOmitLead"), p.g_arrCardTraceOmitLead[f]))
      return false;
  }
  for (size_t f = 0; f < 2; ++f)
    for (size_t k = 1; k < 5; ++k)
      r.text(latin(kFormats[f]) + QStringLiteral("TracingList"), latin(kTraceKeys[k]),
             p.g_arrCardTracingList[f][k]);
  return true;
}

// Lines of a parameter file in GBK with CR LF.
class LineWriter {
 public:
  // Encodes line by line and adds the line end as bytes. The text is written as it stands, with no
  // quoting or escaping, so a line end inside a value would split the entry; callers with free
  // text have to check it first.
  void line(const QString &text) {
    m_out += gbk::encode(text);
    m_out += "\r\n";
  }
  // Entries belong to the section opened last, so the order of section() and entry() calls decides
  // where a key ends up.
  void section(const QString &name) { line(u'[' + name + u']'); }
  void entry(const QString &key, const QString &value) { line(key + u'=' + value); }
  void entry(const QString &key, int value) { entry(key, QString::number(value)); }
  // Moves the bytes out, so it is the last call on a writer.
  QByteArray take() { return std::move(m_out); }

 private:
  QByteArray m_out;
};

// At most seven significant digits, "." as the decimal point.
QString realText(float v) {
  // Seven digits hide the noise of widening a float: 0.1 kept as a float is about 0.1000000015 as
  // a double, yet is written as "0.1". Large values come out with an exponent, such as "1e+07",
  // which wholeNumber can read.
  return QString::number(double(v), 'g', 7);
}

// Each item up to the last non-empty one followed by ",", so empty items
// between filled ones keep their places; nothing when all are empty.
QString traceIdText(const std::array<QString, 10> &items) {
  // Items "a", "" and "c" give "a,,c,". ParamReader::list turns this back into the same three
  // places, the remainder after the last comma being empty.
  int last = -1;
  for (int i = 0; i < 10; ++i)
    if (!items[size_t(i)].isEmpty()) last = i;
  QString out;
  for (int i = 0; i <= last; ++i) out += items[size_t(i)] + u',';
  return out;
}

// Writes ten commas whatever the items hold, so an empty list is a row of ten commas here where
// traceIdText writes nothing; both read back as ten empty elements.
QString subTraceIdText(const std::array<QString, 10> &items) {
  QString out;
  for (const QString &s : items) out += s + u',';
  return out;
}

// Lets a caller store the reason and return false in one statement; why may be null when the
// reason is not wanted.
bool failWith(QString *why, const QString &text) {
  if (why) *why = text;
  return false;
}

// A field value: tag, one repeat digit, "{", entries of five "|"-ended
// elements, "}" (the fifth and the last character are dropped unread).
bool parseFieldValue(const QString &value, typCardField &field, QString *why) {
  // Six characters are the shortest form: three for the tag, the digit and the two braces, as in
  // "2001{}", which gives a field without subfields. The mid() below relies on this length.
  if (value.size() < 6) return failWith(why, QStringLiteral("short field value: ") + value);
  field.strTag = value.left(3);
  const QChar repeat = value[3];
  if (repeat < u'0' || repeat > u'9')
    return failWith(why, QStringLiteral("repeat count not a digit: ") + value);
  field.intRepeat = short(repeat.unicode() - u'0');
  // "2001{a|x|y|z|w|}" has 16 characters, so the ten from position 5 remain: "a|x|y|z|w|". The tag
  // is "200", the repeat count 1, and the one entry has code "a", starts "x" and "y", lead-in "z"
  // and closing "w".
  QString rest = value.mid(5, value.size() - 6);
  while (!blankText(rest)) {
    typCardSubfield s;
    s.strCode = rest.left(1);
    // The code is one character, and the character after it is dropped without a test because the
    // four parts start at a fixed place. Removing the wrong number here would shift the parts of
    // this entry and those after it.
    rest = rest.mid(2);
    QString *parts[4] = {&s.strFirstStart, &s.strSecondStart, &s.strLeadIn, &s.strClosing};
    for (QString *part : parts) {
      // An entry cut short ends the parse with an error, so the loop cannot run on without using
      // up text. Empty parts are fine: two bars in a row give an empty text.
      const qsizetype bar = rest.indexOf(u'|');
      if (bar < 0) return failWith(why, QStringLiteral("missing \"|\": ") + value);
      *part = rest.left(bar);
      rest = rest.mid(bar + 1);
    }
    field.arrSubfield.push_back(std::move(s));
  }
  return true;
}

// Reads one paragraph in two steps: its own section gives the font and a list of section names,
// then each named section gives its fields. prefix is "CN" or "US", so paragraph 1 is read from
// "CNparagraph01" or "USparagraph01". Any failure gives up the whole paragraph and puts a reason
// in why when that is not null.
std::optional<typCardParagraph> readParagraph(ParamReader &r, const QString &prefix, int number,
                                              QString *why) {
  const QString section = prefix + QStringLiteral("paragraph") + twoDigits(number);
  auto fail = [why](const QString &text) {
    failWith(why, text);
    return std::optional<typCardParagraph>();
  };
  typCardParagraph para;
  const QString font = r.value(section, QStringLiteral("font"));
  // "SimSun,12" gives the name "SimSun" and size 12. A missing key fails here for want of a comma,
  // whereas a comma with nothing after it gives size 0.
  const qsizetype comma = font.indexOf(u',');
  if (comma < 0) return fail(section + QStringLiteral("/font without a comma"));
  para.strFontName = font.left(comma);
  if (!leadingShort(font.mid(comma + 1), &para.intFontSize))
    return fail(section + QStringLiteral("/font size out of range"));

  short sectionCount = 0;
  if (!leadingShort(r.value(section, QStringLiteral("sectionnum")), &sectionCount) ||
      sectionCount < 1)
    return fail(section + QStringLiteral("/SectionNum below 1"));

  // The list's items in order; once it runs out, its last item again.
  QString list = r.value(section, QStringLiteral("section"));
  // item and exhausted outlive the loop pass so that the last name can be repeated. With a count
  // of 4 and the list "1,2" the numbers are 01, 02, 02, 02; with a count of 1 the "2" is not
  // looked at.
  QString item;
  bool exhausted = false;
  std::vector<QString> names;
  for (int i = 0; i < sectionCount; ++i) {
    if (!exhausted) {
      const qsizetype c = list.indexOf(u',');
      if (c < 0) {
        item = list.trimmed();
        exhausted = true;
      } else {
        item = list.left(c);
        list = list.mid(c + 1);
      }
    }
    // The number alone becomes a section name, so item "3" with prefix "CN" leads to
    // "CNsection03". An item that is not a number is appended as it stands.
    names.push_back(prefix + QStringLiteral("section") + sectionNumberText(item));
  }

  for (const QString &name : names) {
    typCardSection sec;
    sec.strSectionName = name;
    short fieldCount = 0;
    // A name from the list whose section does not exist fails here, since its field count reads as
    // 0.
    if (!leadingShort(r.value(name, QStringLiteral("fieldnum")), &fieldCount) || fieldCount < 1)
      return fail(name + QStringLiteral("/FieldNum below 1"));
    for (int j = 1; j <= fieldCount; ++j) {
      typCardField field;
      const QString key = QStringLiteral("field") + twoDigits(j);
      if (!parseFieldValue(r.value(name, key), field, why)) {
        // parseFieldValue has already stored its reason, so the place is put in front:
        // "CNsection03/field01: short field value: ...".
        if (why) *why = name + u'/' + key + QStringLiteral(": ") + *why;
        return std::nullopt;
      }
      sec.arrField.push_back(std::move(field));
    }
    para.arrSection.push_back(std::move(sec));
  }
  return para;
}

// Element 0 belongs to the file section "PrintItem1" and element 7 to "PrintItem8". The bytes are
// UTF-8, which strBookMarkItemCaption converts.
const char *const kBookMarkItemCaptions[8] = {"文献标识", "索书号", "年卷期", "馆藏地",
                                              "财产号",   "条码号", "年代",   "自定义内容"};

// The shortest decimal text that reads back as the same number, "." as the
// decimal point and no exponent (36, 36.5, 0.1).
QString shortestDecimal(double v) {
  // Also catches negative zero, which to_chars would write as "-0".
  if (v == 0) return QStringLiteral("0");
  // Fixed notation spells out the zeros of very large and very small numbers, more than 300
  // characters for the extremes of double; 400 leaves room for these, and so r.ec is not looked
  // at.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return QString::fromLatin1(buf, r.ptr - buf);
}

// A number a template line holds without growing beyond its value's room.
bool writableNumber(double v) {
  return std::isfinite(v) && std::fabs(v) < 1e9;
}

// A text as a template line gives it back: blanks at the ends dropped (the
// reader trims them); false when the reader could not give it back as it
// is (a control character, a character outside GBK, a pair of quotes
// around it, more than the 255 bytes a value is read into).
bool writableText(const QString &text, QString *out, bool *tooLong) {
  *tooLong = false;
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  const QString t = text.mid(b, e - b);
  for (QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  // Comparing with the decoded bytes finds characters GBK lacks without a table of its own: what
  // the encoder cannot represent does not come back the same.
  if (gbk::decode(gbk::encode(t)) != t) return false;
  // A single quote mark alone has size 1 and passes; a pair around the text would be taken off by
  // a profile reader, so "'a'" is refused.
  if (t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front())
    return false;
  // Measured in GBK bytes after trimming, with the same limit that ParamReader::value cuts at, so
  // an accepted text is not shortened when it is read again.
  if (gbk::width(t) > kValueBytes) {
    *tooLong = true;
    return false;
  }
  *out = t;
  return true;
}

}  // namespace

CardParamStore &cardParams() {
  // Built at the first call and shared from then on; callers get a reference and change the live
  // sets in place. The stored setting is read in that first call alone, and text that is not a
  // number counts as 0.
  static CardParamStore store = [] {
    CardParamStore s;
    s.g_intCardYearVol =
        short(orvelt::storedSettingValue(QStringLiteral("BM_CardYearVol")).toInt());
    return s;
  }();
  return store;
}

namespace orvelt::printing {

// Callers append a file name directly, so the value has to end with a path separator.
QString cardParamFolder() {
  return varGetSysValue(18).toString();
}

// previous supplies the values the file need not name, such as CompressLine. The work is done on a
// copy, so previous is unchanged either way and a failed read gives no half-filled set. For an
// empty file the two card sizes read as 0 and the first failing key is CardStock/YornIndex, which
// arrives in failedKey when that is not null.
std::optional<CardBaseParams> readCardBaseParamFile(const QString &path,
                                                    const CardBaseParams &previous,
                                                    QString *failedKey) {
  ParamReader r(path);
  CardBaseParams p = previous;
  if (!readBase(r, p)) {
    if (failedKey) *failedKey = r.failed();
    return std::nullopt;
  }
  return p;
}

// Uses the section and key names that readBase looks for, so a key added on one side has to be
// added on the other. Values are written from p without checks, apart from the fixed lines of the
// first section.
QByteArray cardBaseParamFileBytes(const CardBaseParams &p) {
  LineWriter w;
  w.line(QStringLiteral("<BaseParam>"));
  // The card face is fixed at 40 by 24 units: these lines are always the same.
  w.section(QStringLiteral("BaseParam"));
  w.entry(QStringLiteral("Line"), 24);
  w.entry(QStringLiteral("Colum"), 40);
  w.entry(QStringLiteral("OmitChar"), QString(QChar(0x2026)));
  // Written without the closing blank, which readBase adds when it loads the file; writing it here
  // as well could double it.
  w.entry(QStringLiteral("SectionChar"), QStringLiteral(".") + QChar(0x2015));
  w.entry(QStringLiteral("SepChar"), QStringLiteral("/=;,:"));

  w.section(QStringLiteral("CardStock"));
  w.entry(QStringLiteral("YornIndex"), p.g_intCardUseStock);
  w.entry(QStringLiteral("ChinesePy"), p.g_intCardPrintPinyin);
  w.entry(QStringLiteral("ChineseUpcase"), p.g_intCardPinyinUpper);
  w.entry(QStringLiteral("PyMaxLine"), p.g_intCardPinyinMaxLines);
  for (size_t k = 0; k < 5; ++k) {
    const QString kind = latin(kKinds[k]);
    w.entry(QStringLiteral("Print") + kind, p.g_arrCardKindPrint[k]);
    w.entry(kind + QStringLiteral("Name"), p.g_arrCardKindName[k]);
    w.entry(kind + QStringLiteral("BaseNumber"), p.g_arrCardKindBaseNumber[k]);
    w.entry(kind + QStringLiteral("CardIndex"), realText(p.g_arrCardKindIndex[k]));
    w.entry(kind + QStringLiteral("Continue"), p.g_arrCardKindContinue[k]);
    w.entry(kind + QStringLiteral("Note"), p.g_arrCardKindNote[k]);
    w.entry(kind + QStringLiteral("Trace"), p.g_arrCardKindTrace[k]);
    w.entry(kind + QStringLiteral("Sumary"), p.g_arrCardKindSumary[k]);
    w.entry(kind + QStringLiteral("ISBN"), p.g_arrCardKindISBN[k]);
  }

  w.section(QStringLiteral("Classification"));
  for (size_t f = 0; f < 2; ++f) {
    const QString fm = latin(kFormats[f]);
    w.entry(fm + QStringLiteral("PrintDocType"), p.g_arrCardClsPrintDocType[f]);
    w.entry(fm + QStringLiteral("FieldTag"), p.g_arrCardClsFieldTag[f]);
    w.entry(fm + QStringLiteral("ClassSubfldId"), p.g_arrCardClsSubfldId[f]);
    w.entry(fm + QStringLiteral("AccessSubfldId"), p.g_arrCardAccessSubfldId[f]);
  }
  w.entry(QStringLiteral("PrintClassRow"), p.g_intCardClsRow);
  w.entry(QStringLiteral("PrintClassCol"), p.g_intCardClsCol);
  w.entry(QStringLiteral("MaxCharactor"), p.g_intCardClsMaxChars);
  w.entry(QStringLiteral("MaxLineChar"), p.g_intCardClsMaxLineChars);
  w.entry(QStringLiteral("MaxLine"), p.g_intCardClsMaxLines);
  w.entry(QStringLiteral("LineReturn"), p.g_strCardClsLineReturn);
  w.entry(QStringLiteral("ClassOnly"), p.g_intCardClassOnly);
  w.entry(QStringLiteral("FontSize"), p.g_intCardClsFontSize);

  w.section(QStringLiteral("Dimensions"));
  w.entry(QStringLiteral("LeftMargin"), p.g_intCardLeftMargin);
  w.entry(QStringLiteral("RightMargin"), p.g_intCardRightMargin);
  w.entry(QStringLiteral("TopMargin"), p.g_intCardTopMargin);
  w.entry(QStringLiteral("BottomMargin"), p.g_intCardBottomMargin);
  w.entry(QStringLiteral("IndentionSpace"), p.g_intCardIndent);
  w.entry(QStringLiteral("PrintBorder"), p.g_intCardPrintBorder);
  w.entry(QStringLiteral("CompressLine"), p.g_intCardCompressLine);

  w.section(QStringLiteral("Heading"));
  w.entry(QStringLiteral("HeadingLine"), p.g_intCardHeadingLines);
  w.entry(QStringLiteral("HeadingUpCase"), p.g_intCardHeadingUpCase);
  for (size_t f = 0; f < 2; ++f) {
    w.section(latin(kFormats[f]) + QStringLiteral("Heading"));
    for (size_t k = 1; k < 5; ++k) w.entry(latin(kHeadingKeys[k]), p.g_arrCardHeading[f][k]);
  }

  w.section(QStringLiteral("SpecialSection"));
  for (size_t f = 0; f < 2; ++f) {
    const QString fm = latin(kFormats[f]);
    w.entry(fm + QStringLiteral("Note"), p.g_arrCardSpecialNote[f]);
    w.entry(fm + QStringLiteral("ISBN"), p.g_arrCardSpecialISBN[f]);
    w.entry(fm + QStringLiteral("Summary"), p.g_arrCardSpecialSummary[f]);
  }

  w.section(QStringLiteral("PrintFooter"));
  w.entry(QStringLiteral("CNPrintFooter"), p.g_arrCardPrintFooter[0]);
  w.entry(QStringLiteral("USPrintFooter"), p.g_arrCardPrintFooter[1]);
  w.entry(QStringLiteral("FootLine"), p.g_intCardFootLine);
  for (size_t f = 0; f < 2; ++f) {
    w.section(latin(kFormats[f]) + QStringLiteral("Footer"));
    w.entry(QStringLiteral("FootNum"), 3);
    // Column and text share one value, column first. Because ParamReader::footer splits at the
    // first comma, a footer text may hold commas itself.
    for (size_t n = 0; n < 3; ++n)
      w.entry(QStringLiteral("Footer0") + QString::number(n + 1),
              QString::number(p.g_arrCardFooterCol[f][n]) + u',' + p.g_arrCardFooterText[f][n]);
  }

  w.section(QStringLiteral("Holding"));
  w.entry(QStringLiteral("HoldingYorn"), p.g_intCardHoldingYorn);
  w.entry(QStringLiteral("PrintRow"), p.g_intCardHoldingRow);
  w.entry(QStringLiteral("PrintCol"), p.g_intCardHoldingCol);
  w.entry(QStringLiteral("HoldingMax"), p.g_intCardHoldingMax);

  w.section(QStringLiteral("Tracing"));
  for (size_t f = 0; f < 2; ++f) {
    const QString fm = latin(kFormats[f]);
    w.entry(fm + QStringLiteral("TraceId"), traceIdText(p.g_arrCardTraceID[f]));
    w.entry(fm + QStringLiteral("SubTraceId"), subTraceIdText(p.g_arrCardSubTraceID[f]));
    w.entry(fm + QStringLiteral("TraceOmitLead"), p.g_arrCardTraceOmitLead[f]);
  }
  for (size_t f = 0; f < 2; ++f) {
    w.section(latin(kFormats[f]) + QStringLiteral("TracingList"));
    for (size_t k = 1; k < 5; ++k) w.entry(latin(kTraceKeys[k]), p.g_arrCardTracingList[f][k]);
  }
  return w.take();
}

// Both paragraph counts are read before any paragraph, because the size of each format's array
// depends on the larger of the two. One bad paragraph in either format makes the whole read fail,
// with its place in why.
std::optional<CardFieldParams> readCardFieldParamFile(const QString &path, QString *why) {
  ParamReader r(path);
  short counts[2] = {0, 0};
  for (int f = 0; f < 2; ++f) {
    const QString section = latin(kFormats[f]) + QStringLiteral("MARCParam");
    if (!wholeShort(r.value(section, QStringLiteral("paragraph")), &counts[f])) {
      failWith(why, section + QStringLiteral("/paragraph is not a number"));
      return std::nullopt;
    }
  }
  const int top = std::max(counts[0], counts[1]);
  // One negative count is accepted when the other is 0 or more: that format then has no paragraphs
  // read. With both below 0 the size computed below would make no sense.
  if (top < 0) {
    failWith(why, QStringLiteral("paragraph counts below 0"));
    return std::nullopt;
  }
  CardFieldParams out;
  for (int f = 0; f < 2; ++f) {
    // Both formats get the same size, one more than the larger count, so there is at least one
    // default paragraph after the ones read. Counts of 3 and 1 give two arrays of 4: the first has
    // elements 0 to 2 filled, the second element 0.
    out.g_arrCardFieldParam[size_t(f)].resize(size_t(top) + 1);
    for (int l = 1; l <= counts[f]; ++l) {
      std::optional<typCardParagraph> para = readParagraph(r, latin(kFormats[f]), l, why);
      if (!para) return std::nullopt;
      out.g_arrCardFieldParam[size_t(f)][size_t(l - 1)] = std::move(*para);
    }
  }
  return out;
}

// Reads leniently: both helpers take the leading number of a value and 0 when there is none, so a
// missing key is not an error. What fails is a whole-number setting outside 16 bits, and failedKey
// then names it.
std::optional<typBookMarkParam> readBookMarkParamFile(const QString &path, QString *failedKey) {
  ParamReader r(path);
  typBookMarkParam p;
  const QString base = QStringLiteral("BaseParam");
  // Takes no range check and cannot fail, so the six measures stay out of the ok chain.
  auto real = [&](const char *key, double &out) {
    out = orvelt::codes::leadingNumber(r.value(base, latin(key)));
  };
  auto integer = [&](const QString &section, const char *key, short &out) {
    return r.number(section, latin(key), out);
  };
  real("Width", p.dblWidth);
  real("Height", p.dblHeight);
  real("Top", p.dblTop);
  real("Bottom", p.dblBottom);
  real("Left", p.dblLeft);
  real("Right", p.dblRight);
  // The && chain stops at the first failure, which keeps r.failed() on the key that caused it; the
  // steps below test ok for the same reason.
  bool ok = integer(base, "Rows", p.intRows) && integer(base, "Cols", p.intCols) &&
            integer(base, "NumPerItem", p.intNumPerItem) && integer(base, "Center", p.intCenter) &&
            integer(base, "CenterV", p.intCenterV) &&
            integer(base, "CallNoAlign", p.intCallNoAlign) &&
            integer(base, "CallNoReturn", p.intCallNoReturn) &&
            integer(base, "CallNoStop", p.intCallNoStop);
  if (ok) {
    r.text(base, QStringLiteral("CustomText"), p.strCustomText);
    ok = integer(base, "Attachment", p.intAttachment) && integer(base, "AutoSize", p.intAutoSize);
  }
  for (int i = 0; ok && i < 8; ++i) {
    const QString section = QStringLiteral("PrintItem") + QString::number(i + 1);
    typBookMarkPrintItem &item = p.arrPrintItem[size_t(i)];
    ok = integer(section, "Print", item.intPrint) && integer(section, "Left", item.intLeft) &&
         integer(section, "Top", item.intTop) && integer(section, "FontBold", item.intFontBold) &&
         integer(section, "FontItalic", item.intFontItalic);
    if (!ok) break;
    r.text(section, QStringLiteral("FontName"), item.strFontName);
    ok = integer(section, "FontSize", item.intFontSize);
  }
  if (!ok) {
    if (failedKey) *failedKey = r.failed();
    return std::nullopt;
  }
  return p;
}

// The index counts from 0; outside 0 to 7 the result is the null string, not an error.
QString strBookMarkItemCaption(int index) {
  if (index < 0 || index >= 8) return {};
  return QString::fromUtf8(kBookMarkItemCaptions[index]);
}

// Widens the whole numbers to double so that an editor can hold fractions until saving. Nothing
// can fail in this direction; bookMarkParamOfDesign is the way back and does the rounding and
// checking.
typBookMarkDesign bookMarkDesignOf(const typBookMarkParam &p) {
  typBookMarkDesign d;
  d.dblWidth = p.dblWidth;
  d.dblHeight = p.dblHeight;
  d.dblTop = p.dblTop;
  d.dblBottom = p.dblBottom;
  d.dblLeft = p.dblLeft;
  d.dblRight = p.dblRight;
  d.dblRows = p.intRows;
  d.dblCols = p.intCols;
  d.dblNumPerItem = p.intNumPerItem;
  d.intCenter = p.intCenter;
  d.intCenterV = p.intCenterV;
  d.intCallNoAlign = p.intCallNoAlign;
  d.intCallNoReturn = p.intCallNoReturn;
  d.intAttachment = p.intAttachment;
  d.intCallNoStop = p.intCallNoStop;
  d.strCustomText = p.strCustomText;
  d.intAutoSize = p.intAutoSize;
  for (size_t i = 0; i < 8; ++i) {
    const typBookMarkPrintItem &from = p.arrPrintItem[i];
    typBookMarkDesignItem &to = d.arrPrintItem[i];
    to.intPrint = from.intPrint;
    to.dblLeft = from.intLeft;
    to.dblTop = from.intTop;
    to.intFontBold = from.intFontBold;
    to.intFontItalic = from.intFontItalic;
    to.strFontName = from.strFontName;
    to.dblFontSize = from.intFontSize;
  }
  return d;
}

// Turns an edited design into the values the live set can hold, or gives nothing and a message
// naming the first setting that does not fit. Measures stay double, counts, positions and font
// sizes are rounded to 16 bits, and switches are reduced to fixed values. The design itself is not
// changed, and the message starts with the letter E.
std::optional<typBookMarkParam> bookMarkParamOfDesign(const typBookMarkDesign &d, QString *why) {
  auto refuse = [why](const QString &text) {
    if (why) *why = u'E' + text;
    return std::optional<typBookMarkParam>();
  };
  const QString outOfRange = QString::fromUtf8("超出范围。");
  typBookMarkParam p;
  const std::pair<const char *, double> reals[] = {
      {"书标宽度", d.dblWidth}, {"书标高度", d.dblHeight}, {"上边距", d.dblTop},
      {"下边距", d.dblBottom},  {"左边距", d.dblLeft},     {"右边距", d.dblRight}};
  for (const auto &[caption, v] : reals)
    if (!writableNumber(v)) return refuse(QString::fromUtf8(caption) + outOfRange);
  p.dblWidth = d.dblWidth;
  p.dblHeight = d.dblHeight;
  p.dblTop = d.dblTop;
  p.dblBottom = d.dblBottom;
  p.dblLeft = d.dblLeft;
  p.dblRight = d.dblRight;
  if (!roundToShort(d.dblRows, &p.intRows)) return refuse(QString::fromUtf8("行数") + outOfRange);
  if (!roundToShort(d.dblCols, &p.intCols)) return refuse(QString::fromUtf8("列数") + outOfRange);
  if (!roundToShort(d.dblNumPerItem, &p.intNumPerItem))
    return refuse(QString::fromUtf8("书标个数") + outOfRange);
  // The two centring switches treat any non-zero value as on, whereas those tested with == 1 below
  // treat other values as off, so 2 means on for intCenter and off for intAutoSize.
  // intCallNoReturn is not a switch here and passes through unchanged.
  p.intCenter = d.intCenter != 0 ? 1 : 0;
  p.intCenterV = d.intCenterV != 0 ? 1 : 0;
  p.intCallNoAlign = d.intCallNoAlign == 1 ? 1 : 0;
  p.intCallNoReturn = d.intCallNoReturn;
  p.intAttachment = d.intAttachment == 1 ? 1 : 0;
  p.intCallNoStop = d.intCallNoStop == 1 ? 1 : 0;
  p.intAutoSize = d.intAutoSize == 1 ? 1 : 0;
  bool tooLong = false;
  if (!writableText(d.strCustomText, &p.strCustomText, &tooLong))
    return refuse(
        QString::fromUtf8(tooLong ? "自定义内容超过255字节。" : "自定义内容含有不能保存的字符。"));
  for (size_t i = 0; i < 8; ++i) {
    const typBookMarkDesignItem &from = d.arrPrintItem[i];
    typBookMarkPrintItem &to = p.arrPrintItem[i];
    const QString caption = strBookMarkItemCaption(int(i));
    to.intPrint = from.intPrint == 1 ? 1 : 0;
    if (!roundToShort(from.dblLeft, &to.intLeft) || !roundToShort(from.dblTop, &to.intTop))
      return refuse(caption + QString::fromUtf8("的位置") + outOfRange);
    // Bold and italic are stored as -1 for on, unlike the other switches, so code that reads them
    // should test for non-zero rather than for 1.
    to.intFontBold = from.intFontBold != 0 ? -1 : 0;
    to.intFontItalic = from.intFontItalic != 0 ? -1 : 0;
    if (!writableText(from.strFontName, &to.strFontName, &tooLong))
      return refuse(caption + QString::fromUtf8(tooLong ? "的字体名超过255字节。"
                                                        : "的字体名含有不能保存的字符。"));
    // A size of 10.5 becomes 10 in the live set because halves go to the even number;
    // bookMarkParamFileBytes still writes 10.5.
    if (!writableNumber(from.dblFontSize) || !roundToShort(from.dblFontSize, &to.intFontSize))
      return refuse(caption + QString::fromUtf8("的字号") + outOfRange);
  }
  return p;
}

QByteArray bookMarkParamFileBytes(const typBookMarkDesign &d) {
  // The values as the live set takes them, so that the file and the set
  // agree; the font sizes keep their fractions in the file only.
  const std::optional<typBookMarkParam> live = bookMarkParamOfDesign(d);
  // A design that cannot be stored gives an empty array, not a partial file; a caller that needs
  // the reason has to run bookMarkParamOfDesign itself.
  if (!live) return {};
  const typBookMarkParam &p = *live;
  LineWriter w;
  w.section(QStringLiteral("BaseParam"));
  w.entry(QStringLiteral("Width"), shortestDecimal(p.dblWidth));
  w.entry(QStringLiteral("Height"), shortestDecimal(p.dblHeight));
  w.entry(QStringLiteral("Top"), shortestDecimal(p.dblTop));
  w.entry(QStringLiteral("Bottom"), shortestDecimal(p.dblBottom));
  w.entry(QStringLiteral("Left"), shortestDecimal(p.dblLeft));
  w.entry(QStringLiteral("Right"), shortestDecimal(p.dblRight));
  w.entry(QStringLiteral("Rows"), p.intRows);
  w.entry(QStringLiteral("Cols"), p.intCols);
  w.entry(QStringLiteral("NumPerItem"), p.intNumPerItem);
  w.entry(QStringLiteral("Center"), p.intCenter);
  w.entry(QStringLiteral("CenterV"), p.intCenterV);
  w.entry(QStringLiteral("CallNoAlign"), p.intCallNoAlign);
  w.entry(QStringLiteral("CallNoReturn"), p.intCallNoReturn);
  w.entry(QStringLiteral("Attachment"), p.intAttachment);
  w.entry(QStringLiteral("CallNoStop"), p.intCallNoStop);
  w.entry(QStringLiteral("CustomText"), p.strCustomText);
  w.entry(QStringLiteral("AutoSize"), p.intAutoSize);
  for (size_t i = 0; i < 8; ++i) {
    const typBookMarkPrintItem &item = p.arrPrintItem[i];
    w.section(QStringLiteral("PrintItem") + QString::number(i + 1));
    w.entry(QStringLiteral("Print"), item.intPrint);
    w.entry(QStringLiteral("Left"), item.intLeft);
    w.entry(QStringLiteral("Top"), item.intTop);
    w.entry(QStringLiteral("FontBold"), item.intFontBold);
    w.entry(QStringLiteral("FontItalic"), item.intFontItalic);
    w.entry(QStringLiteral("FontName"), item.strFontName);
    // Comes from the design d and not from p, which holds the rounded size. Reading the file again
    // rounds it the same way, so file and live set still agree.
    w.entry(QStringLiteral("FontSize"), shortestDecimal(d.arrPrintItem[i].dblFontSize));
  }
  return w.take();
}

// Checks, then writes, then replaces the live set, in that order: a refused design leaves the file
// alone, and a failed write leaves the live set as it was. Returns 0 on success and -1 otherwise,
// with the message in why when it is not null.
int intWriteBookMarkTemplate(const QString &path, const typBookMarkDesign &d, QString *why) {
  std::optional<typBookMarkParam> next = bookMarkParamOfDesign(d, why);
  if (!next) return -1;
  QString error;
  if (!writeParamFile(path, bookMarkParamFileBytes(d), &error)) {
    if (why) *why = QString::fromUtf8("E书标模板保存失败：") + path + u' ' + error;
    return -1;
  }
  cardParams().g_typBookMarkParam = std::move(*next);
  return 0;
}

bool readComposeParam(QStringList *lines) {
  lines->clear();
  QFile f(cardParamFolder() + QStringLiteral("BM_ComposeParam"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  // A line ends at CR LF, CR or LF; what follows the last line end is a
  // line only when it holds something.
  qsizetype start = 0;
  // "a\r\nb\r\nc" gives three lines although the last has no line end. An empty line between two
  // line ends counts as a line and is kept as an empty name.
  while (lines->size() < 3 && start < data.size()) {
    qsizetype end = start;
    while (end < data.size() && data[end] != '\r' && data[end] != '\n') ++end;
    lines->append(gbk::decode(data.mid(start, end - start)));
    // Steps over the LF of a CR LF pair; without this the LF would be taken as the end of a
    // further, empty line and push the names out of place.
    if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines->size() == 3;
}

bool writeComposeParam(const QStringList &names, QString *why) {
  const QString path = cardParamFolder() + QStringLiteral("BM_ComposeParam");
  auto refuse = [&](const QString &text) {
    if (why) *why = text;
    return false;
  };
  if (names.size() != 3) return refuse(QString::fromUtf8("E默认参数文件必须是三个：") + path);
  QByteArray bytes;
  for (const QString &name : names) {
    // A line end inside a name would shift the names after it, since readComposeParam goes by line
    // position, and an empty name would lead to the bare folder. All three names are checked
    // before the file is touched.
    if (name.isEmpty() || name.contains(u'\r') || name.contains(u'\n') || !blnGbkHolds(name))
      return refuse(QString::fromUtf8("E文件名不能写入默认参数文件：") + name);
    bytes += gbk::encode(name) + "\r\n";
  }
  QString error;
  if (!writeParamFile(path, bytes, &error))
    return refuse(QString::fromUtf8("E默认参数文件不能写入：") + path + QString::fromUtf8("：") +
                  error);
  return true;
}

// Prefers the file already chosen when its extension fits, ignoring case, then the default file on
// the given line, and falls back to the chosen file when the defaults cannot be read. line must be
// 0, 1 or 2, as it indexes the three names directly.
QString strCardParamFileToEdit(const QString &extension, int line) {
  if (g_strMarcFileName.endsWith(extension, Qt::CaseInsensitive)) return g_strMarcFileName;
  QStringList lines;
  if (readComposeParam(&lines)) return cardParamFolder() + lines[line];
  return g_strMarcFileName;
}

}  // namespace orvelt::printing

// Passes the live set as the previous one, so an optional key missing from the new file keeps its
// current value. Returns 0 on success; on failure it logs, returns -1 and leaves the live set in
// place.
short intLoadCardBaseParam(const QString &path) {
  std::optional<CardBaseParams> next =
      orvelt::printing::readCardBaseParamFile(path, cardParams().cardBase);
  if (!next) {
    LIB_WriteLogFile(QStringLiteral("intLoadCardBaseParam"), QString::fromUtf8(kBaseLog));
    return -1;
  }
  cardParams().cardBase = std::move(*next);
  return 0;
}

// Replaces both formats together and carries nothing over from the live set. The detailed reason
// is not requested here, so the log gets the general text.
short intLoadCardFieldParam(const QString &path) {
  std::optional<CardFieldParams> next = orvelt::printing::readCardFieldParamFile(path);
  if (!next) {
    LIB_WriteLogFile(QStringLiteral("intLoadCardFieldParam"), QString::fromUtf8(kFieldLog));
    return -1;
  }
  cardParams().cardFields = std::move(*next);
  return 0;
}

short intLoadBookMarkParam(const QString &path) {
  std::optional<typBookMarkParam> next = orvelt::printing::readBookMarkParamFile(path);
  if (!next) {
    LIB_WriteLogFile(QStringLiteral("intLoadBookMarkParam"), QString::fromUtf8(kBookMarkLog));
    return -1;
  }
  cardParams().g_typBookMarkParam = std::move(*next);
  return 0;
}

// Full path of the book-mark file named by the default parameter file; intLoadComposeParam sets
// it.
QString g_strBookMarkParamFile;

// Loads the three files in turn and stops at the first that fails, without undoing the earlier
// ones: if the field file is bad, the new base set is already live while fields and book mark are
// still the old ones.
short intLoadComposeParam() {
  const QString folder = orvelt::printing::cardParamFolder();
  QStringList lines;
  if (!orvelt::printing::readComposeParam(&lines)) {
    LIB_WriteLogFile(QStringLiteral("intLoadComposeParam"),
                     QString::fromUtf8("读取卡片参数组合文件出错（文件不存在或不足三行）：") +
                         folder + QStringLiteral("BM_ComposeParam"));
    return -1;
  }
  // Set before any loading, so the path is known even when one of the three files then fails; it
  // keeps its old value when the list of names itself cannot be read.
  g_strBookMarkParamFile = folder + lines[2];
  if (intLoadCardBaseParam(folder + lines[0]) != 0) return -1;
  if (intLoadCardFieldParam(folder + lines[1]) != 0) return -1;
  return intLoadBookMarkParam(folder + lines[2]) == 0 ? 0 : -1;
}
