#pragma once
// Field rules and code tables for the check tests: small rule files read by
// the real loader into the tables of their formats, code tables of a few
// codes, and grids written row by row. Everything is put back afterwards.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/codetables.h"
#include "common/u8.h"
#include "marc/cataparam.h"
#include "platform/gbk.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/editor/recordcheck.h"

namespace checktest {

using orvelt::editor::CheckRow;

// A code table of one column, the codes in rows 2 on.
inline typSelectResult codeTable(const QStringList &codes) {
  typSelectResult t;
  t.lngRecordCount = int(codes.size());
  t.intFieldCount = 1;
  QVector<QVariant> column{QStringLiteral("code"), 10};
  for (const QString &c : codes) column << c;
  t.arrCell = {column};
  return t;
}

// Rules of three formats as the field-information files write them:
// tag, two names, mandatory and repeatable flags, the indicator texts and
// the subfield entries (code, mandatory, repeatable, name), each ended by a
// comma.
inline const char *const kCnRules[] = {
    "001,记录标识号,Record identifier,10,,,",
    "005,处理时间,Version,10,,,",
    "010,国际标准书号,ISBN,01,_,_,a01,d01,z01,",
    "100,通用处理数据,General processing data,10,_,_,a10,",
    "101,作品语种,Language,01,_01,_,a11,",
    "102,出版国别,Country,01,_,_,a01,",
    "200,题名与责任说明,Title,11,_01,_,a11,b01,f01,",
    "210,出版发行,Publication,01,_,_2,a11,c11,d01,",
    "300,一般附注,Note,01,_,_,a01,",
    "461,总集,Set,01,_,_01,111,",
    "500,统一题名,Uniform title,01,_,_,a10,",
    "700,个人名称,Personal name,0x,_,_,a10,",
};
inline const char *const kUsRules[] = {
    "001,控制号,Control number,10,,,",
    "003,控制号标识,Control number identifier,00,,,",
    "008,定长数据元素,Fixed-length data elements,10,,,",
    "020,国际标准书号,ISBN,01,_,_,a01,z01,",
    "245,题名说明,Title statement,10,01,0123456789,a10,b00,c00,",
};
inline const char *const kCnAuthorityRules[] = {
    "001,记录标识号,Record identifier,10,,,",     "005,处理时间,Version,00,,,",
    "010,国际标准书号,ISBN,01,_,_,a01,",          "101,语种,Language,01,_,_,a11,",
    "200,个人名称标目,Heading,11,_,_01,a10,b01,",
};

// Loads rules into the table of a format through the loader.
inline void loadRules(int format, const QStringList &lines) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("rules.ini"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  for (const QString &line : lines) f.write(gbk::encode(line) + "\r\n");
  f.close();
  ASSERT_EQ(intReadFieldInfoFile(format, path), 0);
}

template <size_t N>
QStringList lines(const char *const (&rules)[N]) {
  QStringList out;
  for (const char *r : rules) out << u8(r);
  return out;
}

// The rules and code tables of the fixture, the previous ones back after.
class RulesScope {
 public:
  RulesScope()
      : m_rules(g_arrFieldInfo),
        m_counts(g_intFieldInfoCount),
        m_lang(g_arrLanguage),
        m_country(g_arrCountry) {
    loadRules(0, lines(kCnRules));
    loadRules(1, lines(kUsRules));
    loadRules(2, lines(kCnAuthorityRules));
    g_arrLanguage = codeTable({"chi", "eng"});
    g_arrCountry = codeTable({"CN", "US", "UK"});
  }
  ~RulesScope() {
    g_arrFieldInfo = m_rules;
    g_intFieldInfoCount = m_counts;
    g_arrLanguage = m_lang;
    g_arrCountry = m_country;
  }

 private:
  std::array<QVector<typFieldInfo>, 4> m_rules;
  std::array<short, 4> m_counts;
  typSelectResult m_lang, m_country;
};

// Writes the grid: the leader row, then one row per "tag|indicators|data",
// "$" standing for the display delimiter.
inline void setGrid(orvelt::editor::EditorGrid &g, const QStringList &rows) {
  g.model()->setRows(1);
  g.model()->setRows(int(rows.size()) + 2);
  g.subSetGridData(orvelt::editor::LeaderRow, QStringLiteral("00000nam0 2200000   450 "));
  const QChar delim = g.displayDelimiter();
  for (int i = 0; i < rows.size(); ++i) {
    const QStringList p = rows[i].split(u'|');
    const int r = orvelt::editor::FirstFieldRow + i;
    g.subSetGridTag(r, p.value(0));
    g.subSetGridInd(r, p.value(1));
    g.subSetGridData(r, QString(p.value(2)).replace(u'$', delim));
  }
}

// Rows as "tag:message".
inline QStringList texts(const QVector<CheckRow> &rows) {
  QStringList out;
  for (const CheckRow &r : rows) out << r.strTag + u':' + r.strMessage;
  return out;
}

}  // namespace checktest
