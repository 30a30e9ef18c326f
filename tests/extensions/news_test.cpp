// The news centre: stored notices and their folder names, the check reply,
// the settings, and the window driven as a worker drives it against a
// loopback news channel.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTest>

#include "common/environment.h"
#include "extensions/core/news.h"
#include "extensions/frmnewsmanager.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "support/httpfixture.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;
using namespace orvelt::extensions;

namespace {

// With ORVELT_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb) the
// window's picture is saved there.
void shoot(QWidget *w, const QString &name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w->grab().save(dir + "/" + name));
  }
}

// Lists the files below a folder by relative path, hidden ones included. Sorting makes two
// listings comparable, since QDirIterator promises no order.
QStringList filesBelow(const QString &root) {
  QStringList out;
  for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
       it.hasNext();)
    out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

// A notice with fixed time and sender; the subject is "S" followed by the id, so "n1" gives "Sn1".
typNewsItem notice(const QString &id, const QString &type, const QString &content = "c") {
  typNewsItem n;
  n.NewsID = id;
  n.Subject = "S" + id;
  n.Content = content;
  n.NewsType = type;
  n.IssueTime = "2026-12-01 09:00";
  n.IssueOrgName = u8("中心馆");
  return n;
}

// The channel table as a query result: key in column 0, base in column 2.
typSelectResult channels(const QList<QPair<QString, QString>> &rows) {
  typSelectResult t;
  // The count covers the channels only. Cells are addressed by column and then row, and two
  // heading rows come first, so one channel gives a count of 1 but three cells in each column,
  // with its data in row 2.
  t.lngRecordCount = int(rows.size());
  t.intFieldCount = 3;
  t.arrCell = QVector<QVector<QVariant>>(3);
  const char *names[] = {"CHANNEL_KEY", "CHANNEL_NAME", "CHANNEL_URL"};
  for (int c = 0; c < 3; ++c) t.arrCell[c] << QString::fromLatin1(names[c]) << QString("C");
  for (const auto &r : rows) {
    t.arrCell[0] << r.first;
    t.arrCell[1] << QString("name");
    t.arrCell[2] << r.second;
  }
  return t;
}

// One record of a check reply. The blanks around id and time and the mixed case of the element
// names are deliberate: the reader has to trim the one and ignore the other. Values are pasted in
// unescaped.
QByteArray table(const QString &id, const QString &type, const QString &time,
                 const QString &content = "text", const QString &link = {}) {
  return ("<Table><NEWS_ID> " + id + " </NEWS_ID><subject>S" + id + "</subject><Content>" +
          content + "</Content><LinkUrl>" + link + "</LinkUrl><NEWS_TYPE>" + type +
          "</NEWS_TYPE><ISSUE_TIME> " + time + " </ISSUE_TIME><Issue_OrgName>Org</Issue_OrgName>" +
          "</Table>")
      .toUtf8();
}

// Gives each test a temporary home, an empty prompter and a fixed clock. The clock, channel table
// and path table are global, so TearDown resets them for the next test.
class News : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
    // A fixed time makes the default for a missing LastNewsTime predictable: "2026-12-16 08:30".
    frmNewsManager::setNewsClock([] { return QDateTime(QDate(2026, 12, 16), QTime(8, 30)); });
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    frmNewsManager::setNewsClock(nullptr);
    g_varNewsChannels = typSelectResult();
    g_arrPath.clear();
  }
  QString home(const QString &rel) const { return m_home.file(rel); }
  TempHome m_home{false};
};

TEST_F(News, StoredNoticeRoundTripsAndUnsafeIdsWriteNothing) {
  // The line break and the Chinese text must both survive being written and read back.
  typNewsItem n = notice("n1", "T", u8("闭馆通知\n周一"));
  ASSERT_TRUE(blnSaveNewsFile(strNewsFolder(), n));
  QFile f(strNewsFolder() + "n1/news.xml");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  // The stored form is checked as raw bytes: no XML declaration, and the elements in a fixed
  // order.
  EXPECT_TRUE(xml.startsWith("<News><NewsID>n1</NewsID><Subject>Sn1</Subject><Content>"));
  EXPECT_FALSE(xml.contains("<?xml"));
  typNewsItem back;
  ASSERT_TRUE(blnReadNewsFile(f.fileName(), back));
  EXPECT_EQ(back.Content, n.Content);
  EXPECT_EQ(back.IssueOrgName, n.IssueOrgName);
  EXPECT_EQ(back.NewsType, "T");

  // The whole home is listed, not just the news folder, so a file written through ".." would show
  // as well.
  const QStringList before = filesBelow(m_home.path());
  // The id becomes a folder name. Refused are the two dot names, both kinds of slash, a colon, an
  // empty id and a control character.
  for (const QString &id :
       {QString(".."), QString("a/b"), QString("a\\b"), QString("c:x"), QString(""),
        QString("x") + QChar(1) + "y", QString(".")}) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_FALSE(blnSafeNewsId(id));
    EXPECT_FALSE(blnSaveNewsFile(strNewsFolder(), notice(id, "T")));
  }
  EXPECT_EQ(filesBelow(m_home.path()), before);
  // A dot inside the name, a hyphen and Chinese characters are allowed.
  EXPECT_TRUE(blnSafeNewsId(u8("2026-通知.1")));
}

TEST_F(News, ReplyTablesAreReadWithoutCaseAndGbkRepliesWhateverTheyDeclare) {
  // The element "Other" holds an id too, but only the tables count as notices, so two items are
  // expected from three records.
  const QByteArray reply = "<NewDataSet>" + table("a", "T", "2026-12-01 10:00") +
                           "<Other><NEWS_ID>no</NEWS_ID></Other>" +
                           table("b", "L", "2026-12-02 10:00", "http://x/") + "</NewDataSet>";
  // Tells a reply that could not be parsed from a valid one without notices; both give an empty
  // list.
  bool parsed = false;
  QList<typNewsItem> items = readNewsReply(reply, false, &parsed);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].NewsID, "a");
  EXPECT_EQ(items[0].IssueTime, "2026-12-01 10:00");
  EXPECT_EQ(items[0].Subject, "Sa");
  EXPECT_EQ(items[0].IssueOrgName, "Org");
  EXPECT_EQ(items[1].Content, "http://x/");

  const QString chinese = u8("<?xml version=\"1.0\" encoding=\"utf-8\"?><r><table><news_id>z</news_id>"
                             "<content>馆藏更新</content></table></r>");
  // The bytes are GBK although the declaration says utf-8. The second argument makes the reader go
  // by GBK and disregard the declaration, which a saved one-call reply still carries unchanged.
  items = readNewsReply(gbk::encode(chinese), true, &parsed);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].Content, u8("馆藏更新"));

  EXPECT_TRUE(readNewsReply("<r><Table>", false, &parsed).isEmpty());
  EXPECT_FALSE(parsed);
}

TEST_F(News, SettingsStopAtAValueThatIsNoNumber) {
  const QString file = home("InfoCenter/setting.ini");
  const QDateTime now(QDate(2026, 12, 16), QTime(8, 30));
  struct Case {
    const char *ini;
    bool ok;
    int cycle, timeout;
    const char *last;
    bool reported;
  };
  // The values are read in the order cycle, time-out, last time, and reading stops at the first
  // that is no number. With "Timeout=x" the cycle is already 5 while the other two keep their old
  // values; without CheckCycle nothing is taken, not even the valid time-out of 3. A fraction is
  // cut, 2.5 to 2, and a missing last time becomes the current one.
  const Case cases[] = {
      {"CheckCycle=30\r\nTimeout=0\r\n", true, 30, 0, "2026-12-16 08:30", false},
      {"CheckCycle=2.5\r\nTimeout=7\r\nLastNewsTime=2026-11-02 10:00\r\n", true, 2, 7,
       "2026-11-02 10:00", false},
      {"CheckCycle=5\r\nTimeout=x\r\nLastNewsTime=2026-11-02 10:00\r\n", false, 5, -1, "old", true},
      {"Timeout=3\r\n", false, -1, -1, "old", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ini);
    ScriptedPrompter::instance().clear();
    writeFile(file, QByteArray("[NewsChannel]\r\n") + c.ini);
    // The starting values occur in none of the files, so a field that was not touched can be
    // recognised.
    NewsSettings s{-1, -1, "old"};
    EXPECT_EQ(intLoadNewsSetting(file, s, now), c.ok);
    EXPECT_EQ(s.checkCycle, c.cycle);
    EXPECT_EQ(s.timeout, c.timeout);
    EXPECT_EQ(s.lastNewsTime, c.last);
    // A bad value is not only returned as false but also reported to the user.
    EXPECT_EQ(!ScriptedPrompter::instance().asked.isEmpty(), c.reported);
  }
  // A missing file also returns false and changes nothing.
  NewsSettings untouched{1, 2, "kept"};
  EXPECT_FALSE(intLoadNewsSetting(home("InfoCenter/none.ini"), untouched, now));
  EXPECT_EQ(untouched.lastNewsTime, "kept");
  // Only the day goes into the query; the time after the blank is dropped. An empty last time
  // leaves the parameter empty.
  EXPECT_EQ(strCheckNewsAddress("http://h/ch/", "2026-12-03 10:00"),
            "http://h/ch/CheckLastNews.aspx?lasttime=2026-12-03");
  EXPECT_EQ(strCheckNewsAddress("http://h/", ""), "http://h/CheckLastNews.aspx?lasttime=");
}

// Adds a loopback news channel and, as the downloads count their time-outs in ticks, an interval
// so long that none fires during a test.
class NewsWindow : public News {
 protected:
  void SetUp() override {
    News::SetUp();
    m_http.clear();
    cHttpDownload::setTickIntervalMs(3600 * 1000);
  }
  void TearDown() override {
    cHttpDownload::setTickIntervalMs(1000);
    News::TearDown();
  }
  // Each row as its key and picture name, such as "Kn1:UnReaded"; the key is "K" followed by the
  // notice's id.
  QStringList listed(frmNewsManager &w) const {
    QStringList out;
    for (int i = 0; i < w.lvTree->topLevelItemCount(); ++i) {
      QTreeWidgetItem *item = w.lvTree->topLevelItem(i);
      out << item->data(0, Qt::UserRole).toString() + ":" + w.imageOf(item);
    }
    return out;
  }
  HttpFixture m_http;
};

TEST_F(NewsWindow, StoredTextNoticeIsListedReadAndShownWithoutTheReadTimer) {
  ASSERT_TRUE(blnSaveNewsFile(strNewsFolder(), notice("t1", "T", "Closed on Monday")));
  // One file with broken XML and one whose id points out of the folder: neither may reach the
  // list.
  writeFile(strNewsFolder() + "broken/news.xml", "<News><NewsID>");
  writeFile(strNewsFolder() + "unsafe/news.xml", "<News><NewsID>../x</NewsID></News>");
  frmNewsManager w;
  EXPECT_EQ(listed(w), QStringList{"Kt1:Readed"});
  // Opening the window shows the notice without a click. As a stored notice already counts as
  // read, the timer that removes the unread mark is not started.
  EXPECT_EQ(w.txtNews->toPlainText(), "Closed on Monday");
  EXPECT_EQ(w.lblIssue->text(), u8("中心馆"));
  EXPECT_EQ(w.picNews->currentWidget(), w.txtNews);
  EXPECT_FALSE(w.tmReaded->isActive());

  // No channel: a warning, nothing fetched, the strip stays still.
  w.tbStandard_ButtonClick("Check");
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text, u8("没有设定消息频道！"));
  EXPECT_FALSE(w.picProcess->isVisible());
}

TEST_F(NewsWindow, CheckStoresNewNoticesFetchesTheirPagesAndAdvancesTheLastTime) {
  writeFile(home("InfoCenter/setting.ini"), "[NewsChannel]\r\nCheckCycle=30\r\nTimeout=0\r\n"
                                            "LastNewsTime=2026-11-30 12:00\r\n");
  // The empty items element contains the marker "<items>" that a one-call download insists on, so
  // the page is accepted whichever way it is fetched.
  const QByteArray page = "<html><body><p>Opening hours</p><items></items></body></html>";
  m_http.on("GET", "/page", HttpFixture::Reply::text(page, 200, "text/html"));
  // XML carries no control character but tab and line breaks.
  const QString unsafe[] = {"..", "a/b", "a\\b", "c:x", "", "q\tz"};
  QByteArray reply = "<NewDataSet>" + table("n1", "T", "2026-12-01 09:00", "first");
  for (const QString &id : unsafe) reply += table(id, "T", "2026-12-01 09:00");
  // The repeated n1 must not replace the first one, and n3 stands before the older n2, so the last
  // time has to come from the latest notice and not from the last record.
  reply += table("n1", "T", "2026-12-01 09:30", "repeated") +
           table("n3", "W", "2026-12-03 09:00", "", m_http.url("/page")) +
           table("n2", "L", "2026-12-02 09:00", "http://example.invalid/") + "</NewDataSet>";
  m_http.on("GET", "/ch/CheckLastNews.aspx", HttpFixture::Reply::text(reply));
  g_varNewsChannels = channels({{"c1", m_http.url("/ch/")}});

  frmNewsManager w;
  w.intLoadNewsSetting();
  EXPECT_EQ(w.m_lngTimeout, 0);
  // Taken after the settings file is written, so that only files made by the check count as new.
  const QStringList before = filesBelow(m_home.path());
  w.tbStandard_ButtonClick("Check");
  // The click only starts the check; replies come in once the event loop runs below.
  EXPECT_TRUE(w.m_CheckNews->StillExecuting());
  // A time-out of 0 makes the check an ordinary download rather than a one-call one.
  EXPECT_FALSE(w.m_CheckNews->item(1).async);
  // Two queues take part: one fetches the replies, the other the pages the notices point to. Both
  // must be idle before the result is complete.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !w.m_CheckNews->StillExecuting() && !w.m_HttpDownload->StillExecuting(); },
      10000));
  // One request for the check and one for the page of n3. The link notice n2 and the text notice
  // n1 fetch nothing.
  ASSERT_EQ(m_http.requests().size(), 2) << listed(w).join(",").toStdString();
  EXPECT_EQ(m_http.requests()[0].query, "lasttime=2026-11-30");
  // The list follows the order of the reply, and none of the refused ids appears.
  EXPECT_EQ(listed(w), (QStringList{"Kn1:UnReaded", "Kn3:UnReaded", "Kn2:UnReaded"}));
  EXPECT_EQ(w.m_strLastNewsTime, "2026-12-03 09:00");
  EXPECT_FALSE(w.picProcess->isVisible());  // stopped once the pages are in
  // Only the three notices' folders came; the reply file went.
  QStringList now = filesBelow(m_home.path());
  // Removing what was there before leaves just the files the check added.
  for (const QString &f : before) now.removeAll(f);
  EXPECT_EQ(now, (QStringList{"InfoCenter/News/n1/news.xml", "InfoCenter/News/n2/news.xml",
                              "InfoCenter/News/n3/index.htm", "InfoCenter/News/n3/news.xml"}));
  typNewsItem first;
  ASSERT_TRUE(blnReadNewsFile(strNewsFolder() + "n1/news.xml", first));
  // The content of the first n1, not that of the repeated one.
  EXPECT_EQ(first.Content, "first");

  // The page shows from its folder; the unread mark goes two seconds after the click.
  w.lvTree->setCurrentItem(w.newsItem("n3"));
  // The click handler is called directly, so the row has to be made current by hand first.
  w.lvTree_ItemClick(w.newsItem("n3"));
  EXPECT_EQ(w.picNews->currentWidget(), w.wbNews);
  EXPECT_TRUE(w.wbNews->toPlainText().contains("Opening hours"));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_LE(w.frameGeometry().width(), 800);
  EXPECT_LE(w.frameGeometry().height(), 600);
  shoot(&w, "news-page.png");
  EXPECT_TRUE(w.tmReaded->isActive());
  EXPECT_EQ(w.tmReaded->interval(), 2000);
  // Called by hand instead of waiting out the two seconds.
  w.tmReaded_Timer();
  EXPECT_EQ(w.imageOf(w.newsItem("n3")), "Readed");
  EXPECT_FALSE(w.tmReaded->isActive());

  // The next check asks from the day of the newest notice.
  m_http.clear();
  // A valid reply without notices is enough here, since only the query is of interest.
  m_http.on("GET", "/ch/CheckLastNews.aspx", HttpFixture::Reply::text("<r/>"));
  w.tbStandard_ButtonClick("Check");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.m_CheckNews->StillExecuting(); }, 10000));
  ASSERT_EQ(m_http.requests().size(), 1);
  EXPECT_EQ(m_http.requests()[0].query, "lasttime=2026-12-03");

  // Opened again, every notice is read.
  frmNewsManager again;
  // This list is built from the stored folders, so n2 now stands before n3, unlike in the reply.
  EXPECT_EQ(listed(again), (QStringList{"Kn1:Readed", "Kn2:Readed", "Kn3:Readed"}));
}

TEST_F(NewsWindow, HeaderTicksAllThenNoneAndDeleteRemovesTheTickedFolders) {
  for (const char *id : {"a", "b", "c"}) ASSERT_TRUE(blnSaveNewsFile(strNewsFolder(), notice(id, "T", id)));
  frmNewsManager w;
  ASSERT_EQ(w.lvTree->topLevelItemCount(), 3);
  // The first click on the header ticks every row and the second clears them all; allChecked()
  // follows the state.
  w.lvTree_ColumnClick();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.lvTree->topLevelItem(i)->checkState(0), Qt::Checked);
  EXPECT_TRUE(w.allChecked());
  w.lvTree_ColumnClick();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.lvTree->topLevelItem(i)->checkState(0), Qt::Unchecked);

  w.newsItem("a")->setCheckState(0, Qt::Checked);
  w.newsItem("c")->setCheckState(0, Qt::Checked);
  // The answer must be queued before the click, because the question is asked and answered within
  // it. Cancel has to leave all three notices in place.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w.tbStandard_ButtonClick("Delete");
  EXPECT_EQ(w.lvTree->topLevelItemCount(), 3);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.tbStandard_ButtonClick("Delete");
  EXPECT_EQ(listed(w), QStringList{"Kb:Readed"});
  EXPECT_FALSE(QFileInfo::exists(strNewsFolder() + "a"));
  EXPECT_FALSE(QFileInfo::exists(strNewsFolder() + "c"));
  EXPECT_TRUE(QFileInfo::exists(strNewsFolder() + "b/news.xml"));
  // With its neighbours gone, the remaining notice is the one displayed.
  EXPECT_EQ(w.txtNews->toPlainText(), "b");
  // The second question is the one answered with OK; the cancelled one came before it.
  EXPECT_EQ(ScriptedPrompter::instance().asked[1].request.text, u8("是否确定删除您所选择的消息？"));
}

TEST_F(NewsWindow, ClosingDuringACheckAsksAndOneCallRepliesAreReadAsGbk) {
  // LastNewsTime is left out, so the window starts from the fixed clock. The time-out of 5 applies
  // to the first check below.
  writeFile(home("InfoCenter/setting.ini"), "[NewsChannel]\r\nCheckCycle=1\r\nTimeout=5\r\n");
  m_http.on("GET", "/slow/CheckLastNews.aspx", HttpFixture::Reply::never());
  // Sent as UTF-8 and saved in GBK, while its declaration keeps saying utf-8. The text comes out
  // right only if the window reads the saved file as GBK.
  const QString reply = u8("<?xml version=\"1.0\" encoding=\"utf-8\"?><items><Table><NEWS_ID>g"
                           "</NEWS_ID><NEWS_TYPE>T</NEWS_TYPE><CONTENT>新书通报</CONTENT>"
                           "</Table></items>");
  m_http.on("GET", "/gbk/CheckLastNews.aspx", HttpFixture::Reply::text(reply.toUtf8()));
  // The channel table is read when a check starts, so it is filled before the click and swapped
  // for the second window.
  g_varNewsChannels = channels({{"g", m_http.url("/gbk/")}});
  {
    frmNewsManager w;
    w.intLoadNewsSetting();
    EXPECT_EQ(w.m_strLastNewsTime, "2026-12-16 08:30");
    w.tbStandard_ButtonClick("Check");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.newsItem("g") != nullptr; }, 10000));
    w.lvTree_ItemClick(w.newsItem("g"));
    EXPECT_EQ(w.txtNews->toPlainText(), u8("新书通报"));
  }
  g_varNewsChannels = channels({{"s", m_http.url("/slow/")}});
  // Created on the heap because the window deletes itself once it is closed; a local variable
  // would be destroyed twice.
  auto *w = new frmNewsManager;
  w->m_lngTimeout = 0;
  w->show();
  w->tbStandard_ButtonClick("Check");
  // Closing asks only while something is running, so the request must first be on its way; the
  // server never answers it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_http.hits("/slow/CheckLastNews.aspx") == 1; }, 5000));
  // Turns null when the window is deleted, which lets the test look at it without touching freed
  // memory.
  QPointer<frmNewsManager> alive(w);
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->close();
  // Cancel keeps the window open, and the check goes on.
  EXPECT_TRUE(w->isVisible());
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->close();
  // The deletion takes place in the event loop after close() has returned, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
  const auto &asked = ScriptedPrompter::instance().asked;
  // One question for each close; the finished check of the first window raised none.
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0].request.text, u8("关闭此窗体将中止正在进行的操作，您是否确定关闭此窗口？"));
}

}  // namespace
