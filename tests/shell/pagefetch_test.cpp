/*
 * Checks how web pages are fetched and decoded, which addresses may be opened, and how the channel
 * check tells a changed page from a known one. Pages come from a local HTTP server scripted by the
 * test, while questions and opened addresses go to recorders instead of the user and the browser.
 * The time-out, the web opener and the prompter's queue are shared by the process, so a test that
 * changes one puts it back. The channel check is run several times on one folder, and each run
 * depends on the cache files left by the run before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/environment.h"
#include "common/pagefetch.h"
#include "common/settingsregistry.h"
#include "platform/gbk.h"
#include "shell/newschannels.h"
#include "support/httpfixture.h"
#include "support/scriptedprompter.h"

using namespace orvelt;
using namespace orvelt::shell;
using orvelt::test::HttpFixture;
using orvelt::test::ScriptedPrompter;

namespace {

// The pages of a case, each a whole 200 reply; unscripted paths are 404s.
void serve(HttpFixture &srv, const QByteArray &path, const QByteArray &body,
           const QByteArray &type = "text/plain") {
  srv.on("GET", path, HttpFixture::Reply::text(body, 200, type));
}

}  // namespace

TEST(PageFetch, DecodesByCharsetAndFailsCleanly) {
  HttpFixture srv;
  serve(srv, "/utf8", QString::fromUtf8("中文页面").toUtf8());
  serve(srv, "/gbk", gbk::encode(QString::fromUtf8("中文页面")), "text/plain; charset=GBK");
  serve(srv, "/nocharset-gbk", gbk::encode(QString::fromUtf8("书目")));
  serve(srv, "/empty", "");
  struct Case {
    QString url;
    bool ok;
    QString text;
  };
  // Success and text are judged apart: an empty page is a good fetch, while a 404, a scheme other
  // than HTTP and a refused connection all fail with empty text. The page without a charset is
  // sent as GBK bytes and must still be read correctly.
  const Case cases[] = {
      {srv.url("/utf8"), true, QString::fromUtf8("中文页面")},
      {srv.url("/gbk"), true, QString::fromUtf8("中文页面")},
      {srv.url("/nocharset-gbk"), true, QString::fromUtf8("书目")},
      {srv.url("/empty"), true, ""},
      {srv.url("/missing"), false, ""},
      {"ftp://127.0.0.1/x", false, ""},
      {"http://127.0.0.1:1/closed", false, ""},
  };
  for (const Case &c : cases) {
    const FetchResult r = fetchPage(c.url);
    EXPECT_EQ(r.ok, c.ok) << c.url.toStdString();
    EXPECT_EQ(r.text, c.text) << c.url.toStdString();
  }
}

TEST(PageFetch, StalledServerTimesOut) {
  HttpFixture srv;
  srv.on("GET", "/stall", HttpFixture::Reply::never());
  const int old = fetchTimeoutMs();
  // The limit is cut to 300 ms because this server never replies, and the old value is put back
  // straight after the fetch.
  setFetchTimeoutMs(300);
  const FetchResult r = fetchPage(srv.url("/stall"));
  setFetchTimeoutMs(old);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "");
}

TEST(PageFetch, WebAddressesOpenOnlyOverHttp) {
  QList<QUrl> opened;
  setWebOpener([&](const QUrl &u) {
    opened << u;
    return true;
  });
  EXPECT_TRUE(openWebAddress("https://example.org/update.php"));
  EXPECT_TRUE(openWebAddress("http://127.0.0.1/manual/login.php"));
  EXPECT_FALSE(openWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(openWebAddress("javascript:alert(1)"));
  EXPECT_FALSE(openWebAddress("/manual/login.php"));  // parameter 2 empty
  EXPECT_FALSE(openWebAddress("calc.exe"));
  // The opener holds a reference to the local list, so it has to be removed before the test
  // returns.
  setWebOpener(nullptr);
  // Two of the six addresses arrived, so the others were refused before the opener was called.
  EXPECT_EQ(opened.size(), 2);
}

TEST(PageFetch, ChannelNamesBecomeSafeFileNames) {
  EXPECT_EQ(safeChannelFileName(QString::fromUtf8("新书通报")), QString::fromUtf8("新书通报"));
  // Dots, slashes, backslashes and colons each become one underscore: the six characters of ../../
  // give six, and the slash after etc gives the seventh.
  EXPECT_EQ(safeChannelFileName("../../etc/passwd"), "______etc_passwd");
  EXPECT_EQ(safeChannelFileName("a\\b:c"), "a_b_c");
  // An empty name still yields one character, so the cache file has a name before its extension.
  EXPECT_EQ(safeChannelFileName(""), "_");
}

TEST(PageFetch, ChannelCheckAsksOnceAndKeepsItsCache) {
  HttpFixture srv;
  QTemporaryDir dir;
  auto &p = ScriptedPrompter::instance();
  QList<QUrl> opened;
  setWebOpener([&](const QUrl &u) {
    opened << u;
    return true;
  });
  serve(srv, "/news", "line one\r\nline two");
  serve(srv, "/empty", "");
  serve(srv, "/off", "never");
  // The last number switches a channel on or off; the one with 0 must not be fetched at all, which
  // the hit count confirms later.
  const QVector<typChannel> channels = {
      {QString::fromUtf8("新书/通报"), srv.url("/news"), 1},
      {"off", srv.url("/off"), 0},
      {"blank", srv.url("/empty"), 1},
      {},  // the end element
  };
  // The blank channel starts with a cache, to show that an empty page neither raises a question
  // nor overwrites what was stored.
  QFile blankCache(QDir(dir.path()).filePath("blank.chl"));
  ASSERT_TRUE(blankCache.open(QIODevice::WriteOnly));
  blankCache.write("old\r\n");
  blankCache.close();

  p.clear();
  p.answer(orvelt::AnswerOk);
  EXPECT_EQ(runChannelCheck(channels, dir.path()), 0);
  ASSERT_EQ(p.asked.size(), 1);
  EXPECT_EQ(p.asked[0].request.text, QString::fromUtf8("「新书/通报」已经被更新，是否前往查看？"));
  EXPECT_EQ(opened.size(), 1);
  QFile cache(QDir(dir.path()).filePath(QString::fromUtf8("新书_通报.chl")));
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  // Line breaks are taken out of the page and one is added at the end, so line one and line two
  // run together.
  EXPECT_EQ(cache.readAll(), "line oneline two\r\n");
  cache.close();
  EXPECT_EQ(srv.hits("/off"), 0);
  ASSERT_TRUE(blankCache.open(QIODevice::ReadOnly));
  EXPECT_EQ(blankCache.readAll(), "old\r\n");
  blankCache.close();

  // The same page with other line breaks is not news; a changed one is,
  // and Cancel still records it.
  p.clear();
  // With its breaks removed this page is again line oneline two, equal to the cache, so nobody is
  // asked.
  serve(srv, "/news", "line one\r\n\r\nline two\r\n");
  EXPECT_EQ(runChannelCheck(channels, dir.path()), 0);
  EXPECT_TRUE(p.asked.isEmpty());
  serve(srv, "/news", "line three");
  p.answer(orvelt::AnswerCancel);
  EXPECT_EQ(runChannelCheck(channels, dir.path()), 0);
  EXPECT_EQ(p.asked.size(), 1);
  p.clear();
  // The page has not changed since the cancelled question, so silence here proves that the cache
  // was updated then. The count of opened addresses stays at 1, from the first OK.
  EXPECT_EQ(runChannelCheck(channels, dir.path()), 0);
  EXPECT_TRUE(p.asked.isEmpty());
  EXPECT_EQ(opened.size(), 1);

  // A failing fetch stops the check.
  const QVector<typChannel> broken = {
      {"x", "http://127.0.0.1:1/", 1}, {"news", srv.url("/news"), 1}, {}};
  EXPECT_EQ(runChannelCheck(broken, dir.path()), -1);
  setWebOpener(nullptr);
  p.clear();
}
