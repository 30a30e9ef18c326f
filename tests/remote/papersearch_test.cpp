// The thesis search against a scripted thesis service on loopback, on
// SQLite and PostgreSQL: the window, the request it sends, every way a
// reply can fail, and the record window of load mode 5 its hits open in.
// Set ORVELT_SCREENSHOT to a file name ending in .png to keep pictures of
// the search window and of the window of twenty theses (under Xvfb,
// QT_QPA_PLATFORM=xcb).

#include <QDir>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QTest>
#include <QUrlQuery>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/pagefetch.h"
#include "marc/marcload.h"
#include "platform/gbk.h"
#include "recordwindow/editor/savefixture.h"
#include "remote/core/papersearch.h"
#include "remote/frmpapersearch.h"
#include "remote/open.h"
#include "support/httpfixture.h"

using namespace rwtest;
using orvelt::test::HttpFixture;
using Reply = HttpFixture::Reply;

namespace {

// The tests give the window only the address ending in "/thesis" (see base()); the search itself
// appends the rest, so the fixture scripts and checks this full path.
const QByteArray kPath = "/thesis/searchpaper.action";

QByteArray utf8(const QString &s) {
  return s.toUtf8();
}

// A thesis of the service, numbered.
QString thesis(int i) {
  // Each %1 takes the same number, so one arg() fills title, author and abstract. The keywords are
  // separated once by a full-width and once by an ASCII semicolon, so that splitting on both is
  // covered. The "lt;pgt;" marks are there because the record keeps them in the title but drops
  // them from the abstract.
  return u8(R"({"title":"lt;pgt;论文%1","author":"作者%1","keyword":"古籍；文字识别;深度学习",)"
            R"("abstract":"lt;pgt;摘要%1lt;\/pgt;","school":"某大学","year":2001})")
      .arg(i);
}

// A reply of the service: the count it says, the theses it lists.
QByteArray reply(int total, int listed, const QString &message = u8("检索成功")) {
  // The two counts are independent, so a reply can claim more theses than it lists: reply(21, 20)
  // says 21 and lists 20. The message and the list are filled in by one two-argument arg() call,
  // so a "%" sequence inside either is not taken for a place marker.
  QStringList list;
  for (int i = 1; i <= listed; ++i) list << thesis(i);
  return utf8(u8(R"({"paperinfo":{"totalnum":%1,"message":"%2","paperlist":[%3]}})")
                  .arg(total)
                  .arg(message, list.join(u',')));
}

// A line is "target|source|default". Everything after the second "|" is joined again, so a default
// may itself contain that character; "200a|title|" gives an empty default, "200b|sub|专著" gives 专著.
QVector<typPaperFieldMap> mapOf(std::initializer_list<const char *> lines) {
  QVector<typPaperFieldMap> rows;
  for (const char *l : lines) {
    const QStringList parts = QString::fromUtf8(l).split(u'|');
    rows << typPaperFieldMap{parts.value(0), parts.value(1), parts.mid(2).join(u'|')};
  }
  return rows;
}

// The rows are deliberately not in tag order, 610a standing before 330a and 210c, while the record
// built from them is expected in tag order. The author is mapped twice, to 200f and 701a.
const auto kMap = {"200a|title|",  "200f|author|", "610a|keyword|", "330a|abstract|",
                   "210c|school|", "210d|year|",   "701a|author|"};

// The record's fields in directory order, "tag|data" with "$" for the delimiter.
QStringList fieldsOf(const typMarcRecord &r) {
  // strGetNextField takes no position; it reads from a cursor kept outside the record. Without the
  // reset, an earlier read could decide where this walk starts. The two indicators stay at the
  // front of the data, so callers comparing text cut out characters 4 and 5 of each entry.
  QStringList out;
  subResetFieldCursor();
  for (int i = 0; i < r.intFieldCount; ++i) {
    const QString tag = r.arrDir[i].strTag;
    out << tag + u'|' + strGetNextField(r, tag).replace(QChar(MarcSubfieldDelim), u'$');
  }
  return out;
}

// The daily log files of the test's home, read as they are written.
QString logText() {
  // Callers take the length of this text before an action and look only at what follows it
  // afterwards. That works because the logs grow at the end and the files are joined in name
  // order.
  QString all;
  const QDir dir(varGetSysValue(15).toString());
  for (const QString &name : dir.entryList({"*_Log.log"}, QDir::Files)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) all += gbk::decode(f.readAll());
  }
  return all;
}

// The window is grabbed even when no picture is wanted, so every run checks that it can be drawn.
// With the variable at "a.png" and which "search", the file is "a-search.png"; both backends write
// the same name, so the later run's picture remains.
void keepPicture(QWidget *w, const char *which) {
  QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  const QPixmap shot = w->window()->grab();
  EXPECT_FALSE(shot.isNull());
  if (path.isEmpty()) return;
  if (path.endsWith(QLatin1String(".png"))) path.chop(4);
  EXPECT_TRUE(shot.save(path + u'-' + QLatin1String(which) + QStringLiteral(".png")));
}

// One HTTP server serves a whole suite and SetUp clears its scripts and request log, so request
// counts start from zero in each test. PaperRecords inherits these static functions and, being a
// suite of its own, gets its own server.
class PaperSearch : public WindowDbTest {
 protected:
  static void SetUpTestSuite() { server = new HttpFixture; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
  // here before the rest relies on the database and the main window. The field map and the last
  // reply are globals, hence set afresh for each test.
  void SetUp() override {
    WindowDbTest::SetUp();
    if (HasFatalFailure()) return;
    server->clear();
    g_typPaperFieldMap = mapOf(kMap);
    orvelt::remote::installRemoteSources();
    g_objPaperReply = JsonValue();
    // A small screen: every window must open inside it.
    main->window.resize(800, 600);
  }
  // The limits, the map and the reply are global and would leak into later tests. This runs after
  // a failed assertion too, so a test may lower the fetch limits without putting them back itself.
  void TearDown() override {
    orvelt::setFetchTimeoutMs(30000);
    orvelt::setFetchMaxBytes(8 * 1024 * 1024);
    g_typPaperFieldMap = QVector<typPaperFieldMap>(1);
    g_objPaperReply = JsonValue();
    WindowDbTest::TearDown();
  }

  // Returns the window already open, if there is one. The check is an EXPECT because ASSERT cannot
  // be used in a function that returns a value; callers must test the pointer before using it.
  frmPaperSearch *search() {
    auto *w = qobject_cast<frmPaperSearch *>(orvelt::remote::showPaperSearch());
    EXPECT_TRUE(w);
    if (w) QApplication::processEvents();
    return w;
  }
  // A closed window stays a child of the area until its deferred deletion is delivered, which
  // processEvents does not do here. Tests therefore send the DeferredDelete events before they
  // expect this list to be empty.
  QList<frmPaperSearch *> searchWindows() const {
    return main->area->findChildren<frmPaperSearch *>();
  }
  QList<frmMarcBrowse *> recordWindows() const {
    return main->area->findChildren<frmMarcBrowse *>();
  }

  // Types as a person does: ASCII by its keys, other characters as an
  // input method commits them.
  static void typeText(QWidget *box, const QString &text) {
    // Goes by UTF-16 unit, so the text must keep to characters that take one unit. A tab must not
    // be passed either: as a key it moves the focus away from the box.
    for (QChar c : text) {
      if (c.unicode() < 128) {
        QTest::keyClick(box, char(c.unicode()));
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(box, &commit);
      }
    }
  }
  // Types the address and the keyword and presses Enter in the keyword box.
  static void type(frmPaperSearch *w, const QString &url, const QString &keyword) {
    // Both boxes are cleared first, as a second search in the same window would otherwise append
    // to the old input. After a search with hits the window is closing, so w must not be used once
    // deferred deletions have been sent.
    w->txtUrl->clear();
    typeText(w->txtUrl, url);
    w->txtValue->setFocus();
    w->txtValue->clear();
    typeText(w->txtValue, keyword);
    QTest::keyClick(w->txtValue, Qt::Key_Return);
    QApplication::processEvents();
  }
  static QString base() { return server->url("/thesis"); }

  static HttpFixture *server;
};
HttpFixture *PaperSearch::server = nullptr;

TEST_P(PaperSearch, TheWindowOpensWithItsControlsAndKeepsItsChoices) {
  // Two types are needed because the test later picks index 1 and must tell it from the default,
  // index 0.
  ASSERT_GE(g_arrDocType.lngRecordCount, 2);
  frmPaperSearch *w = search();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), u8("学位论文查询"));
  EXPECT_EQ(w->lblDocType->text(), u8("文献类型"));
  EXPECT_EQ(w->lblUrl->text(), u8("查询地址"));
  EXPECT_EQ(w->lblValue->text(), u8("检 索 词"));
  EXPECT_EQ(w->cmdSearch->text(), u8("检索(&S)"));
  EXPECT_EQ(w->cmdCancel->text(), u8("取消(&C)"));
  EXPECT_TRUE(w->cmdSearch->isDefault());
  ASSERT_EQ(w->cboDocType->count(), g_arrDocType.lngRecordCount);
  // text() takes the column first, then the row: column 1 is what the list shows, column 0 the
  // code that goes into the records.
  for (int r = 0; r < g_arrDocType.lngRecordCount; ++r)
    EXPECT_EQ(w->cboDocType->itemText(r), g_arrDocType.text(1, r));
  EXPECT_EQ(w->cboDocType->currentIndex(), 0);
  EXPECT_EQ(w->txtUrl->text(), QString());
  EXPECT_EQ(w->txtValue->maxLength(), 60);
  // A fixed frame without minimise and maximise boxes, inside a small screen.
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
  EXPECT_TRUE(main->area->rect().contains(sub->geometry())) << sub->width() << "x" << sub->height();
  keepPicture(w, "search");
  // There is one.
  EXPECT_EQ(search(), w);
  EXPECT_EQ(searchWindows().size(), 1);

  // The type and the address survive the window, the keyword does not.
  w->cboDocType->setCurrentIndex(1);
  typeText(w->txtUrl, "http://thesis.example/x");
  typeText(w->txtValue, "abc");
  // Clicked or entered, the keyword has its caret after the last character.
  QTest::mouseClick(w->txtValue, Qt::LeftButton, {}, QPoint(4, w->txtValue->height() / 2));
  // The click lands 4 pixels from the left edge, where a plain line edit would put the caret near
  // the start; 3 is the length of "abc".
  EXPECT_EQ(w->txtValue->cursorPosition(), 3);
  EXPECT_FALSE(w->txtValue->hasSelectedText());
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(searchWindows().isEmpty());
  frmPaperSearch *again = search();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->cboDocType->currentIndex(), 1);
  EXPECT_EQ(again->txtUrl->text(), "http://thesis.example/x");
  EXPECT_EQ(again->txtValue->text(), QString());
  // The address is kept in the settings under the window's name, which is how it outlives the
  // window object.
  EXPECT_EQ(orvelt::getSetting("frmPaperSearch", "txtUrl"), "http://thesis.example/x");
}

TEST_P(PaperSearch, NothingHappensWithoutAnAddressOrAKeyword) {
  frmPaperSearch *w = search();
  ASSERT_TRUE(w);
  type(w, "   ", "a");
  // The blank address was trimmed and written back as empty although no search followed.
  EXPECT_EQ(w->txtUrl->text(), QString());
  type(w, base(), "   ");
  EXPECT_EQ(w->txtUrl->text(), base());
  // Covers both attempts above: neither a blank address nor a blank keyword may reach the service
  // or raise a message.
  EXPECT_TRUE(server->requests().isEmpty());
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_TRUE(w->cmdSearch->isEnabled());
  // An address with blanks around it is written back without them.
  server->on("POST", kPath, Reply::json(reply(0, 0)));
  type(w, "  " + base() + "  ", "a");
  EXPECT_EQ(w->txtUrl->text(), base());
  EXPECT_EQ(server->requests().size(), 1);
}

TEST_P(PaperSearch, TheKeywordGoesOutEncodedInAPostWithoutBody) {
  frmPaperSearch *w = search();
  ASSERT_TRUE(w);
  server->on("POST", kPath, Reply::json(reply(0, 0)));
  struct Case {
    QString keyword;
    const char *wire;  // Qt writes encoded letters and digits as themselves
  };
  const Case cases[] = {{"a b", "a%20b"}, {u8("中"), "%E4%B8%AD"}, {"a\tb", "a%09b"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword.toStdString());
    server->clear();
    server->on("POST", kPath, Reply::json(reply(0, 0)));
    if (c.keyword.contains(u'\t')) {
      // A tab is pasted, not typed: Tab moves on to the next control.
      w->txtUrl->setText(base());
      w->txtValue->setText(c.keyword);
      w->cmdSearch->click();
    } else {
      type(w, base(), c.keyword);
    }
    const QList<HttpFixture::Request> seen = server->requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, kPath);
    // The whole query is compared, so the order of the parameters counts. The page size of 20
    // matches the largest number of hits the window accepts.
    EXPECT_EQ(seen[0].query,
              "sfield=all&keyword=" + QByteArray(c.wire) + "&curpage=1&pagesize=20&isobj=1");
    EXPECT_EQ(
        QUrlQuery(QString::fromLatin1(seen[0].query)).queryItemValue("keyword", QUrl::FullyDecoded),
        c.keyword);
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[0].header("Content-Type"), "");
    // A count of 0 is answered with a message and leaves the window open, which lets the next case
    // use the same w.
    EXPECT_EQ(asked(), QStringList{u8("检索结果为0，请重新检索")});
    ScriptedPrompter::instance().clear();
  }
  // The address the window builds spells every byte out.
  EXPECT_EQ(frmPaperSearch::URLEncodeUTF8("a b"), "%61%20%62");
  EXPECT_EQ(frmPaperSearch::URLEncodeUTF8(""), "");
  QByteArray bytes;
  frmPaperSearch::StringToUTF8Bytes(u8("中a"), bytes);
  // The literal is split because a hexadecimal escape takes in every hex digit that follows:
  // written as one string, the "a" would become part of the escape after B8.
  EXPECT_EQ(bytes, QByteArray("\xE4\xB8\xAD"
                              "a"));
}

TEST_P(PaperSearch, TwentyHitsOpenTheirRecordsAndTheSearchCloses) {
  frmPaperSearch *w = search();
  ASSERT_TRUE(w);
  server->on("POST", kPath, Reply::json(reply(20, 20)));
  w->cboDocType->setCurrentIndex(1);
  type(w, base(), u8("古籍 识别"));
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(searchWindows().isEmpty());
  const QList<frmMarcBrowse *> windows = recordWindows();
  ASSERT_EQ(windows.size(), 1);
  frmMarcBrowse *rw = windows[0];
  EXPECT_EQ(g_strMarcWinTitle, u8("【学位论文】检索 古籍 识别 结果20条记录"));
  EXPECT_TRUE(rw->windowTitle().startsWith(g_strMarcWinTitle)) << rw->windowTitle().toStdString();
  EXPECT_EQ(rw->m_iLoadMode, 5);
  EXPECT_EQ(rw->m_strDocType, g_arrDocType.text(0, 1));
  // 20 is the highest count that opens a window; the failure cases show 21 being refused.
  ASSERT_EQ(rw->m_iMarcTotalNum, 20);
  for (int i = 0; i < 20; ++i) {
    const typMarcRecord &r = rw->m_arrMarc[i];
    EXPECT_EQ(r.intKind, MarcKindFile);
    EXPECT_EQ(r.strMarcType, "C");
    EXPECT_EQ(r.strDocType, g_arrDocType.text(0, 1));
    EXPECT_EQ(r.strUseFlag.trimmed(), QString());
    EXPECT_EQ(r.strCataOper.trimmed(), QString());
    EXPECT_EQ(r.strCataDate.trimmed(), QString());
  }
  // Index 2 is the third thesis, so its texts carry the number 3.
  const QStringList f = fieldsOf(rw->m_arrMarc[2]);
  // Seven map rows give five fields, because 200a with 200f and 210c with 210d share one field
  // each; the 100 field, which no row names, makes six.
  ASSERT_EQ(f.size(), 6) << f.join(" ; ").toStdString();
  EXPECT_TRUE(f[0].startsWith("100|"));
  // mid(0, 4) keeps "200|" and mid(6) skips the two indicators after it, which this test leaves
  // open.
  EXPECT_EQ(f[1].mid(0, 4) + f[1].mid(6), u8("200|$alt;pgt;论文3$f作者3"));
  EXPECT_EQ(f[2].mid(0, 4) + f[2].mid(6), u8("210|$c某大学$d2001"));
  EXPECT_EQ(f[3].mid(0, 4) + f[3].mid(6), u8("330|$a摘要3"));
  // One keyword member became three $a subfields, split at both kinds of semicolon.
  EXPECT_EQ(f[4].mid(0, 4) + f[4].mid(6), u8("610|$a古籍$a文字识别$a深度学习"));
  EXPECT_EQ(f[5].mid(0, 4) + f[5].mid(6), u8("701|$a作者3"));
  // The first record is shown.
  EXPECT_EQ(rw->m_iCurMarc, 0);
  EXPECT_TRUE(g_objPaperReply.isObject());
  auto *sub = qobject_cast<QMdiSubWindow *>(rw->parentWidget());
  ASSERT_TRUE(sub);
  sub->showMaximized();
  QApplication::processEvents();
  keepPicture(rw, "theses");
}

TEST_P(PaperSearch, FailuresKeepTheWindowWithItsInputsAndTheButtonEnabled) {
  const QByteArray page = utf8(u8("<html><body>服务暂停</body></html>"));
  const QString pageText = QString::fromUtf8(page);
  auto info = [](const char *json) { return "{\"paperinfo\":" + QByteArray(json) + "}"; };
  struct Case {
    const char *what;
    Reply reply;
    QString message;  // "" nothing shown
    bool logged;
    QString url = QString();  // another address than the service's
  };
  // The messages are compared whole, so the blank before the line break matters: this one and the
  // one for JSON with problems have it, the one for an HTML page does not.
  const QString wrongReply = u8("检索返回错误 \r\n");
  const Case cases[] = {
      {"21 hits", Reply::json(reply(21, 20)), u8("检索结果过多，请重新检索"), false},
      {"0 hits", Reply::json(reply(0, 0)), u8("检索结果为0，请重新检索"), false},
      {"no totalnum", Reply::json(utf8(u8(R"({"paperinfo":{"message":"检索成功"}})"))),
       u8("检索结果为0，请重新检索"), false},
      {"another message", Reply::json(reply(2, 2, u8("系统繁忙"))),
       wrongReply + QString::fromUtf8(reply(2, 2, u8("系统繁忙"))), false},
      {"an HTML page", Reply::text(page, 200, "text/html; charset=utf-8"),
       u8("返回值解析错误\r\n") + pageText, true},
      {"HTTP 500 with its page", Reply::text(page, 500, "text/html"),
       u8("返回值解析错误\r\n") + pageText, true},
      {"HTTP 500 without a page", Reply::text("", 500), u8("检索请求失败：服务器返回错误 HTTP 500"),
       false},
      {"no connection", Reply::text(""), u8("检索请求失败：无法连接服务器"), false,
       "http://127.0.0.1:1/thesis"},
      {"a time-out", Reply::never(), u8("检索请求失败：连接超时"), false},
      {"a truncated reply", Reply::truncated(reply(1, 1), 30), u8("检索请求失败：返回数据不完整"),
       false},
      {"a reply reset mid-body", Reply::reset(reply(1, 1), 30),
       u8("检索请求失败：返回数据不完整"), false},
      {"an oversized reply", Reply::oversized(100000, false), u8("检索请求失败：返回数据过大"),
       false},
      {"garbage", Reply::garbage("SSH-2.0-OpenSSH_9.2\r\n"), u8("检索请求失败：无法连接服务器"),
       false},
      {"a root list", Reply::json("[1,2]"), u8("返回值中没有paperinfo对象\r\n[1,2]"), true},
      {"paperinfo not an object", Reply::json(info("\"x\"")),
       u8("返回值中没有paperinfo对象\r\n") + QString::fromUtf8(info("\"x\"")), true},
      {"totalnum 70000", Reply::json(info("{\"totalnum\":70000}")), u8("检索结果过多，请重新检索"),
       false},
      {"message null", Reply::json(info("{\"totalnum\":3,\"message\":null}")),
       wrongReply + QString::fromUtf8(info("{\"totalnum\":3,\"message\":null}")), false},
      {"JSON with problems", Reply::json(info("{\"totalnum\":tru}")),
       u8("返回值解析错误 \r\n") + QString::fromUtf8(info("{\"totalnum\":tru}")), true},
      {"an empty reply", Reply::text(""), "", false},
  };
  // Half a second ends the reply that never comes without holding up the run, and 64 KB (65536
  // bytes) lies below the 100000 bytes of the oversized reply. TearDown puts the normal limits
  // back.
  orvelt::setFetchTimeoutMs(500);
  orvelt::setFetchMaxBytes(64 * 1024);
  frmPaperSearch *w = search();
  ASSERT_TRUE(w);
  w->cboDocType->setCurrentIndex(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    server->clear();
    server->on("POST", kPath, c.reply);
    ScriptedPrompter::instance().clear();
    const QString before = logText();
    const QString url = c.url.isEmpty() ? base() : c.url;
    type(w, url, u8("论文"));
    EXPECT_EQ(asked(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    // Fatal, because w is used in the lines below and by the next case; a failure must leave the
    // window open.
    ASSERT_EQ(searchWindows().size(), 1);
    EXPECT_TRUE(recordWindows().isEmpty());
    EXPECT_EQ(w->txtUrl->text(), url);
    EXPECT_EQ(w->txtValue->text(), u8("论文"));
    EXPECT_EQ(w->cboDocType->currentIndex(), 1);
    EXPECT_TRUE(w->cmdSearch->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Only what this case added to the log.
    const QString logged = logText().mid(before.size());
    if (c.logged) {
      // The message's first line is the explanation for the user. The text after its line break is
      // the reply itself, and that is what must be found in the log.
      EXPECT_TRUE(logged.contains(c.message.mid(c.message.indexOf(u'\n') + 1)))
          << logged.toStdString();
    } else {
      // The replies built by reply() carry this text by default, so finding it would mean the body
      // of an ordinary refusal, such as 21 hits, had been logged.
      EXPECT_FALSE(logged.contains(u8("检索成功"))) << logged.toStdString();
    }
  }
}

// The reply read in the charset it names, as the fetch decoded it.
TEST_P(PaperSearch, AGbkReplyIsReadInItsCharset) {
  frmPaperSearch *w = search();
  ASSERT_TRUE(w);
  // The body is turned from UTF-8 into GBK and only the charset in the header says so; read as
  // UTF-8 the Chinese text would not come out.
  server->on("POST", kPath,
             Reply::text(gbk::encode(QString::fromUtf8(reply(1, 1))), 200,
                         "application/json; charset=GBK"));
  type(w, base(), u8("论文"));
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
  const QList<frmMarcBrowse *> windows = recordWindows();
  ASSERT_EQ(windows.size(), 1);
  ASSERT_EQ(windows[0]->m_iMarcTotalNum, 1);
  EXPECT_TRUE(fieldsOf(windows[0]->m_arrMarc[0]).join(u'\n').contains(u8("$alt;pgt;论文1$f作者1")));
}

// The loader of load mode 5 on a reply of one kind or another.
class PaperRecords : public PaperSearch {
 protected:
  // Skips the search window: the loader of mode 5 takes its theses from the global reply, so that
  // must be set before the window is opened. Returns null when no record window results.
  frmMarcBrowse *openOn(const QByteArray &replyJson) {
    g_objPaperReply = objJsonParse(QString::fromUtf8(replyJson));
    orvelt::ui::RecordWindowRequest r;
    r.title = u8("【学位论文】检索 x 结果1条记录");
    r.loadMode = 5;
    r.docType = g_arrDocType.text(0, 0);
    return qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  }
  // The count is 1 whatever is passed, so one("") is a reply that claims a thesis and lists none.
  static QByteArray one(const QString &thesisJson) {
    return utf8(u8(R"({"paperinfo":{"totalnum":1,"message":"检索成功","paperlist":[)") +
                thesisJson + u8("]}}"));
  }
};

TEST_P(PaperRecords, EachThesisBecomesARecordThroughTheMap) {
  // The rows cover the default: the thesis has no "sub", so 200e gives nothing while 200b gives
  // 专著; "none" is null, so 701c gives nothing and 701d gives x. The 701a row joins two members
  // with a literal: " 王 " is trimmed and becomes 王，某校.
  g_typPaperFieldMap = mapOf({"610a|kw|", "330a|abs|", "200a|title|", "200e|sub|", "200b|sub|专著",
                              "701a|a+\"，\"+b|", "701c|none|", "701d|none|x"});
  frmMarcBrowse *w = openOn(one(u8(
      R"({"kw":"一；二;三","abs":"甲lt;pgt;乙","title":"题lt;pgt;名","a":" 王 ","b":"某校","none":null})")));
  ASSERT_TRUE(w);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
  ASSERT_EQ(w->m_iMarcTotalNum, 1);
  QStringList f = fieldsOf(w->m_arrMarc[0]);
  for (QString &s : f) s = s.left(4) + s.mid(6);  // the indicators are the rules'
  // The 100 field is compared with itself to keep the list whole; only its tag is checked, in the
  // next statement.
  EXPECT_EQ(f, (QStringList{f.value(0), u8("200|$a题lt;pgt;名$b专著"), u8("330|$a甲乙"),
                            u8("610|$a一$a二$a三"), u8("701|$a王，某校$dx")}));
  EXPECT_TRUE(f.value(0).startsWith("100|"));
}

TEST_P(PaperRecords, RepliesThatGiveNoRecords) {
  struct Case {
    const char *what;
    QByteArray json;
    QString message;  // "" none
    bool stays;       // the window stays open, empty
  };
  // Used for title and abstract, which the map below puts into the same field 200: 12000
  // characters, more than the 9999 that the four-digit field length of a MARC directory entry can
  // state.
  const QString big(6000, u'长');
  const Case cases[] = {
      {"an empty list", one(""), "", false},
      {"no paperlist", "{\"paperinfo\":{\"totalnum\":1}}",
       u8("学位论文检索结果中没有paperinfo.paperlist列表"), false},
      {"no reply at all", "", u8("学位论文检索结果中没有paperinfo.paperlist列表"), false},
      {"a thesis that is no object", one("[1]"), u8("学位论文检索结果第1条不是对象"), false},
      {"a member that is an object", one("{\"title\":{\"a\":1}}"),
       u8("学位论文检索结果第1条成员“title”不是文本或数字"), false},
      {"a record too long for ISO 2709", one(u8("{\"title\":\"%1\",\"abs\":\"%1\"}").arg(big)),
       u8("生成MARC错误"), true},
  };
  g_typPaperFieldMap = mapOf({"200a|title|", "200b|abs|"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    // A guarded pointer, since the window may close itself while loading; it turns null once the
    // deferred deletion below is delivered, and only then does the check of c.stays mean anything.
    QPointer<frmMarcBrowse> w = openOn(c.json);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(asked(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_EQ(bool(w), c.stays);
    if (w) {
      EXPECT_EQ(w->m_iMarcTotalNum, 0);
      // The window that stays open is closed here so that the next case starts without one.
      w->CloseWindow();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// A built record saved as a record new to the catalogue.
class PaperRecordSave : public savetest::SaveDb {};

TEST_P(PaperRecordSave, ABuiltRecordIsSavedAsAFileRecord) {
  // This fixture derives from the save tests, not from PaperSearch, so the map, the sources and
  // the reply must all be set up in the test itself.
  g_typPaperFieldMap = mapOf(
      {"200a|title|", "200f|author|", "210a|place|", "210c|school|", "210d|year|", "701a|author|"});
  orvelt::remote::installRemoteSources();
  g_objPaperReply = objJsonParse(
      u8(R"({"paperinfo":{"totalnum":1,"message":"检索成功","paperlist":[)"
         R"({"title":"题名","author":"王五","place":"北京","school":"书局","year":2001}]}})"));
  orvelt::ui::RecordWindowRequest r;
  r.title = u8("【学位论文】检索 题名 结果1条记录");
  r.loadMode = 5;
  r.docType = QStringLiteral("01");
  auto *w = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  ASSERT_TRUE(w);
  ASSERT_EQ(w->m_iMarcTotalNum, 1);
  w->MARC_BROWSE_Edit();
  setClock(w, QString::fromLatin1(savetest::kToday) + "12:00:00");
  ScriptedPrompter::instance().clear();
  w->subSave();
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
  // The loader makes records of kind MarcKindFile; after the save the current record has become a
  // catalogue record with a number of its own.
  ASSERT_EQ(w->m_typCurMarc.intKind, MarcKindBiblio);
  const QString no = w->m_typCurMarc.strMarcNo;
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + no + "'"), 1);
  EXPECT_EQ(head(no, "doc_type_code"), "01");
  EXPECT_EQ(head(no, "marc_type"), "C");
  // Read back from the database, not from the window, to check what was really stored. The cursor
  // is reset before each read so that no lookup depends on where the one before it stopped.
  const typMarcRecord stored = GetMarcFromDB(no);
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(stored, "200a"), u8("题名"));
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(stored, "210d"), "2001");
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(stored, "701a"), u8("王五"));
}

// Every suite needs its own instantiation. PaperRecords inherits the fixture from PaperSearch but
// not this list of backends, and without one its tests would not run.
INSTANTIATE_TEST_SUITE_P(Backends, PaperSearch,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, PaperRecords,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, PaperRecordSave,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
