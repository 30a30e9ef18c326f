// The acceptance window driven offscreen: the preview, the run, the log
// viewer, the batch delete and the settings kept per worker.

#include "accepttest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "acquisition/frmcheckauto.h"
#include "common/ui/filedialog.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"

namespace accepttest {
namespace {

namespace acq = orvelt::acquisition;
using orvelt::AnswerCancel;
using orvelt::AnswerOk;
using orvelt::PromptAnswer;

// With ORVELT_SCREENSHOT_DIR set (a run under Xvfb), the window as <name>.png.
void shot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  w->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

class CheckAuto : public AcceptDb {
 protected:
  void SetUp() override {
    AcceptDb::SetUp();
    g_arrUserLocation = g_arrLocation;
    // The worker's kept values as a first use finds them.
    const QString s = QStringLiteral("frmCheckAuto");
    orvelt::saveSetting(s, "txtPropField", "906");
    orvelt::saveSetting(s, "txtCallnoSplit", "-");
    for (int i = 0; i < acq::AcceptBoxCount; ++i)
      orvelt::saveSetting(s, QStringLiteral("txtSubField%1").arg(i), QString());
    orvelt::saveSetting(s, "chkDelField", "1");
    orvelt::saveSetting(s, "chkSaveMarc", "0");
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      filters << r.filter;
      return orvelt::ui::FileDialogAnswer{files.isEmpty() ? QString() : files.takeFirst(), 1};
    });
    acq::setAcceptLogOpener([this](const QString &p) { opened << p; });
    open();
  }
  void TearDown() override {
    delete w;
    orvelt::ui::setFileDialogRunner({});
    acq::setAcceptLogOpener({});
    AcceptDb::TearDown();
  }
  void open() {
    w = new frmCheckAuto;
    w->resize(1000, 700);
    w->show();
  }
  void reopen() {
    w->close();
    delete w;
    open();
  }
  void setBoxes(const QStringList &codes) {
    for (int i = 0; i < acq::AcceptBoxCount; ++i) w->txtSubField[i]->setText(codes.value(i));
  }
  // Chooses the file through 浏览..., which previews record 1.
  void choose(const QStringList &lines) {
    writeFile(req.fileName, lines, false);
    files << req.fileName;
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
  }
  QPointer<frmCheckAuto> w;
  QStringList files, filters, opened;
};

TEST_P(CheckAuto, PreviewStepsThroughTheFile) {
  setBoxes({"b", "a", "c", "", "e"});
  const QString r1 = iso("C", cn("P1", {"$aA1$bB1$cI1$e5", "$aA2$bB2$cI1"})),
                r2 = iso("C", cn("P2", {"$aA3"})), r3 = iso("C", cn("P3"));
  choose({r1 + r2, r3});
  EXPECT_EQ(filters.value(0), u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 "
                                 "(*.iso)|*.iso|任意文件 (*.*)|*.*"));
  EXPECT_EQ(w->m_intPreviewNo, 1);
  EXPECT_TRUE(w->txtMarc->toPlainText().contains("P1"));
  // Copies open at the lowest lower-case code, here box 1's "a".
  ASSERT_EQ(w->spdProject->rows(), 3);
  EXPECT_EQ(w->spdProject->textMatrix(1, 1), "B1");
  EXPECT_EQ(w->spdProject->textMatrix(1, 2), "A1");
  EXPECT_EQ(w->spdProject->textMatrix(1, 5), "5");
  EXPECT_TRUE(w->spdProject->isColHidden(4));
  EXPECT_FALSE(w->spdProject->isColHidden(3));
  shot(w, "frmCheckAuto-preview");

  QTest::mouseClick(w->cmdPrevious, Qt::LeftButton);
  EXPECT_EQ(w->m_intPreviewNo, 1);
  QTest::mouseClick(w->cmdNext, Qt::LeftButton);
  QTest::mouseClick(w->cmdNext, Qt::LeftButton);
  EXPECT_EQ(w->m_intPreviewNo, 3);
  EXPECT_TRUE(w->txtMarc->toPlainText().contains("P3"));
  QTest::mouseClick(w->cmdNext, Qt::LeftButton);
  EXPECT_EQ(w->m_intPreviewNo, 3);
  EXPECT_TRUE(w->txtMarc->toPlainText().contains("P3"));

  struct Case {
    QStringList lines;
    QList<PromptAnswer> answers;
    int nexts, n;
  };
  const QString bad = QStringLiteral("00000nam  2200000   450 ") + QChar(0x1E) + "x" + QChar(0x1D);
  const QList<Case> cases{
      {{}, {}, 0, 0},
      // An empty record loses the rest of its line.
      {{r1 + QChar(0x1D) + r2, r3}, {}, 2, 2},
      // Cancel at SBM003 reads on from the next line, to the end.
      {{bad + r1, r2}, {AnswerCancel}, 0, 2},
  };
  for (const Case &c : cases) {
    ScriptedPrompter::instance().clear();
    for (PromptAnswer a : c.answers) ScriptedPrompter::instance().answer(a);
    writeFile(req.fileName, c.lines, false);
    QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
    for (int i = 0; i < c.nexts; ++i) QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    EXPECT_EQ(w->m_intPreviewNo, c.n);
    EXPECT_EQ(askedTexts().size(), c.answers.size());
  }
}

TEST_P(CheckAuto, RunDeleteAndLogThroughTheButtons) {
  setBoxes({"a", "b", "c"});
  EXPECT_FALSE(w->cmdOK->isEnabled());
  writeFile(req.fileName, {iso("C", cn("R1", {"$aA1$bB1$cI1", "$aA2$cI1"})) + iso("C", cn("R2"))},
            false);
  // The batch names the log file: "/" is refused as it is typed.
  w->txtBatch->setFocus();
  QTest::keyClicks(w->txtBatch, "B7/");
  EXPECT_EQ(w->txtBatch->text(), "B7");
  EXPECT_TRUE(askedTexts().value(0).contains(u8("验收批次不能包含")));
  w->txtFileName->setText(req.fileName);
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_FALSE(w->cmdPreview->isEnabled());  // a typed name previews nothing
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  const QString log = acq::strAcceptLogPath(QDate::currentDate().toString("yyyy-MM-dd"), "B7");
  EXPECT_EQ(w->lblProgress->text(),
            u8("导入1条MARC,2个财产。日志文件:") + QDir::toNativeSeparators(log));
  EXPECT_EQ(opened, QStringList{log});
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_FALSE(w->cmdStop->isEnabled());
  EXPECT_TRUE(w->cmdCancel->isEnabled());
  shot(w, "frmCheckAuto-run");
  QTest::mouseClick(w->cmdOpenLog, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 2);

  // A preview pressed during the delete is refused.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(AnswerOk);
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);
  EXPECT_EQ(askedTexts(), QStringList{u8("批量删除验收数据？")});
  EXPECT_EQ(w->lblProgress->text(), u8("验收记录成功删除"));
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);

  // A delete pressed while a preview reads the file is refused.
  ScriptedPrompter::instance().clear();
  w->cmdPreview->setEnabled(true);
  QTimer::singleShot(0, w, [this] { w->cmdDel_Click(); });
  QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
  EXPECT_TRUE(askedTexts().isEmpty());

  // A log that is not there.
  w->txtBatch->setText("NEVER");
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(AnswerCancel);
  QTest::mouseClick(w->cmdDel, Qt::LeftButton);  // names the batch, then cancelled
  QTest::mouseClick(w->cmdOpenLog, Qt::LeftButton);
  EXPECT_EQ(askedTexts().value(1), u8("日志文件不存在"));
  EXPECT_EQ(opened.size(), 2);
}

TEST_P(CheckAuto, WorkerSettingsComeBackTheRestTakeDefaults) {
  EXPECT_EQ(w->txtPropField->text(), "906");
  EXPECT_EQ(w->txtCallnoSplit->text(), "-");
  EXPECT_TRUE(w->chkDelField->isChecked());
  EXPECT_FALSE(w->chkSaveMarc->isChecked());
  EXPECT_EQ(w->cboDocType->currentText(), u8("中文图书"));
  EXPECT_EQ(w->cboStatus->currentText(), u8("默认"));
  EXPECT_FALSE(w->fraMatchOrder->isVisible());
  // Inside the main window's area on an 800x600 screen: its menu, tool bar
  // and status bar and the child's own title bar leave about 480 pixels.
  EXPECT_LE(w->minimumSizeHint().width(), 800);
  EXPECT_LE(w->minimumSizeHint().height(), 480);
  w->txtPropField->setText("907");
  setBoxes({"p", "q", "", "", "", "", "", "", "p"});
  w->txtCallnoSplit->setText("_");
  w->chkDelField->setChecked(false);
  w->chkSaveMarc->setChecked(true);
  w->optCode[1]->setChecked(true);
  w->cboStatus->setCurrentIndex(4);
  reopen();
  EXPECT_EQ(w->txtPropField->text(), "907");
  EXPECT_EQ(w->txtSubField[1]->text(), "q");
  EXPECT_EQ(w->txtSubField[8]->text(), "p");
  EXPECT_EQ(w->txtCallnoSplit->text(), "_");
  EXPECT_FALSE(w->chkDelField->isChecked());
  EXPECT_TRUE(w->chkSaveMarc->isChecked());
  EXPECT_TRUE(w->optCode[0]->isChecked());
  EXPECT_EQ(w->cboStatus->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, CheckAuto, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
}  // namespace accepttest
