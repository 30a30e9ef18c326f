// The built-in browser on pages of a loopback server, on SQLite and
// PostgreSQL (the record windows it hands pages to need a database): the
// MARC pages of the two catalogue layouts, the capture and paste commands,
// the blank start, the addresses it refuses and IEAddress. The tests run
// on the engine where it can start here and on the text view elsewhere
// (each says which). Set ORVELT_SCREENSHOT to a file name ending in .png
// to keep a picture of the browser (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QToolBar>
#include <QTest>

#include "common/settingsregistry.h"
#include "platform/settings.h"
#include "platform/ui/keyedbars.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/frminternetbrowser.h"
#include "remote/open.h"
#include "remote/webviews.h"
#include "support/httpfixture.h"

using namespace rwtest;
using orvelt::test::HttpFixture;
using Reply = HttpFixture::Reply;

// A record window that keeps what it is handed.
class RecordingWindow : public frmMarcBrowse {
  Q_OBJECT
 public:
  QStringList texts;
  Q_INVOKABLE void MARC_EDIT_ShowHtmlMarc(const QString &text) { texts << text; }
};

namespace {

const QByteArray kHtml = "text/html; charset=utf-8";
const char *const kMarcPage =
    "<html><head><title>MARC</title></head><body><pre>LEADER 00000nam  2200000   4500\n"
    "001    0000555\n245 10 Title from the web :|bsub</pre></body></html>";

void keepPicture(QWidget *w, const char *which) {
  QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  const QPixmap shot = w->window()->grab();
  EXPECT_FALSE(shot.isNull());
  if (path.isEmpty()) return;
  if (path.endsWith(QLatin1String(".png"))) path.chop(4);
  EXPECT_TRUE(shot.save(path + u'-' + QLatin1String(which) + QStringLiteral(".png")));
}

class Browser : public WindowDbTest {
 protected:
  static void SetUpTestSuite() {
    server = new HttpFixture;
    std::cout << "browser view: " << orvelt::remote::strWebViewKind().toStdString() << " "
              << orvelt::remote::strWebEngineRefusal().toStdString() << std::endl;
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    WindowDbTest::SetUp();
    if (HasFatalFailure()) return;
    server->clear();
    main->window.resize(800, 600);
    QApplication::processEvents();
    server->on("GET", "/lib/dl/DetailView.php",
               Reply::text("<html><head><title>详细</title></head><body><p>书名 MONO2011000123456 "
                           "其他</p></body></html>",
                           200, kHtml));
    server->on("GET", "/lib/dl/MarcView.php", Reply::text(kMarcPage, 200, kHtml));
    server->on("GET", "/kol/search/web_search/search/detail_test.php",
               Reply::text("<html><body><a href=\"JavaScript:OpenMarc(1, 77 )\">MARC</a></body></html>",
                           200, kHtml));
    server->on("GET", "/bare/search/web_search/search/detail_test.php",
               Reply::text("<html><body>no marker</body></html>", 200, kHtml));
    for (const char *p : {"/kol/search/web_search/search/MarcViewTotal.php",
                          "/bare/search/web_search/search/MarcViewTotal.php"})
      server->on("GET", p, Reply::text(kMarcPage, 200, kHtml));
    server->on("GET", "/list.php",
               Reply::text("<html><body><p>a list of books</p></body></html>", 200, kHtml));
  }
  void TearDown() override {
    for (frmInternetBrowser *b : main->area->findChildren<frmInternetBrowser *>())
      delete b->parentWidget();
    recorder.reset();
    WindowDbTest::TearDown();
  }

  frmInternetBrowser *browser(const QString &start) {
    frmInternetBrowser *b = orvelt::remote::showInternetBrowser(start);
    EXPECT_TRUE(b);
    return b;
  }
  // Waits for the next completed document of the view.
  static bool completed(frmInternetBrowser *b, QSignalSpy &spy, int count) {
    for (int i = 0; i < 1000 && spy.count() < count; ++i) QTest::qWait(10);
    (void)b;
    return spy.count() >= count;
  }
  static QString path(const QString &url) { return QUrl(url).path(); }

  static HttpFixture *server;
  std::unique_ptr<RecordingWindow> recorder;
};
HttpFixture *Browser::server = nullptr;

TEST_P(Browser, DetailPagesOfBothLayoutsHandTheirMarcPageOver) {
  recorder = std::make_unique<RecordingWindow>();
  g_frmCallerMarc = recorder.get();
  frmInternetBrowser *b = browser(server->url("/lib/dl/DetailView.php?id=9"));
  ASSERT_TRUE(b);
  QSignalSpy done(b->brwWebBrowser, &orvelt::remote::IWebView::documentComplete);
  ASSERT_TRUE(completed(b, done, 1));
  EXPECT_EQ(b->cboAddress->count(), 1);
  EXPECT_EQ(g_frmCurMarc.data(), b);
  EXPECT_EQ(b->tbToolBar->actions().size(), 9);
  EXPECT_EQ(b->tbToolBar->button("PasteHtmlMarc")->toolTip(), u8("粘贴蔚柘、LOC等网页Marc"));
  EXPECT_TRUE(recorder->texts.isEmpty());  // a page loaded without a capture

  // Capture, by its button: the MARC page of layout 1, handed over once it
  // completed.
  QTest::mouseClick(b->tbToolBar->widgetForAction(b->tbToolBar->button("MarcPage")->action()),
                    Qt::LeftButton);
  EXPECT_TRUE(b->capture().pending());
  ASSERT_TRUE(completed(b, done, 2));
  ASSERT_EQ(recorder->texts.size(), 1);
  EXPECT_TRUE(recorder->texts[0].contains("LEADER 00000nam")) << recorder->texts[0].toStdString();
  EXPECT_FALSE(b->capture().pending());
  HttpFixture::Request last = server->requests().last();
  EXPECT_EQ(last.path, "/lib/dl/MarcView.php");
  EXPECT_EQ(last.query, "cn=MONO2011000123&dbList_selected=MONO");

  // Paste on another page hands its text over at once.
  ASSERT_TRUE(b->blnNavigate(server->url("/list.php")));
  ASSERT_TRUE(completed(b, done, 3));
  b->tbToolBar_ButtonClick("PasteHtmlMarc");
  ASSERT_EQ(recorder->texts.size(), 2);
  EXPECT_TRUE(recorder->texts[1].contains("a list of books"));
  // Capture on it does nothing.
  b->tbToolBar_ButtonClick("MarcPage");
  EXPECT_FALSE(b->capture().pending());

  // Paste on a layout-2 detail page goes through its MARC page, with and
  // without the marker.
  struct Case {
    const char *detail, *marcPath, *query;
  };
  const Case cases[] = {
      {"/kol/search/web_search/search/detail_test.php",
       "/kol/search/web_search/search/MarcViewTotal.php", "rec_key=77&mat_class=1"},
      {"/bare/search/web_search/search/detail_test.php",
       "/bare/search/web_search/search/MarcViewTotal.php", "rec_key=&mat_class=1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detail);
    const int before = int(recorder->texts.size());
    ASSERT_TRUE(b->blnNavigate(server->url(QString::fromLatin1(c.detail))));
    ASSERT_TRUE(completed(b, done, done.count() + 1));
    b->tbToolBar_ButtonClick("PasteHtmlMarc");
    EXPECT_EQ(recorder->texts.size(), before);
    ASSERT_TRUE(completed(b, done, done.count() + 1));
    ASSERT_EQ(recorder->texts.size(), before + 1);
    last = server->requests().last();
    EXPECT_EQ(last.path, QByteArray(c.marcPath));
    EXPECT_EQ(last.query, QByteArray(c.query));
  }
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
  keepPicture(b, "browser");

  // A caller that went takes nothing, and nothing fails.
  recorder.reset();
  b->tbToolBar_ButtonClick("PasteHtmlMarc");
}

TEST_P(Browser, TheEditorOfARealRecordWindowShowsTheCapturedRecord) {
  frmMarcBrowse *w = open({wholeRecord(MarcKindFile, {{"200", "1 $aOld"}})}, 0,
                          u8("【MARC】书目数据"), 2);
  ASSERT_TRUE(w);
  w->MARC_BROWSE_Edit();
  ASSERT_EQ(w->m_iEditMode, 1);
  ASSERT_EQ(g_frmCallerMarc.data(), w);
  frmInternetBrowser *b = browser(server->url("/lib/dl/DetailView.php"));
  ASSERT_TRUE(b);
  QSignalSpy done(b->brwWebBrowser, &orvelt::remote::IWebView::documentComplete);
  ASSERT_TRUE(completed(b, done, 1));
  b->tbToolBar_ButtonClick("MarcPage");
  ASSERT_TRUE(completed(b, done, 2));
  QStringList rows;
  orvelt::editor::EditorGrid &g = w->editGrid();
  for (int r = orvelt::editor::FirstFieldRow; r < g.rows(); ++r)
    rows << g.varGetGridTag(r) + u'|' + g.strGetGridData(r);
  EXPECT_TRUE(rows.join(u'\n').contains("245|")) << rows.join(" / ").toStdString();
  EXPECT_TRUE(rows.join(u'\n').contains("Title from the web")) << rows.join(" / ").toStdString();
  EXPECT_TRUE(asked().isEmpty()) << asked().join(" | ").toStdString();
}

TEST_P(Browser, ABlankStartRefusedAddressesAndTheAddressKeptOnClose) {
  frmInternetBrowser *b = browser(QString());
  ASSERT_TRUE(b);
  QSignalSpy done(b->brwWebBrowser, &orvelt::remote::IWebView::documentComplete);
  ASSERT_TRUE(completed(b, done, 1));
  EXPECT_EQ(b->cboAddress->count(), 0);
  EXPECT_EQ(b->cboAddress->currentText(), "");
  EXPECT_TRUE(server->requests().isEmpty());
  // Inside a small screen; one window at a time, its address left alone.
  auto *sub = qobject_cast<QMdiSubWindow *>(b->parentWidget());
  ASSERT_TRUE(sub);
  EXPECT_TRUE(main->area->rect().contains(sub->geometry())) << sub->width() << "x" << sub->height();
  EXPECT_EQ(browser(server->url("/list.php")), b);
  QApplication::processEvents();
  EXPECT_TRUE(server->requests().isEmpty());
  // The encoding buttons do nothing without a page.
  QTest::mouseClick(b->cmdGB, Qt::LeftButton);
  EXPECT_NE(b->brwWebBrowser->defaultTextEncoding(), "gb2312");

  // Only http and https: typed into the box or from a favourite.
  orvelt::settings().set(QStringLiteral("BM_IEFav3"), QStringLiteral("file:///etc/passwd"));
  for (const char *typed : {"file:///etc/hostname", "javascript:alert(1)"}) {
    b->cboAddress->setEditText(QString::fromLatin1(typed));
    QTest::keyClick(b->cboAddress->lineEdit(), Qt::Key_Return);
  }
  b->tbToolBar_ButtonClick("IEFav3");
  QTest::qWait(50);
  EXPECT_EQ(asked().size(), 3);
  for (const QString &a : asked()) EXPECT_TRUE(a.contains("http")) << a.toStdString();
  EXPECT_EQ(done.count(), 1);
  EXPECT_TRUE(b->brwWebBrowser->locationUrl().isEmpty() ||
              b->brwWebBrowser->locationUrl() == "about:blank");
  orvelt::settings().set(QStringLiteral("BM_IEFav3"), QString());

  // Enter visits the box's text once.
  b->cboAddress->setEditText(server->url("/list.php"));
  QTest::keyClick(b->cboAddress->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(completed(b, done, 2));
  QTest::qWait(50);
  EXPECT_EQ(server->hits("/list.php"), 1);
  EXPECT_EQ(b->windowTitle(), b->brwWebBrowser->locationName());

  // Closing keeps the box's text, typed and never visited.
  b->cboAddress->setEditText("http://typed.example/never");
  sub->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->area->findChildren<frmInternetBrowser *>().isEmpty());
  EXPECT_EQ(orvelt::getSetting("Settings", "IEAddress"), "http://typed.example/never");
}

INSTANTIATE_TEST_SUITE_P(Backends, Browser, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace

#include "browser_test.moc"
