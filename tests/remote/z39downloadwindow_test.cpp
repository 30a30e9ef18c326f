// The Z39.50 search of a record window of load mode 1 against real peers on
// both backends: the local hits first, then each target's rows in turn,
// each failing target said and passed; the full record; the close that
// waits a moment for the connections and leaves nothing behind.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QProgressBar>

#include "common/settingsregistry.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/core/z39config.h"
#include "remote/core/z39search.h"
#include "remote/z39download.h"
#include "support/z39peers.h"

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

class Z39DownloadWindow : public WindowDbTest {
 protected:
  static void SetUpTestSuite() { ztest = new orvelt::test::YazTestServer; }
  static void TearDownTestSuite() {
    delete ztest;
    ztest = nullptr;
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
                        const QString &mainSql = QString()) {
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
    r.searchAttrUnicode = query;
    return qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  }
  static QString at(quint16 port, const QString &db = "Default") {
    return QString("127.0.0.1/%1/%2///@").arg(port).arg(db);
  }
  static orvelt::test::YazTestServer *ztest;
};
orvelt::test::YazTestServer *Z39DownloadWindow::ztest = nullptr;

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

INSTANTIATE_TEST_SUITE_P(Backends, Z39DownloadWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
