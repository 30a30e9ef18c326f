// The Z39.50 search of a record window of load mode 1 against real peers on
// both backends: the local hits first, then each target's rows in turn,
// each failing target said and passed; the full record; the close that
// waits a moment for the connections and leaves nothing behind.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressBar>
#include <QThread>

#include <atomic>
#include <memory>

#include "common/settingsregistry.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/messageboxprompter.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/core/upload.h"
#include "remote/core/z39client.h"
#include "remote/core/z39config.h"
#include "remote/core/z39search.h"
#include "remote/z39download.h"
#include "reports/frmflexprint.h"
#include "reports/open.h"
#include "reports/reportstest.h"
#include "support/blockedgaps.h"
#include "support/ui/pdfprinter.h"
#include "support/whenmodal.h"
#include "support/z39peers.h"
#include "support/z39servers.h"

using namespace rwtest;
using orvelt::test::waitUntil;

namespace {

// The client threads alive (each is named so).
int threadCount() {
  int n = 0;
  const QDir tasks("/proc/self/task");
  for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(t + "/comm"));
    if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith("z39client")) ++n;
  }
  return n;
}

// The fixture record the scripted targets send, as GBK and as UTF-16,
// its leader marking level 3.
QString fixtureIso(bool utf16) {
  const marctest::Fields f = {{"001", "012000001"},
                              {"010", "  $a7-101-00001-1"},
                              {"200", u8("1 $a中国古代史$f张三著")},
                              {"210", u8("  $a北京$c中华书局$d2001")}};
  QString leader = marctest::kLeader;
  leader[17] = u'3';
  return marctest::isoText(f, utf16, leader);
}
QByteArray utf16Bytes(const QString &text) {
  QByteArray out("\xFE\xFF", 2);
  for (const QChar c : text) {
    out += char(c.unicode() >> 8);
    out += char(c.unicode() & 0xFF);
  }
  return out;
}

class Z39DownloadWindow : public WindowDbTest {
 protected:
  static void SetUpTestSuite() {
    ztest = new orvelt::test::YazTestServer;
    zebra = new orvelt::test::ZebraServer;
    QVector<QByteArray> records;
    for (const char *title : {"The \"quoted\" title", "A quoted remark", "Other"})
      records << gbk::encode(marctest::isoText({{"001", "Z"}, {"245", QString("10$a") + title}},
                                               false, "00000nam  2200000   4500"));
    if (!zebra->start(records)) ADD_FAILURE() << zebra->error().toStdString();
    scripted = new orvelt::test::ScriptedZ39Server;
    if (!scripted->start()) ADD_FAILURE() << scripted->error().toStdString();
    const QByteArray gbkBytes = gbk::encode(fixtureIso(false));
    const QByteArray ucsBytes = utf16Bytes(fixtureIso(true));
    scripted->setScript(QString("records cn unimarc %1\nrecords ucs unimarc %2\n")
                            .arg(scripted->writeRecords("cn", {gbkBytes, gbkBytes}),
                                 scripted->writeRecords("ucs", {ucsBytes})));
  }
  static void TearDownTestSuite() {
    delete ztest;
    ztest = nullptr;
    delete zebra;
    zebra = nullptr;
    delete scripted;
    scripted = nullptr;
  }
  void SetUp() override {
    WindowDbTest::SetUp();
    orvelt::remote::installZ39Download();
    g_typSearchSet = QVector<typSearchSet>(1);
    orvelt::settings().set("CALIS_delay", 10);
  }
  void TearDown() override {
    g_typSearchSet = QVector<typSearchSet>(1);
    WindowDbTest::TearDown();
  }
  // Targets as name and address; a window of load mode 1 over them.
  frmMarcBrowse *search(const QVector<QStringList> &targets, const QString &query,
                        const QString &mainSql = QString(),
                        const QString &queryUnicode = QString()) {
    typSearchSet &set = g_typSearchSet[0];
    set.arrZ39Target.clear();
    QString addr;
    for (const QStringList &t : targets) {
      set.arrZ39Target << typZ39SetTarget{t[0], t[1]};
      addr += t[1];
    }
    set.intZ39Count = short(targets.size());
    orvelt::ui::RecordWindowRequest r;
    r.title = u8("【MARC】书目数据");
    r.loadMode = 1;
    r.commonSearchId = 0;
    r.mainSql = mainSql;
    r.searchAddr = addr;
    r.searchAttr = query;
    r.searchAttrUnicode = queryUnicode.isEmpty() ? query : queryUnicode;
    return qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  }
  static QString at(quint16 port, const QString &db = "Default") {
    return QString("127.0.0.1/%1/%2///@").arg(port).arg(db);
  }
  static orvelt::test::YazTestServer *ztest;
  static orvelt::test::ZebraServer *zebra;
  static orvelt::test::ScriptedZ39Server *scripted;
};
orvelt::test::YazTestServer *Z39DownloadWindow::ztest = nullptr;
orvelt::test::ZebraServer *Z39DownloadWindow::zebra = nullptr;
orvelt::test::ScriptedZ39Server *Z39DownloadWindow::scripted = nullptr;

// With ORVELT_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) the
// picture of a widget is kept there, once (on SQLite).
void shoot(QWidget *widget, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  widget->grab().save(dir + u'/' + QLatin1String(name) + ".png");
}

QString fieldOf(const typMarcRecord &r, const QString &tag) {
  subResetFieldCursor();
  return strGetNextField(r, tag);
}

TEST_P(Z39DownloadWindow, ZebraAGbkCnmarcTargetAndAUnicodeTargetInTurn) {
  ASSERT_TRUE(zebra->port() && scripted->port());
  orvelt::settings().set("CALIS_UNICODE", 1);
  const QString local = store(0, u8("中国文学史"));
  QString hex;
  for (const char b : QByteArray("quoted")) hex += QString::number(uchar(b), 16);
  QStringList captions;
  auto &hooks = orvelt::recordwindow::recordWindowHooks();
  hooks.showCaptionStatus = [&captions, shown = hooks.showCaptionStatus](frmMarcBrowse &win) {
    shown(win);
    captions << win.windowTitle();
  };
  QPointer<frmMarcBrowse> w =
      search({{"Zebra/Default", at(zebra->port())},
              {"GBK/cn", at(scripted->port(), "cn")},
              {"CALIS/ucs", at(scripted->port(), "ucs")}},
             R"("quoted"/4////1/)", "select marc_rec_no from marc", '"' + hex + R"("/4////1/)");
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 30000));
  EXPECT_TRUE(asked().isEmpty()) << asked().join('|').toStdString();
  // The local hit, then Zebra's two, the GBK target's two, the Unicode one.
  ASSERT_EQ(w->m_iMarcTotalNum, 6);
  EXPECT_EQ(w->m_arrMarc[0].strMarcNo, local);
  const int kinds[] = {MarcKindZ3950, MarcKindZ3950, MarcKindZ3950 + 1, MarcKindZ3950 + 1,
                       MarcKindZ3950 + 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w->m_arrMarc[i + 1].intKind, kinds[i]) << i;
  ASSERT_EQ(w->m_arrZ39Target.size(), 3);
  EXPECT_EQ(w->m_arrZ39Target[0].intCount, 2);
  EXPECT_EQ(w->m_arrZ39Target[1].intCount, 2);
  EXPECT_EQ(w->m_arrZ39Target[2].intCount, 1);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  EXPECT_EQ(g.textMatrix(2, 1), "Zebra/Default 2" + u8("之") + "1");
  EXPECT_EQ(g.textMatrix(5, 1), "GBK/cn 2" + u8("之") + "2");
  EXPECT_EQ(g.textMatrix(6, 1), "CALIS/ucs 1" + u8("之") + "1");
  EXPECT_EQ(g.textMatrix(6, 2), u8("简单记录 级别3"));
  EXPECT_EQ(w->m_arrMarc[1].strMarcType, "U");
  EXPECT_EQ(w->m_arrMarc[3].strMarcType, "C");
  // Each phase of each target showed in the caption, in order.
  int at = 0;
  for (const char *target : {"Zebra/Default", "GBK/cn", "CALIS/ucs"})
    for (const char *phase : {"正在连接", "已连接", "初始化成功", "命中结果"}) {
      const QString want = QString(target) + u8(phase);
      const auto it = std::find_if(captions.begin() + at, captions.end(),
                                   [&](const QString &c) { return c.contains(want); });
      ASSERT_NE(it, captions.end())
          << want.toStdString() << " in " << captions.join('\n').toStdString();
      at = int(it - captions.begin());
    }
  // The record received as GBK and as UTF-16 is the same record.
  const typMarcRecord &a = w->m_arrMarc[3];
  const typMarcRecord &b = w->m_arrMarc[5];
  EXPECT_EQ(a.intFieldCount, b.intFieldCount);
  for (const char *tag : {"001", "010", "200", "210"}) EXPECT_EQ(fieldOf(a, tag), fieldOf(b, tag));

  // The list print holds the columns shown and only those.
  orvelt::reports::installGridReport();
  orvelt::test::PdfPrinter printer;
  w->spdMarcLine->setColHidden(3, true);
  const QStringList hidden = {g.textMatrix(0, 3), g.textMatrix(6, 3)};
  const QStringList shown = {g.textMatrix(0, 2), g.textMatrix(0, 6), g.textMatrix(6, 2),
                             g.textMatrix(6, 6), g.textMatrix(6, 7)};
  orvelt::test::whenModalShown<orvelt::reports::frmFlexPrint>([](orvelt::reports::frmFlexPrint *r) {
    orvelt::test::whenModalShown<QPrintDialog>([](QPrintDialog *d) { d->accept(); });
    r->menuPrint->trigger();
    r->reject();
  });
  w->tbBrowseWindow_ButtonClick("Print");
  const QStringList pages = reportstest::pdfPages(printer.job(1));
  ASSERT_FALSE(pages.isEmpty());
  const QString all = pages.join('\n');
  for (const QString &t : shown) EXPECT_TRUE(reportstest::pageHolds(all, t)) << t.toStdString();
  for (const QString &t : hidden) {
    ASSERT_FALSE(t.isEmpty());
    EXPECT_FALSE(reportstest::pageHolds(all, t)) << t.toStdString();
  }
  EXPECT_TRUE(reportstest::pageHolds(all, "CALIS/ucs 1" + u8("之") + "1"));
  orvelt::ui::setGridReportOpener({});
}

TEST_P(Z39DownloadWindow, LocalHitsThenEachTargetInTurnFailuresSaidAndPassed) {
  ASSERT_TRUE(ztest->port());
  const QString local = store(0, u8("中国文学史"));
  const quint16 closed = orvelt::test::freeLoopbackPort();
  QPointer<frmMarcBrowse> w = search({{"A/Default", at(ztest->port())},
                                      {"B/closed", at(closed)},
                                      {"C/nosuch", at(ztest->port(), "nosuch")},
                                      {"D/Default", at(ztest->port())}},
                                     R"("3"/4////1/)", "select marc_rec_no from marc");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->findChild<QProgressBar *>("z39spinner")->isVisible());
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 30000));
  ASSERT_EQ(w->m_iMarcTotalNum, 7);
  EXPECT_EQ(w->m_arrMarc[0].strMarcNo, local);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  EXPECT_EQ(g.rows(), 8);
  EXPECT_EQ(g.textMatrix(2, 1), "A/Default 3" + u8("之") + "1");
  EXPECT_EQ(g.textMatrix(4, 1), "A/Default 3" + u8("之") + "3");
  EXPECT_EQ(g.textMatrix(5, 1), "D/Default 3" + u8("之") + "1");
  EXPECT_EQ(g.textMatrix(7, g.cols() - 1), "7");
  EXPECT_EQ(w->m_arrMarc[1].intKind, MarcKindZ3950);
  EXPECT_EQ(w->m_arrMarc[6].intKind, MarcKindZ3950 + 3);
  EXPECT_EQ(w->m_arrMarc[6].intResultPos, 3);
  EXPECT_EQ(w->m_arrZ39Target[0].intCount, 3);
  EXPECT_EQ(w->m_arrZ39Target[1].intCount, 0);
  const QStringList said = asked();
  ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
  EXPECT_TRUE(said[0].contains(u8("B/closed连接失败")));
  EXPECT_TRUE(said[1].contains(u8("C/nosuch查询失败")));
  EXPECT_FALSE(w->findChild<QProgressBar *>("z39spinner")->isVisible());

  // The full record of a downloaded row takes its place; the button comes back.
  w->txtPointer->setText("3");
  w->subShowRecordAt(3);
  w->subGetFullMarc();
  EXPECT_TRUE(w->m_bFullMarcPending);
  ASSERT_TRUE(waitUntil([&] { return !w->m_bFullMarcPending; }));
  EXPECT_TRUE(w->tbBrowseWindow->button("GetFullMarc")->isEnabled());
  EXPECT_EQ(w->m_arrMarc[2].intKind, MarcKindZ3950);
  EXPECT_FALSE(w->tmrCalisDown->isActive());

  // Two targets stay connected: the close waits for them a moment, then
  // the window goes.
  QElapsedTimer t;
  t.start();
  main->area->subWindowList()[0]->close();
  EXPECT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return !w; }, 3000));
  EXPECT_LT(t.elapsed(), 1500);
}

TEST_P(Z39DownloadWindow, ASilentTargetTimesOutAndTheNextIsSearched) {
  ASSERT_TRUE(ztest->port());
  orvelt::settings().set("CALIS_delay", 1);
  orvelt::test::SilentListener silent;
  QPointer<frmMarcBrowse> w = search(
      {{"S/Default", at(silent.port())}, {"A/Default", at(ztest->port())}}, R"("2"/4////1/)");
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 10000));
  EXPECT_EQ(w->m_iMarcTotalNum, 2);
  const QStringList said = asked();
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains(u8("初始化超时"))) << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(u8("S/Default初始化失败")));

  // A window closed while a target is silent closes at once and leaves no
  // thread behind.
  QPointer<frmMarcBrowse> w2 = search({{"S/Default", at(silent.port())}}, R"("2"/4////1/)");
  ASSERT_TRUE(w2);
  ASSERT_TRUE(waitUntil([&] { return w2->windowTitle().contains(u8("已连接")); }, 5000));
  EXPECT_GE(threadCount(), 1);
  for (QMdiSubWindow *s : main->area->subWindowList()) s->close();
  ASSERT_TRUE(waitUntil([&] { return !w && !w2; }, 3000));
  EXPECT_TRUE(waitUntil([&] { return threadCount() == 0; }, 3000));
}

// Calls a function when the object it watches is hidden.
struct OnHide final : QObject {
  explicit OnHide(std::function<void()> f) : f(std::move(f)) {}
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Hide) f();
    return false;
  }
  std::function<void()> f;
};

// A target's rows come many to a turn of the event loop: each row arrives,
// in order, and the caption is written far fewer times than rows come, yet
// it is the final one the moment the search ends.
TEST_P(Z39DownloadWindow, ManyRowsArriveWithTheCaptionWrittenOncePerTurn) {
  ASSERT_TRUE(ztest->port());
  int written = 0;
  auto &hooks = orvelt::recordwindow::recordWindowHooks();
  hooks.showCaptionStatus = [&written, shown = hooks.showCaptionStatus](frmMarcBrowse &win) {
    shown(win);
    ++written;
  };
  QPointer<frmMarcBrowse> w = search({{"A/Default", at(ztest->port())}}, R"("25"/4////1/)");
  ASSERT_TRUE(w);
  QString atEnd;
  int rowsAtEnd = -1;
  OnHide hidden([&] {
    atEnd = w->windowTitle();
    rowsAtEnd = w->m_iMarcTotalNum;
  });
  w->findChild<QProgressBar *>("z39spinner")->installEventFilter(&hidden);
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 10000));
  EXPECT_TRUE(asked().isEmpty()) << asked().join('|').toStdString();
  ASSERT_EQ(w->m_iMarcTotalNum, 25);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  ASSERT_EQ(g.rows(), 26);
  for (int k = 1; k <= 25; ++k) {
    EXPECT_EQ(g.textMatrix(k, 1), "A/Default 25" + u8("之") + QString::number(k)) << k;
    EXPECT_EQ(w->m_arrMarc[k - 1].intResultPos, k) << k;
  }
  EXPECT_EQ(rowsAtEnd, 25);
  EXPECT_TRUE(atEnd.contains(u8("A/Default返回25之25"))) << atEnd.toStdString();
  EXPECT_EQ(w->windowTitle(), atEnd);
  // Connecting, connected, the init and the hits each in a turn of their
  // own, then one for each answer of ten records.
  EXPECT_LT(written, 12);
  EXPECT_GT(written, 0);
}

// A target's records that cannot be read: refused by their bytes (too long
// for the window, a length the leader does not give) or by the parser (a
// field longer than the record): counted, and said once the target is done,
// with their positions; the readable ones listed, the next target searched.
TEST_P(Z39DownloadWindow, RecordsThatCannotBeReadAreCountedAndSaidByTarget) {
  ASSERT_TRUE(ztest->port());
  const QByteArray good = gbk::encode(fixtureIso(false));
  QByteArray tooLong = good;
  tooLong.insert(30, QByteArray(150000, 'x'));
  QByteArray lies = good;
  lies.replace(0, 5, "99999");
  QByteArray longField = good;
  longField.replace(27, 4, "9000");
  orvelt::test::ScriptedZ39Server bad;
  ASSERT_TRUE(bad.start()) << bad.error().toStdString();
  bad.setScript(QString("records db unimarc %1\n")
                    .arg(bad.writeRecords("bad", {good, tooLong, lies, longField, good})));
  QPointer<frmMarcBrowse> w = search(
      {{"Bad/db", at(bad.port(), "db")}, {"A/Default", at(ztest->port())}}, R"("2"/4////1/)");
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 20000));
  EXPECT_EQ(w->m_iMarcTotalNum, 4);
  EXPECT_EQ(w->m_arrZ39Target[0].intCount, 2);
  EXPECT_EQ(w->m_lngZ39Rejected, 3);
  EXPECT_EQ(w->m_arrMarc[1].intResultPos, 5);
  EXPECT_EQ(asked(), QStringList{u8("Bad/db有3条记录无法读取：第2条（记录长度%1字节，超过99999字节的上限）；"
                                    "第3条（记录长度%2字节，与头标所记的99999字节不符）；第4条（记录格式错误）")
                                     .arg(tooLong.size())
                                     .arg(lies.size())});
}

// CALIS_delay read by one rule for the full record's time-out, the
// search's clients and the upload: its value in seconds, 10 when it is not
// above 0. A full record asked of a slow target with 0 set is taken, not
// timed out at once.
TEST_P(Z39DownloadWindow, TheFullRecordTheSearchAndTheUploadWaitByOneRule) {
  ASSERT_TRUE(ztest->port());
  struct Case {
    QVariant delay;
    int seconds;
  };
  const Case cases[] = {{0, 10}, {-3, 10}, {QVariant(), 10}, {2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.delay.toString().toStdString());
    orvelt::settings().set("CALIS_delay", c.delay);
    QPointer<frmMarcBrowse> w = search({{"A/Default", at(ztest->port())}}, R"("1"/4////1/)");
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 10000));
    EXPECT_EQ(w->tmrCalisDown->interval(), c.seconds * 1000);
    ASSERT_TRUE(orvelt::remote::z39SearchOf(*w));
    EXPECT_EQ(orvelt::remote::z39SearchOf(*w)->client(0)->timeoutSeconds(), c.seconds);
    EXPECT_EQ(orvelt::z39::UploadSettings::fromSettings().delaySeconds, c.seconds);
    for (QMdiSubWindow *s : main->area->subWindowList()) s->close();
    ASSERT_TRUE(waitUntil([&] { return !w; }, 3000));
  }
  orvelt::settings().set("CALIS_delay", 0);
  orvelt::test::ScriptedZ39Server slow;
  ASSERT_TRUE(slow.start()) << slow.error().toStdString();
  slow.setScript(QString("records db unimarc %1\ndelay present 300\n")
                     .arg(slow.writeRecords("one", {gbk::encode(fixtureIso(false))})));
  QPointer<frmMarcBrowse> w = search({{"Slow/db", at(slow.port(), "db")}}, R"("x"/4////1/)");
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 10000));
  ASSERT_EQ(w->m_iMarcTotalNum, 1);
  w->txtPointer->setText("1");
  w->subShowRecordAt(1);
  w->subGetFullMarc();
  ASSERT_TRUE(waitUntil([&] { return !w->m_bFullMarcPending; }, 5000));
  EXPECT_TRUE(asked().isEmpty()) << asked().join('|').toStdString();
}

// Sites named by hosts whose resolver stalls: one that answers once and
// then no more, one that never answers. Windows that open and close while
// a lookup hangs never hold the window thread, which sleeps no longer
// between two ticks of a 10 ms timer than the event loop's own wait; a
// connect whose lookup hangs times out as any other.
TEST_P(Z39DownloadWindow, ANameLookupThatHangsNeverHoldsTheWindow) {
  ASSERT_TRUE(ztest->port());
  orvelt::settings().set("CALIS_delay", 1);
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto hanging = std::make_shared<std::atomic<int>>(0);
  auto answered = std::make_shared<std::atomic<int>>(0);
  orvelt::z39::ZoomZ39Client::setHostLookup(
      [release, hanging, answered](const QString &host) -> QList<QHostAddress> {
        if (host == "stalls.example" && answered->fetch_add(1) == 0)
          return {QHostAddress(QHostAddress::LocalHost)};
        if (host != "stalls.example" && host != "hangs.example")
          return {QHostAddress(QHostAddress::LocalHost)};
        ++*hanging;
        for (int i = 0; i < 500 && !*release; ++i) QThread::msleep(10);
        --*hanging;
        return {};
      });
  orvelt::test::BlockedGapMeter meter;
  ASSERT_TRUE(meter.ok()) << "the scheduler's figures (/proc/thread-self/schedstat) are needed";
  // The stalling resolver's site, its records listed; closed.
  QPointer<frmMarcBrowse> w =
      search({{"S/Default", QString("stalls.example/%1/Default///@").arg(ztest->port())}},
             R"("2"/4////1/)");
  ASSERT_TRUE(w);
  waitUntil([&] { return !w || !w->m_bSearching || *hanging > 0; }, 10000);
  for (QMdiSubWindow *s : main->area->subWindowList()) s->close();
  ASSERT_TRUE(waitUntil([&] { return !w; }, 3000));
  // The silent resolver's site: closed while its lookup hangs; then
  // timed out, the next target searched, and closed.
  const QString hangs = "hangs.example/210/Default///@";
  answered->store(1);
  w = search({{"H/Default", hangs}}, R"("2"/4////1/)");
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return *hanging >= 1; }, 5000));
  for (QMdiSubWindow *s : main->area->subWindowList()) s->close();
  ASSERT_TRUE(waitUntil([&] { return !w; }, 3000));
  QPointer<frmMarcBrowse> w2 =
      search({{"H/Default", hangs}, {"A/Default", at(ztest->port())}}, R"("2"/4////1/)");
  ASSERT_TRUE(w2);
  ASSERT_TRUE(waitUntil([&] { return w2 && !w2->m_bSearching; }, 10000));
  EXPECT_EQ(w2->m_iMarcTotalNum, 2);
  ASSERT_EQ(asked().size(), 1) << asked().join('|').toStdString();
  EXPECT_TRUE(asked()[0].contains(u8("H/Default连接失败"))) << asked()[0].toStdString();
  for (QMdiSubWindow *s : main->area->subWindowList()) s->close();
  ASSERT_TRUE(waitUntil([&] { return !w2; }, 3000));
  waitUntil([] { return false; }, 100);
  const double longest = meter.longestMs();
  // The lookups end; their threads go with them.
  *release = true;
  EXPECT_TRUE(waitUntil([&] { return threadCount() == 0; }, 5000));
  orvelt::z39::ZoomZ39Client::setHostLookup({});
  EXPECT_GT(meter.ticks(), 50);
  EXPECT_LT(longest, 100) << "the window thread slept " << longest << " ms between two ticks";
}

TEST_P(Z39DownloadWindow, WhileATargetIsSlowTheRowsSoFarShowAndTheWindowFitsASmallScreen) {
  ASSERT_TRUE(ztest->port());
  const bool pictures = GetParam() == Backend::SQLite;
  main->window.resize(1280, 800);
  orvelt::test::ScriptedZ39Server slow;
  ASSERT_TRUE(slow.start()) << slow.error().toStdString();
  QVector<QByteArray> books;
  for (const char *t : {"中国古代史", "中国近代史", "中国文学史", "世界通史", "欧洲史"})
    books << gbk::encode(marctest::isoText({{"001", "01"},
                                            {"200", u8("1 $a") + u8(t) + u8("$f张三著")},
                                            {"210", u8("  $a北京$c中华书局$d2001")}},
                                           false));
  slow.setScript(QString("records db unimarc %1\nhits db 30\ndelay present 300\n")
                     .arg(slow.writeRecords("slow", books)));
  QPointer<frmMarcBrowse> w = search({{"Slow/db", at(slow.port(), "db")}}, R"("x"/4////1/)");
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return w && w->m_iMarcTotalNum >= 4; }, 10000));
  // The caption follows within the turn the rows came in.
  waitUntil([&] { return w->windowTitle().contains(u8("Slow/db返回30之")); }, 250);
  EXPECT_TRUE(w->m_bSearching);
  EXPECT_TRUE(w->findChild<QProgressBar *>("z39spinner")->isVisible());
  EXPECT_TRUE(w->windowTitle().contains(u8("Slow/db返回30之"))) << w->windowTitle().toStdString();
  QWidget *outer = w->outerWindow();
  EXPECT_LE(outer->frameGeometry().width(), 1280);
  EXPECT_LE(outer->frameGeometry().height(), 800);
  w->MARC_BROWSE_ChangeMarcBrowseMode();  // the list, as it fills
  if (pictures) shoot(&main->window, "z39-search-slow-target");
  outer->close();
  ASSERT_TRUE(waitUntil([&] { return !w; }, 3000));

  // More than 1000 hits: the question, as people see it.
  orvelt::MessageBoxPrompter boxes;
  orvelt::setPrompter(&boxes);
  bool questioned = false;
  orvelt::test::whenModalShown<QMessageBox>([&](QMessageBox *box) {
    questioned = box->text().contains(u8("大于1000条"));
    if (pictures) shoot(box, "z39-search-over-1000");
    box->reject();
  });
  QPointer<frmMarcBrowse> big = search({{"A/Default", at(ztest->port())}}, R"("1001"/4////1/)");
  ASSERT_TRUE(waitUntil([&] { return big && !big->m_bSearching; }, 10000));
  orvelt::test::ScriptedPrompter::instance().install();
  EXPECT_TRUE(questioned);
  EXPECT_EQ(big->m_iMarcTotalNum, 0);  // Cancel: nothing of that target
}

INSTANTIATE_TEST_SUITE_P(Backends, Z39DownloadWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
