// The network ISBN search window against catalogues on a loopback HTTP
// server, on SQLite and PostgreSQL (the times are the server's): the
// server grid and WebSite.ini, the ISBN list's commands, and runs with
// their answers, dead and unticked servers, both encodings, Stop and
// closing. Set ORVELT_SCREENSHOT to a file name ending in .png to keep a
// picture of the window in a run (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QDir>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "common/ui/filedialog.h"
#include "marc/iso2709.h"
#include "marc/marcfixture.h"
#include "marc/marcstreamfile.h"
#include "platform/gbk.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/core/isbnsearch.h"
#include "remote/frmnetsearch.h"
#include "remote/open.h"
#include "support/httpfixture.h"
#include "support/readonlypath.h"

using namespace rwtest;
using orvelt::test::HttpFixture;
using Reply = HttpFixture::Reply;

namespace {

const QByteArray kSearch = "/test/reader/opac_search.php";

// The answer a catalogue sends for a text: each UTF-16 unit as four hex
// digits and ";", then "<br>".
QByteArray answerOf(const QString &text) {
  QByteArray out;
  for (QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ';';
  return out + "<br>";
}

// A GBK record with a title.
QString recordOf(const QString &title) {
  return marctest::isoText({{"001", "0001"}, {"200", "1 $a" + title}}, false);
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void keepPicture(QWidget *w, const char *which) {
  QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  const QPixmap shot = w->window()->grab();
  EXPECT_FALSE(shot.isNull());
  if (path.isEmpty()) return;
  if (path.endsWith(QLatin1String(".png"))) path.chop(4);
  EXPECT_TRUE(shot.save(path + u'-' + QLatin1String(which) + QStringLiteral(".png")));
}

class NetSearch : public WindowDbTest {
 protected:
  static void SetUpTestSuite() { server = new HttpFixture; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    WindowDbTest::SetUp();
    if (HasFatalFailure()) return;
    server->clear();
    main->window.resize(800, 600);
    QApplication::setActiveWindow(&main->window);
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      dialogs << r.title + u'|' + r.filter;
      orvelt::ui::FileDialogAnswer a;
      a.fileName = chosenFile;
      return a;
    });
  }
  void TearDown() override {
    orvelt::ui::setFileDialogRunner({});
    frmNetSearch::setRequestTimeoutMs(60000);
    WindowDbTest::TearDown();
  }

  static QString site(const char *path) { return server->url(QString::fromLatin1(path)); }
  // WebSite.ini as the lines given, GBK, CR LF.
  void writeSites(const QStringList &lines) {
    QFile f(orvelt::remote::strWebSiteIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString &l : lines) f.write(gbk::encode(l) + "\r\n");
  }
  QString sitesFile() { return gbk::decode(readAll(orvelt::remote::strWebSiteIniPath())); }
  frmNetSearch *window() {
    frmNetSearch *w = orvelt::remote::showNetSearch();
    QApplication::processEvents();
    return w;
  }
  QList<frmNetSearch *> windows() const { return main->area->findChildren<frmNetSearch *>(); }
  static QStringList column(orvelt::ui::OGrid *g, int col) {
    QStringList out;
    for (int r = 1; r < g->rows(); ++r) out << g->textMatrix(r, col);
    return out;
  }
  // The requests of one catalogue path.
  static int hits(const char *path) { return server->hits(QByteArray(path) + kSearch); }
  void start(frmNetSearch *w, const QString &file, bool unicode = false) {
    w->txtFileName->setText(file);
    w->optCode[unicode ? 1 : 0]->setChecked(true);
    ASSERT_TRUE(w->cmdOk->isEnabled());
    QTest::mouseClick(w->cmdOk, Qt::LeftButton);
    QApplication::processEvents();
  }
  QString out(const char *name) const { return home.file(QString::fromLatin1(name)); }
  // Runs body once the server has the run's first request (whose reply is
  // slow), from the events the run lets through meanwhile.
  static void whileFirstRequestWaits(QObject *context, std::function<void()> body) {
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, body] {
      if (server->requests().isEmpty()) return;
      poll->stop();
      poll->deleteLater();
      body();
    });
    poll->start(5);
  }

  static HttpFixture *server;
  QStringList dialogs;
  QString chosenFile;
};
HttpFixture *NetSearch::server = nullptr;

TEST_P(NetSearch, TheServerListIsReadAndWrittenByItsRules) {
  writeSites({u8("2|甲|") + site("/a"), "-1|B|" + site("/b"), "x|C|" + site("/c"),
              "1|D|" + site("/d") + "|fourth", "", "1|E|" + site("/e")});
  frmNetSearch *w = window();
  ASSERT_TRUE(w);
  orvelt::ui::OGrid *g = w->spdAddr;
  // Five servers and the blank row; the line after the empty one is kept.
  ASSERT_EQ(g->rows(), 7);
  EXPECT_EQ(column(g, 1), (QStringList{"1", "1", "0", "1", "1", ""}));
  EXPECT_EQ(column(g, 2), (QStringList{u8("甲"), "B", "C", "D", "E", ""}));
  EXPECT_EQ(g->textMatrix(4, 3), site("/d"));
  EXPECT_EQ(w->m_arrWebSite.size(), 6);
  EXPECT_EQ(g->colCellKind(1), orvelt::ui::OGrid::CellKind::CheckBox);
  EXPECT_EQ(g->colCellKind(5), orvelt::ui::OGrid::CellKind::Picture);
  // A fixed frame inside a small screen; one window at a time.
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(main->area->rect().contains(sub->geometry())) << sub->width() << "x" << sub->height();
  EXPECT_EQ(window(), w);
  EXPECT_EQ(windows().size(), 1);

  // Loss of the focus writes the list: flags as "1"/"0", the fourth field gone.
  g->setFocus();
  QApplication::processEvents();
  w->txtISBN->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(sitesFile(), u8("1|甲|") + site("/a") + "\r\n1|B|" + site("/b") + "\r\n0|C|" +
                             site("/c") + "\r\n1|D|" + site("/d") + "\r\n1|E|" + site("/e") +
                             "\r\n");

  // A name typed into the blank row adds a row below it; the server is
  // saved not ticked. A "|" cannot be typed.
  g->setFocus();
  ASSERT_TRUE(g->startEdit(6, 2));
  ASSERT_TRUE(g->cellEditor());
  QTest::keyClicks(g->cellEditor(), "F|x");
  QTest::keyClick(g->cellEditor(), Qt::Key_Return);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(g->textMatrix(6, 2), "Fx");
  EXPECT_EQ(g->rows(), 8);
  // The row's box ticks and clears by the space bar.
  g->setCurrentCell(3, 1);
  QTest::keyClick(g, Qt::Key_Space);
  EXPECT_EQ(g->textMatrix(3, 1), "1");
  QTest::keyClick(g, Qt::Key_Space);
  // 删除 on the blank row changes nothing; on a server row it deletes it.
  auto clickCell = [g](int row, int col) {
    const QModelIndex at = g->model()->index(row - 1, col - 1);
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
  };
  clickCell(7, 5);
  EXPECT_EQ(g->rows(), 8);
  clickCell(2, 5);
  EXPECT_EQ(column(g, 2), (QStringList{u8("甲"), "C", "D", "E", "Fx", ""}));
  EXPECT_EQ(column(g, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
  w->txtISBN->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(sitesFile().endsWith("1|E|" + site("/e") + "\r\n0|Fx|\r\n")) << sitesFile().toStdString();

  // A folder that takes no writes: said once, naming the file; the grid
  // stays as edited and the old file whole.
  const QString before = sitesFile();
  {
    orvelt::test::ReadOnlyPath locked(QFileInfo(orvelt::remote::strWebSiteIniPath()).absolutePath());
    clickCell(1, 5);
    w->txtISBN->setFocus();
    QApplication::processEvents();
    g->setFocus();
    w->txtISBN->setFocus();
    QApplication::processEvents();
  }
  ASSERT_EQ(asked().size(), 1) << asked().join(" | ").toStdString();
  EXPECT_TRUE(asked()[0].contains(orvelt::remote::strWebSiteIniPath()));
  EXPECT_EQ(column(g, 2), (QStringList{"C", "D", "E", "Fx", ""}));
  EXPECT_EQ(sitesFile(), before);

  // Every row deleted: an empty file at the window's close.
  for (int i = 0; i < 4; ++i) clickCell(1, 5);
  EXPECT_EQ(g->rows(), 2);
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(windows().isEmpty());
  EXPECT_EQ(readAll(orvelt::remote::strWebSiteIniPath()), QByteArray());
}

TEST_P(NetSearch, TheListAddsDeletesSortsImportsAndExports) {
  frmNetSearch *w = window();
  ASSERT_TRUE(w);
  orvelt::ui::OGrid *l = w->spdList;
  EXPECT_FALSE(w->cmdOk->isEnabled());
  EXPECT_FALSE(w->cmdStop->isEnabled());
  EXPECT_TRUE(l->isColHidden(6));
  // 添加 takes a box that is not blank and empties it; Enter takes the box
  // as it is, empty too, and leaves it.
  w->txtISBN->setText("   ");
  QTest::mouseClick(w->cmdInsert, Qt::LeftButton);
  EXPECT_EQ(l->rows(), 1);
  w->txtISBN->setText(" 7-3 ");
  QTest::mouseClick(w->cmdInsert, Qt::LeftButton);
  EXPECT_EQ(w->txtISBN->text(), "");
  QTest::keyClick(w->txtISBN, Qt::Key_Return);
  QTest::keyClicks(w->txtISBN, "7-1");
  QTest::keyClick(w->txtISBN, Qt::Key_Return);
  QTest::keyClick(w->txtISBN, Qt::Key_Return);
  EXPECT_EQ(w->txtISBN->text(), "7-1");
  EXPECT_EQ(column(l, 1), (QStringList{" 7-3 ", "", "7-1", "7-1"}));
  EXPECT_EQ(column(l, 6), (QStringList{"1", "2", "3", "4"}));
  const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d$"));
  for (const QString &t : column(l, 4)) EXPECT_TRUE(time.match(t).hasMatch()) << t.toStdString();

  // The header sorts ascending, then descending; the corner restores the order.
  auto header = [l](int col) { emit l->fixedCellClicked(0, col); };
  header(1);
  EXPECT_EQ(column(l, 1), (QStringList{"", " 7-3 ", "7-1", "7-1"}));
  EXPECT_EQ(l->textMatrix(0, 1), u8("↑ISBN"));
  header(1);
  EXPECT_EQ(column(l, 1), (QStringList{"7-1", "7-1", " 7-3 ", ""}));
  EXPECT_EQ(l->textMatrix(0, 1), u8("↓ISBN"));
  header(3);
  EXPECT_EQ(l->textMatrix(0, 1), "ISBN");
  EXPECT_EQ(l->textMatrix(0, 3), u8("↑来源"));
  header(0);
  EXPECT_EQ(column(l, 6), (QStringList{"1", "2", "3", "4"}));
  EXPECT_EQ(l->textMatrix(0, 3), u8("来源"));
  EXPECT_EQ(column(l, 0), (QStringList{"1", "2", "3", "4"}));

  // Deleting the selected rows; a row added later may repeat a number.
  l->selectRange(2, 1, 3, 5);
  QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
  EXPECT_EQ(column(l, 1), (QStringList{" 7-3 ", "7-1"}));
  w->subAddIsbnRow("7-9");
  EXPECT_EQ(column(l, 6), (QStringList{"1", "4", "3"}));

  // Export writes the ISBNs that are not hits, appended, GBK and CR LF.
  l->setTextMatrix(2, 2, "1");
  chosenFile = out("misses.txt");
  QTest::mouseClick(w->cmdExport, Qt::LeftButton);
  QTest::mouseClick(w->cmdExport, Qt::LeftButton);
  EXPECT_EQ(readAll(chosenFile), " 7-3 \r\n7-9\r\n 7-3 \r\n7-9\r\n");
  EXPECT_EQ(dialogs.last(), u8("保存ISBN|文本文件(*.txt)|*.txt"));

  // 清空, then an import: GBK lines trimmed, the empty ones left out, the
  // numbers from 1 again.
  QTest::mouseClick(w->cmdClear, Qt::LeftButton);
  EXPECT_EQ(l->rows(), 1);
  chosenFile = out("isbns.txt");
  {
    QFile f(chosenFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk::encode(u8(" 978-7 \r\n\r\n  \r\n中-1\r\n7-2")));
  }
  QTest::mouseClick(w->cmdImport, Qt::LeftButton);
  EXPECT_EQ(column(l, 1), (QStringList{"978-7", u8("中-1"), "7-2"}));
  EXPECT_EQ(column(l, 6), (QStringList{"1", "2", "3"}));
  // A file that cannot be read is said and imports nothing.
  chosenFile = out("none.txt");
  QTest::mouseClick(w->cmdImport, Qt::LeftButton);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(chosenFile));
  EXPECT_EQ(l->rows(), 4);
  // Cancelled dialogs change nothing.
  chosenFile.clear();
  QTest::mouseClick(w->cmdBrowse, Qt::LeftButton);
  QTest::mouseClick(w->cmdImport, Qt::LeftButton);
  EXPECT_EQ(w->txtFileName->text(), "");
  EXPECT_EQ(l->rows(), 4);
}

TEST_P(NetSearch, ARunAsksEachTickedServerAndAppendsTheLongestAnswer) {
  const QString shortRec = recordOf(u8("短"));
  const QString longRec = recordOf(u8("长长的题名"));
  server->on("GET", "/a" + kSearch, Reply::text("null"));
  server->on("GET", "/b" + kSearch, Reply::text(answerOf(longRec)));
  server->on("GET", "/off" + kSearch, Reply::text(answerOf(longRec + "more")));
  // /dead is not scripted: every request of it fails.
  writeSites({"1|A|" + site("/a"), "1|B|" + site("/b"), "1|Dead|" + site("/dead"),
              "0|Off|" + site("/off")});
  frmNetSearch *w = window();
  ASSERT_TRUE(w);
  for (const char *isbn : {"7-1", "7-2", "7-3", "7-4"}) w->subAddIsbnRow(QString::fromLatin1(isbn));
  const QString gbkFile = out("found.iso");
  start(w, gbkFile);
  EXPECT_FALSE(w->blnRunning());
  // The server dropped for the run is said, with why.
  EXPECT_EQ(asked(), QStringList{u8("以下网站连续3个ISBN没有应答，本次检索不再查询：\r\nDead（服务器返回错误 HTTP 404）")});
  orvelt::ui::OGrid *l = w->spdList;
  EXPECT_EQ(column(l, 2), (QStringList{"1", "1", "1", "1"}));
  EXPECT_EQ(column(l, 3), (QStringList{"B", "B", "B", "B"}));
  EXPECT_EQ(column(l, 0), (QStringList{"1", "2", "3", "4"}));
  const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d$"));
  EXPECT_TRUE(time.match(l->textMatrix(4, 5)).hasMatch());
  // The dead server: one failed request an ISBN until its third miss,
  // then skipped; the unticked one never asked.
  EXPECT_EQ(hits("/a"), 4);
  EXPECT_EQ(hits("/b"), 4);
  EXPECT_EQ(hits("/dead"), 3);
  EXPECT_EQ(hits("/off"), 0);
  orvelt::ui::OGrid *g = w->spdAddr;
  EXPECT_EQ(column(g, 4), (QStringList{"1", "1", "0", "", ""}));
  // The request carries the obscured ISBN.
  const QList<HttpFixture::Request> seen = server->requests();
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen[0].query, "isbn=" + orvelt::remote::strObscureIsbn("7-1").toLatin1());
  // GBK: the decoded text and CR LF, one line a hit.
  EXPECT_EQ(readAll(gbkFile), gbk::encode(longRec + "\r\n").repeated(4));

  // The next run asks the dead server again. Equal lengths go to the
  // first server; an answer that does not decode is no record.
  server->clear();
  const QString other = recordOf(u8("长长的书名"));
  server->on("GET", "/a" + kSearch, Reply::text(answerOf(other)));
  server->on("GET", "/b" + kSearch, Reply::text(answerOf(longRec)));
  w->cmdClear_Click();
  w->subAddIsbnRow("7-5");
  ScriptedPrompter::instance().clear();
  start(w, gbkFile);
  EXPECT_EQ(hits("/dead"), 1);
  EXPECT_EQ(l->textMatrix(1, 3), "A");
  EXPECT_TRUE(gbk::decode(readAll(gbkFile)).endsWith(other + "\r\n"));
  server->on("GET", "/a" + kSearch, Reply::text("0041;zz;<br>"));
  w->subAddIsbnRow("7-6");
  start(w, gbkFile);
  EXPECT_EQ(l->textMatrix(2, 3), "B");
  EXPECT_EQ(column(g, 4).mid(0, 2), (QStringList{"1", "1"}));

  // Unicode: the records rebuilt in UTF-16, read back as load mode 2 reads
  // them, give the GBK file's records.
  w->cmdClear_Click();
  server->on("GET", "/a" + kSearch, Reply::text("null"));
  for (const char *isbn : {"7-1", "7-2"}) w->subAddIsbnRow(QString::fromLatin1(isbn));
  const QString unicodeFile = out("found-u.iso");
  start(w, unicodeFile, true);
  EXPECT_TRUE(readAll(unicodeFile).startsWith("\xFF\xFE"));
  orvelt::marc::MarcStreamFile back(unicodeFile, true, "C01", QString());
  ASSERT_TRUE(back.open()) << back.errorString().toStdString();
  typMarcRecord r;
  typMarcRecord want;
  ASSERT_EQ(intParseIso2709(longRec, want), 0);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(back.next(r), orvelt::marc::MarcStreamFile::Step::Record) << i;
    EXPECT_EQ(r.strData, want.strData);
    EXPECT_EQ(r.intFieldCount, want.intFieldCount);
  }
  EXPECT_EQ(back.next(r), orvelt::marc::MarcStreamFile::Step::End);

  // "Unicode" for the GBK file: refused, naming the file; the ISBN stays a
  // miss and the run stops.
  const QByteArray gbkBefore = readAll(gbkFile);
  w->cmdClear_Click();
  for (const char *isbn : {"7-1", "7-2"}) w->subAddIsbnRow(QString::fromLatin1(isbn));
  start(w, gbkFile, true);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(gbkFile)) << asked()[0].toStdString();
  EXPECT_EQ(column(l, 2), (QStringList{"0", ""}));
  EXPECT_EQ(readAll(gbkFile), gbkBefore);
  EXPECT_TRUE(w->cmdOk->isEnabled());
}

// A server that drips its answer costs one request an ISBN, each ended by
// the time-out, until it is dropped; the others answer meanwhile.
TEST_P(NetSearch, ADrippingServerCostsOneTimedOutRequestAnIsbn) {
  const QString rec = recordOf(u8("书"));
  server->on("GET", "/drip" + kSearch, Reply::slow(answerOf(rec), 0, 100));
  server->on("GET", "/b" + kSearch, Reply::text(answerOf(rec)));
  writeSites({"1|Drip|" + site("/drip"), "1|B|" + site("/b")});
  frmNetSearch::setRequestTimeoutMs(300);
  frmNetSearch *w = window();
  ASSERT_TRUE(w);
  for (const char *isbn : {"7-1", "7-2", "7-3", "7-4"}) w->subAddIsbnRow(QString::fromLatin1(isbn));
  start(w, out("drip.iso"));
  EXPECT_EQ(hits("/drip"), 3);
  EXPECT_EQ(hits("/b"), 4);
  EXPECT_EQ(column(w->spdList, 3), (QStringList{"B", "B", "B", "B"}));
  EXPECT_EQ(asked(), QStringList{u8("以下网站连续3个ISBN没有应答，本次检索不再查询：\r\nDrip（连接超时）")});
}

TEST_P(NetSearch, StopActsAfterTheIsbnSearchedAndClosingEndsTheRun) {
  const QString rec = recordOf(u8("书"));
  server->on("GET", "/a" + kSearch, Reply::slow(answerOf(rec), 150));
  server->on("GET", "/b" + kSearch, Reply::text(answerOf(rec)));
  writeSites({"1|A|" + site("/a"), "1|B|" + site("/b")});
  frmNetSearch *w = window();
  ASSERT_TRUE(w);
  for (const char *isbn : {"7-1", "7-2", "7-3"}) w->subAddIsbnRow(QString::fromLatin1(isbn));
  // 停止 pressed while the first request waits.
  whileFirstRequestWaits(w, [w] {
    EXPECT_TRUE(w->blnRunning());
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    EXPECT_FALSE(w->cmdInsert->isEnabled());
    keepPicture(w, "run");
    QTest::mouseClick(w->cmdStop, Qt::LeftButton);
  });
  start(w, out("stop.iso"));
  EXPECT_FALSE(w->blnRunning());
  EXPECT_EQ(hits("/a"), 1);
  EXPECT_EQ(hits("/b"), 1);
  EXPECT_EQ(column(w->spdList, 2), (QStringList{"1", "", ""}));
  EXPECT_TRUE(w->cmdCancel->isEnabled());

  // Closing while a request waits: no request after it, the window gone.
  server->clear();
  server->on("GET", "/a" + kSearch, Reply::slow(answerOf(rec), 150));
  server->on("GET", "/b" + kSearch, Reply::text(answerOf(rec)));
  QPointer<frmNetSearch> gone(w);
  whileFirstRequestWaits(w, [w] { w->parentWidget()->close(); });
  start(w, out("close.iso"));
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(server->requests().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, NetSearch,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
