// The class-serial chooser and its missing numbers, on SQLite and
// PostgreSQL, opened as the copy dialogs open it.

#include "holdings/callno/frmclsmanmodal.h"
#include "callnotest.h"
#include "common/windowglobals.h"
#include "holdings/callno/classserial.h"
#include "holdings/callno/frmclassedit.h"

using namespace orvelt::test;

namespace {

// Runs the class-serial chooser against a small seeded database and compares the missing numbers
// it lists with lists worked out by hand. SetUp stores one TP3 row for each of schemes 1 and 2
// plus call numbers already in use; open() starts a dialog from a "class|document type|scheme"
// line, and missing() reads its number grid back as "number=call number" for comparison with
// range(). The tests click through the real widgets or emit the grid's signal, and read the
// outcome from the grids, the prompter and g_strDlgResult. The fixture keeps one dialog at a time
// in w, which has to go before the database does.
class ClsManModal : public CallNoDb {
 protected:
  void SetUp() override {
    CallNoDb::SetUp();
    // For scheme 1 and type 11 these leave 1, 2 and 10 in use: "TP3/2:5" counts as 2, while
    // "TP3/A2" counts only when the maximum itself leads in with A. With a maximum of 12 the
    // missing numbers are therefore 3 to 9, 11 and 12.
    for (const char *sql : {
             "INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')",
             "INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000002', '12')",
             "INSERT INTO max_class_serial VALUES ('01', '11', '1', 'TP3', NULL, '12', NULL)",
             "INSERT INTO max_class_serial VALUES ('01', '11', '2', 'TP3', NULL, '4', NULL)",
             "INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES "
             "('TP3/1', '1', '0000000001'), ('TP3/2:5', '1', '0000000001'), "
             "('TP3/10', '1', '0000000001'), ('TP3/A2', '1', '0000000001'), "
             // another document type, another scheme: not in use for the row
             "('TP3/3', '1', '0000000002'), ('TP3/4', '2', '0000000001')",
         })
      exec(sql);
  }
  void TearDown() override {
    // The dialog is destroyed first, while the base fixture's database is still there.
    w.reset();
    CallNoDb::TearDown();
  }
  void open(const char *line) {
    w = std::make_unique<frmClsManModal>();
    // Set before show(), because loading takes the class, document type and scheme from this line.
    w->m_strLine = QString::fromUtf8(line);
    w->show();
  }
  QStringList missing() const {
    QStringList out;
    // Row 0 holds the headings, so a grid with rows() of 1 is an empty list.
    for (int r = 1; r < w->spdCallNoMiss->rows(); ++r)
      out << w->spdCallNoMiss->textMatrix(r, 1) + "=" + w->spdCallNoMiss->textMatrix(r, 2);
    return out;
  }
  static QStringList range(int from, int to, const char *suffix = "") {
    QStringList out;
    // arg(n) fills both %1 places at once and the suffix then takes %2: 3 with "A" gives
    // "3=TP3/3A".
    for (int n = from; n <= to; ++n)
      out << QStringLiteral("%1=TP3/%1%2").arg(n).arg(QString::fromUtf8(suffix));
    return out;
  }
  std::unique_ptr<frmClsManModal> w;
};

TEST_P(ClsManModal, MissingNumbersOfARow) {
  // A maximum of "A4" keeps its letter in front of each number, and since A2 is in use 1, 3 and 4
  // remain. TopTen stops at 13 because 3 to 9 are seven numbers and 11 to 13 make up the ten.
  struct Case {
    const char *name, *max, *postfix, *grp;
    bool searchMiss, top10;
    QStringList expected;
  } cases[] = {
      {"UsedOnesLeftOut", "12", nullptr, "01", true, false, range(3, 9) + range(11, 12)},
      {"SuffixAfterTheNumber", "12", "A", "01", true, false, range(3, 9, "A") + range(11, 12, "A")},
      {"LeadInBeforeTheNumber",
       "A4",
       nullptr,
       "01",
       true,
       false,
       {"1=TP3/A1", "3=TP3/A3", "4=TP3/A4"}},
      {"NoDigit", "ABC", nullptr, "01", true, false, {}},
      {"Zero", "0", nullptr, "01", true, false, {}},
      {"GroupPlaysNoPart", "12", nullptr, "07", true, false, range(3, 9) + range(11, 12)},
      {"TopTen", "30", nullptr, "01", true, true, range(3, 9) + range(11, 13)},
      {"NotSearched", "12", nullptr, "01", false, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same three columns of the scheme 1 row, so nothing of the case
    // before it is left.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("UPDATE max_class_serial SET max_serial = %1, "
                                            "postfix = %2, grp_code = %3 WHERE cls_id = '1'")
                                 .arg(strSqlQuote(c.max),
                                      c.postfix ? strSqlQuote(c.postfix) : QStringLiteral("NULL"),
                                      strSqlQuote(c.grp))),
              0);
    open("TP3|11|1");
    ASSERT_EQ(w->foundRows().lngRecordCount, 1);
    // The options are set after opening, since loading brings back the remembered ones.
    w->chkSearchMiss->setChecked(c.searchMiss);
    w->chkTop10->setChecked(c.top10);
    // Loading may already have listed numbers; emptying the grid makes sure that what is compared
    // comes from this click.
    w->spdCallNoMiss->setRows(1);
    emit w->spdClass->cellClicked(1, 3);
    EXPECT_EQ(missing(), c.expected);
    // The first number is made the active one only after a whole run.
    const bool whole = !c.top10 && !c.expected.isEmpty();
    EXPECT_EQ(w->spdCallNoMiss->row(), whole ? 1 : -1);
    w->close();
  }
}

TEST_P(ClsManModal, LoadSearchesTheClassInTheCopysScheme) {
  open("TP3|11|1");
  EXPECT_EQ(w->txtClass->text(), "TP3");
  EXPECT_EQ(w->m_strDocType, "11");
  EXPECT_EQ(w->m_strClsID, "1");
  EXPECT_EQ(w->cboCls->currentIndex(), row(g_arrClsScheme, "1"));
  EXPECT_EQ(w->cboDocType->currentIndex(), row(g_arrDocType, "11"));
  EXPECT_EQ(w->cboDocType->itemText(w->cboDocType->count() - 1), QString::fromUtf8("全部"));
  EXPECT_EQ(w->cboGrp->currentText(), QString::fromUtf8("全部"));
  // Both options ticked when nothing is remembered: the first row's numbers
  // come at once, ten of them.
  EXPECT_TRUE(w->chkSearchMiss->isChecked());
  EXPECT_TRUE(w->chkTop10->isChecked());
  ASSERT_EQ(w->foundRows().lngRecordCount, 1);
  EXPECT_EQ(w->foundRows().text(1, 0), "1");
  // Nine numbers here: the maximum of 12 is reached before the limit of ten cuts anything off.
  EXPECT_EQ(missing(), range(3, 9) + range(11, 12));
  EXPECT_TRUE(w->cmdModify->isEnabled());
  EXPECT_TRUE(g_strDlgResult.isEmpty());

  // The options are remembered for the next opening.
  w->chkTop10->setChecked(false);
  w->close();
  open("TP3|11|1");
  EXPECT_FALSE(w->chkTop10->isChecked());
  EXPECT_TRUE(w->chkSearchMiss->isChecked());
}

TEST_P(ClsManModal, OpeningsWithoutASoundCondition) {
  // No class part: nothing is searched until one is typed.
  open("|11|1");
  EXPECT_EQ(w->spdClass->rows(), 1);
  EXPECT_FALSE(w->cmdModify->isEnabled());
  // Lower case on purpose: the stored class is "TP3" and must still be found.
  w->txtClass->setText("tp3");
  w->cmdSearch->click();
  EXPECT_EQ(w->foundRows().lngRecordCount, 1);

  // A scheme outside the code table has no condition to search by.
  g_strSQL.clear();
  open("TP3|11|77");
  EXPECT_FALSE(g_strSQL.contains("max_class_serial")) << g_strSQL.toStdString();
  EXPECT_EQ(w->cboCls->currentIndex(), -1);
  EXPECT_EQ(w->spdClass->rows(), 1);
  w->cboCls->setCurrentIndex(row(g_arrClsScheme, "2"));
  w->cmdSearch->click();
  ASSERT_EQ(w->foundRows().lngRecordCount, 1);
  EXPECT_EQ(w->foundRows().text(1, 0), "2");

  // A document type outside it leaves its condition out.
  exec("INSERT INTO max_class_serial VALUES ('01', '12', '1', 'TP3', NULL, '1', NULL)");
  open("TP3|99|1");
  EXPECT_EQ(w->cboDocType->currentIndex(), -1);
  // The type 11 and type 12 rows of scheme 1; the scheme 2 row stays out because the scheme's
  // condition still holds.
  EXPECT_EQ(w->foundRows().lngRecordCount, 2);
}

TEST_P(ClsManModal, UseHandsTheChosenNumberBack) {
  open("TP3|11|1");
  // An empty list hands nothing back and keeps the dialog open.
  w->spdCallNoMiss->setRows(1);
  w->cmdUseSelect->click();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(g_strDlgResult.isEmpty());

  emit w->spdClass->cellClicked(1, 1);
  // Row 3 of a list that begins 3, 4, 5, hence "TP3/5" below.
  w->spdCallNoMiss->setCurrentCell(3, 1);
  w->cmdUseSelect->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(g_strDlgResult, "TP3/5");
}

TEST_P(ClsManModal, OpenedAsTheCopyDialogsOpenIt) {
  // Registered before the call, which does not return until the dialog has closed.
  whenModalShown<frmClsManModal>([](frmClsManModal *d) {
    EXPECT_EQ(d->m_strLine, "TP3|11|1");
    EXPECT_EQ(d->txtClass->text(), "TP3");
    d->spdCallNoMiss->setCurrentCell(2, 1);
    d->cmdUseSelect->click();
  });
  // Only the class part of "TP3/Z12" reaches the dialog, and the second missing number is 4.
  EXPECT_EQ(orvelt::callno::strChooseClassSerial(nullptr, "TP3/Z12", "11", "1"), "TP3/4");

  // Leaving hands nothing back.
  whenModalShown<frmClsManModal>([](frmClsManModal *d) { d->cmdExit->click(); });
  EXPECT_EQ(orvelt::callno::strChooseClassSerial(nullptr, "TP3", "11", "1"), "");
}

TEST_P(ClsManModal, RowCommandsSearchAgainAndFindTheNumbersAgain) {
  open("TP3|11|1");
  whenModalShown<frmClassEdit>([](frmClassEdit *e) {
    EXPECT_EQ(e->m_strOldMaxNo, "12");
    e->txtMax->setText("3");
    e->cmdOK->click();
  });
  w->cmdModify->click();
  // The search ran again after the edit; with a maximum of 3, and 1 and 2 in use, only 3 is
  // missing.
  EXPECT_EQ(w->foundRows().text(3, 0), "3");
  EXPECT_EQ(missing(), range(3, 3));

  // The answer is queued before the click, because the deletion asks its question during it.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdDel->click();
  EXPECT_EQ(w->foundRows().lngRecordCount, 0);
  EXPECT_TRUE(missing().isEmpty());
  EXPECT_FALSE(w->cmdDel->isEnabled());
}

TEST_P(ClsManModal, AHugeMaximumListsAtMostTheLongestListAndSaysSo) {
  // Twenty nines do not fit a 64-bit integer, so the maximum cannot simply be converted and
  // counted up to.
  exec("UPDATE max_class_serial SET max_serial = '99999999999999999999' WHERE cls_id = '1'");
  open("TP3|11|1");
  w->chkTop10->setChecked(false);
  ScriptedPrompter::instance().clear();
  emit w->spdClass->cellClicked(1, 1);
  // The extra row is the heading.
  EXPECT_EQ(w->spdCallNoMiss->rows(), orvelt::callno::kMaxMissingRows + 1);
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown().first().contains("100000")) << shown().first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ClsManModal,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
