#pragma once
// Small fixed-field definitions made in the tests and put in place of a
// format's definitions while a test runs; the marks written with "$" for
// the display delimiter.

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

#include "marc/baseparam.h"
#include "marc/fixfield.h"

namespace fixfieldtest {

struct Position {
  const char *name;
  int length;
  QStringList codes = {};  // "code,text"
};
struct Part {
  const char *title;
  std::vector<Position> positions;
};

// "$" as the delimiter's display character.
inline QString d(const QString &text) {
  QString t = text;
  return t.replace(u'$', QChar(char16_t(g_intSubIdRep)));
}

inline typFixFieldDef makeDef(const QString &tag, const QString &title, const QString &marks,
                              const std::vector<Part> &parts) {
  typFixFieldDef def;
  def.strTag = tag;
  def.strWindowTitle = title;
  def.strSubFields = d(marks);
  const int n = int(parts.size());
  def.arrTitle = QStringList(n);
  def.arrPosCount = QVector<short>(n);
  def.arrPosLabel = QStringList(n * FixFieldMaxPositions);
  def.arrPosLength = QVector<short>(n * FixFieldMaxPositions);
  def.arrValueList = QVector<typFixValueList>(n * FixFieldMaxPositions);
  for (int g = 0; g < n; ++g) {
    def.arrTitle[g] = QString::fromUtf8(parts[size_t(g)].title);
    def.arrPosCount[g] = short(parts[size_t(g)].positions.size());
    for (int p = 0; p < def.arrPosCount[g]; ++p) {
      const Position &pos = parts[size_t(g)].positions[size_t(p)];
      const int s = typFixFieldDef::slot(g, p);
      def.arrPosLabel[s] = QString::fromUtf8(pos.name);
      def.arrPosLength[s] = short(pos.length);
      for (const QString &entry : pos.codes) {
        def.arrValueList[s].arrCode << entry.section(u',', 0, 0);
        def.arrValueList[s].arrText << entry.section(u',', 1);
      }
      def.arrValueList[s].intCount = short(pos.codes.size());
    }
  }
  return def;
}

// The format's definitions replaced for a test and put back after it.
class DefsScope {
 public:
  DefsScope(int format, const QVector<typFixFieldDef> &defs)
      : m_format(size_t(format)),
        m_defs(g_arrFixField[m_format]),
        m_count(g_intFixFieldCount[m_format]) {
    g_arrFixField[m_format] = defs;
    g_intFixFieldCount[m_format] = short(defs.size());
  }
  ~DefsScope() {
    g_arrFixField[m_format] = m_defs;
    g_intFixFieldCount[m_format] = m_count;
  }

 private:
  size_t m_format;
  QVector<typFixFieldDef> m_defs;
  short m_count;
};

// A CNMARC field of two subfields ($a four positions of one character, $b
// three), a leader of two positions (2 and 3 characters) and a field whose
// position is four characters long, with codes.
inline QVector<typFixFieldDef> cnTestDefs() {
  return {
      makeDef("HDR", QString::fromUtf8("头标区"), "$a", {{"头标", {{"长度", 2}, {"状态", 3}}}}),
      makeDef("T01", QString::fromUtf8("测试字段"), "$a$b",
              {{"甲", {{"a1", 1, {"x,叉", "y,歪"}}, {"a2", 1}, {"a3", 1}, {"a4", 1}}},
               {"乙", {{"b1", 1}, {"b2", 1}, {"b3", 1}}}}),
      makeDef("T04", QString::fromUtf8("四位"), "$a",
              {{"丙",
                {{"四位代码", 4, {"z,一位", "abcd,四位", "abcdef,六位"}}, {"一位", 1, {"q,Q"}}}}}),
  };
}

// USMARC layouts of 6, 3 and 5 characters.
inline QVector<typFixFieldDef> usTestDefs() {
  return {makeDef("T08", QString::fromUtf8("三种"), "$a$b$c",
                  {{"六", {{"p1", 2}, {"p2", 2}, {"p3", 2}}},
                   {"三", {{"q1", 3, {"###,空"}}}},
                   {"五", {{"r1", 1}, {"r2", 4}}}})};
}

}  // namespace fixfieldtest
