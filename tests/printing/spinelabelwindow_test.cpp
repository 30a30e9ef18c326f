// The spine-label window driven by its keys, on SQLite and on PostgreSQL:
// F1 by class group or through the print dialog, F2 page by page, the
// state kept between openings, the label printer chosen per job, and the
// web print hand-off opened through a recording browser. Every job goes to
// a PDF file whose pages and labels are read back with poppler's tools
// (call numbers of letters, which the text layer gives back glyph by glyph).

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "common/codetables.h"
#include "common/db.h"
#include "common/encoding.h"
#include "common/environment.h"
#include "common/md5.h"
#include "common/session.h"
#include "common/sitesettings.h"
#include "common/ui/webopener.h"
#include "marc/cataparam.h"
#include "marc/marcfixture.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "printing/cardwindow.h"
#include "printing/core/labelpaper.h"
#include "printing/frmbookmark.h"
#include "printing/open.h"
#include "printing/spinelabelstock.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace orvelt::test;
using namespace orvelt::printing;

namespace {

class SpineLabelWindow : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intInitCataParam(0), 0) << messages().join(u'|').toStdString();
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = QStringLiteral("0012");
    g_strWorkstation = QStringLiteral("PC-1");
    ScriptedPrompter::instance().clear();
    m_saved = cardParams().g_typBookMarkParam;
    // Two labels a page: 190 x 120 mm on A4, the call number printed.
    typBookMarkParam t = a4LabelStock(10);
    t.dblWidth = 190;
    t.dblHeight = 120;
    t.arrPrintItem[1] = {1, 120, 100, 0, 0, u8("宋体"), 10};
    t.intCallNoStop = 1;
    cardParams().g_typBookMarkParam = t;
    setCardSetting("BookMarkPrinter", u8("书标机"));
    setCardSetting("BookMarkWebPrint", "0");
    frmBookMark::setPrintDialogRunner([this](QPrinter &, QWidget *) {
      ++dialogs;
      return true;
    });
    bookMarkShared() = BookMarkShared{};
    marc = storeRecord();
  }
  void TearDown() override {
    frmBookMark::setPrintDialogRunner(nullptr);
    frmBookMark::setLetterSource(nullptr);
    orvelt::ui::setWebOpener(nullptr);
    QFile::remove(strSiteIniPath());
    bookMarkShared() = BookMarkShared{};
    cardParams().g_typBookMarkParam = m_saved;
    ScriptedPrompter::instance().clear();
    db.reset();
    g_strWorkerNo.clear();
    g_strWorkstation.clear();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
  }

  QString storeRecord() {
    typMarcRecord r = marctest::record({{"200", u8("1 $a甲书")}}, 0, "C");
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  // A label queue of copies of one record, one per call number, in the
  // order given.
  QVector<typQueueEntry> queue(const QStringList &callNos) {
    QVector<typQueueEntry> q;
    for (const QString &c : callNos) {
      const QString prop = QStringLiteral("P%1").arg(++m_props, 4, 10, QChar(u'0'));
      EXPECT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, "
                                              "bar_code, call_no) VALUES (%1, %2, %3, %4)")
                                   .arg(strSqlQuote(marc), strSqlQuote(prop),
                                        strSqlQuote("B" + prop), strSqlQuote(c))),
                0)
          << g_strErrText.toStdString();
      q.push_back({prop, c});
    }
    return q;
  }
  // Opens the window on the label queue as the print-queue window does.
  void openQueue(const QVector<typQueueEntry> &q, short type) {
    BookMarkShared &s = bookMarkShared();
    s.m_iPrintStart = 1;
    s.m_iMode = SpineLabelQueue;
    s.m_intBeginRow = 1;
    s.m_intBeginCol = 1;
    s.m_iType = type;
    s.source.arrQueue = q;
    open();
  }
  // Opens the window on labels of the record window's table.
  void openTable(const QStringList &callNos) {
    BookMarkShared &s = bookMarkShared();
    s.m_iMode = SpineLabelTable;
    s.source.arrLabelText.clear();
    for (const QString &c : callNos)
      s.source.arrLabelText << QStringList{"", c, "", "", "", "B" + c, "", "", ""};
    s.source.arrLabelText << QStringList(9);
    open();
  }
  void open() {
    w = std::make_unique<frmBookMark>();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  void key(Qt::Key k) { QTest::keyClick(w->vspBookMark, k); }
  // The pages of every job, each job's pages by the call numbers on them.
  QStringList jobs() {
    QStringList out;
    for (int j = 1; j <= printers.jobs(); ++j) {
      const QString info = popplerOutput("pdfinfo", {printers.job(j)});
      const QStringList pages = pdfPages(printers.job(j));
      QStringList labels;
      for (const QString &p : pages) labels << p;
      EXPECT_TRUE(
          info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.size()))))
          << info.toStdString();
      out << labels.join(u'|');
    }
    return out;
  }
  static QString page(const QStringList &callNos) { return glyphText(callNos.join("")); }
  int prompts() const {
    int n = 0;
    for (const auto &a : ScriptedPrompter::instance().asked)
      if (a.request.text == u8("请放好纸张后点击确定开始打印！")) ++n;
    return n;
  }
  QStringList messages() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }

  TempHome home;
  std::unique_ptr<TestDatabase> db;
  PdfPrinters printers{{u8("办公室"), u8("书标机"), u8("卡片机")}, u8("办公室")};
  std::unique_ptr<frmBookMark> w;
  int dialogs = 0;
  QString marc;

 private:
  typBookMarkParam m_saved;
  int m_props = 0;
};

const QStringList kTwoGroups{"I/A", "I/B", "I/C", "K/A", "K/B", "K/C", "K/D", "K/E"};

TEST_P(SpineLabelWindow, F1PrintsByClassGroupOrTheWholeDocumentThroughTheDialog) {
  struct Case {
    const char *name;
    short type;
    QList<orvelt::PromptAnswer> answers;
    int prompts, dialogs;
    QStringList jobs;
  };
  const QString g1 = page({"I/A", "I/B"}) + "|" + page({"I/C"});
  const QString g2 = page({"K/A", "K/B"}) + "|" + page({"K/C", "K/D"}) + "|" + page({"K/E"});
  const QVector<Case> cases{
      {"both groups", 1, {orvelt::AnswerOk, orvelt::AnswerOk}, 2, 0, {g1, g2}},
      {"cancel at the second", 1, {orvelt::AnswerOk, orvelt::AnswerCancel}, 2, 0, {g1}},
      {"cancel at the first", 1, {orvelt::AnswerCancel}, 1, 0, {}},
      {"another order",
       0,
       {},
       0,
       1,
       {page({"I/A", "I/B"}) + "|" + page({"I/C", "K/A"}) + "|" + page({"K/B", "K/C"}) + "|" +
        page({"K/D", "K/E"})}},
  };
  const QVector<typQueueEntry> q = queue(kTwoGroups);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    for (auto a : c.answers) ScriptedPrompter::instance().answer(a);
    const int before = printers.jobs();
    dialogs = 0;
    openQueue(q, c.type);
    EXPECT_EQ(w->pageCount(), c.type ? 5 : 4);
    EXPECT_EQ(bookMarkShared().m_arrGroupEnd, (c.type ? QVector<int>{0, 2, 5} : QVector<int>{0}));
    key(Qt::Key_F1);
    EXPECT_EQ(prompts(), c.prompts);
    EXPECT_EQ(dialogs, c.dialogs);
    QStringList got = jobs().mid(before);
    EXPECT_EQ(got, c.jobs);
    for (int j = before; j < printers.jobs(); ++j) EXPECT_EQ(printers.devices[j], u8("书标机"));
  }
}

TEST_P(SpineLabelWindow, TheTableAfterASortedQueueAndTheNextOpeningLayOutAfresh) {
  // Five groups of one copy, then a source of two groups: two batches.
  openQueue(queue({"A/A", "B/A", "C/A", "D/A", "E/A"}), 1);
  EXPECT_EQ(bookMarkShared().m_arrGroupEnd, (QVector<int>{0, 1, 2, 3, 4, 5}));
  openQueue(queue({"F/A", "G/A"}), 1);
  key(Qt::Key_F1);
  EXPECT_EQ(prompts(), 2);
  EXPECT_EQ(jobs(), (QStringList{page({"F/A"}), page({"G/A"})}));
  // The table is never in call-number order: the type left by the queue
  // makes no groups.
  ScriptedPrompter::instance().clear();
  openTable({"X/A", "Y/A"});
  EXPECT_EQ(bookMarkShared().m_iType, 1);
  key(Qt::Key_F1);
  EXPECT_EQ(prompts(), 0);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(jobs().last(), page({"X/A", "Y/A"}));
}

TEST_P(SpineLabelWindow, F2PrintsOnePagePerPromptUntilCancel) {
  openTable({"AA", "AB", "AC", "AD", "AE"});
  ASSERT_EQ(w->pageCount(), 3);
  key(Qt::Key_F2);
  EXPECT_EQ(prompts(), 3);
  EXPECT_EQ(jobs(), (QStringList{page({"AA", "AB"}), page({"AC", "AD"}), page({"AE"})}));
  EXPECT_EQ(w->currentPage(), 3);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  key(Qt::Key_F2);
  EXPECT_EQ(prompts(), 2);
  EXPECT_EQ(printers.jobs(), 4);
}

TEST_P(SpineLabelWindow, ThePrinterIsChosenPerJob) {
  // Not installed: the default printer, without a message.
  setCardSetting("BookMarkPrinter", u8("不存在"));
  openTable({"AA"});
  EXPECT_EQ(w->device(), u8("办公室"));
  EXPECT_EQ(messages(), QStringList{});
  key(Qt::Key_F2);
  EXPECT_EQ(printers.devices, QStringList{u8("办公室")});
  // Another window's job still goes to its own printer.
  orvelt::ui::PrintJob card(orvelt::ui::strJobPrinter(u8("卡片机")), QSize(8000, 5000), "card");
  EXPECT_TRUE(card.print(1, [](QPainter &, int) {}));
  EXPECT_EQ(printers.devices.last(), u8("卡片机"));
}

// A machine without a printer (this one's own list, or none stood in where
// it has one): the labels are laid out as ever and every job goes to a PDF
// file the cataloguer names, a run of jobs to numbered files beside it.
TEST_P(SpineLabelWindow, WithoutAPrinterTheLabelsGoToPdfFiles) {
  orvelt::ui::PrinterStandIn noPrinter;
  if (!QPrinterInfo::availablePrinters().isEmpty())
    noPrinter.printers = [] { return orvelt::ui::PrinterList{}; };
  orvelt::ui::setPrinterStandIn(noPrinter);
  QTemporaryDir dir;
  QStringList suggested;
  QString answer;
  orvelt::ui::setPdfFileAsker([&](QWidget *, const QString &s) {
    suggested << s;
    return dir.filePath(answer);
  });
  const QScopeGuard reset([] { orvelt::ui::setPdfFileAsker({}); });
  auto pages = [&](const QString &file) { return pdfPages(dir.filePath(file)); };

  answer = "labels.pdf";
  openTable({"AA", "AB", "AC"});
  EXPECT_EQ(messages(), QStringList{});
  EXPECT_EQ(w->device(), orvelt::ui::strPdfPrinterName());
  ASSERT_EQ(w->pageCount(), 2);
  // F1 without class groups: the whole document, the file asked for once
  // and no print dialog in front of it.
  key(Qt::Key_F1);
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(suggested.size(), 1);
  EXPECT_TRUE(suggested[0].endsWith(u8("书标.pdf"))) << suggested[0].toStdString();
  EXPECT_EQ(pages("labels.pdf"), (QStringList{page({"AA", "AB"}), page({"AC"})}));
  // F2: a page a file, one question for the run.
  answer = "page.pdf";
  key(Qt::Key_F2);
  EXPECT_EQ(suggested.size(), 2);
  EXPECT_EQ(pages("page.pdf"), QStringList{page({"AA", "AB"})});
  EXPECT_EQ(pages("page-2.pdf"), QStringList{page({"AC"})});

  // F1 by class group: a file a group.
  answer = "groups.pdf";
  openQueue(queue(kTwoGroups), 1);
  EXPECT_EQ(messages().filter(u8("打印机")), QStringList{});
  key(Qt::Key_F1);
  EXPECT_EQ(suggested.size(), 3);
  EXPECT_EQ(pages("groups.pdf"), (QStringList{page({"I/A", "I/B"}), page({"I/C"})}));
  EXPECT_EQ(pages("groups-2.pdf"),
            (QStringList{page({"K/A", "K/B"}), page({"K/C", "K/D"}), page({"K/E"})}));
  EXPECT_EQ(printers.jobs(), 0);
}

// A queue of forty class groups in call-number order prints forty batches,
// the groups past the thirtieth among them. Letters only: the PDF writer's
// text layer leaves this font's digits out, though it draws them.
TEST_P(SpineLabelWindow, F1PrintsEveryClassGroup) {
  const QString firsts = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  QStringList callNos;
  for (const QChar c : firsts) callNos << QString(c) + "/A";
  openQueue(queue(callNos), 1);
  ASSERT_EQ(w->pageCount(), 40);
  ASSERT_EQ(bookMarkShared().m_arrGroupEnd.size(), 41);
  key(Qt::Key_F1);
  EXPECT_EQ(prompts(), 40);
  ASSERT_EQ(printers.jobs(), 40);
  for (int g = 29; g < 40; ++g)
    EXPECT_EQ(pdfPages(printers.job(g + 1)), QStringList{page({callNos[g]})})
        << g + 1 << ": "
        << popplerOutput("pdftotext", {printers.job(g + 1), "-"}).toStdString();
}

// Opened maximised; shown in its normal state (restored, or where nothing
// maximises it) the page keeps most of the screen, not the preview's few
// pixels.
TEST_P(SpineLabelWindow, ItOpensMaximisedAndOtherwiseKeepsRoomForThePage) {
  SpineLabelSource source;
  source.arrLabelText << QStringList{"", "AA", "", "", "", "BAA", "", "", ""} << QStringList(9);
  bool shown = false;
  orvelt::test::whenModalShown<frmBookMark>([&](frmBookMark *d) {
    shown = true;
    EXPECT_TRUE(d->isMaximized());
    d->close();
  });
  showBookMark(SpineLabelTable, source);
  EXPECT_TRUE(shown);
  openTable({"AA"});
  QApplication::processEvents();
  const QRect room = w->screen()->availableGeometry();
  EXPECT_GE(w->width(), room.width() / 2);
  EXPECT_GE(w->height(), room.height() / 2);
  EXPECT_LE(w->frameGeometry().width(), room.width());
  EXPECT_LE(w->frameGeometry().height(), room.height());
}

TEST_P(SpineLabelWindow, ThirtyByTwentyLabelsFillAnA4PageOfSeventyEight) {
  // 30 x 20 mm labels, margins 10/10/5/5 mm: 6 across and 13 down.
  typBookMarkParam t = a4LabelStock(9);
  t.arrPrintItem[1] = {1, 60, 60, -1, 0, u8("黑体"), 10};
  t.arrPrintItem[5] = {1, 60, 700, 0, 0, u8("宋体"), 8};
  t.intCallNoReturn = 1;
  t.intCenter = 0;
  t.intCenterV = 1;
  cardParams().g_typBookMarkParam = t;
  QStringList callNos;
  for (int i = 1; i <= 79; ++i) callNos << QStringLiteral("I247.5/%1").arg(i);
  openTable(callNos);
  EXPECT_EQ(w->pageCount(), 2);
  EXPECT_EQ(w->layout().arrPages[0].arrLabels.size(), 78);
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty() && GetParam() == Backend::SQLite) {
    w->resize(1000, 760);
    QTest::qWait(300);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/frmBookMark.png")));
  }
}

TEST_P(SpineLabelWindow, TheLabelPaperKeptForTheProgramIsTheJobsPaper) {
  // Too small for one label: only the message, no page.
  ASSERT_EQ(intSelectPaperForm(strCustomPaperName(), u8("书标机"), {}, QSize(10000, 10000), 1), 2);
  openTable({"AA", "AB"});
  EXPECT_EQ(messages(), QStringList{u8("打印机自定义纸张过小，请重新设置。")});
  EXPECT_EQ(w->pageCount(), 0);
  // One label a page on 200 x 140 mm, printed on that paper.
  ScriptedPrompter::instance().clear();
  ASSERT_EQ(intSelectPaperForm(strCustomPaperName(), u8("书标机"), {}, QSize(200000, 140000), 1),
            2);
  openTable({"AA", "AB"});
  EXPECT_EQ(messages(), QStringList{});
  EXPECT_EQ(w->pageCount(), 2);
  key(Qt::Key_F2);
  ASSERT_EQ(printers.jobs(), 2);
  EXPECT_TRUE(popplerOutput("pdfinfo", {printers.job(1)}).contains("567 x 397 pts"))
      << popplerOutput("pdfinfo", {printers.job(1)}).toStdString();
  // Other printing keeps its own paper.
  orvelt::ui::PrintJob card(orvelt::ui::strJobPrinter(u8("卡片机")), QSize(8000, 5000), "card");
  EXPECT_TRUE(card.print(1, [](QPainter &, int) {}));
  EXPECT_TRUE(popplerOutput("pdfinfo", {printers.job(3)}).contains("400 x 250 pts"));
}

TEST_P(SpineLabelWindow, F3OpensTheWebPrintAddress) {
  setCardSetting("BookMarkWebPrint", "1");
  const QString base = "https://print.example/svc/meta";
  setCardSetting("BookMarkWebPrintUrl", base);
  QStringList opened;
  orvelt::ui::setWebOpener([&](const QUrl &u) {
    opened << QString::fromUtf8(u.toEncoded());
    return true;
  });
  int letter = 0;
  frmBookMark::setLetterSource([&] { return letter++ % 26; });
  // Not configured: nothing opens, and the user is told.
  openTable({"I/A", "K/A"});
  EXPECT_EQ(w->windowTitle(), u8("书标打印(按F1键打印,F2键逐页打印,F3键调用打印)"));
  key(Qt::Key_F3);
  EXPECT_EQ(opened, QStringList{});
  EXPECT_EQ(messages(), QStringList{u8("书标网络打印尚未配置。")});

  QDir().mkpath(QFileInfo(strSiteIniPath()).path());
  QFile f(strSiteIniPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[Site]\r\nBookMarkWebProof1=ab#de\r\nBookMarkWebProof2=xy9zw\r\n");
  f.close();
  letter = 0;
  key(Qt::Key_F3);
  key(Qt::Key_F3);
  ASSERT_EQ(opened.size(), 2);
  const QString meta = bookMarkShared().m_MetaBookMark;
  EXPECT_EQ(meta, ",,I/A,BI/A;,,K/A,BK/A;");
  const QString token = QString::fromLatin1(
      QCryptographicHash::hash("ab#deABCDEFxy9zw", QCryptographicHash::Md5).toHex());
  EXPECT_EQ(opened[0], base + "/markLogin?token=" + token +
                           "&rs=ABCDEF&data=" + QString::fromLatin1(meta.toUtf8().toBase64()));
  const QUrlQuery q0{QUrl(opened[0])}, q1{QUrl(opened[1])};
  EXPECT_EQ(q1.queryItemValue("rs"), "GHIJKL");
  EXPECT_NE(q0.queryItemValue("token"), q1.queryItemValue("token"));
  EXPECT_EQ(q0.queryItemValue("data"), q1.queryItemValue("data"));
  EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(opened[0].section("&data=", 1).toLatin1())),
            meta);

  // The limit: 14000 characters open, 14001 show the message.
  const QString rs = "MNOPQR";
  const int fixed = int(strWebPrintAddress(base, meta, rs).size() - base.size());
  for (int extra : {0, 1}) {
    ScriptedPrompter::instance().clear();
    opened.clear();
    letter = 12;
    setCardSetting("BookMarkWebPrintUrl",
                   "https://print.example/" + QString(14000 + extra - fixed - 22, u'a'));
    key(Qt::Key_F3);
    EXPECT_EQ(opened.size(), extra ? 0 : 1) << extra;
    EXPECT_EQ(messages(), extra ? QStringList{u8("达到打印上限，请减少书标数量")} : QStringList{});
  }
  // Switched off: nothing.
  setCardSetting("BookMarkWebPrint", "0");
  opened.clear();
  key(Qt::Key_F3);
  EXPECT_EQ(opened, QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Backends, SpineLabelWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
