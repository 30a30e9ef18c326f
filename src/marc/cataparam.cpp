#include "marc/cataparam.h"

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/settingsregistry.h"
#include "marc/baseparam.h"
#include "marc/fixfield.h"
#include "marc/paperfieldmap.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::array<QVector<typFieldInfo>, 4> g_arrFieldInfo;
std::array<short, 4> g_intFieldInfoCount{};
QStringList g_arrRespWord;
std::array<typFoldChar, 15> g_arrFoldChar;
typSimpleMarcItem g_arrSimpleMarc[2][2][SimpleMarcItems];
std::array<short, 4> g_intSimpleMarcCount{};

using namespace orvelt::cataparam;
using namespace Qt::StringLiterals;

namespace {

const char *const kRespWords[] = {
    "组织编写", "执行主编", "总主编", "册主编", "卷主编", "总编辑", "主编", "编著", "编写", "编译",
    "插图",     "摄影",     "选编",   "译注",   "改写",   "编剧",   "注释", "编制", "整理", "编撰",
    "注译",     "审定",     "绘著",   "策划",   "选注",   "校注",   "译著", "主笔", "设计", "评注",
    "主译",     "改编",     "编纂",   "编注",   "翻译",   "撰文",   "绘图", "点校", "总编", "编选",
    "编绘",     "原著",     "编辑",   "绘画",   "撰稿",   "组编",   "导演", "主演", "制作", "著",
    "编",       "译",       "绘",     "书",     "撰",     "文",     "作",   "图",   "曲",   "画"};
static_assert(sizeof(kRespWords) / sizeof(kRespWords[0]) == 60);

QString codePoints(std::initializer_list<char16_t> cps) {
  QString s;
  for (char16_t c : cps) s += QChar(c);
  return s;
}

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
  row = typFieldInfo{};
  const qsizetype c1 = line.indexOf(u',');
  const qsizetype c2 = c1 < 0 ? -1 : line.indexOf(u',', c1 + 1);
  const qsizetype c3 = c2 < 0 ? -1 : line.indexOf(u',', c2 + 1);
  if (c3 < 0) return false;
  row.strTag = fixedWidth(line.left(c1), 3);
  row.strName = line.mid(c1 + 1, c2 - c1 - 1);
  row.strName2 = line.mid(c2 + 1, c3 - c2 - 1);
  const QString flags = line.mid(c3 + 1, 2);
  row.strMandatory = flags.left(1);
  row.strRepeatable = flags.mid(1, 1);
  const QString rest = line.mid(c3 + 4);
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

// Sections and keys of the simple-cataloguing file, in the order of the counts.
int loadSimpleMarc(const QString &folder) {
  static const char *const kSections[] = {"CN图书简编目", "US图书简编目", "CN期刊简编目",
                                          "US期刊简编目"};
  const ParamIni ini(folder + u"BM_SimpleMarc.ini"_s);
  for (int list = 0; list < 4; ++list) {
    const int family = list % 2, kind = list / 2;
    const QString section = QString::fromUtf8(kSections[list]);
    int n = 0;
    for (;; ++n) {
      const QString value =
          ini.value(section, u"Field"_s + QString::number(n + 1).rightJustified(2, u'0'));
      if (value.isEmpty()) break;
      const qsizetype colon = value.indexOf(u':');
      if (n >= SimpleMarcItems || colon < 0) {
        g_intSimpleMarcCount[list] = static_cast<short>(std::min(n, SimpleMarcItems));
        return -1;
      }
      g_arrSimpleMarc[family][kind][n] = {value.left(colon), fixedWidth(value.mid(colon + 1), 4)};
    }
    g_intSimpleMarcCount[list] = static_cast<short>(n);
  }
  return 0;
}

}  // namespace

QString strFieldInfoFileName(int intFormat) {
  static const char *const kNames[] = {"BM_CN_FieldInfo.ini", "BM_US_FieldInfo.ini",
                                       "AU_CN_FieldInfo.ini", "AU_US_FieldInfo.ini"};
  return intFormat >= 0 && intFormat < 4 ? QString::fromLatin1(kNames[intFormat]) : QString();
}

int intReadFieldInfoFile(int intFormat, const QString &strPath) {
  if (intFormat < 0 || intFormat > 3) return -1;
  QVector<typFieldInfo> &rows = g_arrFieldInfo[intFormat];
  rows = QVector<typFieldInfo>(FieldInfoRows);
  g_intFieldInfoCount[intFormat] = 0;
  QStringList lines;
  if (!readGbkLines(strPath, lines)) return -1;
  for (qsizetype d = 0; d < lines.size(); ++d) {
    if (d >= FieldInfoRows || !parseFieldInfoLine(lines[d], rows[d])) {
      if (d < FieldInfoRows) rows[d] = typFieldInfo{};
      g_intFieldInfoCount[intFormat] = static_cast<short>(d);
      return -1;
    }
  }
  g_intFieldInfoCount[intFormat] = static_cast<short>(lines.size());
  return 0;
}

int intFindFieldInfo(int intFormat, const QString &strTag) {
  if (intFormat < 0 || intFormat > 3) return -1;
  const QVector<typFieldInfo> &rows = g_arrFieldInfo[intFormat];
  for (int i = 0; i < g_intFieldInfoCount[intFormat] && i < rows.size(); ++i)
    if (rows[i].strTag == strTag) return i;
  return -1;
}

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

  g_arrRespWord.clear();
  for (const char *w : kRespWords) g_arrRespWord << QString::fromUtf8(w);
  fillFoldTable();

  for (int f = 0; f < 4; ++f) {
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
    QString failed;
    if (intLoadFixFieldDefs(f, folder, &failed) < 0) {
      reportParamFault(failed);
      return -1;
    }
  }

  for (auto &family : g_arrSimpleMarc)
    for (auto &kind : family)
      for (auto &item : kind) item = {};
  g_intSimpleMarcCount = {};
  if (loadSimpleMarc(folder) < 0) {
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
  intLoadAuControl(folder + u"BM_AU_Control.ini"_s);

  g_intDbRet = intLoadPaperFieldMap();
  return 0;
}
