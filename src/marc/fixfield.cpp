/*
 * Fills g_arrFixField and g_intFixFieldCount, both indexed by the format number 0 to 3, from the
 * ini files of a folder. A load first gathers the section names listed under FixField, then fills
 * one definition per name, going down from that section to one section per designator and from
 * there to a value list section per position group. A format error at any of these levels comes up
 * as false and ends the load with -1.
 */
#include "marc/fixfield.h"

#include "marc/baseparam.h"

using namespace orvelt::cataparam;
using namespace Qt::StringLiterals;

std::array<QVector<typFixFieldDef>, 4> g_arrFixField;
std::array<short, 4> g_intFixFieldCount{};

namespace orvelt::cataparam {
void clearFixFields() {
  for (auto &defs : g_arrFixField) defs = QVector<typFixFieldDef>(FixFieldMaxDefs);
  g_intFixFieldCount = {};
}
}  // namespace orvelt::cataparam

namespace {

QString twoDigits(int n) {
  return QString::number(n).rightJustified(2, u'0');
}

// A value list section; false when it breaks the format.
bool loadValueList(const ParamIni &ini, const QString &section, typFixValueList &list) {
  list = typFixValueList{};
  list.strName = ini.value(section, u"name"_s).trimmed();
  for (int m = 0;; ++m) {
    const QString entry = ini.value(section, u"Entry"_s + QString::number(m + 1)).trimmed();
    if (entry.isEmpty()) break;
    const qsizetype comma = entry.indexOf(u',');
    // The limit is tested only once an entry is found, so 101 entries pass and a 102nd fails. The
    // code ends at the first comma: "a_,Text, more" gives the code "a#" and the text "Text, more".
    if (m >= FixFieldMaxCodes || comma < 0) return false;
    list.arrCode << entry.left(comma).replace(u'_', u'#');
    list.arrText << entry.mid(comma + 1);
    list.intCount = static_cast<short>(m + 1);
  }
  return true;
}

bool loadDefinition(const ParamIni &ini, const QString &section, typFixFieldDef &def) {
  def = typFixFieldDef{};
  def.strTag = fixedWidth(section, 3);
  const QString subFields = ini.value(section, u"SubField"_s);
  if (subFields.isEmpty()) return false;
  // Two characters name a designator: "$a$b" gives 2, whose sections are this section's name
  // followed by "$a" and by "$b".
  const int designators = static_cast<int>(subFields.size() / 2);
  // The editors keep at most this many parts of a field.
  if (designators > FixFieldMaxDesignators) return false;
  def.strSubFields = subFields;
  def.arrTitle = QStringList(designators);
  def.arrPosCount = QVector<short>(designators);
  // Each designator gets room for 23 groups however few it uses, so slot(1, 2) is 1 * 23 + 2 = 25;
  // arrPosCount tells how many are filled.
  def.arrPosLabel = QStringList(designators * FixFieldMaxPositions);
  def.arrPosLength = QVector<short>(designators * FixFieldMaxPositions);
  def.arrValueList = QVector<typFixValueList>(designators * FixFieldMaxPositions);
  def.strWindowTitle = ini.value(section, u"WindowTitle"_s).trimmed();

  for (int g = 0; g < designators; ++g) {
    const QString page = section + subFields.mid(2 * g, 2);
    def.arrTitle[g] = ini.value(page, u"Title"_s).trimmed();
    int p = 0;
    for (;; ++p) {
      const QString pos = ini.value(page, u"Field"_s + twoDigits(p + 1)).trimmed();
      if (pos.isEmpty()) break;
      if (p >= FixFieldMaxPositions) return false;
      // An entry is label, length and value list section: "Type, 2,LIST" gives "Type", 2 and
      // "LIST". The length must fit the short it is stored in.
      const qsizetype c1 = pos.indexOf(u',');
      const qsizetype c2 = c1 < 0 ? -1 : pos.indexOf(u',', c1 + 1);
      if (c2 < 0) return false;
      bool numeric = false;
      const int length = pos.mid(c1 + 1, c2 - c1 - 1).trimmed().toInt(&numeric);
      if (!numeric || length < 0 || length > 32767) return false;
      const int s = typFixFieldDef::slot(g, p);
      def.arrPosLabel[s] = pos.left(c1).trimmed();
      def.arrPosLength[s] = static_cast<short>(length);
      if (!loadValueList(ini, pos.mid(c2 + 1), def.arrValueList[s])) return false;
    }
    def.arrPosCount[g] = static_cast<short>(p);
  }
  def.strSubFields.replace(u'$', QChar(static_cast<char16_t>(g_intSubIdRep)));
  return true;
}

}  // namespace

QString strFixFieldFileName(int intFormat) {
  static const char *const kNames[] = {"BM_CN_FixField.ini", "BM_US_FixField.ini",
                                       "AU_CN_FixField.ini", "AU_US_FixField.ini"};
  return intFormat >= 0 && intFormat < 4 ? QString::fromLatin1(kNames[intFormat]) : QString();
}

QString strUs008FixFieldFileName() {
  return u"BM_US_008_FixField.ini"_s;
}

int intLoadFixFieldDefs(int intFormat, const QString &folder, QString *failedFile) {
  if (intFormat < 0 || intFormat > 3) return -1;
  QVector<typFixFieldDef> &defs = g_arrFixField[intFormat];
  // Makes defs[d] valid even when clearFixFields has not run.
  if (defs.size() < FixFieldMaxDefs) defs.resize(FixFieldMaxDefs);
  g_intFixFieldCount[intFormat] = 0;

  QString path = folder + strFixFieldFileName(intFormat);
  auto fail = [&](const QString &file) {
    if (failedFile) *failedFile = file;
    return -1;
  };
  const ParamIni main(path);
  if (!main.exists()) return 0;

  QStringList sections;
  for (;;) {
    const QString name = main.value(u"FixField"_s, u"Field"_s + twoDigits(sections.size() + 1));
    if (name.isEmpty()) break;
    if (sections.size() >= FixFieldMaxDefs) return fail(path);
    sections << name;
    g_intFixFieldCount[intFormat] = static_cast<short>(sections.size());
  }

  std::optional<ParamIni> us008;
  const ParamIni *ini = &main;
  for (int d = 0; d < sections.size(); ++d) {
    // The switch happens once and holds for the fourth definition and those after it. us008 lives
    // outside the loop because ini points into it, and path changes too so that a fault names the
    // right file.
    if (intFormat == 1 && d == 3) {
      path = folder + strUs008FixFieldFileName();
      us008.emplace(path);
      ini = &*us008;
    }
    if (!loadDefinition(*ini, sections[d], defs[d])) return fail(path);
  }
  return 0;
}
