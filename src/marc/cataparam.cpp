/*
 * Loads the cataloguing parameters into global tables and writes the field rules and the
 * simple-cataloguing lists back to their files. intInitCataParam runs all the loaders in turn. The
 * two readers here parse into local lists and replace the globals only when the whole file is
 * good. The two writers build the bytes in memory, refuse what the reader would not give back
 * unchanged, write the file and then read it again with that same reader, so the globals end up
 * holding what the file holds.
 */
#include "marc/cataparam.h"

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/paramfile.h"
#include "common/settingsregistry.h"
#include "marc/baseparam.h"
#include "marc/fixfield.h"
#include "marc/paperfieldmap.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

std::array<QVector<typFieldInfo>, 4> g_arrFieldInfo;
std::array<short, 4> g_intFieldInfoCount{};
QStringList g_arrRespWord;
std::array<typFoldChar, 15> g_arrFoldChar;
typSimpleMarcItem g_arrSimpleMarc[2][2][SimpleMarcItems];
std::array<short, 4> g_intSimpleMarcCount{};

using namespace orvelt::cataparam;
using namespace Qt::StringLiterals;

namespace {

// The words run from four characters down to one, so a search in list order meets 总主编 before 主编
// and 主编 before 编. A new word belongs among those of its length.
const char *const kRespWords[] = {
    "组织编写", "执行主编", "总主编", "册主编", "卷主编", "总编辑", "主编", "编著", "编写", "编译",
    "插图",     "摄影",     "选编",   "译注",   "改写",   "编剧",   "注释", "编制", "整理", "编撰",
    "注译",     "审定",     "绘著",   "策划",   "选注",   "校注",   "译著", "主笔", "设计", "评注",
    "主译",     "改编",     "编纂",   "编注",   "翻译",   "撰文",   "绘图", "点校", "总编", "编选",
    "编绘",     "原著",     "编辑",   "绘画",   "撰稿",   "组编",   "导演", "主演", "制作", "著",
    "编",       "译",       "绘",     "书",     "撰",     "文",     "作",   "图",   "曲",   "画"};
// A comma lost between two literals would join them into one word without an error; the count
// catches that at compile time.
static_assert(sizeof(kRespWords) / sizeof(kRespWords[0]) == 60);

QString codePoints(std::initializer_list<char16_t> cps) {
  QString s;
  for (char16_t c : cps) s += QChar(c);
  return s;
}

// Each row pairs a plain spelling with the characters folded into it. Row 0 stays blank, and E has
// two rows, 2 for the accented letters and 14 for the euro sign, so a plain letter does not always
// name a single row.
void fillFoldTable() {
  g_arrFoldChar = {};
  g_arrFoldChar[1] = {u"A"_s, codePoints({0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5})};
  g_arrFoldChar[2] = {u"E"_s, codePoints({0xC8, 0xC9, 0xCA, 0xCB})};
  g_arrFoldChar[3] = {u"I"_s, codePoints({0xCC, 0xCD, 0xCE, 0xCF})};
  g_arrFoldChar[4] = {u"O"_s, codePoints({0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8})};
  g_arrFoldChar[5] = {u"U"_s, codePoints({0xD9, 0xDA, 0xDB, 0xDC})};
  g_arrFoldChar[6] = {u"Y"_s, codePoints({0xDD, 0x178})};
  g_arrFoldChar[7] = {u"AE"_s, codePoints({0xC6})};
  g_arrFoldChar[8] = {u"C"_s, codePoints({0xC7})};
  g_arrFoldChar[9] = {u"D"_s, codePoints({0xD0})};
  g_arrFoldChar[10] = {u"N"_s, codePoints({0xD1})};
  g_arrFoldChar[11] = {u"OE"_s, codePoints({0x152})};
  g_arrFoldChar[12] = {u"SS"_s, codePoints({0xDF})};
  g_arrFoldChar[13] = {u"P"_s, codePoints({0xDE})};
  g_arrFoldChar[14] = {u"E"_s, codePoints({0x20AC})};
}

// One line of a field-information file; false when it breaks the format.
bool parseFieldInfoLine(const QString &line, typFieldInfo &row) {
  // The line is tag, name, second name, two flag characters, two indicators, then subfields that
  // each end in a comma. "200,Title,Long title,10,1,2,a10Main," gives tag 200, mandatory 1,
  // repeatable 0, indicators 1 and 2, and one subfield with code a, flags 1 and 0 and the name
  // Main.
  row = typFieldInfo{};
  const qsizetype c1 = line.indexOf(u',');
  const qsizetype c2 = c1 < 0 ? -1 : line.indexOf(u',', c1 + 1);
  const qsizetype c3 = c2 < 0 ? -1 : line.indexOf(u',', c2 + 1);
  if (c3 < 0) return false;
  // Padding a short tag keeps every stored tag three characters long, the form intFindFieldInfo
  // compares with.
  row.strTag = fixedWidth(line.left(c1), 3);
  row.strName = line.mid(c1 + 1, c2 - c1 - 1);
  row.strName2 = line.mid(c2 + 1, c3 - c2 - 1);
  const QString flags = line.mid(c3 + 1, 2);
  row.strMandatory = flags.left(1);
  row.strRepeatable = flags.mid(1, 1);
  // c3 + 4 steps over the third comma, the two flags and the comma after them.
  const QString rest = line.mid(c3 + 4);
  // A line may stop after its flags and then has no indicators or subfields. If it goes on, both
  // indicators must be closed by a comma: "1,2" has only one comma and fails the line.
  if (!rest.contains(u',')) return true;
  const qsizetype i1 = rest.indexOf(u',');
  const qsizetype i2 = rest.indexOf(u',', i1 + 1);
  if (i2 < 0) return false;
  row.strInd1 = rest.left(i1);
  row.strInd2 = rest.mid(i1 + 1, i2 - i1 - 1);
  QString subs = rest.mid(i2 + 1);
  for (;;) {
    const qsizetype comma = subs.indexOf(u',');
    if (comma < 0) break;  // text after the last comma is no entry
    const QString entry = subs.left(comma);
    typSubFieldInfo sf;
    sf.strCode = entry.mid(0, 1);
    sf.strMandatory = entry.mid(1, 1);
    sf.strRepeatable = entry.mid(2, 1);
    sf.strName = entry.mid(3);
    row.arrSubField << sf;
    subs = subs.mid(comma + 1);
  }
  row.intSubFieldCount = static_cast<short>(row.arrSubField.size());
  return true;
}

// The index is the list number: list % 2 is the family (0 CN, 1 US) and list / 2 the kind (0
// books, 1 periodicals). List 3, the US periodicals, therefore lives in g_arrSimpleMarc[1][1].
const char *const kSimpleSections[] = {"CN图书简编目", "US图书简编目", "CN期刊简编目",
                                       "US期刊简编目"};

// The blanks the profile reader trims from a value's ends.
bool isProfileBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f' || u == 0x1A;
}
QString profileTrimmed(const QString &text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isProfileBlank(text[b])) ++b;
  while (e > b && isProfileBlank(text[e - 1])) --e;
  return text.mid(b, e - b);
}

// Pads to two digits: 1 gives Field01 and 10 gives Field10. Reader and writer both take their keys
// from here, so they cannot drift apart.
QString simpleKey(int n) {
  return u"Field"_s + QString::number(n).rightJustified(2, u'0');
}

// Why a text cannot stand in a line of a parameter file; "" when it can.
// Without gbkToo the characters outside GBK are left to a test of the
// whole line.
QString textFault(const QString &text, QChar separator, const char *separatorName,
                  bool gbkToo = true) {
  // The separator would shift the items after it and a line break would start a new line, so these
  // are looked for first; the first fault found is the one told.
  if (text.contains(separator)) return QString::fromUtf8("含有") + QString::fromUtf8(separatorName);
  if (text.contains(u'\r') || text.contains(u'\n')) return QString::fromUtf8("含有换行符");
  if (!gbkToo) return {};
  const QString bad = orvelt::strFirstNonGbk(text);
  if (!bad.isEmpty())
    return QString::fromUtf8("含有GBK编码不能保存的字符“") + bad + QString::fromUtf8("”");
  return {};
}

// Callers may pass no fault, and then the details are dropped. They return their own failure
// value, not this one.
bool refuse(ParamFault *fault, ParamFault f) {
  if (fault) *fault = std::move(f);
  return false;
}

}  // namespace

QString strFieldInfoFileName(int intFormat) {
  static const char *const kNames[] = {"BM_CN_FieldInfo.ini", "BM_US_FieldInfo.ini",
                                       "AU_CN_FieldInfo.ini", "AU_US_FieldInfo.ini"};
  return intFormat >= 0 && intFormat < 4 ? QString::fromLatin1(kNames[intFormat]) : QString();
}

// A file with too many lines is refused, not cut, and an empty line fails it too, as it has no
// commas. The stored vector is always FieldInfoRows long, blank beyond the count, so the count
// tells which rows are real.
int intReadFieldInfoFile(int intFormat, const QString &strPath) {
  if (intFormat < 0 || intFormat > 3) return -1;
  QStringList lines;
  if (!readGbkLines(strPath, lines)) return -1;
  if (lines.size() > FieldInfoRows) return -1;
  QVector<typFieldInfo> rows(FieldInfoRows);
  for (qsizetype d = 0; d < lines.size(); ++d)
    if (!parseFieldInfoLine(lines[d], rows[d])) return -1;
  g_arrFieldInfo[intFormat] = std::move(rows);
  g_intFieldInfoCount[intFormat] = static_cast<short>(lines.size());
  return 0;
}

// The comma after the last entry is needed: parseFieldInfoLine takes an entry only when a comma
// ends it. A flag other than "1" goes out as "0".
QString strSubFieldItems(const QVector<typSubFieldInfo> &arrSubField) {
  QString out;
  for (const typSubFieldInfo &sf : arrSubField)
    out += sf.strCode + (sf.strMandatory == u"1" ? u"1"_s : u"0"_s) +
           (sf.strRepeatable == u"1" ? u"1"_s : u"0"_s) + sf.strName + u',';
  return out;
}

// Checks and builds in one pass and stops at the first fault. An empty result is a valid file
// without fields; only nullopt means refusal.
std::optional<QByteArray> fieldInfoFileBytes(const QVector<typFieldInfo> &rows, ParamFault *fault) {
  static const char *const kColumns[] = {"标识", "字段名", "详细说明", "指示符1", "指示符2"};
  static const char *const kSubColumns[] = {"标识", "子字段说明"};
  auto at = [](int row, const QString &tag) {
    return QString::fromUtf8("E第") + QString::number(row) + QString::fromUtf8("行") +
           (tag.trimmed().isEmpty() ? QString() : u"（"_s + tag + u"）"_s);
  };
  const QString cannot = QString::fromUtf8("，字段规则不能保存。");
  QByteArray out;
  int written = 0;
  for (qsizetype r = 0; r < rows.size(); ++r) {
    const typFieldInfo &f = rows[r];
    // A row without a tag is no field (the editor leaves it out).
    if (f.strTag.trimmed().isEmpty()) continue;
    // The row number counts the skipped rows as well, so it matches the editor's grid: with row 2
    // blank, the next field is reported as row 3. The limit below counts only the rows written.
    const int row = int(r) + 1;
    if (++written > FieldInfoRows) {
      refuse(fault, {0, row, 1, 0,
                     at(row, f.strTag) + QString::fromUtf8("：每种格式最多") +
                         QString::number(FieldInfoRows) + QString::fromUtf8("个字段") + cannot});
      return std::nullopt;
    }
    // The items' own faults; characters outside GBK only when the whole
    // line shows there is one.
    auto itemFault = [&](bool gbkToo) {
      const QString texts[] = {f.strTag, f.strName, f.strName2, f.strInd1, f.strInd2};
      for (int c = 0; c < 5; ++c) {
        QString why = textFault(texts[c], u',', "逗号", gbkToo);
        if (why.isEmpty() && c == 0 && f.strTag.size() != 3)
          why = QString::fromUtf8("必须是三个字符");
        if (!why.isEmpty()) {
          refuse(fault, {0, row, c + 1, 0,
                         at(row, f.strTag) + u' ' + QString::fromUtf8(kColumns[c]) + u"："_s +
                             why + cannot});
          return true;
        }
      }
      for (qsizetype k = 0; k < f.arrSubField.size(); ++k) {
        const typSubFieldInfo &sf = f.arrSubField[k];
        const QString subTexts[] = {sf.strCode, sf.strName};
        for (int c = 0; c < 2; ++c) {
          QString why = textFault(subTexts[c], u',', "逗号", gbkToo);
          // The reader takes exactly one character as the code. A longer one would push its second
          // character into the mandatory flag, and an empty one would pull the flags forward.
          if (why.isEmpty() && c == 0 && sf.strCode.size() != 1)
            why = QString::fromUtf8("必须是一个字符");
          if (!why.isEmpty()) {
            refuse(fault, {0, row, c + 1, int(k) + 1,
                           at(row, f.strTag) + QString::fromUtf8("第") + QString::number(k + 1) +
                               QString::fromUtf8("个子字段 ") + QString::fromUtf8(kSubColumns[c]) +
                               u"："_s + why + cannot});
            return true;
          }
        }
      }
      return false;
    };
    if (itemFault(false)) return std::nullopt;
    // No item holds a comma by now and each flag is exactly one character, so the comma positions
    // and the fixed c3 + 4 offset of parseFieldInfoLine hold for this line.
    const QString line = f.strTag + u',' + f.strName + u',' + f.strName2 + u',' +
                         (f.strMandatory == u"1" ? u"1"_s : u"0"_s) +
                         (f.strRepeatable == u"1" ? u"1"_s : u"0"_s) + u',' + f.strInd1 + u',' +
                         f.strInd2 + u',' + strSubFieldItems(f.arrSubField);
    const QByteArray encoded = gbk::encode(line);
    if (gbk::decode(encoded) != line && itemFault(true)) return std::nullopt;
    out += encoded;
    out += "\r\n";
  }
  return out;
}

// A format outside 0 to 3 gives -1 without filling the fault; every other failure fills it when
// the caller passed one.
int intWriteFieldInfoFile(int intFormat, const QVector<typFieldInfo> &rows, ParamFault *fault) {
  if (intFormat < 0 || intFormat > 3) return -1;
  std::optional<QByteArray> bytes = fieldInfoFileBytes(rows, fault);
  if (!bytes) return -1;
  const QString path = strBaseParamFolder() + strFieldInfoFileName(intFormat);
  QString error;
  if (!orvelt::writeParamFile(path, *bytes, &error)) {
    refuse(fault, {0, 0, 0, 0,
                   QString::fromUtf8("E字段规则文件不能写入：") + QDir::toNativeSeparators(path) +
                       QString::fromUtf8("：") + error});
    return -1;
  }
  // Reading back tests the file and also loads the new rules into the globals. If it fails, the
  // file is already replaced while the globals still hold the former rules.
  if (intReadFieldInfoFile(intFormat, path) < 0) {
    refuse(fault, {0, 0, 0, 0,
                   QString::fromUtf8("E字段规则文件写入后不能读回：") +
                       QDir::toNativeSeparators(path)});
    return -1;
  }
  return 0;
}

SimpleMarcLists currentSimpleMarcLists() {
  SimpleMarcLists lists;
  for (int list = 0; list < 4; ++list) {
    const int family = list % 2, kind = list / 2;
    // The clamp keeps the loop inside the fixed array whatever the global count says.
    const int n = std::clamp<int>(g_intSimpleMarcCount[list], 0, SimpleMarcItems);
    for (int i = 0; i < n; ++i) lists[list] << g_arrSimpleMarc[family][kind][i];
  }
  return lists;
}

QString strSimpleMarcSection(int intList) {
  return intList >= 0 && intList < 4 ? QString::fromUtf8(kSimpleSections[intList]) : QString();
}

QString strSimpleMarcPath() {
  return strBaseParamFolder() + u"BM_SimpleMarc.ini"_s;
}

// Keys are read from Field01 upwards and the first absent or empty one ends the list, so items
// after a gap are not seen. A file that could not be loaded reads as four empty lists and gives 0.
// On -1, why names the section and key at fault.
int intReadSimpleMarcFile(const QString &strPath, QString *why) {
  const ParamIni ini(strPath);
  SimpleMarcLists lists;
  for (int list = 0; list < 4; ++list) {
    const QString section = strSimpleMarcSection(list);
    for (int n = 1;; ++n) {
      const QString value = ini.value(section, simpleKey(n));
      if (value.isEmpty()) break;
      const qsizetype colon = value.indexOf(u':');
      // The limit is tested only once a value has been found, so a full list passes and one item
      // more fails the file.
      if (n > SimpleMarcItems || colon < 0) {
        if (why) *why = u'[' + section + u"] "_s + simpleKey(n);
        return -1;
      }
      // Split at the first colon: "Title:200a" gives the prompt Title and the spec 200a. The
      // padding brings a shorter spec up to four characters.
      lists[list] << typSimpleMarcItem{value.left(colon), fixedWidth(value.mid(colon + 1), 4)};
    }
  }
  // Reached only when all four lists are good. Slots past a list's end are blanked, so a shorter
  // list leaves no items of the former one behind.
  for (int list = 0; list < 4; ++list) {
    const int family = list % 2, kind = list / 2;
    for (int i = 0; i < SimpleMarcItems; ++i)
      g_arrSimpleMarc[family][kind][i] = i < lists[list].size() ? lists[list][i] : typSimpleMarcItem{};
    g_intSimpleMarcCount[list] = static_cast<short>(lists[list].size());
  }
  return 0;
}

// Rows are numbered from 1 without gaps, since the reader stops at the first missing key; an empty
// prompt is refused instead of being skipped.
std::optional<QByteArray> simpleMarcFileBytes(const SimpleMarcLists &lists, ParamFault *fault) {
  static const char *const kColumns[] = {"MARC子字段提示语", "MARC子字段"};
  const QString cannot = QString::fromUtf8("，简单编目参数不能保存。");
  QByteArray out;
  for (int list = 0; list < 4; ++list) {
    const QString section = strSimpleMarcSection(list);
    out += gbk::encode(u'[' + section + u']') + "\r\n";
    for (qsizetype i = 0; i < lists[list].size(); ++i) {
      const int row = int(i) + 1;
      // Records the fault and returns nullopt, so that each check can refuse in a single return
      // statement.
      auto fail = [&](int column, const QString &why) {
        refuse(fault, {list, row, column, 0,
                       u"E"_s + section + QString::fromUtf8(" 第") + QString::number(row) +
                           QString::fromUtf8("行 ") + QString::fromUtf8(kColumns[column - 1]) +
                           u"："_s + why + cannot});
        return std::nullopt;
      };
      if (row > SimpleMarcItems)
        return fail(1, QString::fromUtf8("每个列表最多") + QString::number(SimpleMarcItems) +
                           QString::fromUtf8("项"));
      // Trimmed the way the profile reader trims, so the checks see what will be read back. A spec
      // of "200" and a blank shrinks to three characters and is refused below.
      const QString prompt = profileTrimmed(lists[list][i].strPrompt);
      const QString spec = profileTrimmed(lists[list][i].strSpec);
      if (prompt.isEmpty()) return fail(1, QString::fromUtf8("不能为空"));
      if (QString why = textFault(prompt, u':', "冒号"); !why.isEmpty()) return fail(1, why);
      // A colon is refused in the prompt only, because the reader splits at the first one. Here
      // the line break itself is passed as the separator.
      if (QString why = textFault(spec, u'\r', "换行符"); !why.isEmpty()) return fail(2, why);
      if (spec.size() != 4)
        return fail(2, QString::fromUtf8("必须是四个字符（三位字段标识和一位子字段标识）"));
      const QString value = prompt + u':' + spec;
      // ParamIni::value cuts at 255 bytes, and the cut would take the spec, which stands last. A
      // prompt of 250 bytes with the colon and a four-byte spec just fits; 251 is refused.
      if (gbk::width(value) > 255)
        return fail(1, QString::fromUtf8("提示语和MARC子字段合起来超过255字节"));
      // The reader drops one pair of quotes around a whole value.
      if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
          value.back() == value.front())
        return fail(1, QString::fromUtf8("以引号开头而MARC子字段以同一引号结尾"));
      out += gbk::encode(simpleKey(row) + u'=' + value) + "\r\n";
    }
    if (list < 3) out += "\r\n";
  }
  return out;
}

int intWriteSimpleMarcFile(const SimpleMarcLists &lists, ParamFault *fault) {
  std::optional<QByteArray> bytes = simpleMarcFileBytes(lists, fault);
  if (!bytes) return -1;
  const QString path = strSimpleMarcPath();
  QString error;
  if (!orvelt::writeParamFile(path, *bytes, &error)) {
    refuse(fault, {0, 0, 0, 0,
                   QString::fromUtf8("E简单编目参数文件不能写入：") +
                       QDir::toNativeSeparators(path) + QString::fromUtf8("：") + error});
    return -1;
  }
  QString why;
  // As with the field rules, the read-back is what brings the new lists into the globals.
  if (intReadSimpleMarcFile(path, &why) < 0) {
    refuse(fault, {0, 0, 0, 0,
                   QString::fromUtf8("E简单编目参数文件写入后不能读回：") +
                       QDir::toNativeSeparators(path) + u' ' + why});
    return -1;
  }
  return 0;
}

// strTag must have its full three characters, blanks included, to match a stored tag. The first
// match wins. The size test matters before the first load, when the vector is still empty.
int intFindFieldInfo(int intFormat, const QString &strTag) {
  if (intFormat < 0 || intFormat > 3) return -1;
  const QVector<typFieldInfo> &rows = g_arrFieldInfo[intFormat];
  for (int i = 0; i < g_intFieldInfoCount[intFormat] && i < rows.size(); ++i)
    if (rows[i].strTag == strTag) return i;
  return -1;
}

// Mode 1 loads formats 0 and 1 only, any other mode all four. The first file that fails is logged
// and ends the run with -1; the tables loaded before it keep their new content.
int intInitCataParam(int intMode) {
  const int formats = intMode == 1 ? 2 : 4;
  const QString folder = strBaseParamFolder();

  // A code of 0 or below stands for no character: the delimiter itself is shown.
  // The program value, which the options dialog changes at once; the
  // store's before start-up has read it.
  const int rep = orvelt::settings().contains(u"BM_SUBID_REP"_s)
                      ? orvelt::settings().integer(u"BM_SUBID_REP"_s)
                      : orvelt::storedSettingValue(u"BM_SUBID_REP"_s).toInt();
  g_intSubIdRep =
      static_cast<short>(rep > 0 ? rep : orvelt::settingDefault(u"BM_SUBID_REP"_s).toInt());

  // Emptied first, or a second call would append the words again.
  g_arrRespWord.clear();
  for (const char *w : kRespWords) g_arrRespWord << QString::fromUtf8(w);
  fillFoldTable();

  // The formats read are replaced by their readers, whole or not at all.
  for (int f = formats; f < 4; ++f) {
    // A format this mode does not load loses the rows of an earlier call, and its count of 0 makes
    // intFindFieldInfo answer -1.
    g_arrFieldInfo[f] = QVector<typFieldInfo>(FieldInfoRows);
    g_intFieldInfoCount[f] = 0;
  }
  for (int f = 0; f < formats; ++f) {
    const QString path = folder + strFieldInfoFileName(f);
    if (intReadFieldInfoFile(f, path) < 0) {
      reportParamFault(path);
      return -1;
    }
  }

  clearFixFields();
  for (int f = 0; f < formats; ++f) {
    // The loader is given only the folder, so it has to name the file that failed for the log.
    QString failed;
    if (intLoadFixFieldDefs(f, folder, &failed) < 0) {
      reportParamFault(failed);
      return -1;
    }
  }

  if (intReadSimpleMarcFile(folder + u"BM_SimpleMarc.ini"_s) < 0) {
    reportParamFault(folder + u"BM_SimpleMarc.ini"_s);
    return -1;
  }

  clearSearchPaths();
  const QString idx = folder + u"BM_MarcIDX.ini"_s;
  if (intLoadSearchPaths(idx, intMode) < 0) {
    reportParamFault(idx);
    return -1;
  }
  const QString autoField = folder + u"BM_AutoField.ini"_s;
  if (intLoadAutoFields(autoField, intMode) < 0) {
    reportParamFault(autoField);
    return -1;
  }
  // The result is not tested here, so this file does not decide whether the set-up succeeds.
  intLoadAuControl(folder + u"BM_AU_Control.ini"_s);

  // The outcome of the paper field map is left in g_intDbRet only; the function returns 0 whatever
  // it is.
  g_intDbRet = intLoadPaperFieldMap();
  return 0;
}
