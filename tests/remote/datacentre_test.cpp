// The data-centre search against a loopback data centre, on SQLite and
// PostgreSQL: the dialog, the request, the reply's marker, the record
// window of load mode 4 and the full record of a hit fetched when shown.
// Set ORVELT_SCREENSHOT to a file name ending in .png to keep pictures of
// the dialog and the window (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include "common/settingsregistry.h"
#include "marc/displayitem.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/frmorveltopac.h"
#include "remote/open.h"
#include "support/httpfixture.h"
#include "support/whenmodal.h"

using namespace rwtest;
using orvelt::test::HttpFixture;
using orvelt::test::whenModalShown;
using Reply = HttpFixture::Reply;

namespace {

const QByteArray kSearchPath = "/dc/ucat.php";
const QByteArray kGetPath = "/dc/get.php";

// The picture is taken in every run, so painting is exercised even when nothing is saved. With
// out.png in the variable the dialog goes to out-dialog.png. The tests run once for each backend
// under the same names, so the later run's pictures replace the earlier ones.
void keepPicture(QWidget *w, const char *which) {
  QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  const QPixmap shot = w->window()->grab();
  EXPECT_FALSE(shot.isNull());
  if (path.isEmpty()) return;
  if (path.endsWith(QLatin1String(".png"))) path.chop(4);
  EXPECT_TRUE(shot.save(path + u'-' + QLatin1String(which) + QStringLiteral(".png")));
}

// The record lines a hit's request gets: blank lines first, the leader,
// the fields and the line the service ends with.
QByteArray recordReply(const QStringList &fields) {
  return ("\n\n00000nam0 2200000   450 \n" + fields.join(u'\n') + "\nEND\n").toUtf8();
}

// One loopback server serves the whole suite, while its routes and noted requests are cleared
// before each test, so hit counts start from zero. The settings point the program at the server's
// search path, and the list reply in turn names the path for single records.
class DataCentre : public WindowDbTest {
 protected:
  static void SetUpTestSuite() { server = new HttpFixture; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    WindowDbTest::SetUp();
    // An ASSERT that failed in the base class returned from the base SetUp only; main may not be
    // usable then.
    if (HasFatalFailure()) return;
    server->clear();
    orvelt::remote::installRemoteSources();
    orvelt::settings().set(QStringLiteral("OrVeltOpac"), server->url(QString::fromLatin1(kSearchPath)));
    main->window.resize(800, 600);
  }
  void TearDown() override {
    // Blanked so that no later test finds this server's address in the settings.
    orvelt::settings().set(QStringLiteral("OrVeltOpac"), QString());
    WindowDbTest::TearDown();
  }

  // A search reply of N lines a row: the title row, then the hits.
  static QByteArray listReply(int n, const QList<QStringList> &hits) {
    // Three lines come before the rows: the marker, the address for fetching a record and the
    // number of lines in a row. With n = 5 and one hit the reply has 3 + 5 + 5 = 13 lines. Each
    // hit must bring exactly n strings, or the rows after it shift.
    QStringList lines{u8("[OrVelt]"), server->url(QString::fromLatin1(kGetPath)), QString::number(n)};
    QStringList titles{u8("馆代码"), u8("记录号"), u8("题名/责任者"), u8("出版"), u8("索书号")};
    while (titles.size() < n) titles << u8("其他");
    lines << titles;
    for (const QStringList &h : hits) lines << h;
    return lines.join(u'\n').toUtf8();
  }
  // Runs the command with the quick-search text; the dialog answered by a
  // button (-1: its close box).
  void search(const QString &quick, int button) {
    // The answer has to be arranged before the search is called, because the modal dialog holds
    // that call until it is closed.
    whenModalShown<frmOrveltOpac>([button](frmOrveltOpac *d) {
      if (button < 0)
        d->reject();
      else
        QTest::mouseClick(d->cmdSearch[button], Qt::LeftButton);
    });
    orvelt::remote::subDataCentreSearch(&main->window, quick);
    QApplication::processEvents();
  }
  // Looked up afresh on each call, as the tests delete windows between cases and an older list
  // would then hold dangling pointers.
  QList<frmMarcBrowse *> recordWindows() const {
    return main->area->findChildren<frmMarcBrowse *>();
  }
  static QString query(const HttpFixture::Request &r, const char *key) {
    return QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QString::fromLatin1(key),
                                                                 QUrl::FullyDecoded);
  }
  static QStringList tags(const typMarcRecord &r) {
    QStringList out;
    for (int i = 0; i < r.intFieldCount; ++i) out << r.arrDir[i].strTag;
    return out;
  }

  static HttpFixture *server;
};
HttpFixture *DataCentre::server = nullptr;

TEST_P(DataCentre, TheDialogGivesAKindAndTheTextAsTyped) {
  struct Case {
    int button;  // -1 the close box, 99 Enter in the text box
    const char *typed, *type, *content;
  };
  // Buttons 0 to 3 give 02, 03, 05 and 04, so the code does not simply follow the button order.
  // The text comes back with its outer blanks, and an empty text is still returned with its kind.
  // Closing the dialog leaves both values empty.
  const Case cases[] = {
      {0, " 题名 ", "02", " 题名 "}, {1, "a", "03", "a"},   {2, "7-5", "05", "7-5"},
      {3, "x", "04", "x"},           {99, "t", "02", "t"}, {-1, "t", "", ""},
      {0, "", "02", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    frmOrveltOpac d(u8("快速检索词"), &main->window);
    // The look of the dialog is the same for each case, so it is checked for the first one only;
    // the trimming matches that case's typed text.
    if (c.button == 0 && QString::fromUtf8(c.typed).trimmed() == u8("题名")) {
      EXPECT_EQ(d.windowTitle(), u8("OrVelt数据中心"));
      EXPECT_EQ(d.txtSearch->text(), u8("快速检索词"));
      EXPECT_EQ(d.txtSearch->maxLength(), 30);
      EXPECT_EQ(d.minimumSize(), d.maximumSize());
      EXPECT_TRUE(d.cmdSearch[0]->isDefault());
      QStringList captions;
      for (QPushButton *b : d.cmdSearch) captions << b->text();
      EXPECT_EQ(captions, (QStringList{u8("题名"), u8("作者"), u8("标准号"), u8("主题词")}));
    }
    whenModalShown<frmOrveltOpac>([&c](frmOrveltOpac *dlg) {
      dlg->txtSearch->setText(QString::fromUtf8(c.typed));
      // Enter ends in the same kind as button 0, which is the default button.
      if (c.button == 99)
        QTest::keyClick(dlg->txtSearch, Qt::Key_Return);
      else if (c.button < 0)
        dlg->reject();
      else
        QTest::mouseClick(dlg->cmdSearch[c.button], Qt::LeftButton);
    });
    d.exec();
    EXPECT_EQ(d.m_strType, QString::fromUtf8(c.type));
    EXPECT_EQ(d.m_strContent, QString::fromUtf8(c.content));
  }
  // This dialog is never executed; it is only there to be drawn.
  frmOrveltOpac d(QString(), &main->window);
  keepPicture(&d, "dialog");
}

TEST_P(DataCentre, TheSearchSendsEachValueEncodedAndOpensOnlyOnTheMarker) {
  // No address: no dialog, nothing sent.
  orvelt::settings().set(QStringLiteral("OrVeltOpac"), QString());
  bool shown = false;
  QTimer watch;
  // If a dialog did open, the call below would wait in it for ever. The timer closes it and notes
  // that it was there, so the test fails instead of hanging.
  QObject::connect(&watch, &QTimer::timeout, [&shown] {
    if (QWidget *m = QApplication::activeModalWidget()) {
      shown = true;
      m->close();
    }
  });
  watch.start(5);
  orvelt::remote::subDataCentreSearch(&main->window, "x");
  watch.stop();
  EXPECT_FALSE(shown);
  EXPECT_TRUE(server->requests().isEmpty());
  orvelt::settings().set(QStringLiteral("OrVeltOpac"), server->url(QString::fromLatin1(kSearchPath)));

  struct Case {
    const char *typed;
    int button;
    const char *reply;
    const char *query;  // "" no request
    bool window;
  };
  // The marker must be the whole first line: alone or before a line feed it opens a window, but
  // with a carriage return after it, or in a page of HTML, it does not. A space is sent as %20,
  // and the characters that would split the query are encoded. Text of blanks only is dropped
  // before any request.
  const Case cases[] = {
      {"three words here", 0, "[OrVelt]", "search_type=02&search_cont=three%20words%20here", true},
      {"A&B#C+D%E", 1, "[OrVelt]\n", "search_type=03&search_cont=A%26B%23C%2BD%25E", true},
      {"中文", 2, "[OrVelt]\r\nx\n5\n", "search_type=05&search_cont=%E4%B8%AD%E6%96%87", false},
      {"x", 0, "<html>502</html>", "search_type=02&search_cont=x", false},
      {"   ", 0, "[OrVelt]", "", false},
      {"x", -1, "[OrVelt]", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    server->clear();
    server->on("GET", kSearchPath, Reply::text(QByteArray(c.reply)));
    // The parent is the MDI subwindow; deleting it takes the record window with it, so the next
    // count starts from none.
    for (frmMarcBrowse *w : recordWindows()) delete w->parentWidget();
    search(u8(c.typed), c.button);
    const QList<HttpFixture::Request> seen = server->requests();
    if (*c.query) {
      ASSERT_EQ(seen.size(), 1);
      EXPECT_EQ(seen[0].query, QByteArray(c.query));
    } else {
      EXPECT_TRUE(seen.isEmpty());
    }
    // A reply that is only the marker opens a window with nothing listed.
    EXPECT_EQ(recordWindows().size(), c.window ? 1 : 0);
  }
  // A reply without the marker is passed over silently, so none of the cases may have shown a
  // message.
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
}

// A search whose transfer failed says why and opens nothing.
TEST_P(DataCentre, ASearchThatFailsInTransferIsSaid) {
  orvelt::settings().set(QStringLiteral("OrVeltOpac"), server->url(QString::fromLatin1(kSearchPath)));
  // The first 20 bytes already contain the complete marker line, so a reply cut there looks valid
  // at its start. The failed transfer has to be noticed before the marker is considered.
  const QByteArray whole = listReply(5, {{"L1", "0001", u8("书一"), "", "I247.5/12"}});
  struct Case {
    const char *what;
    Reply reply;
    const char *why;
  };
  const Case cases[] = {
      {"cut short", Reply::truncated(whole, 20), "返回数据不完整"},
      {"reset mid-body", Reply::reset(whole, 20), "返回数据不完整"},
      {"an error status", Reply::text("", 500), "服务器返回错误 HTTP 500"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    server->clear();
    server->on("GET", kSearchPath, c.reply);
    // Cleared for each case, so the list compared below holds this case's message alone.
    ScriptedPrompter::instance().clear();
    search(u8("书"), 0);
    EXPECT_EQ(asked(), QStringList{u8("数据中心检索失败：") + u8(c.why)});
    EXPECT_TRUE(recordWindows().isEmpty());
  }
}

TEST_P(DataCentre, TheHitsAreListedAndEachRecordFetchedWhenShown) {
  server->on("GET", kSearchPath,
             Reply::text(listReply(5, {{"L1", "0001&x", u8("书一 / 作者一"), u8("北京：社，2001"), "I247.5/12"},
                                       {"L2", "0002", u8("书二"), "", u8("K825")},
                                       {"L3", "0003", u8("书三 / 作者三"), "P", "A/1"}})));
  // The tags run through 090 to 099 and include 008, so the check below shows exactly which local
  // fields are removed from a USMARC record.
  server->on("GET", kGetPath,
             Reply::text(recordReply({"001x", "005y", "008010101s2001", "040  $aDLC", "090  $aQA",
                                      "091  $ax", "092  $ax", "093  $ax", "094  $ax", "095  $ax",
                                      "096  $ax", "097  $ax", "098  $ax", "099  $ax",
                                      "245 0$aTitle$bsub", "801 0$aUS", "950  $ax"})));
  search(u8("书"), 0);
  ASSERT_EQ(recordWindows().size(), 1);
  frmMarcBrowse *w = recordWindows()[0];
  // Load mode 4 is the one whose records are listed first and fetched one by one when shown.
  EXPECT_EQ(w->m_iLoadMode, 4);
  EXPECT_EQ(w->m_iMarcTotalNum, 3);
  orvelt::ui::OGrid *g = w->spdMarcLine;
  // N + 2 = 7 columns after the row header; 1, 2 and the last hidden.
  ASSERT_EQ(g->cols(), 8);
  // The seven columns are the five lines of a row, plus one because title and author share a line
  // and are split, plus a hidden one at the end that numbers the hits.
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(g->isColHidden(c), c == 1 || c == 2 || c == 7) << c;
  EXPECT_EQ(g->textMatrix(0, 3), u8("题名"));
  EXPECT_EQ(g->textMatrix(0, 4), u8("责任者"));
  EXPECT_EQ(g->textMatrix(0, 6), u8("分类号"));
  EXPECT_EQ(g->textMatrix(0, 7), "1");
  // The call number I247.5/12 is cut at the slash to leave the class number.
  EXPECT_EQ(g->textMatrix(1, 6), "I247.5");
  // The second hit has no slash in its title line, so its author cell stays empty.
  EXPECT_EQ(g->textMatrix(2, 4), "");
  EXPECT_EQ(g->textMatrix(3, 7), "3");
  EXPECT_EQ(g->colWidth(3), g->colWidth(5));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->m_arrMarc[i].intKind, MarcKindDataCentre);

  // The first hit was fetched as it was shown, its identifiers encoded.
  ASSERT_EQ(server->hits(kGetPath), 1);
  const HttpFixture::Request get = server->requests().last();
  // The first identifier holds an ampersand; unencoded it would end the value and start another
  // parameter.
  EXPECT_EQ(get.query, "marc_no=0001%26x&lib_id=L1");
  const typMarcRecord &us = w->m_arrMarc[0];
  EXPECT_EQ(us.strMarcType, "U");
  EXPECT_EQ(us.strDocType, "02");
  // The 008 field makes this a USMARC record, and the fields to remove depend on that: 098 and 801
  // stay here, but both go from the CNMARC record below, while 040 and 090 go here and stay there.
  EXPECT_EQ(tags(us), (QStringList{"008", "091", "093", "097", "098", "245", "801"}));
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(us, "245b"), "sub");
  EXPECT_FALSE(w->m_bCurUnread);
  keepPicture(w, "window");

  // Without 008: CNMARC, its own local fields gone.
  server->on("GET", kGetPath,
             Reply::text(recordReply({"001x", "040  $ax", "090  $ax", "092  $ax", "098  $ax",
                                      "099  $ax", "200 1$a书名", "801 0$aCN", "905  $ax"})));
  w->GoNext();
  // The hit count runs on through the whole test: one for the first record and one for this.
  ASSERT_EQ(server->hits(kGetPath), 2);
  EXPECT_EQ(server->requests().last().query, "marc_no=0002&lib_id=L2");
  const typMarcRecord &cn = w->m_arrMarc[1];
  EXPECT_EQ(cn.strMarcType, "C");
  EXPECT_EQ(cn.strDocType, "01");
  EXPECT_EQ(tags(cn), (QStringList{"040", "090", "200"}));
  // A record fetched is not fetched again.
  w->GoPrev();
  EXPECT_EQ(server->hits(kGetPath), 2);

  // Ten empty replies: said, the entry left unread and not editable, and
  // showing it again asks again.
  server->on("GET", kGetPath, Reply::text(""));
  ScriptedPrompter::instance().clear();
  w->GoEnd();
  // Two earlier requests and ten tries for the empty replies make 12.
  EXPECT_EQ(server->hits(kGetPath), 12);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("数据中心"))) << asked()[0].toStdString();
  EXPECT_TRUE(w->m_bCurUnread);
  EXPECT_TRUE(w->m_arrMarc[2].strData.isEmpty());
  // Stepping back shows a record that was already read and sends nothing; coming forward again
  // adds ten more tries, which gives 22.
  w->GoPrev();
  w->GoEnd();
  EXPECT_EQ(server->hits(kGetPath), 22);
  // A transfer that fails is said at once and not tried again.
  server->on("GET", kGetPath, Reply::text("gone", 500));
  w->GoPrev();
  w->GoEnd();
  // An error status counts as a failed transfer, not an empty reply, so it adds a single request
  // to the 22.
  EXPECT_EQ(server->hits(kGetPath), 23);
  EXPECT_TRUE(asked().last().contains("500")) << asked().last().toStdString();
}

TEST_P(DataCentre, AReplyWhoseLineCountIsRefusedListsNothing) {
  // 4 is too small, as 5 is accepted in the other tests; 201 is one above the limit of 200 named
  // in the message; abc is no number.
  for (const char *n : {"4", "201", "abc"}) {
    SCOPED_TRACE(n);
    server->clear();
    ScriptedPrompter::instance().clear();
    for (frmMarcBrowse *w : recordWindows()) delete w->parentWidget();
    server->on("GET", kSearchPath,
               Reply::text("[OrVelt]\n" + server->url("/dc/get.php").toUtf8() + "\n" + n +
                           "\na\nb\nc\nd\ne"));
    search("x", 0);
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].contains("200")) << asked()[0].toStdString();
    // Passes whether no window opened or one opened empty; what matters is that nothing is listed.
    for (frmMarcBrowse *w : recordWindows()) EXPECT_EQ(w->m_iMarcTotalNum, 0);
    EXPECT_EQ(server->hits(kGetPath), 0);
  }
}

// Every test above runs once on each of the two databases, with the backend's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Backends, DataCentre,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
