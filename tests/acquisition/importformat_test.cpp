// Import formats on both backends: the queries, the list and editor grids,
// the editor's checks and the whole-format save in one transaction.

#include "acqfixture.h"

#include "common/dbtransaction.h"

using namespace acqtest;

namespace {

class ImportFormats : public AcqDb {
 protected:
  // Keeps the order in which the program's query returned the names, so a comparison with a list
  // also tests the sorting.
  QStringList names(const QString &publ) {
    typSelectResult r;
    EXPECT_EQ(acq::intQueryDataTypes(publ, r), 0);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
    return out;
  }
  // Makes inserts of the serial fail from now on.
  void failInsertAt(int serial) {
    // SQLite can raise the error in the trigger body, while PostgreSQL needs a function, which
    // must exist before the trigger names it. In SQLite, ABORT undoes just the failing statement
    // and leaves the transaction open, so earlier changes of a save vanish only if the save itself
    // rolls back.
    if (GetParam() == Backend::SQLite) {
      exec(QStringLiteral("CREATE TRIGGER fail_row BEFORE INSERT ON marc_transform WHEN "
                          "NEW.serial_no = %1 BEGIN SELECT RAISE(ABORT, 'row refused'); END")
               .arg(serial));
    } else {
      exec(QStringLiteral("CREATE FUNCTION fail_row() RETURNS trigger AS $$ BEGIN IF "
                          "NEW.serial_no = %1 THEN RAISE EXCEPTION 'row refused'; END IF; "
                          "RETURN NEW; END $$ LANGUAGE plpgsql")
               .arg(serial));
      exec("CREATE TRIGGER fail_row BEFORE INSERT ON marc_transform FOR EACH ROW EXECUTE "
           "FUNCTION fail_row()");
    }
  }
};

// Serials compared as text would put "100" before "99", so a format has to pass a hundred rows
// before a wrong sort order shows.
TEST_P(ImportFormats, RowsComeBackInTheOrderWrittenPastTheHundredth) {
  QList<FRow> rows;
  for (int i = 1; i <= 120; ++i) rows << FRow{QStringLiteral("F%1").arg(i), "200a"};
  const acq::ImportFormat f = storeFormat("V1", "MANY", rows);
  ASSERT_EQ(f.rowCount(), 120);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(f.field(i, acq::TfFieldCode), QStringLiteral("F%1").arg(i + 1));
  EXPECT_EQ(column("SELECT serial_no FROM marc_transform WHERE serial_no IN (99, 100) ORDER BY "
                   "serial_no"),
            (QStringList{"99", "100"}));
  EXPECT_EQ(f.m_intExtDataType, 2);
  EXPECT_EQ(f.m_strMarcType, "C");
}

TEST_P(ImportFormats, TextFormatsKeepTheirSeparatorAndNameBlankFieldsDefault) {
  struct Case {
    int option;
    const char *custom, *stored;
  } cases[] = {{0, "", "^"}, {1, "", ","}, {2, "|", "|"}};
  // The expected separator is also part of the format's name, which keeps the three formats of
  // this vendor apart.
  for (const Case &c : cases) {
    acq::EditedFormat e = editedFormat("V1", QString::fromLatin1(c.stored) + "fmt",
                                       {{"", "200a"}, {"", "010a"}, {"", ""}}, "C", 1);
    e.delimiterOption = c.option;
    e.customDelimiter = QString::fromLatin1(c.custom);
    ASSERT_EQ(int(acq::saveEditedFormat(e).outcome), int(acq::FormatSaveOutcome::Saved));
    acq::ImportFormat f;
    ASSERT_EQ(acq::intLoadImportFormat("V1", e.name, f), 0);
    ASSERT_EQ(f.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
      // The number in a default name is the row's position counted from one. The third row is not
      // converted, yet it still takes a number and becomes Default3.
      EXPECT_EQ(f.field(i, acq::TfFieldCode), QStringLiteral("Default%1").arg(i + 1));
      EXPECT_EQ(f.field(i, acq::TfDelimited), QString::fromLatin1(c.stored));
    }
    EXPECT_EQ(f.m_intExtDataType, 1);
    // A row with an empty spec is stored with flag 1, the value for a field that is not converted.
    EXPECT_EQ(f.field(2, acq::TfTransFlag), "1");
  }
}

TEST_P(ImportFormats, NamesAreListedInOrderWithoutOtherFlagsAndAnOddFlagShowsAsNew) {
  // B is stored before A, so the expected order can come only from the query and not from the
  // order of insertion.
  storeFormat("V1", "B", {{"ISBN", "010a"}});
  storeFormat("V1", "A", {{"ISBN", "010a"}});
  storeFormat("V2", "C", {{"ISBN", "010a"}});
  // Written by SQL because the editor's row has just a yes or no for conversion and cannot express
  // a trans_flag of 2. The name list leaves this format out, but loading it by name works.
  exec("INSERT INTO marc_transform (publ_code, data_type, serial_no, field_code, data_format, "
       "peri_book_flag, marc_type, trans_flag) VALUES ('V1', 'PERI', 1, 'X', '2', '1', 'C', '2')");
  EXPECT_EQ(names("V1"), (QStringList{"A", "B"}));
  EXPECT_TRUE(names("NONE").isEmpty());
  // The row query does not test the flag: the odd trans_flag is read.
  acq::ImportFormat f;
  ASSERT_EQ(acq::intLoadImportFormat("V1", "PERI", f), 0);
  const auto list = acq::listGridRows(f.m_varTransDetail);
  ASSERT_EQ(list.size(), 1);
  // The list grid knows three states: 1 for converted, 0 for not converted and -1 for another
  // flag. The editor has two, and shows the odd flag as converted.
  EXPECT_EQ(list[0].checked, -1);
  EXPECT_TRUE(acq::editorRows(f.m_varTransDetail)[0].convert);
  const auto a = acq::listGridRows(storeFormat("V1", "A2", {{"ISBN", "010a"}, {"X", ""}}).m_varTransDetail);
  EXPECT_EQ(a[0].checked, 1);
  EXPECT_EQ(a[1].checked, 0);
  EXPECT_EQ(a[0].cells[5], "010");
  EXPECT_EQ(a[0].cells[6], "a");
}

TEST_P(ImportFormats, TheFirstFaultyRowIsReportedAndNothingIsWritten) {
  // The first two cases hold two faults in opposite order, a blank field name and a bad tag. The
  // expected row is 1 both times, which shows that the check goes row by row and does not run one
  // rule over the whole format first. In the third case blank names pass, because kind 1 fills
  // them in.
  struct Case {
    int kind;
    QList<FRow> rows;
    const char *message;
    int row;
  } cases[] = {
      {2, {{"ISBN", "010a"}, {"", "200a"}, {"T", "20a"}}, "外部字段码不得为空!", 1},
      {2, {{"ISBN", "010a"}, {"T", "20"}, {"", "200a"}}, "MARC数据段必须为三位!", 1},
      {1, {{"", "2001"}, {"", "200"}}, "MARC数据子字段为一位!", 1},
      {0, {{"", "200a"}, {"", "200a"}}, "ECF007", 1},
  };
  for (const Case &c : cases) {
    acq::EditedFormat e = editedFormat("V1", "BAD", c.rows, "C", c.kind);
    // Replaces the length "10" from editedFormat. 0.7 is above zero but below one whole character,
    // so a plain test for a positive number would let it through.
    if (c.kind == 0) e.rows[1].fieldLen = "0.7";
    const auto res = acq::saveEditedFormat(e);
    EXPECT_EQ(int(res.outcome), int(acq::FormatSaveOutcome::Invalid)) << c.message;
    EXPECT_EQ(res.message, u8(c.message));
    EXPECT_EQ(res.row, c.row) << c.message;
  }
  // An unticked row may hold any tag.
  EXPECT_EQ(int(acq::saveEditedFormat(editedFormat("V1", "OK", {{"X", ""}})).outcome),
            int(acq::FormatSaveOutcome::Saved));
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform WHERE data_type = 'BAD'"), 0);
}

TEST_P(ImportFormats, ARenameMovesEveryRowAndAFailedInsertLeavesTheOldFormatWhole) {
  storeFormat("V1", "OLD", {{"A", "200a"}, {"B", "200f"}, {"C", "010a"}, {"D", "210c"}});
  // One row fewer than the old format, and C moves from code a to d. A leftover D row or an
  // unchanged C would show in the column check below.
  acq::EditedFormat e = editedFormat("V1", "NEW", {{"A", "200a"}, {"B", "200f"}, {"C", "010d"}});
  e.oldName = "OLD";
  ASSERT_EQ(int(acq::saveEditedFormat(e).outcome), int(acq::FormatSaveOutcome::Saved));
  EXPECT_EQ(names("V1"), QStringList{"NEW"});
  EXPECT_EQ(column("SELECT serial_no, field_code, tran_marc_sub FROM marc_transform ORDER BY "
                   "serial_no"),
            (QStringList{"1|A|a", "2|B|f", "3|C|d"}));

  // Installed after the two saves above, since both insert a serial 3 themselves. In the next save
  // rows 1 and 2 go in before the third is refused, so the old format stays whole only if the
  // transaction is undone.
  failInsertAt(3);
  e.oldName = "NEW";
  e.name = "NEWER";
  // The failed save asks one prompt, so its answer must be queued beforehand.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_EQ(int(acq::saveEditedFormat(e).outcome), int(acq::FormatSaveOutcome::Failed));
  EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1) << "the failure was not reported";
  EXPECT_EQ(names("V1"), QStringList{"NEW"});
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform WHERE data_type = 'NEW'"), 3);
}

TEST_P(ImportFormats, ANameTheVendorUsesIsRefusedForNewAndRenamedFormats) {
  storeFormat("V1", "ONE", {{"A", "200a"}});
  storeFormat("V1", "TWO", {{"A", "200a"}, {"B", "200f"}});
  storeFormat("V2", "ONE", {{"A", "200a"}});
  auto fresh = editedFormat("V1", "ONE", {{"Z", "010a"}});
  auto res = acq::saveEditedFormat(fresh);
  EXPECT_EQ(int(res.outcome), int(acq::FormatSaveOutcome::Duplicate));
  EXPECT_EQ(res.message, u8(acq::kDuplicateFormatText));
  auto rename = editedFormat("V1", "ONE", {{"Z", "010a"}});
  rename.oldName = "TWO";
  EXPECT_EQ(int(acq::saveEditedFormat(rename).outcome), int(acq::FormatSaveOutcome::Duplicate));
  // One row of ONE and two of TWO: neither refused save added, changed the number of, or removed
  // rows.
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform WHERE publ_code = 'V1'"), 3);
  // Keeping its own name is no rename.
  auto same = editedFormat("V1", "TWO", {{"Z", "010a"}});
  same.oldName = "TWO";
  EXPECT_EQ(int(acq::saveEditedFormat(same).outcome), int(acq::FormatSaveOutcome::Saved));
  // TWO had two rows and was saved with one, so a count of 1 shows that the save replaces the old
  // rows and does not add to them.
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform WHERE data_type = 'TWO'"), 1);
  // A second workstation's rows under the name are refused by the key.
  EXPECT_FALSE(LIB_DB_Connection()->execute(
      "INSERT INTO marc_transform (publ_code, data_type, serial_no) VALUES ('V1', 'TWO', 1)"));
  // Removes the format under V1 by name; ONE of the same vendor must survive it.
  ASSERT_EQ(acq::intDeleteImportFormat("V1", "TWO"), 0);
  EXPECT_EQ(names("V1"), QStringList{"ONE"});
}

// Needs no database, hence a plain TEST outside the fixture. An entry is a caption followed by tag
// and code, so "中图分类号 : 690a" stands for tag 690 and code a.
TEST(ImportFormatLists, TheMappingListsHoldTwentyThreeEntriesEndingInTagAndCode) {
  for (bool us : {false, true}) {
    const QStringList &l = acq::defaultMappingList(us);
    ASSERT_EQ(l.size(), 23);
    EXPECT_EQ(acq::strMappingTag(l[3]), "092");
    EXPECT_EQ(acq::strMappingSub(l[3]), "b");
  }
  EXPECT_EQ(acq::defaultMappingList(false)[22], u8("中图分类号 : 690a"));
  EXPECT_EQ(acq::defaultMappingList(true)[16], u8("出版年 : 264c"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportFormats,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
