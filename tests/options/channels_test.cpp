// The news-channel list: the cut of the channel page, the refresh against a
// loopback server, the ticks written by OK and a file that cannot be
// written.

#include <QListWidget>

#include "options/core/channelpage.h"
#include "common/pagefetch.h"
#include "support/httpfixture.h"
#include "support/readonlypath.h"
#include "optionstest.h"

using namespace optionstest;

namespace {

// Joins name and address with a bar so that a whole list can be compared at once.
QStringList shown(const QVector<typChannel> &channels) {
  QStringList out;
  for (const typChannel &c : channels) out << c.strName + u'|' + c.strUrl;
  return out;
}

// A comment's text is trimmed at its outer ends and then cut at the first comma, so blanks beside
// that comma stay and later commas belong to the address. Text after the last closing marker
// matters: "</html>" keeps the second channel of the first case, while in the next case nothing
// follows and b is dropped. CR and LF each become a blank, hence the two blanks in "u  v".
TEST(ChannelPage, TheCutFollowsTheMarkersAndDropsTheSpareEntry) {
  const struct {
    const char *page;
    QStringList channels;
  } cases[] = {
      {"<html><!--甲,http://a/--!>x<!-- 乙 , http://b/?q=1,2 --!></html>",
       {u8("甲|http://a/"), u8("乙 | http://b/?q=1,2")}},
      // Ending right after the second comment: that one is the spare entry.
      {"<!--a,u1--!><!--b,u2--!>", {"a|u1"}},
      {"<!--nocomma--!>tail", {"nocomma|"}},
      // An unclosed comment runs to the end and is the spare one.
      {"<!--a,u--!><!--b,v", {"a|u"}},
      {"no comments at all", {}},
      {"", {}},
      // A line break inside becomes a blank.
      {"<!--a\nb,u\r\nv--!>.", {"a b|u  v"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shown(orvelt::options::cutChannelPage(u8(c.page))), c.channels) << c.page;
}

// One loopback server serves the whole suite, and its replies are cleared before each test. The
// site file is written before a test opens the dialog, so that the refresh goes to this server.
class Channels : public OptionsTest {
 protected:
  static void SetUpTestSuite() { server = new orvelt::test::HttpFixture; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    OptionsTest::SetUp();
    ASSERT_TRUE(server->listening());
    server->clear();
    writeGbk(home.file("CFG/Site.ini"), "[Site]\r\nChannelSite=" + server->url("/news/") + "\r\n");
  }
  void TearDown() override {
    // The fetch limits are process-wide and one test lowers them, so they are put back here even
    // when that test fails.
    orvelt::setFetchTimeoutMs(30000);
    orvelt::setFetchMaxBytes(8 * 1024 * 1024);
    OptionsTest::TearDown();
  }
  QByteArray channelFile() { return bytesOf(strChannelListPath()); }
  static orvelt::test::HttpFixture *server;
};
orvelt::test::HttpFixture *Channels::server = nullptr;

// The closing "</html>" keeps the third comment from being dropped as the spare entry. The second
// address has a comma to test both the page cut and the file reader.
const QByteArray kPage =
    "<html><!--one,http://x/1--!><!--two,http://x/2,3--!><!--three,http://x/3--!></html>";

TEST_F(Channels, ARefreshListsThePageAndOkWritesTheTicks) {
  server->on("GET", "/news/orvelt_channel.htm", orvelt::test::HttpFixture::Reply::text(kPage));
  open();
  EXPECT_EQ(d->lstChannel->count(), 0);
  QTest::mouseClick(d->cmdRefreshChannel, Qt::LeftButton);
  ASSERT_EQ(d->lstChannel->count(), 3);
  // The refresh itself writes the file, with all ticks cleared, before OK is pressed.
  EXPECT_EQ(channelFile(), "0,one,http://x/1\r\n0,two,http://x/2,3\r\n0,three,http://x/3\r\n");
  d->lstChannel->item(0)->setCheckState(Qt::Checked);
  ASSERT_TRUE(ok());
  EXPECT_EQ(channelFile(), "1,one,http://x/1\r\n0,two,http://x/2,3\r\n0,three,http://x/3\r\n");
  // The reader gives the address the rest of the line.
  ASSERT_EQ(subLoadChannelList(), 0);
  // Three channels load as four entries because the array ends with a spare one; code that walks
  // it must not count that as a channel.
  ASSERT_EQ(g_arrChannels.size(), 4);
  EXPECT_EQ(g_arrChannels[1].strUrl, "http://x/2,3");
  EXPECT_EQ(g_arrChannels[0].intFlag, 1);

  // A refresh followed by Cancel keeps the new list.
  server->on("GET", "/news/orvelt_channel.htm",
            orvelt::test::HttpFixture::Reply::text("<!--solo,http://s/--!>end"));
  open();
  EXPECT_EQ(d->lstChannel->item(0)->checkState(), Qt::Checked);
  QTest::mouseClick(d->cmdRefreshChannel, Qt::LeftButton);
  QTest::mouseClick(d->cmdExit, Qt::LeftButton);
  // The new list replaces the old one completely, so the tick saved for "one" is gone as well.
  EXPECT_EQ(channelFile(), "0,solo,http://s/\r\n");
  ASSERT_EQ(g_arrChannels.size(), 2);
  EXPECT_EQ(g_arrChannels[0].strName, "solo");
}

TEST_F(Channels, WithNoFileTheNextOkWritesAnEmptyOne) {
  open();
  ASSERT_TRUE(ok());
  EXPECT_EQ(channelFile(), "");
}

TEST_F(Channels, AFailedFetchLeavesListAndFileAsTheyWere) {
  writeGbk(strChannelListPath(), "1,old,http://o/\r\n");
  ASSERT_EQ(subLoadChannelList(), 0);
  // The short time-out keeps the unanswered request quick. The limit of 1000 bytes lies between
  // kPage, which fits, and the oversized reply of 5000.
  orvelt::setFetchTimeoutMs(300);
  orvelt::setFetchMaxBytes(1000);
  using R = orvelt::test::HttpFixture::Reply;
  // The 404 reply carries a page with good channels, so only its status can be the reason for
  // refusing it.
  const QList<QPair<const char *, R>> replies = {
      {"empty", R::text("")}, {"404", R::text(kPage, 404)}, {"time-out", R::never()},
      {"oversized", R::oversized(5000)}};
  for (const auto &[what, reply] : replies) {
    SCOPED_TRACE(what);
    server->on("GET", "/news/orvelt_channel.htm", reply);
    open();
    QTest::mouseClick(d->cmdRefreshChannel, Qt::LeftButton);
    EXPECT_EQ(d->lstChannel->count(), 1);
    EXPECT_EQ(channelFile(), "1,old,http://o/\r\n");
    // A failed refresh raises no message box, unlike a failed write.
    EXPECT_TRUE(asked().isEmpty());
    QTest::mouseClick(d->cmdExit, Qt::LeftButton);
  }
}

TEST_F(Channels, AChannelFileThatCannotBeWrittenIsSaidAndKept) {
  writeGbk(strChannelListPath(), "0,old,http://o/\r\n");
  ASSERT_EQ(subLoadChannelList(), 0);
  const QString folder = QFileInfo(strChannelListPath()).path();
  {
    // Both locks are needed: on Unix a read-only file can still be replaced by renaming another
    // over it while its folder is writable.
    orvelt::test::ReadOnlyPath lock(strChannelListPath());
    orvelt::test::ReadOnlyPath dir(folder);
    open();
    d->lstChannel->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(ok());
    const QStringList msgs = asked();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].contains(strChannelListPath()));
    // The dialog must stay open after the failed write, so that the tick is not lost and OK can be
    // pressed again.
    EXPECT_TRUE(d->isVisible());
  }
  EXPECT_EQ(channelFile(), "0,old,http://o/\r\n");
  // The locks ended with the block above. The same dialog still holds the tick, so this second OK
  // writes the 1 that the first could not.
  ASSERT_TRUE(ok());
  EXPECT_EQ(channelFile(), "1,old,http://o/\r\n");
}

}  // namespace
