// The book search's data-export dialog on both backends: its options, the
// three exports from the dialog (the list one through the book-search
// dialog, in its transaction), the questions, the status line and the
// failures.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "common/ui/filedialog.h"
#include "common/windowglobals.h"
#include "exchange/frmoutput.h"
#include "exchange/open.h"
#include "exportfixture.h"
#include "common/ui/valuebox.h"
#include "search/core/bookseek.h"
#include "search/frmmarcnoseek.h"
#include "support/readonlypath.h"
#include "support/whenmodal.h"

using namespace exporttest;
using orvelt::test::ScriptedPrompter;

namespace {

// The records of a search as the book search leaves them.
void found(const QStringList &nos) {
  // The one column carries its name and its type ahead of its values, so arrCell[0] has two more
  // entries than lngRecordCount says: three record numbers give a list of five.
  typSelectResult r;
  r.intFieldCount = 1;
  r.lngRecordCount = int(nos.size());
  r.arrCell.resize(1);
  r.arrCell[0] << QVariant(QStringLiteral("marc_rec_no")) << QVariant(DbTypeText);
  for (const QString &no : nos) r.arrCell[0] << QVariant(no);
  g_varResultList = r;
}

// Each test runs once per backend with its own database and folder. The file-dialog runner notes
// every request and hands out the queued answers in order, and the scripted prompter answers the
// message boxes. A test therefore queues both before it presses a button, because the questions
// come up inside that click.
class OutputDialog : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ready());
    ScriptedPrompter::instance().clear();
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      requests << r;
      orvelt::ui::FileDialogAnswer a;
      // With nothing queued the file name stays empty, which is how a test plays a cancelled file
      // dialog.
      if (!answers.isEmpty()) a.fileName = answers.takeFirst();
      return a;
    });
    // Several tests count on these three records: the whole MARC file read back has three, and the
    // subfield file has a heading and three lines.
    found({"0000000123", "0000000124", "0000000502"});
  }
  void TearDown() override {
    // The runner captures this fixture, so it has to go before the fixture does.
    orvelt::ui::setFileDialogRunner({});
    orvelt::search::resetBookSearchHooks();
    ScriptedPrompter::instance().clear();
    // The result list is a global. Emptied here, it cannot hand one test's records to the next.
    g_varResultList = typSelectResult();
  }
  // Gives the texts in the order they were asked since the last clear(), so a test that wants one
  // run's messages clears the prompter first.
  QStringList messages() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // Runs 导出 on a dialog shown as the opener shows it; afterwards the
  // dialog has closed and is gone.
  void exportWith(const std::function<void(frmOutput &)> &choose, short fileType = 0) {
    frmOutput dlg;
    // The type is set before show(), since the options that are visible depend on it.
    dlg.iOpenFileType = fileType;
    dlg.show();
    choose(dlg);
    dlg.cmdOK->click();
    // Closing only hides the dialog here. It lives on the stack until the function returns, so its
    // labels can still be read and are copied into the fixture for the test to check.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    info = dlg.lblInfo->text();
    subFieldText = dlg.txtSubField->toPlainText();
  }

  ExportDatabase db{Storage{GetParam(), true}};
  QTemporaryDir dir;
  QList<orvelt::ui::FileDialogRequest> requests;
  QStringList answers;
  QString info, subFieldText;
};

TEST_P(OutputDialog, ItsOptionsAndTheirStates) {
  // The copy-limit box belongs to kinds 2 and 3 alone; the other kinds from 0 to 5 must hide it.
  for (short kind = 0; kind <= 5; ++kind) {
    frmOutput dlg;
    dlg.iOpenFileType = kind;
    dlg.show();
    EXPECT_EQ(dlg.chkPropLimit->isVisible(), kind == 2 || kind == 3) << kind;
  }
  // Kind 2 is taken because it shows the limit box, whose enabled state is followed below.
  frmOutput dlg;
  dlg.iOpenFileType = 2;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), u8("数据导出"));
  EXPECT_TRUE(dlg.optCode[0]->isChecked());
  EXPECT_TRUE(dlg.optMarcType[0]->isChecked());
  EXPECT_FALSE(dlg.chkAdd906->isChecked());
  EXPECT_TRUE(dlg.chkPropLimit->isChecked());
  // The limit starts ticked but greyed, as it means something only once the 906 fields are asked
  // for; the click on chkAdd906 below enables it.
  EXPECT_FALSE(dlg.chkPropLimit->isEnabled());
  EXPECT_TRUE(dlg.chkLoca->isChecked());
  EXPECT_FALSE(dlg.txtODBC->isVisible());
  EXPECT_FALSE(dlg.cmdODBC->isVisible());
  EXPECT_TRUE(dlg.lblListHint->text().contains(".xlsx"));
  dlg.chkAdd906->click();
  EXPECT_TRUE(dlg.chkPropLimit->isEnabled());
  // The 906 fields go with the first output type only. Choosing either of the others disables the
  // box, and going back enables it again.
  dlg.optMarcType[1]->click();
  EXPECT_FALSE(dlg.chkAdd906->isEnabled());
  dlg.optMarcType[2]->click();
  EXPECT_FALSE(dlg.chkAdd906->isEnabled());
  dlg.optMarcType[0]->click();
  EXPECT_TRUE(dlg.chkAdd906->isEnabled());
  // Inside a small screen.
  EXPECT_LE(dlg.width(), 800);
  EXPECT_LE(dlg.height(), 600);
  // 退出 leaves no result for the book search.
  dlg.cmdCancel->click();
  EXPECT_FALSE(dlg.isVisible());
  // The fixture put a list with one field there, so 0 shows that leaving the dialog emptied it.
  EXPECT_EQ(g_varResultList.intFieldCount, 0);
  EXPECT_TRUE(requests.isEmpty());
}

TEST_P(OutputDialog, TheMarcExportAsksBeforeReplacingAndSaysWhenDone) {
  const QString file = dir.filePath("found.txt");
  // A cancelled dialog writes nothing and closes.
  exportWith([](frmOutput &) {});
  // The cancelled run still asked for a file once. It showed no message, since no export took
  // place.
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].filter, u8("文本文件(*.txt)|*.txt"));
  EXPECT_TRUE(messages().isEmpty());
  // UTF-16 with 906 fields limited to the value file's copies.
  answers = {file};
  // Kind 2 has the limit ticked from the start, so one click on chkAdd906 is enough to ask for
  // limited 906 fields.
  exportWith(
      [](frmOutput &d) {
        d.optCode[1]->click();
        d.chkAdd906->click();
      },
      2);
  EXPECT_EQ(messages(), QStringList{u8("导出完成")});
  EXPECT_EQ(info, u8("导出完成"));
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(file, true, &read));
  ASSERT_EQ(read.size(), 3u);
  // No value list in this transaction: no copy is in it.
  subResetFieldCursor();
  EXPECT_EQ(strGetNextField(read[0], "906"), "");
  // An existing file: WCF011, and Cancel keeps it.
  ScriptedPrompter::instance().clear();
  const QByteArray before = readAll(file);
  answers = {file};
  // The export meets two questions here: the file name, answered from the queue above, and then
  // whether to replace the file, answered by this Cancel.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  exportWith([](frmOutput &) {});
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, u'W');
  EXPECT_EQ(readAll(file), before);
  // OK replaces it (GBK, every copy).
  ScriptedPrompter::instance().clear();
  answers = {file};
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  // The kind is left at 0, where the limit box is hidden, so the 906 fields cover copies without
  // any value list.
  exportWith([](frmOutput &d) { d.chkAdd906->click(); });
  read.clear();
  ASSERT_TRUE(readStream(file, false, &read));
  // The field search goes on from where its last call stopped, so it is reset before a new record
  // is searched.
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(read[0], "906a"), "A001");
}

// A GBK export says how many records had characters GBK lacks written as
// "?", and the daily log names them.
TEST_P(OutputDialog, AGbkExportNamesTheRecordsWhoseCharactersBecameQuestionMarks) {
  const QString korean = db.d.save(0, {{"200", u8("1 $a한국어 题名")}}, "C");
  // The Korean record stands between two plain ones, so the count of one in the message and the
  // number in the log must come from that record alone.
  found({"0000000123", korean, "0000000124"});
  const QString file = dir.filePath("gbk.txt");
  answers = {file};
  ASSERT_TRUE(QDir().mkpath(varGetSysValue(15).toString()));  // the daily log's folder
  exportWith([](frmOutput &) {});
  EXPECT_EQ(messages(), QStringList{u8("导出完成，1条记录含有GBK之外的字符，已写为“?”，记录号见日志")});
  EXPECT_EQ(ScriptedPrompter::instance().asked.value(0).request.type, u'W');
  // The daily log goes by the log's clock, which the fixture may set.
  QString text;
  const QDir logs(varGetSysValue(15).toString());
  // All the log files in the folder are joined, as the date in the name is not known here. They
  // are written in GBK and decoded as such.
  for (const QString &name : logs.entryList({"*_Log.log"}, QDir::Files)) {
    QFile log(logs.filePath(name));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << name.toStdString();
    text += gbk::decode(log.readAll());
  }
  EXPECT_TRUE(text.contains(u8("以下记录含有GBK之外的字符，已写为“?”：") + korean)) << text.toStdString();
}

TEST_P(OutputDialog, TheLocationBoxChoosesTheCopies) {
  // The first record now has two copies: A001 from the fixture's data and A002 in location 01002.
  db.d.copy("0000000123", "A002", "B002", "01002", "B1", "2024-01-11");
  for (const bool onlyChosen : {true, false}) {
    SCOPED_TRACE(onlyChosen);
    const QString file = dir.filePath(onlyChosen ? "chosen.txt" : "every.txt");
    answers = {file};
    exportWith([onlyChosen](frmOutput &d) {
      // The locations are handed over already in quotes, as a list for an SQL condition.
      d.strLocaList = "'01002'";
      d.chkAdd906->click();
      // The location box starts ticked, so a click lifts the restriction and both copies are
      // exported.
      if (!onlyChosen) d.chkLoca->click();
    });
    std::vector<typMarcRecord> read;
    ASSERT_TRUE(readStream(file, false, &read));
    QStringList props;
    subResetFieldCursor();
    // Each call returns the next 906 $a after the last one, and an empty string ends the loop.
    for (QString v; !(v = strGetNextSubField(read[0], "906a")).isEmpty();) props << v;
    const QStringList want = onlyChosen ? QStringList{"A002"} : QStringList{"A001", "A002"};
    EXPECT_EQ(props, want);
  }
}

TEST_P(OutputDialog, SubFieldSpecsAreReadAndShortOnesRefused) {
  // Too short: refused before any file is asked for.
  exportWith([](frmOutput &d) {
    d.optMarcType[2]->click();
    // A usable spec is a tag and a subfield code, such as 200a; one character cannot be that.
    d.txtSubField->setPlainText("2");
  });
  EXPECT_TRUE(requests.isEmpty());
  ASSERT_EQ(messages().size(), 1);
  ScriptedPrompter::instance().clear();
  const QString file = dir.filePath("sub.txt");
  answers = {file};
  exportWith([](frmOutput &d) {
    d.optMarcType[2]->click();
    // The full-width comma is deliberate: the export has to turn it into a plain one, and the box
    // shows the changed text afterwards.
    d.txtSubField->setPlainText(u8("200a，701a"));
  });
  EXPECT_EQ(subFieldText, "200a,701a");
  EXPECT_EQ(messages(), QStringList{u8("导出完成")});
  const QByteArray bytes = readAll(file);
  // The two bytes of the byte order mark are skipped, and the rest is counted in 16-bit units: a
  // file of 102 bytes gives 50.
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                          (bytes.size() - 2) / 2);
  EXPECT_TRUE(text.startsWith(u8("MARC记录号|MARC200A|MARC701A\r\n0000000123|中国文学史|")))
      << text.toStdString();
  // One heading and three records make four line ends, so the last line is ended too.
  EXPECT_EQ(text.count("\r\n"), 4);
}

TEST_P(OutputDialog, FailuresAreNamedAndNothingIsSaidToBeDone) {
  QDir(dir.path()).mkdir("ro");
  // As a local, this goes before the fixture's temporary folder is removed.
  orvelt::test::ReadOnlyPath ro(dir.filePath("ro"));
  // Types 0 and 2 write through the MARC and the subfield export. The list export has its own
  // failure test below.
  for (int option : {0, 2}) {
    SCOPED_TRACE(option);
    ScriptedPrompter::instance().clear();
    answers = {dir.filePath("ro/out.txt")};
    exportWith([option](frmOutput &d) {
      d.optMarcType[size_t(option)]->click();
      d.txtSubField->setPlainText("200a");
    });
    EXPECT_EQ(info, u8("发生错误,导出未完成"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(dir.filePath("ro/out.txt")));
  }
  // A record gone since the search is left out and named: no "导出完成".
  ScriptedPrompter::instance().clear();
  // The search result still names three records, so the export meets a number with no data behind
  // it and must go on to the third.
  db.d.exec("DELETE FROM marc_data WHERE marc_rec_no='0000000124'");
  answers = {dir.filePath("gone.txt")};
  exportWith([](frmOutput &) {});
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains("0000000124"));
  EXPECT_NE(info, u8("导出完成"));
  std::vector<typMarcRecord> read;
  ASSERT_TRUE(readStream(dir.filePath("gone.txt"), false, &read));
  EXPECT_EQ(read.size(), 2u);
}

// The list export as the book search runs it: its summary list and its
// transaction, the dialog opened through the hook.
TEST_P(OutputDialog, TheListWorkbookFromTheBookSearch) {
  orvelt::exchange::installExchangeWindows();
  const QDate today = QDate::currentDate();
  const QString name = today.toString("yyyyMMdd") + u8("列表数据.xlsx");
  const QString file = dir.filePath(name);
  // Round 0 writes a new file, round 1 replaces it after a question, and round 2 writes under
  // another name and must ask nothing.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ScriptedPrompter::instance().clear();
    answers = {round == 2 ? dir.filePath("second.xlsx") : file};
    // The second round meets the first's file and replaces it.
    if (round == 1) ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    frmMarcNoSeek seek;
    seek.m_iMarcLibType = 0;
    seek.show();
    seek.subShowOutputCommand();
    ASSERT_TRUE(seek.cmdOutput->isVisible());
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, u8("中国"));
    QApplication::sendEvent(seek.txtValue[0], &press);
    // The action is set up before the click on cmdOutput, because that click does not return until
    // the modal dialog has closed.
    orvelt::test::whenModalShown<frmOutput>([](frmOutput *d) {
      d->optMarcType[1]->click();
      d->cmdOK->click();
    });
    seek.cmdOutput->click();
    // The dialog ran inside the book search's transaction, which must be closed whichever way the
    // export went.
    EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().fileName, name);
    EXPECT_EQ(requests.last().title, u8("保存到工作簿文件"));
    QStringList want = {u8("导出完成")};
    if (round == 1) want.prepend(u8("文件已存在，是否覆盖"));
    EXPECT_EQ(messages(), want);
  }
  // The rows come from the search for 中国, not from the list the fixture left: the last one is
  // 0000000501, where the fixture has 0000000502.
  for (const QString &f : {file, dir.filePath("second.xlsx")}) {
    std::vector<QStringList> rows;
    QString sheet;
    ASSERT_TRUE(readWorkbook(f, &rows, &sheet));
    EXPECT_EQ(sheet, u8("列表数据") + today.toString("yyyyMMdd"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][0], "0000000123");
    EXPECT_EQ(rows[2][0], "0000000124");
    EXPECT_EQ(rows[3][0], "0000000501");
  }
}

TEST_P(OutputDialog, AFailedListExportSaysSoInABox) {
  QDir(dir.path()).mkdir("ro");
  orvelt::test::ReadOnlyPath ro(dir.filePath("ro"));
  // No book search runs in this test, so the summary list it would have made is created by hand.
  createSummaryList(db.d);
  answers = {dir.filePath("ro/l.xlsx")};
  frmOutput dlg;
  dlg.strSelectSql = "SELECT marc_rec_no FROM marc";
  dlg.show();
  dlg.optMarcType[1]->click();
  // Called directly instead of through cmdOK, the export leaves the dialog open, so the test can
  // see that its button works again after the failure.
  dlg.subOutputListToAccess();
  EXPECT_EQ(dlg.lblInfo->text(), u8("发生错误,导出未完成"));
  ASSERT_EQ(messages().size(), 1);
  EXPECT_TRUE(messages()[0].contains(dir.filePath("ro/l.xlsx")));
  EXPECT_TRUE(dlg.cmdOK->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Backends, OutputDialog,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// Set ORVELT_SCREENSHOT to a file prefix to keep a picture of the dialog.
TEST(OutputPictures, TheDialog) {
  frmOutput dlg;
  dlg.iOpenFileType = 2;
  dlg.show();
  QApplication::processEvents();
  // The button's rectangle is mapped into the dialog's coordinates; if the layout outgrew the
  // window, the last button would fall partly outside.
  const QRect r(dlg.cmdCancel->mapTo(&dlg, QPoint(0, 0)), dlg.cmdCancel->size());
  EXPECT_TRUE(dlg.rect().contains(r));
  const QString prefix = qEnvironmentVariable("ORVELT_SCREENSHOT");
  if (!prefix.isEmpty()) {
    EXPECT_TRUE(dlg.grab().save(prefix + "-frmOutput.png", "PNG"));
  }
}

}  // namespace
