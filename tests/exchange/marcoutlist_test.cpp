// The bibliographic data export's quick search on both backends and both
// storage kinds, and the rules of a new export-list row.

#include "exchange/core/marcoutlist.h"
#include "exportfixture.h"
#include "platform/dbconnection.h"

using namespace exporttest;
namespace ex = orvelt::exchange;

namespace {

// Each test runs once per storage kind. The database is opened by the member initialiser from
// GetParam(), before SetUp runs, and the fatal assertion in SetUp keeps the test body from running
// on a database that isn't ready.
class MarcOutSearch : public testing::TestWithParam<Storage> {
 protected:
  void SetUp() override { ASSERT_TRUE(db.ready()); }
  ExportDatabase db{GetParam()};
};

// Sorted, so that a comparison doesn't depend on the order in which the search returns its hits.
// An expected list with several numbers must be in ascending order too.
QStringList numbersOf(const ex::MarcOutSearch &s) {
  QStringList out;
  for (const auto &h : s.hits) out << h.marcNo;
  out.sort();
  return out;
}

TEST_P(MarcOutSearch, EachPathFindsByPrefixAndTheLimitHolds) {
  // The cases type this title in lower case, so finding it shows that case is ignored and that the
  // apostrophe does not end an SQL literal.
  const QString quote = db.d.save(0, {{"200", "1 $aO'NEIL LIFE"}}, "C");
  // A typed backslash and apostrophe match themselves where no
  // normalising takes them out.
  const QString slash = db.d.save(0, {{"200", "1 $aC BOOK"}}, "C");
  // This record is the decoy for the one above. If the backslash of "x\1" were taken as an escape,
  // the pattern would match X1 as well, and the case expects the other record alone.
  const QString plain = db.d.save(0, {{"200", "1 $aCD BOOK"}}, "C");
  db.d.copy(slash, "X\\1", "Y'1", "01001", "B1", "2024-01-10");
  db.d.copy(plain, "X1", "Y1", "01001", "B1", "2024-01-10");
  QStringList twenty;
  // Twenty titles share one prefix and a twenty-first shares only its first two characters. The
  // longer key therefore gives exactly 20 hits and is still Found, while the shorter one matches
  // 21 and gives TooMany with no hits at all.
  for (int i = 0; i < 20; ++i)
    twenty << db.d.save(0, {{"200", u8("1 $a二十甲") + QString::number(i)}}, "C");
  db.d.save(0, {{"200", u8("1 $a二十乙")}}, "C");
  twenty.sort();
  struct Case {
    const char *code;
    QString typed;
    ex::MarcOutSearch::Outcome outcome;
    QStringList hits;
  };
  using O = ex::MarcOutSearch;
  const Case cases[] = {
      {"91", "i247.5/", O::Found, {"0000000123", "0000000124"}},
      {"92", "a00", O::Found, {"0000000123", "0000000500"}},
      {"93", "B1", O::Found, {"0000000501"}},
      {"02", u8("中国"), O::Found, {"0000000123", "0000000124", "0000000501"}},
      {"02", u8("中国文"), O::Found, {"0000000123"}},
      {"02", "o'neil", O::Found, {quote}},
      {"92", "x\\1", O::Found, {slash}},
      {"93", "y'", O::Found, {slash}},
      {"02", u8("二十甲"), O::Found, twenty},
      {"02", u8("二十"), O::TooMany, {}},
      {"02", u8("没有这本书"), O::Found, {}},
      {"02", "   ", O::NothingRun, {}},
      {"", "ABC", O::NothingRun, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code + (" " + c.typed).toStdString());
    // A marker that no search would write, so a case that must run nothing can be told from one
    // that ran a statement and found nothing.
    g_strSQL = "untouched";
    const ex::MarcOutSearch s = ex::marcOutQuickSearch(c.code, c.typed);
    EXPECT_EQ(s.outcome, c.outcome);
    EXPECT_EQ(numbersOf(s), c.hits);
    // Nothing runs for an empty key.
    if (c.outcome == O::NothingRun) {
      EXPECT_EQ(g_strSQL, "untouched");
    }
  }
  // The summary columns come with each hit.
  const ex::MarcOutSearch one = ex::marcOutQuickSearch("92", "A001");
  // Fatal, because the lines below index the first hit.
  ASSERT_EQ(one.hits.size(), 1);
  EXPECT_TRUE(one.hits[0].title.startsWith(u8("中国文学史"))) << one.hits[0].title.toStdString();
  EXPECT_EQ(one.hits[0].author, u8("张三"));
  EXPECT_EQ(one.hits[0].publisher, u8("人民文学出版社"));
  EXPECT_EQ(one.hits[0].year, "1998");
  EXPECT_EQ(one.hits[0].isbn, db.cat.isbn10);
  // A failed statement is left for the caller to report.
  db.d.exec("ALTER TABLE call_no_lst RENAME TO call_no_lst_gone");
  // Path 91 reads the renamed table, so its statement fails. The error must still be set when the
  // search returns, and is cleared here only after it has been checked.
  EXPECT_EQ(ex::marcOutQuickSearch("91", "I2").outcome, O::Failed);
  EXPECT_NE(g_intErrKind, ErrNone);
  LIB_DB_ClearError();
  db.d.exec("ALTER TABLE call_no_lst_gone RENAME TO call_no_lst");
}

TEST_P(MarcOutSearch, APriceFromTheRecordsFormat) {
  // 010$d occurs twice, and the first one is the price.
  const QString cn = db.d.save(0, {{"010", "  $a7-5000-1234-5$dCNY20.00$dCNY30.00"}}, "C");
  const QString us =
      db.d.save(0, {{"008", "850101s2011    xxu           000 0 eng d"}, {"020", "  $a0123456789$cUSD12.50"}}, "U");
  EXPECT_EQ(ex::strMarcOutPrice(GetMarcFromDB(cn)), "CNY20.00");
  EXPECT_EQ(ex::strMarcOutPrice(GetMarcFromDB(us)), "USD12.50");
  // A CNMARC record without 010$d has none; its 020$c does not count.
  const QString without = db.d.save(0, {{"010", "  $a7-5000-1234-5"}, {"020", "  $cCNY9"}}, "C");
  EXPECT_EQ(ex::strMarcOutPrice(GetMarcFromDB(without)), "");
}

INSTANTIATE_TEST_SUITE_P(Storages, MarcOutSearch, allStorages(), storageName);

TEST(MarcOutList, ANewRowInheritsTheLastCopies) {
  // With the first argument true the "5" is ignored and the row starts at 1.
  EXPECT_EQ(ex::intInheritedCopies(true, "5"), 1);
  // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Leading digits count even
  // with letters after them ("3x" gives 3), and whatever has no number or comes out below 1 gives
  // 1.
  const std::pair<const char *, int> cases[] = {
      {"", 1}, {"0", 1}, {"abc", 1}, {"2.5", 2}, {"3.5", 4}, {"7", 7},
      {" 12 ", 12}, {"3x", 3}, {"-2", 1}, {".", 1}, {"999", 999},
  };
  for (const auto &[text, copies] : cases)
    EXPECT_EQ(ex::intInheritedCopies(false, QString::fromLatin1(text)), copies) << text;
}

}  // namespace
