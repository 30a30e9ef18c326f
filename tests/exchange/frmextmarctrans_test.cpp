// The import manager, the new-batch dialog and the type dialog driven
// through their controls, offscreen, with the scripted prompter and file
// dialog, on SQLite and PostgreSQL.

#include "importfixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <optional>

#include "common/codetables.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/ui/filedialog.h"
#include "common/ui/progress.h"
#include "common/windowglobals.h"
#include "exchange/frmextmarctrans.h"
#include "exchange/frmmarctypesel.h"
#include "exchange/frmnewmarcbatch.h"
#include "exchange/open.h"
#include "marc/baseparam.h"
#include "marc/marcidxparam.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "support/eightbitrecords.h"
#include "support/faultvfs.h"
#include "support/pgproxy.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace importtest;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::test::whenModalShown;

namespace {

// With ORVELT_SCREENSHOT_DIR set (a run under Xvfb), the window as it is
// now, as docs/screenshots/<name>.png there.
void shot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty() || !w) return;
  QApplication::processEvents();
  w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

class ImportWindows : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = QStringLiteral("ROOT");
    g_intSubIdRep = '$';
    ScriptedPrompter::instance().clear();
    orvelt::userSettings()->remove(QStringLiteral("frmMarcTypeSel"));
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &) {
      orvelt::ui::FileDialogAnswer a;
      if (!answers.isEmpty()) a.fileName = answers.takeFirst();
      a.filterIndex = 1;
      return a;
    });
  }
  void TearDown() override {
    orvelt::ui::setFileDialogRunner({});
    frmMarcTypeSel::unloadInstance();
    if (w) {
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);
      w->cmdExit_Click();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_intSubIdRep = 31;
    db.reset();
  }
  frmExtMarcTrans *open() {
    w = orvelt::exchange::openExtMarcTrans();
    return w;
  }
  QStringList boxes() const {
    QStringList t;
    for (const auto &a : ScriptedPrompter::instance().asked) t << a.request.text;
    return t;
  }
  QStringList listRows() const {
    QStringList out;
    for (int r = 1; r < w->spdBatch->rows(); ++r) out << w->spdBatch->textMatrix(r, 1);
    return out;
  }
  // A new import through the two dialogs, as a cataloguer does it.
  // code: the encoding choice, 0 GBK, 1 Unicode, 2 MARC-8, 3 Latin-1.
  void newImport(const QString &batch, const QString &file, int code = 0) {
    whenModalShown<frmNewMarcBatch>([&, batch, file, code](frmNewMarcBatch *d) {
      QTest::keyClicks(d->txtbatch, batch);
      d->txtSource->setText(u8("书商甲"));  // typed through an input method
      answers = {file};
      QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
      if (code) QTest::mouseClick(d->optCode[code], Qt::LeftButton);
      shot(d, "frmNewMarcBatch");
      QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdNew, Qt::LeftButton);
  }
  void store(std::function<void(frmMarcTypeSel *)> choose = {}) {
    whenModalShown<frmMarcTypeSel>([choose](frmMarcTypeSel *d) {
      if (choose) choose(d);
      shot(d, "frmMarcTypeSel");
      QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdOk, Qt::LeftButton);
  }
  void enter(const QString &text) {
    w->txtIndex->clear();
    QTest::keyClicks(w->txtIndex, text);
    QTest::keyClick(w->txtIndex, Qt::Key_Return);
  }
  void batchRow(const char *no, const char *date) {
    ASSERT_EQ(LIB_DB_CallProc(QStringLiteral("insert_input_batch '%1','s','%2','ROOT',''")
                                  .arg(QLatin1String(no), QLatin1String(date))),
              0);
  }

  orvelt::test::TempHome home;  // its LOG folder takes the daily log
  std::unique_ptr<orvelt::test::TestDatabase> db;
  QTemporaryDir dir;
  QStringList answers;
  QPointer<frmExtMarcTrans> w;
};

TEST_P(ImportWindows, AFileIsReadBrowsedStoredAndItsBatchDeleted) {
  QByteArray broken = gbkRecord(cnFields(9));
  broken.replace(12, 5, "ab#de");
  const QByteArray bytes = gbkRecord(cnFields(1)) + gbkRecord(cnFields(2)) + "\r\n" + broken +
                           "\r\n" + gbkRecord(cnFields(3)) + "\r\n";
  const QString file = writeFile(dir, bytes);
  ASSERT_TRUE(open());
  EXPECT_FALSE(w->fraMarc->isEnabled());
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // SBM003: read on
  newImport(" B1", file);
  ASSERT_EQ(w->state(), frmExtMarcTrans::State::Pending);
  EXPECT_EQ(boxes().size(), 2);
  EXPECT_EQ(w->lblCount->text(), u8("记录数[3]"));
  EXPECT_TRUE(w->txtMarc->toPlainText().startsWith("001F1\n")) << w->txtMarc->toPlainText().toStdString();
  EXPECT_FALSE(w->btnPrevious->isEnabled());
  EXPECT_TRUE(w->btnNext->isEnabled());
  EXPECT_FALSE(w->spdBatch->isEnabled());
  EXPECT_FALSE(w->cmdNew->isEnabled());
  EXPECT_EQ(listRows(), QStringList{" B1"});
  // The bad record's text is in the daily log.
  QFile log(varGetSysValue(15).toString() + QDate::currentDate().toString("yyyy-MM-dd") +
            "_Log.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  const QString logText = gbk::decode(log.readAll());  // the log is in the code page
  EXPECT_TRUE(logText.contains(u8("MARC错误|") + "00")) << logText.toStdString();
  // Beside it, its place in the file (the third record) and why it was refused.
  const QString why = logText.section(u8("MARC错误原因|"), 1).section(u'\n', 0, 0);
  EXPECT_TRUE(why.startsWith(u8("第3条记录："))) << logText.toStdString();
  EXPECT_GT(why.size(), QString(u8("第3条记录：")).size() + 1) << why.toStdString();

  store();
  EXPECT_EQ(w->state(), frmExtMarcTrans::State::Idle);
  ASSERT_EQ(boxes().size(), 3);
  EXPECT_EQ(boxes()[2], u8("转入完毕：3条记录转入批次 B1。"));
  EXPECT_EQ(listRows(), QStringList{" B1"});
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch = ' B1'"), 3);

  // Browsing the stored batch, in import order.
  w->spdBatch_Click(1, 1);
  EXPECT_EQ(w->lblCount->text(), u8("记录数[3]"));
  const QStringList lines = w->txtMarc->toPlainText().split('\n');
  EXPECT_EQ(lines.value(0), "001F1");
  EXPECT_EQ(lines.value(2), u8("2001 $a采访书名1$Acai fang"));
  // With the default display code, a control character, the delimiter
  // shows as a mark, not as the box a font draws for 0x1F.
  g_intSubIdRep = 31;
  w->spdBatch_Click(1, 1);
  EXPECT_EQ(w->txtMarc->toPlainText().split('\n').value(2), u8("2001 ▼a采访书名1▼Acai fang"));
  g_intSubIdRep = '$';
  w->spdBatch_Click(1, 1);
  shot(w, "frmExtMarcTrans");
  enter("0");
  EXPECT_EQ(w->currentIndex(), 0);
  enter("99");
  EXPECT_EQ(w->currentIndex(), 2);
  EXPECT_TRUE(w->txtMarc->toPlainText().startsWith("001F3"));
  EXPECT_FALSE(w->btnNext->isEnabled());
  EXPECT_TRUE(w->btnPrevious->isEnabled());
  QTest::keyClicks(w->txtIndex, "x");  // the mask takes digits only
  EXPECT_EQ(w->txtIndex->text(), "3");

  w->spdBatch->selectRange(1, 1, 1, 5);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
  EXPECT_TRUE(listRows().isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 0);
  EXPECT_EQ(column("SELECT data2 FROM log_detl WHERE log_type = '20013'"), QStringList{" B1"});
}

TEST_P(ImportWindows, ThreeSelectedBatchesAreDeletedEachWithItsLogRow) {
  for (const char *b : {"A", "B", "C", "D"}) batchRow(b, "2024-01-01");
  ASSERT_TRUE(open());
  EXPECT_EQ(listRows(), (QStringList{"A", "B", "C", "D"}));
  EXPECT_TRUE(w->cmdDelete->isEnabled());
  // A batch whose records went elsewhere shows nothing to browse.
  w->spdBatch_Click(1, 2);
  EXPECT_TRUE(w->txtMarc->toPlainText().isEmpty());
  EXPECT_FALSE(w->btnFirst->isEnabled());
  EXPECT_FALSE(w->fraMarc->isEnabled());
  w->spdBatch->selectRange(1, 1, 3, 5);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdDelete_Click();
  EXPECT_EQ(listRows(), QStringList{"D"});
  EXPECT_EQ(column("SELECT data2 FROM log_detl WHERE log_type = '20013' ORDER BY data2"),
            (QStringList{"A", "B", "C"}));
}

TEST_P(ImportWindows, CancelInTheProgressWindowKeepsWhatWasStored) {
  QByteArray bytes;
  for (int i = 0; i < 300; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  ASSERT_TRUE(open());
  newImport("HALF", writeFile(dir, bytes));
  ASSERT_EQ(w->recordCount(), 300);
  // The progress window's cancel, pressed once a hundred are stored.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (count("SELECT count(*) FROM asord_marc") < 100) return;
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *rate = qobject_cast<frmShowRate *>(top); rate && rate->isVisible()) {
        poll.stop();
        shot(rate, "frmExtMarcTrans-progress");
        rate->cmdCancel->click();
      }
  });
  poll.start(0);
  store();
  EXPECT_EQ(w->state(), frmExtMarcTrans::State::Idle);
  EXPECT_EQ(listRows(), QStringList{"HALF"});
  const qint64 stored = count("SELECT count(*) FROM asord_marc WHERE input_batch = 'HALF'");
  EXPECT_GE(stored, 100);
  EXPECT_LT(stored, 300);
  // The closing message says how far the import got.
  EXPECT_TRUE(boxes().contains(u8("您已选择退出转入,可在适当时候再次执行!\n已转入%1条记录，共300条。")
                                   .arg(stored)))
      << boxes().join('|').toStdString();
}

// An import cancelled midway and the same file imported again: the records
// the first run stored are found in the pool and, as the question's default
// has it, skipped; every record of the file is there once, and each run's
// workload and log count what it stored.
TEST_P(ImportWindows, ACancelledImportRunAgainStoresEachRecordOnce) {
  QByteArray bytes;
  for (int i = 0; i < 50; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  const QString file = writeFile(dir, bytes);
  ASSERT_TRUE(open());
  newImport("FIRST", file);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (count("SELECT count(*) FROM asord_marc") < 20) return;
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *rate = qobject_cast<frmShowRate *>(top); rate && rate->isVisible()) {
        poll.stop();
        rate->cmdCancel->click();
      }
  });
  poll.start(0);
  store();
  const qint64 first = count("SELECT count(*) FROM asord_marc WHERE input_batch = 'FIRST'");
  ASSERT_GE(first, 20);
  ASSERT_LT(first, 50);
  ASSERT_EQ(w->state(), frmExtMarcTrans::State::Idle);

  ScriptedPrompter::instance().clear();
  newImport("AGAIN", file);
  store();
  const QStringList asked = boxes();
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_EQ(asked[0], u8("文件中有%1条记录已在采访库中（内容相同）。\n确定：跳过这些记录；取消：再次转入。")
                          .arg(first));
  EXPECT_TRUE(asked.contains(u8("转入完毕：%1条记录转入批次AGAIN。").arg(50 - first)));
  EXPECT_TRUE(asked.contains(u8("已跳过已在采访库中的记录%1条。").arg(first)));
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 50);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch = 'AGAIN'"), 50 - first);
  // One record per record of the file.
  EXPECT_EQ(count("SELECT count(DISTINCT m_title) FROM asord_marc"), 50);
  EXPECT_EQ(column("SELECT data2, data3 FROM log_detl WHERE log_type = '20012' ORDER BY data2"),
            (QStringList{"AGAIN|" + QString::number(50 - first), "FIRST|" + QString::number(first)}));
  EXPECT_EQ(count("SELECT sum(volume) FROM wkr_job_qty WHERE job_type = '212'"), 50);
}

// The disk refuses every write, or the connection drops, once ten records
// are stored: the import stops with the progress window closed and the
// manager enabled and still pending; what was committed stays tied to the
// batch, and a second 转入 is refused by the batch key.
TEST_P(ImportWindows, ADatabaseFailureMidImportClosesTheProgressAndStaysPending) {
  QByteArray bytes;
  for (int i = 0; i < 30; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  std::optional<orvelt::test::FaultVfs> faults;
  std::optional<orvelt::test::PgProxy> proxy;
  LIB_DB_Disconnect();
  if (GetParam() == Backend::SQLite) {
    faults.emplace();  // before the connection: it goes through it
  } else {
    proxy.emplace(orvelt::test::postgresConnInfo());
    ASSERT_TRUE(proxy->ok());
    g_strDbName = proxy->connInfo(db->dsn());
  }
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  ASSERT_TRUE(open());
  newImport("CUT", writeFile(dir, bytes));
  ASSERT_EQ(w->recordCount(), 30);
  QTimer poll;
  bool progressShown = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget *top : QApplication::topLevelWidgets())
      if (qobject_cast<frmShowRate *>(top) && top->isVisible()) progressShown = true;
    if (count("SELECT count(*) FROM asord_marc") < 10) return;
    poll.stop();
    if (faults) faults->arm(orvelt::test::IoKind::Write, 1, true);
    if (proxy) proxy->cutAt(1);
  });
  poll.start(0);
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);  // no reconnecting
  store();
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(poll.isActive()) << "the import ended before the fault";
  EXPECT_FALSE(boxes().isEmpty()) << "the failure was not reported";
  for (const QString &box : boxes()) EXPECT_FALSE(box.startsWith(u8("转入完毕："))) << box.toStdString();
  for (QWidget *top : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<frmShowRate *>(top) && top->isVisible()) << "progress left open";
  EXPECT_TRUE(w->isEnabled());
  EXPECT_EQ(w->state(), frmExtMarcTrans::State::Pending);
  EXPECT_TRUE(w->cmdOk->isEnabled());
  EXPECT_FALSE(w->cmdNew->isEnabled());

  if (faults) faults->disarm();
  LIB_DB_Disconnect();
  faults.reset();
  g_strDbName = db->dsn();
  ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  const qint64 stored = count("SELECT count(*) FROM asord_marc");
  EXPECT_GE(stored, 10);
  EXPECT_LT(stored, 30);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch = 'CUT' AND input_flag = '0'"),
            stored);
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_data WHERE asord_marc_rec_no NOT IN (SELECT "
                  "asord_marc_rec_no FROM asord_marc)"),
            0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc_idx WHERE asord_marc_rec_no NOT IN (SELECT "
                  "asord_marc_rec_no FROM asord_marc)"),
            0);
  // Pending still: 转入 again goes on with the same batch where the failure
  // stopped it, and says so; the records stored before are not stored twice.
  ScriptedPrompter::instance().clear();
  store();
  EXPECT_FALSE(boxes().contains(u8("批次号重复!"))) << boxes().join('|').toStdString();
  EXPECT_EQ(boxes().value(0), u8("批次CUT已转入前%1条记录，现从第%2条继续转入。")
                                  .arg(stored)
                                  .arg(stored + 1))
      << boxes().join('|').toStdString();
  EXPECT_TRUE(boxes().contains(u8("转入完毕：%1条记录转入批次CUT。").arg(30 - stored)))
      << boxes().join('|').toStdString();
  EXPECT_EQ(w->state(), frmExtMarcTrans::State::Idle);
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch = 'CUT'"), 30);
  // Each record of the file once: their titles tell them apart.
  EXPECT_EQ(count("SELECT count(DISTINCT m_title) FROM asord_marc"), 30);
}

// A cancel whose list cannot be read again leaves nothing pending: 转入
// stores no empty batch.
TEST_P(ImportWindows, ACancelWhoseListCannotBeReadLeavesNothingToStore) {
  QByteArray bytes;
  for (int i = 0; i < 3; ++i) bytes += gbkRecord(cnFields(i)) + "\r\n";
  ASSERT_TRUE(open());
  newImport("LOST", writeFile(dir, bytes));
  ASSERT_EQ(w->state(), frmExtMarcTrans::State::Pending);
  ASSERT_TRUE(w->cmdOk->isEnabled());
  ASSERT_TRUE(LIB_DB_Connection()->execute("ALTER TABLE input_batch RENAME TO input_batch_gone"));
  ScriptedPrompter::instance().clear();
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(boxes().isEmpty()) << "the failed reload was not reported";
  ASSERT_TRUE(LIB_DB_Connection()->execute("ALTER TABLE input_batch_gone RENAME TO input_batch"));
  EXPECT_EQ(w->state(), frmExtMarcTrans::State::Idle);
  EXPECT_FALSE(w->cmdOk->isEnabled());
  EXPECT_FALSE(w->cmdCancel->isEnabled());
  EXPECT_TRUE(w->cmdNew->isEnabled());
  ScriptedPrompter::instance().clear();
  w->cmdOK_Click();
  for (const QString &box : boxes()) EXPECT_FALSE(box.startsWith(u8("转入完毕："))) << box.toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM input_batch"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc"), 0);
}

TEST_P(ImportWindows, EnterAfterADamagedRecordReadsOnAndTheEndCountsEveryRecord) {
  auto broken = [](int n) {
    QByteArray b = gbkRecord(cnFields(n));
    b.replace(12, 5, "ab#de");
    return b;
  };
  QByteArray bytes;
  for (int n = 1; n <= 6; ++n)
    bytes += (n == 2 || n == 4 ? broken(n) : gbkRecord(cnFields(n))) + "\r\n";
  const QString file = writeFile(dir, bytes);
  ASSERT_TRUE(open());
  // Enter at each question: its default reads on.
  newImport("B1", file);
  QList<orvelt::PromptRequest> questions;
  for (const auto &a : ScriptedPrompter::instance().asked)
    if (a.request.type == u'S') questions << a.request;
  ASSERT_EQ(questions.size(), 2);
  for (const auto &q : questions) EXPECT_EQ(q.defaultAnswer, orvelt::AnswerOk);
  EXPECT_EQ(w->lblCount->text(), u8("记录数[4]"));
  EXPECT_EQ(boxes().last(), u8("读入4条记录，2条格式错误未读入（已写入日志）。"));

  // Cancel at the first: what was read, what was refused, what was left.
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  newImport("B2", file);
  EXPECT_EQ(w->lblCount->text(), u8("记录数[1]"));
  EXPECT_EQ(boxes().last(), u8("读入1条记录，1条格式错误未读入（已写入日志），其后4条记录未读。"));

  // The end of the import says how many went in.
  store();
  EXPECT_EQ(boxes().last(), u8("转入完毕：1条记录转入批次B2。"));
}

// A USMARC file of MARC-8: read as GBK its letters would change, which is
// asked about; read as MARC-8 it is shown and stored with them.
TEST_P(ImportWindows, AnEightBitUsmarcFileIsReadInItsSetAndAskedAboutAsGbk) {
  const QString file = writeFile(
      dir, eightbit::book(1, eightbit::kTitleMarc8) + eightbit::book(2, eightbit::kTitleMarc8));
  ASSERT_TRUE(open());
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  newImport("G1", file);
  EXPECT_EQ(w->state(), frmExtMarcTrans::State::Idle);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains(gbk::decode(eightbit::kTitleMarc8))) << boxes()[0].toStdString();
  EXPECT_TRUE(listRows().isEmpty());

  ScriptedPrompter::instance().clear();
  newImport("M1", file, 2);
  ASSERT_EQ(w->state(), frmExtMarcTrans::State::Pending);
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'|').toStdString();
  EXPECT_EQ(w->lblCount->text(), u8("记录数[2]"));
  EXPECT_TRUE(w->txtMarc->toPlainText().contains(u8("Strækøvelser")));
  store();
  EXPECT_EQ(listRows(), QStringList{"M1"});
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch = 'M1'"), 2);
  // Browsed from the database.
  w->spdBatch_Click(1, 1);
  EXPECT_TRUE(w->txtMarc->toPlainText().contains(u8("Strækøvelser")))
      << w->txtMarc->toPlainText().toStdString();
}

TEST_P(ImportWindows, AFileThatCannotBeReadIsNamedAndNothingIsPending) {
  ASSERT_TRUE(open());
  g_strMarcFileName = dir.path();  // a folder: it opens as no file does
  g_blnMarcFileUnicode = false;
  EXPECT_LT(w->intReadMarcFile(), 0);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains(QDir::toNativeSeparators(dir.path()))) << boxes()[0].toStdString();
}

TEST_P(ImportWindows, TheNewBatchDialogWantsANumberAndAnExistingFile) {
  ASSERT_TRUE(open());
  for (bool unicode : {true, false}) {
    whenModalShown<frmNewMarcBatch>([&](frmNewMarcBatch *d) {
      EXPECT_TRUE(d->optCode[0]->isChecked());
      EXPECT_TRUE(d->txtbatch->text().isEmpty());
      QTest::keyClicks(d->txtbatch, "   ");
      QTest::keyClicks(d->txtFileName, "  ");
      EXPECT_FALSE(d->cmdOk->isEnabled());
      QTest::keyClicks(d->txtbatch, "N1");
      QTest::keyClicks(d->txtFileName, "missing.iso");
      EXPECT_TRUE(d->cmdOk->isEnabled());
      QTest::mouseClick(d->cmdOk, Qt::LeftButton);
      EXPECT_TRUE(d->isVisible());
      d->txtFileName->setText(writeFile(dir, gbkRecord(cnFields(1)) + "\r\n"));
      d->optCode[1]->setChecked(unicode);
      if (unicode)
        QTest::mouseClick(d->cmdOk, Qt::LeftButton);
      else
        QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    });
    w->cmdNew_Click();
    EXPECT_TRUE(boxes().contains(u8("文件不存在!")));
    if (unicode) {
      EXPECT_TRUE(g_blnDlgOK);
      EXPECT_TRUE(g_blnMarcFileUnicode);
      EXPECT_EQ(w->state(), frmExtMarcTrans::State::Pending);
      w->cmdCancel_Click();
      EXPECT_TRUE(listRows().isEmpty());
    } else {
      EXPECT_FALSE(g_blnDlgOK);
      EXPECT_EQ(w->state(), frmExtMarcTrans::State::Idle);
    }
  }
}

TEST_P(ImportWindows, TheTypeDialogRemembersItsChoicesForTheRunAndAfterARestart) {
  ASSERT_GE(g_arrDocType.lngRecordCount, 3);
  ASSERT_GE(g_arrLanguage.lngRecordCount, 2);
  ASSERT_GE(g_arrCountry.lngRecordCount, 4);
  frmMarcTypeSel *d = frmMarcTypeSel::instance();
  auto show = [&](std::function<void()> body, bool ok) {
    whenModalShown<frmMarcTypeSel>([&](frmMarcTypeSel *t) {
      body();
      QTest::mouseClick(ok ? t->cmdOK : t->cmdCancel, Qt::LeftButton);
    });
    return d->showModal(nullptr);
  };
  EXPECT_TRUE(show(
      [&] {
        EXPECT_TRUE(d->optMarcType[0]->isChecked());
        EXPECT_EQ(d->cboDocType->currentIndex(), 0);
        EXPECT_EQ(d->cboLang->currentIndex(), 0);
        EXPECT_EQ(d->cboCountry->currentIndex(), 2);
        d->optMarcType[1]->setChecked(true);
        d->cboDocType->setCurrentIndex(2);
        d->cboLang->setCurrentIndex(1);
        d->cboCountry->setCurrentIndex(3);
      },
      true));
  EXPECT_EQ(d->marcType(), "U");
  EXPECT_EQ(d->docTypeCode(), g_arrDocType.text(0, 2));
  EXPECT_EQ(d->countryCode(), g_arrCountry.text(0, 3));
  // The same run: every choice as it was left; Cancel still remembers.
  EXPECT_FALSE(show(
      [&] {
        EXPECT_TRUE(d->optMarcType[1]->isChecked());
        EXPECT_EQ(d->cboLang->currentIndex(), 1);
        EXPECT_EQ(d->cboCountry->currentIndex(), 3);
        d->cboDocType->setCurrentIndex(1);
      },
      false));
  EXPECT_FALSE(g_blnDlgOK);
  // A restart: the format and document type stored, language and country anew.
  frmMarcTypeSel::unloadInstance();
  d = frmMarcTypeSel::instance();
  EXPECT_TRUE(show(
      [&] {
        EXPECT_TRUE(d->optMarcType[1]->isChecked());
        EXPECT_FALSE(d->optMarcType[0]->isChecked());
        EXPECT_EQ(d->cboDocType->currentIndex(), 1);
        EXPECT_EQ(d->cboLang->currentIndex(), 0);
        EXPECT_EQ(d->cboCountry->currentIndex(), 2);
      },
      true));
}

TEST_P(ImportWindows, ShortAndEmptyCodeTablesAreMet) {
  const typSelectResult keep = g_arrCountry, keepLang = g_arrLanguage;
  g_arrCountry.lngRecordCount = 1;
  g_arrLanguage.lngRecordCount = 0;
  frmMarcTypeSel *d = frmMarcTypeSel::instance();
  whenModalShown<frmMarcTypeSel>([&](frmMarcTypeSel *t) {
    EXPECT_EQ(t->cboCountry->currentIndex(), 0);
    EXPECT_EQ(t->cboLang->count(), 0);
    EXPECT_FALSE(t->cmdOK->isEnabled());
    QTest::mouseClick(t->cmdCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(d->showModal(nullptr));
  g_arrCountry = keep;
  g_arrLanguage = keepLang;
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].contains(u8("语种代码")));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportWindows,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
