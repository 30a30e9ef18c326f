// The publisher table as the windows read and write it, without windows, on
// SQLite and PostgreSQL.

#include "options/core/pressrepository.h"
#include "presstest.h"

using namespace presstest;
using namespace orvelt::options;

namespace {

// Runs the publisher functions against a real database without any window, each test once on
// SQLite and once on PostgreSQL. Rows are seeded and read back with plain SQL through the PressDb
// helpers, so a function is not checked by means of itself. Loading, adding, changing and deleting
// give 0 on success, and a refused add or change gives -1 with a message. The pair test answers 1
// or 0, and the find gives a row index or -1.
class PressRepository : public PressDb {
 protected:
  // A full row for intAddPress and intChangePress, placed by column index. The columns not named
  // here stay empty strings.
  static QStringList values(const char *code, const char *name, const char *remark = "") {
    QStringList v(kPressColumnCount);
    v[PressCode] = u8(code);
    v[PressName] = u8(name);
    v[PressAddress] = u8("北京");
    v[PressCountry] = "CN";
    v[PressRemark] = u8(remark);
    return v;
  }
  // arrText is indexed by column first and row second.
  static QStringList listed(const typSelectTexts &t, int field) {
    QStringList out;
    for (int r = 0; r < t.lngRecordCount; ++r) out << t.arrText[field][r];
    return out;
  }
};

TEST_P(PressRepository, TheListHasEveryColumnOrderedByCodeTrimmedAndWithoutNull) {
  typSelectTexts t;
  // An empty table is a success with no records, and the column count is set all the same.
  ASSERT_EQ(intLoadPressList(t), 0);
  EXPECT_EQ(t.lngRecordCount, 0);
  EXPECT_EQ(t.intFieldCount, kPressColumnCount);

  // Seeded out of order. The codes compare as text: "7-302" comes before "7-5600" because 3 is
  // less than 5 at the third character.
  press("7-5600", "外研社", "北京");
  press("7-302", "清华", "北京  ");
  press("1-2", "短码");
  // This row sorts to index 1, where the checks below look for the blank remark and the date.
  exec("UPDATE press SET remark = ' ', reg_date = '2024-01-02' WHERE press_code = '7-302'");
  ASSERT_EQ(intLoadPressList(t), 0);
  ASSERT_EQ(t.lngRecordCount, 3);
  EXPECT_EQ(listed(t, PressCode), (QStringList{"1-2", "7-302", "7-5600"}));
  EXPECT_EQ(t.arrText[PressAddress][1], u8("北京"));
  EXPECT_EQ(t.arrText[PressRemark][1], "");  // a blank shows as empty
  EXPECT_EQ(t.arrText[10][1], "2024-01-02");
  EXPECT_EQ(t.arrText[PressRemark][0], "");  // NULL too
  for (int c = 0; c < kPressColumnCount; ++c) EXPECT_FALSE(strPressColumn(c).isEmpty()) << c;
}

TEST_P(PressRepository, TheCountriesInUseOnly) {
  exec("UPDATE country_code SET code_use_flag = '0' WHERE country_code = 'DE'");
  typSelectResult r;
  ASSERT_EQ(intLoadUsedCountries(r), 0);
  QStringList codes;
  for (int i = 0; i < r.lngRecordCount; ++i) codes << r.text(0, i);
  EXPECT_TRUE(codes.contains("CN"));
  EXPECT_FALSE(codes.contains("DE"));
  // The comparison of sizes catches a used country that is left out, which the two checks above
  // would miss.
  EXPECT_EQ(codes.size(),
            rows("SELECT country_code FROM country_code WHERE code_use_flag = '1'").size());
}

// Two rows share a code, so the code alone must not count as taken. The apostrophe in O'Reilly
// would break a statement that did not quote its values.
TEST_P(PressRepository, ThePairTestLeavesOutTheRowBeingChanged) {
  press("7-302", "O'Reilly");
  press("7-302", "B");
  const QString code = "7-302", reilly = "O'Reilly", b = "B";
  EXPECT_EQ(intPressPairTaken(code, reilly), 1);
  EXPECT_EQ(intPressPairTaken(code, "C"), 0);
  EXPECT_EQ(intPressPairTaken(code, "o'reilly"), 0);  // as typed
  EXPECT_EQ(intPressPairTaken(code, "B "), 0);
  // The row itself is no duplicate of its change; another row is.
  EXPECT_EQ(intPressPairTaken(code, reilly, &code, &reilly), 0);
  // The row being changed is B and its new name is O'Reilly. Leaving B out still finds the other
  // row, so the pair is taken.
  EXPECT_EQ(intPressPairTaken(code, reilly, &code, &b), 1);
  EXPECT_TRUE(shown().isEmpty());
}

// One neighbour shares the code and another the name; a delete that tested only one of them would
// take too much.
TEST_P(PressRepository, DeleteTakesOnlyThePair) {
  press("7-302", "O'Reilly");
  press("7-302", "B'");
  press("7-303", "O'Reilly");
  ASSERT_EQ(intDeletePress("7-302", "O'Reilly"), 0);
  EXPECT_EQ(pairs(), (QStringList{"7-302|B'", "7-303|O'Reilly"}));
  ASSERT_EQ(intDeletePress("7-302", "B'"), 0);
  EXPECT_EQ(pairs(), QStringList{"7-303|O'Reilly"});
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
}

TEST_P(PressRepository, AddAndChangeCommitOrAreUndoneAndReported) {
  ASSERT_EQ(intAddPress(values("7-302", "O'Reilly")), 0);
  ASSERT_EQ(intAddPress(values("7-302", "Ends'")), 0);
  // An empty value is stored as one space. A NULL would read as "~" here.
  EXPECT_EQ(rows("SELECT press_name, remark, press_postcode FROM press ORDER BY press_name"),
            (QStringList{"Ends'| | ", "O'Reilly| | "}));
  // The new values come first, then the old pair that finds the row: 7-302 becomes 7-303 and the
  // name stays.
  ASSERT_EQ(intChangePress(values("7-303", "O'Reilly", "r"), "7-302", "O'Reilly"), 0);
  EXPECT_EQ(pairs(), (QStringList{"7-302|Ends'", "7-303|O'Reilly"}));
  EXPECT_TRUE(shown().isEmpty());

  // The key refuses a second row of a pair: the duplicate message, nothing
  // written, no transaction left open.
  EXPECT_EQ(intAddPress(values("7-303", "O'Reilly")), -1);
  EXPECT_EQ(intChangePress(values("7-303", "O'Reilly"), "7-302", "Ends'"), -1);
  EXPECT_EQ(shown(), (QStringList{msg("ESC110"), msg("ESC110")}));
  // A row changed meanwhile elsewhere: reported, nothing written.
  ScriptedPrompter::instance().clear();
  // An UPDATE that matches no row is no error in SQL, so the function has to notice it and report
  // it.
  EXPECT_EQ(intChangePress(values("7-9", "X"), "7-1", "gone"), -1);
  EXPECT_EQ(shown().size(), 1);
  EXPECT_EQ(pairs(), (QStringList{"7-302|Ends'", "7-303|O'Reilly"}));
  // The two refused calls carried an empty remark, so "r" shows that neither reached the row.
  EXPECT_EQ(rows("SELECT remark FROM press WHERE press_code = '7-303'"), QStringList{"r"});
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
}

TEST_P(PressRepository, SortAndFindOverTheHeldRows) {
  press("7-5", "b", "Z");
  press("7-3", "a", "Y");
  press("7-4", "B", "Y");
  press("8-1", "a", "X");
  typSelectTexts t;
  ASSERT_EQ(intLoadPressList(t), 0);
  ASSERT_EQ(listed(t, PressCode), (QStringList{"7-3", "7-4", "7-5", "8-1"}));
  // By name: code points, equal names in the order they had.
  subSortPressRows(t, PressName);
  EXPECT_EQ(listed(t, PressName), (QStringList{"B", "a", "a", "b"}));
  EXPECT_EQ(listed(t, PressCode), (QStringList{"7-4", "7-3", "8-1", "7-5"}));
  // Sorts the rows as the name sort left them: 7-4, 7-3, 8-1, 7-5 with places Y, Y, X, Z. The two
  // Y rows keep that order, so 7-4 stays ahead of 7-3.
  subSortPressRows(t, PressAddress);
  EXPECT_EQ(listed(t, PressCode), (QStringList{"8-1", "7-4", "7-3", "7-5"}));
  // Every field of a row goes with it.
  EXPECT_EQ(listed(t, PressAddress), (QStringList{"X", "Y", "Y", "Z"}));

  // Back to code order, which the expected indexes count on: 7-3, 7-4, 7-5, 8-1 are rows 0 to 3.
  subSortPressRows(t, PressCode);
  // The search matches the start of the field and includes row from itself: "7-" from 1 gives 1.
  // From 3 only 8-1 is left and the result is -1, so it does not wrap round. Case and a leading
  // space count.
  struct Case {
    int field;
    const char *text;
    int from, want;
  } cases[] = {
      {PressCode, "7-", 0, 0}, {PressCode, "7-", 1, 1},  {PressCode, "7-", 3, -1},
      {PressCode, "8", 0, 3},  {PressName, "a", 0, 0},   {PressName, "A", 0, -1},
      {PressName, "B", 0, 1},  {PressName, " a", 0, -1}, {PressCode, "9", 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(intFindPressRow(t, c.field, u8(c.text), c.from), c.want);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PressRepository,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
