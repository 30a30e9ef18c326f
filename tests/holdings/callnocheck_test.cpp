// The record list's call-number check on SQLite and PostgreSQL: the listed
// records with a copy without call number coloured, the others white, the
// records asked a chunk at a time.

#include <QColor>

#include "copywindowtest.h"
#include "holdings/callnocheck.h"
#include "recordwindow/editor/editorfixture.h"

using namespace orvelt::test;
using orvelt::holdings::CallNoCheck;
using orvelt::holdings::setRecordsWithoutCallNo;

namespace {

using CallNoChecks = CopyWindowDb;

QStringList colours(const frmMarcBrowse *w) {
  QStringList out;
  const orvelt::ui::OGrid *list = w->spdMarcLine;
  for (int r = 1; r < list->rows(); ++r) {
    const QColor first = list->cellBackColor(r, list->fixedCols());
    const QColor last = list->cellBackColor(r, list->cols() - 1);
    out << (first == last ? first.name() : first.name() + "/" + last.name());
  }
  return out;
}

}  // namespace

TEST_P(CallNoChecks, RecordsWithACopyWithoutCallNumberAreMarked) {
  copy("0000000001", "A1", "call_no", "'TP312/1'");
  copy("0000000001", "A2");
  copy("0000000002", "A3", "call_no", "'TP312/2'");
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  ASSERT_EQ(w->spdMarcLine->rows(), 3);
  CallNoCheck(*w);
  EXPECT_EQ(colours(w), (QStringList{"#a6caf0", "#ffffff"}));
  // Fixed since: white again; an empty call number counts as none.
  exec("UPDATE indi_acct SET call_no = 'TP312/1' WHERE prop_no = 'A2'");
  exec("UPDATE indi_acct SET call_no = '' WHERE prop_no = 'A3'");
  CallNoCheck(*w);
  EXPECT_EQ(colours(w), (QStringList{"#ffffff", "#a6caf0"}));
  // Another load mode: the command does nothing.
  exec("UPDATE indi_acct SET call_no = 'TP312/2' WHERE prop_no = 'A3'");
  w->m_iLoadMode = 2;
  CallNoCheck(*w);
  EXPECT_EQ(colours(w), (QStringList{"#ffffff", "#a6caf0"}));
}

TEST_P(CallNoChecks, ChunksOfRecordsAndAFailedChunk) {
  QStringList numbers;
  for (int i = 1; i <= 7; ++i) {
    const QString no = QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
    numbers << no;
    if (i > 2)
      exec(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code, marc_type) VALUES ('%1', "
                          "'11', 'C')")
               .arg(no));
    copy(no, QStringLiteral("P%1").arg(i), "call_no",
         i % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("'K/1'"));
  }
  for (int chunk : {1, 2, 3, 500}) {
    SCOPED_TRACE(chunk);
    QSet<QString> unknown;
    EXPECT_EQ(setRecordsWithoutCallNo(numbers, chunk, &unknown),
              (QSet<QString>{"0000000003", "0000000006"}));
    EXPECT_TRUE(unknown.isEmpty());
  }
  exec("ALTER TABLE indi_acct RENAME TO indi_acct_gone");
  QSet<QString> unknown;
  EXPECT_TRUE(setRecordsWithoutCallNo(numbers, 3, &unknown).isEmpty());
  EXPECT_EQ(unknown.size(), 7);
  exec("ALTER TABLE indi_acct_gone RENAME TO indi_acct");
}

INSTANTIATE_TEST_SUITE_P(Backends, CallNoChecks,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

// The window's side: only while editing, from the record's call numbers,
// the subject dialog asked through the hooks, the grid's row marked.
TEST_P(CallNoChecks, CallNumbersIntoTheEditedRecord) {
  exec("UPDATE sys_comm_para SET sys_para_value = '905d' WHERE sys_para_code = '18'");
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  orvelt::settings().set(QStringLiteral("ILLMode"), QStringLiteral("1"));
  frmMarcBrowse *w = open();
  ASSERT_TRUE(w);
  // Not editing, or no call numbers: nothing.
  EXPECT_EQ(w->intWriteCallNoToMarc(), -1);
  w->MARC_BROWSE_Edit();
  ASSERT_EQ(w->m_iEditMode, 1);
  const QStringList before = editortest::allRows(w->editGrid());
  EXPECT_EQ(w->intWriteCallNoToMarc(), -1);
  EXPECT_EQ(editortest::allRows(w->editGrid()), before);
  callNo("TP312/1");
  QStringList asked;
  orvelt::recordwindow::recordWindowHooks().chooseSubjects = [&asked](frmMarcBrowse &,
                                                                      const QString &list) {
    asked << list;
    return u8("|计算机");
  };
  EXPECT_EQ(w->intWriteCallNoToMarc(), 0);
  EXPECT_EQ(asked, QStringList{"TP312|"});
  QStringList tags;
  for (const QString &row : editortest::allRows(w->editGrid())) tags << row.left(3);
  EXPECT_EQ(tags, (QStringList{"049", "200", "606", "690", "801", "905", "910"}));
  const QStringList rows = editortest::allRows(w->editGrid());
  EXPECT_TRUE(rows.contains(u8("606|  |$a计算机")));
  EXPECT_TRUE(rows.contains("905|  |$a000000$dTP312/1"));
  EXPECT_TRUE(rows.contains("910|  |$a0000000000$bTP312/1$n0000000001$z1"))
      << rows.join(' ').toStdString();
  // The grid's current row marked for the field commands.
  w->vsfBM->setCurrentCell(3, 3);
  w->MARC_EDIT_Select();
  EXPECT_TRUE(w->editGrid().blnIsGridRowMarked(3));
  EXPECT_FALSE(w->editGrid().blnIsGridRowMarked(2));
}
