// The publisher pick dialog by itself, and behind the record editor's
// lookup by ISBN in a CNMARC and a USMARC record window, on SQLite and
// PostgreSQL.

#include <QTest>

#include "options/frmpubsel.h"
#include "options/open.h"
#include "presstest.h"
#include "recordwindow/recordwindowtest.h"
#include "support/whenmodal.h"

using namespace rwtest;
using orvelt::editor::FirstFieldRow;

namespace {

QString sf(const char *s) {
  return marctest::sf(QString::fromUtf8(s));
}
// Makes the subfield delimiter visible, so expected rows can be written as plain text such as 010|
// |$a7-302-12345-6. The string comes in by value, so the caller's copy keeps its delimiters.
QString dollars(QString s) {
  return s.replace(QChar(MarcSubfieldDelim), u'$');
}

// What a cataloguer does in the dialog once it shows: select a row (0:
// none) and confirm by Enter, click 确定, click 取消 or press Esc.
enum class Act { Enter, Ok, Cancel, Esc };
// Call this before the code that opens the dialog: that call does not return until the dialog is
// answered, so the action has to be waiting for it. The caption is kept as a pointer and filled
// only once the dialog shows, so the caller's string must live until then.
void actOnDialog(int row, Act act, QString *caption = nullptr) {
  orvelt::test::whenModalShown<frmPubSel>([row, act, caption](frmPubSel *d) {
    // The title is read first, because the key or click below may end the dialog.
    if (caption) *caption = d->windowTitle();
    if (row > 0) {
      // Grid row 0 holds the headings, so candidates count from 1 and row 0 here means leaving the
      // selection empty.
      d->spdPubList->setFocus();
      d->spdPubList->selectRange(row, 1, row, 4);
    }
    switch (act) {
      case Act::Enter:
        QTest::keyClick(d->spdPubList, Qt::Key_Return);
        break;
      case Act::Ok:
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        break;
      case Act::Cancel:
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        break;
      case Act::Esc:
        // Esc goes to the dialog itself, while Enter goes to the grid, where a cataloguer's focus
        // is after picking a row.
        QTest::keyClick(d, Qt::Key_Escape);
        break;
    }
  });
}

// Each entry is name, place, country code and area code, the order of the grid's columns. No value
// occurs twice, so one cell tells both its row and its column: "B" can only be row 2, column 1.
const QVector<QStringList> kThree = {
    {"A", "a", "CN", "1"}, {"B", "b", "US", "2"}, {"C", "c", "GB", "3"}};

// The answer comes back twice, as the return value and in g_intPubSelRow, and the two must agree
// for each way of leaving the dialog.
TEST(PubSel, TheDialogAnswersTheRowChosenAndZeroOtherwise) {
  QString caption;
  actOnDialog(2, Act::Enter, &caption);
  EXPECT_EQ(orvelt::options::intChoosePublisher(nullptr, kThree), 2);
  EXPECT_EQ(g_intPubSelRow, 2);
  EXPECT_EQ(caption, QString::fromUtf8("请选择出版社"));
  struct Case {
    const char *what;
    int row;
    Act act;
    int want;
  } cases[] = {
      {"a row by 确定", 3, Act::Ok, 3},        {"取消 after an earlier choice", 1, Act::Cancel, 0},
      {"Esc is 取消", 2, Act::Esc, 0},         {"确定 with no row", 0, Act::Ok, 0},
      {"Enter with no row", 0, Act::Enter, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // 9 is no row of a three-row list, so finding 0 afterwards proves that the dialog wrote the
    // answer instead of leaving the old one in place.
    g_intPubSelRow = 9;
    actOnDialog(c.row, c.act);
    EXPECT_EQ(orvelt::options::intChoosePublisher(nullptr, kThree), c.want);
    EXPECT_EQ(g_intPubSelRow, c.want);
  }
}

// Fills the dialog directly without running it modally, so its state can be read before anybody
// acts on it.
TEST(PubSel, FourColumnsNoCloseBoxAndOkAsTheDefault) {
  frmPubSel d;
  d.setCandidates(kThree);
  // Three candidates and the heading row.
  EXPECT_EQ(d.spdPubList->rows(), 4);
  const QStringList heads{"出版社", "出版地", "国家代码", "地区代码"};
  // Grid columns count from 1 and the list from 0, so column 1 is compared with heads[0].
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(d.spdPubList->textMatrix(0, c), heads[c - 1]);
  EXPECT_EQ(d.spdPubList->textMatrix(2, 1), "B");
  EXPECT_EQ(d.spdPubList->textMatrix(3, 4), "3");
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_TRUE(d.cmdOK->isDefault());
  EXPECT_EQ(d.cmdOK->text(), QString::fromUtf8("确定(&O)"));
  EXPECT_EQ(d.cmdCancel->text(), QString::fromUtf8("取消(&C)"));
  // Nothing may be selected in advance, or 确定 without a choice would take a publisher instead of
  // answering 0.
  EXPECT_TRUE(d.spdPubList->selectedRows().isEmpty());
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    d.show();
    QApplication::processEvents();
    d.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/frmPubSel.png"));
  }
}

// Puts a small publisher table behind a real record window. SetUp adds the publishers, editOn
// opens a record for editing, and rows reads the grid back as text for comparison.
class PubSelInRecord : public WindowDbTest {
 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the inserts would run on a database that is not ready.
    if (HasFatalFailure()) return;
    orvelt::options::installOptionsWindows();
    // Three publishers share 7-302, so that prefix has to ask the user. 7-5600 and 7-5000 have one
    // each and can be taken without a dialog.
    press("7-302", "清华甲", "北京", "CN", "110000");
    press("7-302", "清华乙", "深圳", "CN", "440300");
    press("7-302", "清华丙", "上海", "CN", "310000");
    press("7-5600", "外研社", "北京", "CN", "110100");
    press("7-5000", "五千社", "天津", "CN", "120000");
  }
  void TearDown() override {
    if (w) {
      // With the flag cleared the window closes as unmodified, whatever the lookup changed. Its
      // deferred deletion is then delivered at once, before the base class takes down what the
      // window was using.
      w->m_bModified = false;
      w->CloseWindow();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    WindowDbTest::TearDown();
  }
  static void press(const char *code, const char *name, const char *place, const char *country,
                    const char *area) {
    // The values are spliced into the SQL text, so each goes through strSqlQuote. The assertion
    // ends only this helper; SetUp goes on to the next insert.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO press (press_code, press_name, "
                                            "press_address, country_code, area_code) VALUES "
                                            "(%1, %2, %3, %4, %5)")
                                 .arg(strSqlQuote(u8(code)), strSqlQuote(u8(name)),
                                      strSqlQuote(u8(place)), strSqlQuote(u8(country)),
                                      strSqlQuote(u8(area)))),
              0)
        << g_strErrText.toStdString();
  }
  // Closes the window of the previous case first, so a loop can call this repeatedly with the same
  // record number. Returns null if no window opens, which the caller has to check.
  frmMarcBrowse *editOn(const marctest::Fields &fields, const QString &type) {
    typMarcRecord r = wholeRecord(MarcKindBiblio, fields, type);
    r.strMarcNo = "0000000001";
    r.strUseFlag = " ";
    if (w) {
      w->m_bModified = false;
      w->CloseWindow();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    w = open({r});
    if (!w) return nullptr;
    w->MARC_BROWSE_Edit();
    QApplication::processEvents();
    return w;
  }
  // Gives one string per field row, as tag|indicators|data, starting at FirstFieldRow to leave out
  // the rows above the fields.
  QStringList rows() const {
    QStringList out;
    orvelt::editor::EditorGrid &g = w->editGrid();
    for (int r = FirstFieldRow; r < g.rows(); ++r)
      out << g.varGetGridTag(r) + "|" + g.varGetGridInd(r) + "|" + dollars(g.strGetGridData(r));
    return out;
  }
  int rowOf(const QString &tag) const { return w->editGrid().intFindGridRow(tag); }

  QPointer<frmMarcBrowse> w;
};

TEST_P(PubSelInRecord, TheChosenPublisherFillsTheRecord) {
  // The lookup lists the candidates by name: 清华丙, 清华乙, 清华甲 by code
  // point; the second is 清华乙.
  struct Case {
    const char *what;
    const char *type;  // C or U
    marctest::Fields fields;
    int row;
    Act act;
    bool dialog;
    // Compared only when a dialog is expected; -1 marks the cases without one.
    int want;
    QStringList record;
    QStringList asked;
  } cases[] = {
      {"CNMARC, the second by Enter",
       "C",
       {{"010", sf("  $a7-302-12345-6")}},
       2,
       Act::Enter,
       true,
       2,
       {"010|  |$a7-302-12345-6", u8("102|  |$aCN$b440300"), u8("210|  |$a深圳$c清华乙")},
       {}},
      {"USMARC, the second by Enter",
       "U",
       {{"020", "  $a7-302-12345-6"}, {"245", "10$aTitle"}},
       2,
       Act::Enter,
       true,
       2,
       {"020|  |$a7-302-12345-6", "245|10|$aTitle", u8("264| 1|$a深圳$b清华乙")},
       {}},
      {"CNMARC, 取消",
       "C",
       {{"010", sf("  $a7-302-12345-6")}},
       1,
       Act::Cancel,
       true,
       0,
       {"010|  |$a7-302-12345-6"},
       {}},
      {"USMARC, 确定 with no row",
       "U",
       {{"020", "  $a7-302-12345-6"}, {"245", "10$aTitle"}},
       0,
       Act::Ok,
       true,
       0,
       {"020|  |$a7-302-12345-6", "245|10|$aTitle"},
       {}},
      {"one row: taken directly",
       "C",
       {{"010", sf("  $a978-7-5600-1234-5")}},
       0,
       Act::Ok,
       false,
       -1,
       {"010|  |$a978-7-5600-1234-5", u8("102|  |$aCN$b110100"), u8("210|  |$a北京$c外研社")},
       {}},
      {"no row: the message",
       "U",
       {{"020", "  $a7-999-12345-6"}},
       0,
       Act::Ok,
       false,
       -1,
       {"020|  |$a7-999-12345-6"},
       {u8("没有找到该出版社。")}},
      {"13 digits without hyphens: written back hyphenated",
       "C",
       {{"010", sf("  $a9787500000001")}},
       0,
       Act::Ok,
       false,
       -1,
       {"010|  |$a978-7-5000-0000-1", u8("102|  |$aCN$b120000"), u8("210|  |$a天津$c五千社")},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    // An earlier use chose a row: every use sets the answer anew.
    g_intPubSelRow = 3;
    ASSERT_TRUE(editOn(c.fields, c.type));
    QString caption;
    // Without a dialog nothing is scheduled, since the action would have no window to act on.
    if (c.dialog) actOnDialog(c.row, c.act, &caption);
    const bool cn = QLatin1String(c.type) == "C";
    // The lookup is passed one less than the grid row that holds the ISBN field.
    w->subAutoFieldByTag(cn ? "010" : "020", rowOf(cn ? "010" : "020") - 1);
    if (c.dialog) {
      EXPECT_EQ(caption, u8("请选择出版社"));
      EXPECT_EQ(g_intPubSelRow, c.want);
    } else {
      // The 3 set above is still there, so a lookup that needs no dialog leaves the last answer
      // alone.
      EXPECT_EQ(g_intPubSelRow, 3);
    }
    // The whole record is compared, so a field added by a cancelled or failed lookup shows up too.
    EXPECT_EQ(rows(), c.record);
    EXPECT_EQ(asked(), c.asked);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PubSelInRecord,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
