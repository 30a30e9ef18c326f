/*
 * Reads the cataloguing parameters from ini files into global tables. Lists are stored under
 * numbered keys 001, 002 and so on, and reading stops at the first empty value, so entries after a
 * gap are not seen. The search-path loader appends to its tables, so clearSearchPaths has to run
 * before a reload, whereas the other two loaders overwrite theirs. A format error ends a load with
 * -1 and leaves the rows read so far in place.
 */
#include "marc/searchpath.h"

#include "common/strutil.h"
#include "marc/baseparam.h"

using namespace orvelt::cataparam;
using namespace Qt::StringLiterals;

QVector<typSearchPath> g_arrSearchPath;
short g_intSearchPathCount = 0;
QVector<typSearchPath> g_arrAuSearchPath;
short g_intAuSearchPathCount = 0;
QVector<typSearchPath> g_arrDupStrategy;
short g_intDupStrategyCount = 0;
QStringList g_arrDupStrategyUse;
std::array<QVector<typAutoFieldRule>, 4> g_arrAutoField;
std::array<typAuControl, 2> g_arrAuControl;

namespace orvelt::cataparam {
void clearSearchPaths() {
  g_arrSearchPath.clear();
  g_arrAuSearchPath.clear();
  g_arrDupStrategy.clear();
  g_intSearchPathCount = g_intAuSearchPathCount = g_intDupStrategyCount = 0;
  // One blank element, and below one blank rule per format, keep index 0 valid before anything is
  // loaded.
  g_arrDupStrategyUse = QStringList(1);
  for (auto &rules : g_arrAutoField) rules = QVector<typAutoFieldRule>(1);
  g_arrAuControl = {};
}
}  // namespace orvelt::cataparam

namespace {

// Builds the ini key: 7 becomes "007", while 1000 stays "1000", as padding never shortens.
QString threeDigits(int n) {
  return QString::number(n).rightJustified(3, u'0');
}

// "name:code" lists; false on a value without ":".
bool loadNameCodeList(const ParamIni &ini, const QString &section, QVector<typSearchPath> &rows,
                      short &count) {
  for (int k = 1;; ++k) {
    const QString value = ini.value(section, threeDigits(k));
    if (value.isEmpty()) break;
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0) return false;
    // The file puts the name first and the struct the code first: "Title:TI" is stored as code
    // "TI", name "Title". Only the first colon splits.
    rows << typSearchPath{value.mid(colon + 1), value.left(colon), 0};
    count = static_cast<short>(rows.size());
  }
  return true;
}

}  // namespace

int intLoadSearchPaths(const QString &strPath, int intMode) {
  const ParamIni ini(strPath);
  for (int k = 1;; ++k) {
    QString value = ini.value(u"使用检索途径"_s, threeDigits(k));
    if (value.isEmpty()) break;
    typSearchPath row;
    row.strName = strPopToken(value, u":"_s);
    row.strCode = strPopToken(value, u":"_s);
    row.intWidth = static_cast<short>(leadingNumber(strPopToken(value, u":"_s)));
    g_arrSearchPath << row;
    g_intSearchPathCount = static_cast<short>(g_arrSearchPath.size());
  }
  // A bad authority list returns before the duplicate strategies are read.
  if (intMode == 0 &&
      !loadNameCodeList(ini, u"AU 使用检索途径"_s, g_arrAuSearchPath, g_intAuSearchPathCount))
    return -1;
  const bool ok = loadNameCodeList(ini, u"查重策略"_s, g_arrDupStrategy, g_intDupStrategyCount);
  // One element more than there are strategies: three strategies give elements 0 to 3.
  g_arrDupStrategyUse = QStringList(g_intDupStrategyCount + 1);
  return ok ? 0 : -1;
}

int intLoadAutoFields(const QString &strPath, int intMode) {
  static const char *const kSections[] = {"CN MARC", "US MARC", "CN AUTHORITY", "US AUTHORITY"};
  const ParamIni ini(strPath);
  const int n = std::max(0, leadingNumber(ini.value(u"BASE"_s, u"MaxNum"_s)));
  // All four formats get n + 1 blank rules, even those mode 1 does not read, so a row after the
  // last rule is always there to mark the end.
  for (auto &rules : g_arrAutoField) rules = QVector<typAutoFieldRule>(n + 1);
  const int formats = intMode == 1 ? 2 : 4;
  for (int f = 0; f < formats; ++f) {
    const QString section = QString::fromLatin1(kSections[f]);
    for (int k = 1; k <= n; ++k) {
      const QString value = ini.value(section, threeDigits(k));
      if (value.isEmpty()) break;
      const qsizetype dash = value.indexOf(u'-');
      if (dash < 0) return -1;
      typAutoFieldRule &rule = g_arrAutoField[f][k - 1];
      rule.strSource = value.left(dash);
      // "200a-X700a" splits at the first dash into source "200a", kind "X" and target "700a".
      rule.strKind = value.mid(dash + 1, 1);
      rule.strTarget = value.mid(dash + 2).trimmed();
      rule.intChosen = 0;
    }
  }
  return 0;
}

int intLoadAuControl(const QString &strPath) {
  static const char *const kSections[] = {"CN MARC", "US MARC"};
  const ParamIni ini(strPath);
  for (int e = 0; e < 2; ++e) {
    const QString section = QString::fromLatin1(kSections[e]);
    typAuControl &ctl = g_arrAuControl[e];
    ctl.strAuFields = ini.value(section, u"AUNAME"_s).trimmed();
    // Must follow the line above, since the authority fields are appended to the NAME list; no
    // separator is put between the two.
    ctl.strCtlFields = ini.value(section, u"NAME"_s).trimmed() + ctl.strAuFields;
  }
  return 0;
}
