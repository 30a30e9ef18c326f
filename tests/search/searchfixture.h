#pragma once
// A small catalogue for the search tests: records saved through the record
// save (so their index rows are the real ones), copies, call numbers, a work
// space, a store record and authority records, on SQLite or PostgreSQL.

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "marc/cataparam_fixture.h"
#include "marc/isbn.h"
#include "marc/marcfixture.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

#include <QSet>

#include <gtest/gtest.h>

namespace searchtest {

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

// The record numbers of the last search, as a set.
inline QSet<QString> hits() {
  QSet<QString> out;
  for (int r = 0; r < g_varResultList.lngRecordCount; ++r) out.insert(g_varResultList.text(0, r));
  return out;
}

// No result at all (Null): what a cancelled or failed search leaves; a
// search without hits leaves a result of no records.
inline bool noResult() {
  return g_varResultList.intFieldCount == 0 && g_varResultList.lngRecordCount == 0;
}

inline QSet<QString> numbers(std::initializer_list<int> ns) {
  QSet<QString> out;
  for (int n : ns) out.insert(QStringLiteral("%1").arg(n, 10, 10, QChar(u'0')));
  return out;
}

// The ISBN-13 of an ISBN-10's first nine digits.
inline QString isbn13Of(const QString &isbn10) {
  const QString twelve = QStringLiteral("978") + isbn10.left(9);
  return twelve + strIsbnCheckDigit(twelve);
}

// The index parameters as a test found them, given back when it ends: the
// statement tests that run after a database test in the same process
// build their keys without the stop words it loaded.
class IndexParamsKept {
 public:
  IndexParamsKept()
      : groups(g_arrIdxGroup),
        display(g_arrDisplayItem),
        groupMax(g_intIdxGroupMax),
        titleCn(g_arrTitleFieldCN),
        titleUs(g_arrTitleFieldUS),
        abbrevPattern(g_strAbbrevPattern),
        abbrevGroups(g_strAbbrevGroups),
        stopWords(g_strStopWord) {}
  ~IndexParamsKept() {
    g_arrIdxGroup = groups;
    g_arrDisplayItem = display;
    g_intIdxGroupMax = groupMax;
    g_arrTitleFieldCN = titleCn;
    g_arrTitleFieldUS = titleUs;
    g_strAbbrevPattern = abbrevPattern;
    g_strAbbrevGroups = abbrevGroups;
    g_strStopWord = stopWords;
  }
  IndexParamsKept(const IndexParamsKept &) = delete;
  IndexParamsKept &operator=(const IndexParamsKept &) = delete;

 private:
  std::array<QVector<typIdxGroup>, 4> groups, display;
  short groupMax;
  QStringList titleCn, titleUs;
  std::array<QString, 2> abbrevPattern, abbrevGroups;
  std::array<QString, 4> stopWords;
};

class SearchDatabase {
 public:
  explicit SearchDatabase(Backend backend, bool unicode = true) : db(backend, unicode) {}

  bool ready() {
    if (!db.ok()) return false;
    if (intInitMarcIdxParam() != 0 || intLoadMsgAndSysPara() != 0) return false;
    g_strWorkerNo = QStringLiteral("ROOT");
    g_strCatalogLevel = QStringLiteral("2");
    if (intLoadBaseCodes() != 0 || intLoadUserLocation(1) != 0) return false;
    return !::testing::Test::HasFailure();
  }

  void exec(const QString &sql) {
    ASSERT_TRUE(LIB_DB_Connection()->execute(sql))
        << sql.toStdString() << "\n"
        << LIB_DB_Connection()->lastError().text.toStdString();
  }
  qint64 count(const QString &sql) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
    return r.rows.isEmpty() ? -1 : r.rows[0][0].toLongLong();
  }

  // Saves a record of the kind; the next number is after `after` when given.
  QString save(int kind, const marctest::Fields &fields, const QString &type, int after = -1) {
    static const char *drawers[] = {"marc", "asord_marc", "au_marc"};
    if (after >= 0)
      exec(QStringLiteral("UPDATE number_drawer SET last_no=%1 WHERE drawer='%2'")
               .arg(after)
               .arg(QLatin1String(drawers[kind])));
    typMarcRecord r = marctest::record(fields, 0, type);
    r.intKind = kind;
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("1");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strSQL.left(300).toStdString();
    return r.strMarcNo;
  }

  void copy(const QString &marcNo, const QString &prop, const QString &bar, const QString &loca,
            const QString &batch, const QString &inDate) {
    exec(QStringLiteral("INSERT INTO indi_acct(marc_rec_no,prop_no,bar_code,location,dis_location,"
                        "move_batch,in_date) VALUES(%1,%2,%3,%4,%4,%5,%6)")
             .arg(strSqlQuote(marcNo), strSqlQuote(prop), strSqlQuote(bar), strSqlQuote(loca),
                  strSqlQuote(batch), strSqlQuote(inDate)));
  }
  void callNo(const QString &marcNo, const QString &callNo, const QString &cls = "1") {
    exec(QStringLiteral("INSERT INTO call_no_lst(call_no,cls_id,marc_rec_no) VALUES(%1,%2,%3)")
             .arg(strSqlQuote(callNo), strSqlQuote(cls), strSqlQuote(marcNo)));
  }

  IndexParamsKept indexParams;
  orvelt::test::CataParamHome home;
  orvelt::test::TestDatabase db;
};

// The catalogue the query tests search: numbers 123, 124 and 500 to 503.
//   123 中国文学史 / 张三, 人民文学出版社 1998, ISBN-10 7500012345, chi
//   124 中国历史 / 李四, O'BRIEN PRESS 2005, the ISBN-13 of 7101000010,
//       status 已编, worker 0008, catalogued 2020-05-05
//   500 世界地理 / 张伟, A\B出版社 2010
//   501 中国地理 / 王五, AB出版社 2010
//   502 ABC / XYZ, ABCD 2011 (USMARC)
//   503 A_C DATA, A%C 2011
struct Catalogue {
  QString isbn10 = QStringLiteral("7500012345");
  // An ISBN-13 whose ISBN-10 no record holds.
  QString isbn13 = isbn13Of(QStringLiteral("7101000010"));

  void fill(SearchDatabase &d) {
    using marctest::Fields;
    d.save(0,
           {{"010", "  $a" + isbn10},
            {"101", "0 $achi"},
            {"200", u8("1 $a中国文学史$f张三")},
            {"210", u8("  $c人民文学出版社$d1998")}},
           "C", 122);
    d.save(0,
           {{"010", "  $a" + isbn13},
            {"101", "0 $achi"},
            {"200", u8("1 $a中国历史$f李四")},
            {"210", "  $cO'BRIEN PRESS$d2005"}},
           "C");
    d.save(0,
           {{"101", "0 $aeng"}, {"200", u8("1 $a世界地理$f张伟")}, {"210", "  $cA\\B出版社$d2010"}},
           "C", 499);
    d.save(0, {{"200", u8("1 $a中国地理$f王五")}, {"210", u8("  $cAB出版社$d2010")}}, "C");
    d.save(0,
           {{"008", "850101s2011    xxu           000 0 eng d"},
            {"245", "10$aABC$cXYZ"},
            {"260", "  $aNY$bABCD$c2011"}},
           "U");
    d.save(0, {{"200", "1 $aA_C DATA"}, {"210", "  $cA%C$d2011"}}, "C");
    d.exec(
        "UPDATE marc SET marc_use_flag='3', cata_oper='0008', cata_date='2020-05-05' "
        "WHERE marc_rec_no='0000000124'");
    d.exec("UPDATE marc SET doc_type_code='02' WHERE marc_rec_no='0000000500'");

    d.copy("0000000123", "A001", "B001", "01001", "B1", "2024-01-10");
    d.copy("0000000124", "A050", "B050", "01002", "B1", "2023-06-01");
    d.copy("0000000500", "A0099", "B0099", "01002", "B2", "2023-06-01");
    d.copy("0000000501", "A100", "B100", "01003", "", "2023-06-01");
    d.callNo("0000000123", "I247.5/1");
    d.callNo("0000000124", "I247.5/2", "2");
    d.callNo("0000000500", "K928/3");
    d.exec(
        u8("INSERT INTO workspace_detl(cata_no,marc_rec_no) VALUES "
           "('我的工作区','0000000500'),('我的工作区','0000000501')"));
    // The store and the authority file.
    store = d.save(1, {{"200", u8("1 $a中国通史")}, {"210", u8("  $c中华书局$d2001")}}, "C");
    authority = d.save(2, {{"200", u8("  $a张三")}, {"400", u8("  $a张老三")}}, "c");
  }

  QString store, authority;
};

}  // namespace searchtest
