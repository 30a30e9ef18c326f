// The copy cataloguer's day through the real program, on SQLite and on
// PostgreSQL, against real peers on loopback ports: Z39.50 sites added in
// the options dialog and chosen for the linked search, kept over a restart;
// a title and an ISBN searched in the catalogue, on Zebra, on the union
// catalogue and on a target that never answers; a full record downloaded,
// edited with the editor's aids and saved into the catalogue; copies with a
// drawn call number, their spine labels queued and printed to PDF; the
// record uploaded to the union catalogue; the day's records changed in a
// work space and exported; a vendor's file imported into the acquisition
// pool and exported in both encodings; the exit. Every step checks the
// database, the files and the windows.

#include "copyday.h"

#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "aids/frmfixfieldinput.h"
#include "aids/frmunichar.h"
#include "authority/frmbmauthlink.h"
#include "authority/frmsubject.h"
#include "common/environment.h"
#include "common/settingsregistry.h"
#include "marc/marcload.h"
#include "common/ui/filedialog.h"
#include "common/ui/progress.h"
#include "common/ui/z39targettree.h"
#include "exchange/frmextmarctrans.h"
#include "exchange/frmmarctypesel.h"
#include "exchange/frmnewmarcbatch.h"
#include "holdings/callno/callnumberframe.h"
#include "holdings/frmcreateitem.h"
#include "options/frmoption.h"
#include "platform/ui/printer.h"
#include "printing/frmbookmark.h"
#include "printing/frmlabelselect.h"
#include "printing/frmprintqueue.h"
#include "remote/core/z39config.h"
#include "remote/frmz3950host.h"
#include "remote/frmz39autocond.h"
#include "common/ui/valuebox.h"
#include "search/frmcommonsearch.h"
#include "support/ui/pdfprinter.h"
#include "workspace/frmreplacesubfield.h"
#include "workspace/frmworkspace.h"
#include "workspace/frmworkspacesel.h"

using namespace daytest;
using orvelt::editor::ColData;
using orvelt::test::waitUntil;
using Tree = orvelt::ui::Z39TargetTree;

namespace {

// The Z39.50 client threads alive (each is named so).
int clientThreads() {
  int n = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(t + QStringLiteral("/comm")));
    if (f.open(QIODevice::ReadOnly) && f.readAll().startsWith("z39client")) ++n;
  }
  return n;
}
// The process's TCP connections to the given ports, by the sockets it
// holds (its database connections are its own until it ends).
QString readLink(const QString &path) {
  char buf[256];
  const ssize_t n = ::readlink(path.toLocal8Bit().constData(), buf, sizeof buf - 1);
  return n > 0 ? QString::fromLocal8Bit(buf, int(n)) : QString();
}
int connectionsTo(const QSet<quint16> &ports) {
  QSet<QString> mine;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
    const QString link = readLink(fds.filePath(fd));
    if (link.startsWith(QLatin1String("socket:["))) mine << link.mid(8).chopped(1);
  }
  int n = 0;
  for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly)) continue;
    f.readLine();  // the heading
    while (!f.atEnd()) {
      // sl local remote state ... uid timeout inode
      const QStringList c = QString::fromLatin1(f.readLine()).split(u' ', Qt::SkipEmptyParts);
      if (c.size() < 10 || c[3] == QLatin1String("0A")) continue;  // listening
      bool ok = false;
      const quint16 port = c[2].section(u':', 1).toUShort(&ok, 16);
      n += ok && ports.contains(port) && mine.contains(c[9]);
    }
  }
  return n;
}

// The PDF's words with their boxes, by pdftotext.
struct PdfWord {
  QString text;
  double x = 0, y = 0;
};
QVector<PdfWord> pdfWords(const QString &pdf, int page) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {"-bbox", "-f", QString::number(page), "-l",
                                        QString::number(page), pdf, "-"});
  EXPECT_TRUE(p.waitForFinished(30000));
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression re(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</"
      "word>"));
  QVector<PdfWord> out;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out << PdfWord{m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()};
  }
  return out;
}
int pdfPageCount(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(p.waitForFinished(30000));
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                     .match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}
// The PDF's text layer names digits among letters poorly: compared
// without digits and blanks.
QString noDigits(QString t) {
  t = t.normalized(QString::NormalizationForm_KC);
  t.remove(QRegularExpression(QStringLiteral("[0-9\\s]")));
  return t;
}

// A click on a tree node as the mouse gives it.
void clickNode(QTreeWidget *tree, QTreeWidgetItem *node) {
  ASSERT_TRUE(node);
  if (node->parent()) node->parent()->setExpanded(true);
  tree->scrollToItem(node);
  QCoreApplication::processEvents();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
  QCoreApplication::processEvents();
}
// The databases of a target tree set as wanted, each by a click.
void chooseDatabases(Tree *tree, const QVector<QPair<int, int>> &wanted) {
  for (int h = 0; h < tree->topLevelItemCount(); ++h) {
    QTreeWidgetItem *site = tree->siteNode(h);
    for (int d = 0; d < site->childCount(); ++d) {
      const bool want = wanted.contains({h, d});
      QTreeWidgetItem *db = tree->databaseNode(h, d);
      if ((Tree::intNodeImage(db) == Tree::ImageDbOn) != want) clickNode(tree, db);
      EXPECT_EQ(Tree::intNodeImage(db) == Tree::ImageDbOn, want) << h << "/" << d;
    }
  }
}

// Text into a box as an input method commits it.
void commitText(QWidget *box, const QString &text) {
  box->setFocus();
  QInputMethodEvent e;
  e.setCommitString(text);
  QCoreApplication::sendEvent(box, &e);
}

// The process may write no file past this size while the object lives:
// the kernel refuses the write as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit r = m_old;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_oldHandler = nullptr;
};

// A trigger that refuses the stored rows of one record: its save fails
// half-way, as a lost lock or a full table space would fail it.
void refuseSavesOf(Backend b, const QString &no) {
  if (b == Backend::SQLite) {
    run("CREATE TRIGGER day_refuse_one BEFORE INSERT ON marc_data WHEN NEW.marc_rec_no = " +
        strSqlQuote(no) + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  } else {
    run("CREATE OR REPLACE FUNCTION day_refuse_one() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN "
        "IF NEW.marc_rec_no = ''" +
        no + "'' THEN RAISE EXCEPTION ''refused by the test''; END IF; RETURN NEW; END'");
    run(QStringLiteral("CREATE TRIGGER day_refuse_one BEFORE INSERT ON marc_data FOR EACH ROW "
                       "EXECUTE FUNCTION day_refuse_one()"));
  }
}
void allowSaves(Backend b) {
  run(QStringLiteral("DROP TRIGGER day_refuse_one") +
      (b == Backend::SQLite ? QString() : QStringLiteral(" ON marc_data")));
}

class CopyCataloguersDay : public DayTest {
 protected:
  static void SetUpTestSuite() {
    peers = new CopyPeers;
    QString why;
    if (!peers->start(why)) ADD_FAILURE() << why.toStdString();
  }
  static void TearDownTestSuite() {
    delete peers;
    peers = nullptr;
  }
  void SetUp() override {
    DayTest::SetUp();
    peers->scripted.setScript(peers->script());
    peers->scripted.clearLog();
    peers->http.clear();
    // The cataloguer's own settings: the union catalogue's answer waited
    // for three seconds, the level check of uploads on.
    orvelt::saveSettingValue(QStringLiteral("CALIS_delay"), 3);
  }
  void TearDown() override {
    orvelt::ui::setFileDialogRunner({});
    orvelt::printing::frmBookMark::setPrintDialogRunner({});
    DayTest::TearDown();
  }

  // The day's catalogue: the small one of the fault cases (the day's
  // twelve titles, one under the ISBN), an authority record for the name
  // the union's record gives, and a subject heading for its class. The
  // number of records.
  int seedDay() {
    seedSmall();
    if (HasFatalFailure()) return 0;
    const int n = kPrefixHits;
    typMarcRecord au;
    au.intKind = MarcKindAuthority;
    au.intUnicode = 0;
    au.strMarcType = QStringLiteral("c");
    au.strDocType = QStringLiteral("00");
    au.strUseFlag = QStringLiteral("X");
    au.strLeader = QStringLiteral("00000nx  2200000   45  ");
    au.strData = QChar(MarcRecordEnd);
    intAppendField(au, NewFieldEntry(QStringLiteral("200"), QString(), sf(u8(" 0$a李明$f1960-"))));
    EXPECT_EQ(intSaveMarc(au, 0), 0) << g_strErrText.toStdString();
    authorityNo = au.strMarcNo;
    run(u8("INSERT INTO subject (cls_no, cont) VALUES ('G254.3', '联合编目')"));
    return n;
  }

  // The options dialog from the main menu, on its Z39.50 page; body runs
  // in it, then it is left with 退出 (the sites are written as added).
  void inOptions(const std::function<void(frmOption *)> &body) {
    bool shown = false;
    modals.on("frmOption", [&](QWidget *w) {
      shown = true;
      auto *d = static_cast<frmOption *>(w);
      d->sstOption->setCurrentIndex(frmOption::TabZ3950);
      body(d);
      d->cmdExit->click();
    });
    g_frmMainRef->cmdBar_ItemClick(QStringLiteral("mnuViewOptions"));
    QCoreApplication::processEvents();
    modals.clear("frmOption");
    EXPECT_TRUE(shown) << asked().join(u'|').toStdString();
  }
  // A site of one database added through the site and database dialogs.
  struct Site {
    QString name, database;
    quint16 port = 0;
    int uploadType = 0;  // 0 N, 1 A, 2 C, 3 U
    QString controlField = QString();
    bool uploadDefault = false;
  };
  void addSite(frmOption *d, const Site &s) {
    // A first site from the empty tree, the next beside a chosen site.
    if (d->trvAddress->topLevelItemCount() > 0) clickNode(d->trvAddress, d->trvAddress->siteNode(0));
    ASSERT_TRUE(d->cmdNew->isEnabled());
    modals.on("frmZ3950Host", [&](QWidget *w) {
      auto *h = static_cast<frmZ3950Host *>(w);
      commitText(h->txtName, s.name);
      h->cmdOK->click();
    });
    modals.on("frmZ3950Database", [&](QWidget *w) {
      auto *db = static_cast<frmZ3950Database *>(w);
      commitText(db->txtName, s.database);
      db->txtAddr->setFocus();
      QTest::keyClicks(db->txtAddr, QStringLiteral("127.0.0.1"));
      db->txtPort->setFocus();
      db->txtPort->selectAll();
      QTest::keyClicks(db->txtPort, QString::number(s.port));
      if (s.uploadType) {
        db->cboMarcType->setCurrentIndex(s.uploadType);
        emit db->cboMarcType->activated(s.uploadType);
        QTest::keyClicks(db->txtUserName, QStringLiteral("cat01"));
        QTest::keyClicks(db->txtPassword, QStringLiteral("pw01"));
        QTest::keyClicks(db->txtCtlNo, s.controlField);
        if (s.uploadDefault) db->chkDefault->click();
      }
      shot("copy-day-1-site-database", db);
      EXPECT_TRUE(db->cmdOK->isEnabled()) << s.name.toStdString();
      db->cmdOK->click();
    });
    QTest::mouseClick(d->cmdNew, Qt::LeftButton);
    modals.clear("frmZ3950Host");
    modals.clear("frmZ3950Database");
  }

  // 启动Z39.50 on the main toolbar: the targets chosen in the target
  // dialog (catalogue, store, databases by site and index), the values
  // typed into the condition dialog's rows (0 题名, 2 ISBN) and Enter. The
  // record window it opened.
  frmMarcBrowse *commonSearch(bool catalogue, bool store, const QVector<QPair<int, int>> &dbs,
                              const QMap<int, QString> &values) {
    bool chose = false, typed = false;
    modals.on("frmCommonSearchSel", [&](QWidget *w) {
      chose = true;
      auto *d = static_cast<frmCommonSearchSel *>(w);
      if (d->chkMainLib->isChecked() != catalogue) d->chkMainLib->click();
      if (d->chkAsordLib->isChecked() != store) d->chkAsordLib->click();
      chooseDatabases(d->trvAddress, dbs);
      shot("copy-day-2-targets", d);
      d->cmdSearch->click();
    });
    modals.on("frmCommonSearchBox", [&](QWidget *w) {
      typed = true;
      auto *d = static_cast<frmCommonSearchBox *>(w);
      d->cmdClear->click();
      for (auto it = values.begin(); it != values.end(); ++it) commitText(d->txtValue[it.key()], it.value());
      QTest::keyClick(d->txtValue[values.firstKey()], Qt::Key_Return);
    });
    const qsizetype before = childWindows().size();
    EXPECT_TRUE(press(g_frmMainRef->toolBarControl(), "Z3950Start"));
    QCoreApplication::processEvents();
    modals.clear("frmCommonSearchSel");
    modals.clear("frmCommonSearchBox");
    EXPECT_TRUE(chose && typed) << asked().join(u'|').toStdString();
    if (childWindows().size() != before + 1) {
      ADD_FAILURE() << "no record window: " << asked().join(u'|').toStdString();
      return nullptr;
    }
    return activeRecordWindow();
  }

  // The entries of a window's list by kind: "L" catalogue, "S" store, and
  // the target index for Z39.50 records.
  static QStringList kinds(frmMarcBrowse *w) {
    QStringList out;
    for (int i = 0; i < w->m_iMarcTotalNum; ++i) {
      const int k = w->m_arrMarc[i].intKind;
      out << (k >= MarcKindZ3950 ? QString::number(k - MarcKindZ3950)
                                 : k == MarcKindBiblio ? QStringLiteral("L") : QStringLiteral("S"));
    }
    return out;
  }
  // Shows list entry index (0-based) by the number box, as typed.
  static void showEntry(frmMarcBrowse *w, int index) {
    w->txtPointer->setFocus();
    w->txtPointer->selectAll();
    QTest::keyClicks(w->txtPointer, QString::number(index + 1));
    QTest::keyClick(w->txtPointer, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  static QString storedData(const QString &no) {
    return column(
               "SELECT COALESCE(marc01, '') || COALESCE(marc02, '') || COALESCE(marc03, '') "
               "FROM marc_data WHERE marc_rec_no = " +
               strSqlQuote(no) + " ORDER BY data_serial")
        .join(QString());
  }
  static QString field(const QString &no, const char *tag) {
    typMarcRecord r = GetMarcFromDB(no);
    subResetFieldCursor();
    return strGetNextField(r, QString::fromLatin1(tag)).replace(QChar(MarcSubfieldDelim), u'$');
  }
  static int fieldCount(const QString &no, const char *tag) {
    typMarcRecord r = GetMarcFromDB(no);
    subResetFieldCursor();
    int n = 0;
    while (!strGetNextField(r, QString::fromLatin1(tag)).isNull() && n < 50) ++n;
    return n;
  }

  // Restarts the program on the same home, settings and database.
  frmMain *restart() {
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // 退出系统?
    g_frmMainRef->cmdBar_ItemClick(QStringLiteral("mnuFileExit"));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dropProgram();
    installProgram();
    LIB_DB_Close();
    ScriptedPrompter::instance().clear();
    return startAndLogIn();
  }

  // The three sites of the day, added in the options dialog.
  void addTheSites(bool pictures = false, bool withZebra = true) {
    QString why;
    if (withZebra && !peers->zebraUp(why)) {
      ADD_FAILURE() << why.toStdString();
      return;
    }
    inOptions([&](frmOption *d) {
      if (withZebra) addSite(d, {u8("Zebra测试"), QStringLiteral("Default"), peers->zebra.port()});
      addSite(d, {u8("CALIS联合目录"), QStringLiteral("CALIS"), peers->scripted.port(), 1,
                  QStringLiteral("091"), true});
      addSite(d, {u8("无应答站点"), QStringLiteral("silent"), peers->silent.port()});
      ASSERT_EQ(d->trvAddress->topLevelItemCount(), withZebra ? 3 : 2);
      if (pictures) shot("copy-day-1-options-sites", d);
    });
  }
  // A small catalogue for the fault cases: the day's twelve titles, one
  // under the ISBN.
  void seedSmall() {
    DbTransaction tx;
    int n = 0;
    for (int i = 0; i < kPrefixHits; ++i) {
      typMarcRecord r = buildRecord(QStringLiteral("C"), QStringLiteral("%1").arg(++n, 10, 10, QChar(u'0')),
                                    cnFields(kPrefix + u8("·第") + QString::number(i + 1) + u8("卷"),
                                             hanText(1000 + i, 3), QStringLiteral("G254.3")));
      if (i == 0)
        intAppendField(r, NewFieldEntry(QStringLiteral("010"), QString(), sf(QStringLiteral("  $a") + kIsbn)));
      ASSERT_EQ(intSaveMarc(r, 1), 0) << g_strErrText.toStdString();
    }
    ASSERT_EQ(tx.commit(), 0);
    run(QStringLiteral("UPDATE number_drawer SET last_no = %1 WHERE drawer = 'marc'").arg(n));
  }
  // The rows of a search put into a new work space through the record
  // window's command and the chooser, the name typed.
  void intoWorkSpace(const QString &name) {
    modals.on("frmWorkSpaceSel", [&](QWidget *d) {
      auto *sel = static_cast<frmWorkSpaceSel *>(d);
      sel->cboCataNo->setFocus();
      sel->cboCataNo->clearEditText();
      commitText(sel->cboCataNo->lineEdit(), name);
      sel->cmdOK->click();
    });
    g_frmMainRef->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseAddWorkSpaceAll"));
    QCoreApplication::processEvents();
    modals.clear("frmWorkSpaceSel");
  }
  // The work-space window from the menu, on the worker's work space.
  frmWorkSpace *openWorkSpace(const QString &name) {
    g_frmMainRef->cmdBar_ItemClick(QStringLiteral("mnuFileWorkSpace"));
    QCoreApplication::processEvents();
    frmWorkSpace *ws = nullptr;
    for (QMdiSubWindow *s : childWindows())
      if (auto *x = qobject_cast<frmWorkSpace *>(s->widget())) ws = x;
    if (!ws) {
      ADD_FAILURE() << "no work-space window: " << asked().join(u'|').toStdString();
      return nullptr;
    }
    clickNode(ws->trvCata, ws->node(QStringLiteral("WROOT")));
    clickNode(ws->trvCata, ws->node(u'C' + name));
    return ws;
  }
  frmReplaceSubField *replacementWindow() const {
    for (QMdiSubWindow *s : childWindows())
      if (auto *x = qobject_cast<frmReplaceSubField *>(s->widget())) return x;
    return nullptr;
  }
  // 210 $c replaced in every member through the replacement window; what
  // it said.
  QStringList replacePublisher(frmWorkSpace *ws) {
    if (!press(ws->tbToolBar, "RepSubField")) return {};
    QCoreApplication::processEvents();
    frmReplaceSubField *rep = replacementWindow();
    if (!rep) {
      ADD_FAILURE() << "no replacement window";
      return {};
    }
    QTest::keyClicks(rep->txtField, QStringLiteral("210c"));
    commitText(rep->txtSource, u8("国家图书馆出版社"));
    commitText(rep->txtTarget, u8("国图出版社"));
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerYes);
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    QTest::mouseClick(rep->cmdStart, Qt::LeftButton);
    QCoreApplication::processEvents();
    return asked();
  }

  static CopyPeers *peers;
  ModalWatch modals;
  QString authorityNo;
};
CopyPeers *CopyCataloguersDay::peers = nullptr;

TEST_P(CopyCataloguersDay, FromTheUnionCatalogueToTheShelfAndBack) {
  QString why;
  ASSERT_TRUE(peers->zebraUp(why)) << why.toStdString();
  ASSERT_TRUE(peers->scripted.port() && peers->silent.port());
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  const int seeded = seedDay();
  ASSERT_EQ(seeded, kPrefixHits);

  // 1. Three sites in the options dialog: Zebra, the union catalogue (its
  // database the default upload target, control number 091) and the
  // listener that never answers.
  addTheSites(true);
  if (HasFatalFailure()) return;
  const QByteArray hosts = [] {
    QFile f(orvelt::z39::strHostsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_TRUE(gbk::decode(hosts).contains(u8("[CALIS联合目录]"))) << hosts.toStdString();
  EXPECT_TRUE(hosts.contains(QStringLiteral("silent=127.0.0.1:%1").arg(peers->silent.port()).toLatin1()))
      << hosts.toStdString();
  EXPECT_FALSE(hosts.contains("pw01")) << "the password is kept protected";
  ASSERT_EQ(g_typZ39Host.size(), 3);
  EXPECT_FALSE(orvelt::storedSettingValue(QStringLiteral("BM_Z3950_Upload0")).toString().isEmpty());

  // The linked-search conditions: the catalogue and all three databases,
  // by title and ISBN.
  main->cmdBar_ItemClick(QStringLiteral("mnuZ39AutoCond"));
  QCoreApplication::processEvents();
  frmZ39AutoCond *cond = orvelt::remote::z39AutoCond();
  ASSERT_TRUE(cond && cond->isVisible());
  if (!cond->chkMainLib->isChecked()) cond->chkMainLib->click();
  chooseDatabases(cond->trvAddress, {{0, 0}, {1, 0}, {2, 0}});
  for (int i : {0, 2}) {
    QListWidgetItem *item = cond->lstStra->item(i);
    ASSERT_TRUE(item);
    cond->lstStra->setCurrentItem(item);
    if (item->checkState() != Qt::Checked) QTest::keyClick(cond->lstStra, Qt::Key_Space);
    EXPECT_EQ(item->checkState(), Qt::Checked) << i;
  }
  shot("copy-day-1-linked-conditions");
  cond->cmdSearch->click();
  EXPECT_TRUE(g_blnDlgOK) << asked().join(u'|').toStdString();
  EXPECT_EQ(g_strDlgResult, QStringLiteral("1010001"));
  EXPECT_FALSE(cond->isVisible());

  // Restarted: the sites and the choice are still there.
  main = restart();
  ASSERT_TRUE(main);
  ASSERT_EQ(g_typZ39Host.size(), 3);
  EXPECT_EQ(g_typZ39Host[2].strHostName, u8("无应答站点"));
  cond = orvelt::remote::z39AutoCond();
  ASSERT_TRUE(cond);
  EXPECT_FALSE(cond->isVisible());
  EXPECT_TRUE(cond->chkMainLib->isChecked());
  for (int h = 0; h < 3; ++h)
    EXPECT_EQ(Tree::intNodeImage(cond->trvAddress->databaseNode(h, 0)), Tree::ImageDbOn) << h;
  ASSERT_GE(cond->lstStra->count(), 3);
  EXPECT_EQ(cond->lstStra->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(cond->lstStra->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(cond->lstStra->item(2)->checkState(), Qt::Checked);

  // 2. The title on the catalogue and the three sites: the local hits,
  // then each target's brief rows while the silent one is still waited
  // for, the window answering keys meanwhile; then its time-out.
  ScriptedPrompter::instance().clear();
  QPointer<frmMarcBrowse> byTitle = commonSearch(true, false, {{0, 0}, {1, 0}, {2, 0}}, {{0, kPrefix}});
  ASSERT_TRUE(byTitle);
  ASSERT_TRUE(waitUntil(
      [&] {
        return byTitle && byTitle->m_arrZ39Target.size() == 3 &&
               byTitle->m_arrZ39Target[1].intCount == kUnionRecords;
      },
      30000))
      << asked().join(u'|').toStdString();
  EXPECT_TRUE(byTitle->m_bSearching) << "the silent target is still waited for";
  QStringList want;
  for (int i = 0; i < kPrefixHits; ++i) want << QStringLiteral("L");
  for (int i = 0; i < kZebraTitleHits; ++i) want << QStringLiteral("0");
  for (int i = 0; i < kUnionRecords; ++i) want << QStringLiteral("1");
  EXPECT_EQ(kinds(byTitle), want);
  EXPECT_EQ(byTitle->m_arrZ39Target[0].intCount, kZebraTitleHits) << [&] {
    QStringList t;
    for (int i = 0; i < byTitle->m_iMarcTotalNum; ++i)
      t << strGetFirstValue(byTitle->m_arrMarc[i], QStringLiteral("200a")) +
               strGetFirstValue(byTitle->m_arrMarc[i], QStringLiteral("245a"));
    return t.join(u'|').toStdString();
  }();
  // Keys answered while the search goes on: the list view and back (the
  // record view comes back on the list's active row, the first), then
  // the last entry and the one before it.
  ASSERT_TRUE(press(byTitle->tbBrowseWindow, "SheetMode"));
  EXPECT_EQ(byTitle->m_iMarcShowMode, 1);
  shot("copy-day-2-remote-rows-while-a-target-is-slow");
  ASSERT_TRUE(press(byTitle->tbBrowseWindow, "SheetMode"));
  EXPECT_EQ(byTitle->m_iMarcShowMode, 0);
  EXPECT_EQ(byTitle->m_iCurMarc, 0);
  ASSERT_TRUE(press(byTitle->tbBrowseWindow, "End"));
  EXPECT_EQ(byTitle->m_iCurMarc, int(want.size()) - 1);
  EXPECT_EQ(byTitle->m_arrMarc[byTitle->m_iCurMarc].intKind, MarcKindZ3950 + 1);
  ASSERT_TRUE(press(byTitle->tbBrowseWindow, "Prev"));
  EXPECT_EQ(byTitle->m_iCurMarc, int(want.size()) - 2);
  // The union catalogue's rows carry their level.
  const orvelt::ui::OGrid &list = *byTitle->spdMarcLine;
  EXPECT_EQ(list.textMatrix(kPrefixHits + kZebraTitleHits + 1, 2), u8("简单记录 级别3"));
  ASSERT_TRUE(waitUntil([&] { return byTitle && !byTitle->m_bSearching; }, 30000));
  const QStringList said = asked();
  ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
  EXPECT_TRUE(said[0].contains(u8("无应答站点/silent初始化失败"))) << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(u8("超时"))) << said[0].toStdString();
  EXPECT_EQ(kinds(byTitle), want) << "the rows stay";
  EXPECT_EQ(byTitle->m_iCurMarc, int(want.size()) - 2);

  // The ISBN on the catalogue, Zebra and the union catalogue.
  ScriptedPrompter::instance().clear();
  QPointer<frmMarcBrowse> byIsbn = commonSearch(true, false, {{0, 0}, {1, 0}}, {{2, kIsbn}});
  ASSERT_TRUE(byIsbn);
  ASSERT_TRUE(waitUntil([&] { return byIsbn && !byIsbn->m_bSearching; }, 30000));
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  EXPECT_EQ(kinds(byIsbn), (QStringList{"L", "0", "0", "1", "1", "1"}));
  // The union's record of the ISBN, downloaded whole into the editor.
  int unionAt = -1;
  for (int i = 0; i < byIsbn->m_iMarcTotalNum; ++i)
    if (byIsbn->m_arrMarc[i].intKind == MarcKindZ3950 + 1 &&
        strGetFirstValue(byIsbn->m_arrMarc[i], QStringLiteral("200a")) == kUnionTitle)
      unionAt = i;
  ASSERT_GE(unionAt, 0);
  showEntry(byIsbn, unionAt);
  ASSERT_EQ(byIsbn->m_iCurMarc, unionAt);
  peers->scripted.clearLog();
  ASSERT_TRUE(press(byIsbn->tbBrowseWindow, "GetFullMarc"));
  ASSERT_TRUE(waitUntil([&] { return byIsbn && !byIsbn->m_bFullMarcPending; }, 15000));
  EXPECT_FALSE(peers->scripted.heard("present").isEmpty());
  EXPECT_EQ(byIsbn->m_arrMarc[unionAt].strMarcType, QStringLiteral("C"));
  ASSERT_TRUE(press(byIsbn->tbBrowseWindow, "Modify"));
  frmMarcBrowse *w = byIsbn;
  ASSERT_EQ(w->m_iEditMode, 1);
  ASSERT_GT(rowOf(w, "801"), 0) << "the full record";

  // 3. The editor's aids. The fixed-field editor of 100: the first
  // reading-level code becomes k (科研人员).
  const int r100 = rowOf(w, "100");
  ASSERT_GT(r100, 0);
  bool fixed = false;
  modals.on("frmCNFixFieldInput", [&](QWidget *dlg) {
    fixed = true;
    auto *f = static_cast<frmCNFixFieldInput *>(dlg);
    shot("copy-day-3-fixed-field-editor", g_frmMainRef.data());
    shot("copy-day-3-fixed-field-editor-dialog", f);
    ASSERT_GT(f->txtFrame.size(), 4);
    QLineEdit *box = f->txtFrame[4];
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("k"));
    QTest::keyClick(box, Qt::Key_Return);
    f->cmdOK->click();
  });
  {
    orvelt::ui::OGrid *g = w->vsfBM;
    const QModelIndex at = g->gridModel()->index(r100 - 1, ColData - 1);
    g->scrollTo(at);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    ASSERT_TRUE(g->cellEdit());
    QTest::keyClick(g->cellEdit()->widget(), Qt::Key_X);
  }
  modals.clear("frmCNFixFieldInput");
  EXPECT_TRUE(fixed);
  EXPECT_TRUE(w->vsfBM->textMatrix(r100, ColData).contains(QStringLiteral("d2024    km")))
      << w->vsfBM->textMatrix(r100, ColData).toStdString();
  EXPECT_TRUE(w->m_bModified);

  // A special character after the title (F8).
  const int r200 = rowOf(w, "200");
  QString special;
  modals.on("frmUniChar", [&](QWidget *dlg) {
    auto *u = static_cast<frmUniChar *>(dlg);
    shot("copy-day-3-character-table", u);
    // The first accented letter a GBK catalogue holds (à, á ...).
    for (int r = 1; r < u->vsfChar->rows() && special.isEmpty(); ++r)
      for (int c = 1; c < u->vsfChar->cols() && special.isEmpty(); ++c) {
        const QString ch = u->vsfChar->textMatrix(r, c);
        if (ch.size() == 1 && ch[0].unicode() > 127 && gbk::decode(gbk::encode(ch)) == ch) {
          special = ch;
          u->vsfChar_Click(r, c);
        }
      }
    u->cmdOK->click();
  });
  {
    orvelt::ui::OGrid *g = w->vsfBM;
    const QModelIndex at = g->gridModel()->index(r200 - 1, ColData - 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    ASSERT_TRUE(g->cellEdit());
    QWidget *e = g->cellEdit()->widget();
    QTest::keyClick(e, Qt::Key_Home);
    // After the title, before $f.
    for (int i = 0; i < 2 + kUnionTitle.size(); ++i) QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, Qt::Key_F8);
    QTest::keyClick(g->cellEdit() ? g->cellEdit()->widget() : e, Qt::Key_Return);
    // Enter ends the edit from the event loop, as between a person's keys.
    QCoreApplication::processEvents();
  }
  modals.clear("frmUniChar");
  ASSERT_FALSE(special.isEmpty());
  EXPECT_TRUE(w->vsfBM->textMatrix(r200, ColData).contains(kUnionTitle + special))
      << w->vsfBM->textMatrix(r200, ColData).toStdString();

  // A subject heading for the class number (F12 in 690 $a).
  QString offered;
  modals.on("frmSubject", [&](QWidget *dlg) {
    offered = dlg->windowTitle();
    static_cast<frmSubject *>(dlg)->cmdOK->click();
  });
  {
    orvelt::ui::OGrid *g = w->vsfBM;
    const QModelIndex at = g->gridModel()->index(rowOf(w, "690") - 1, ColData - 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    ASSERT_TRUE(g->cellEdit());
    QWidget *e = g->cellEdit()->widget();
    QTest::keyClick(e, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, Qt::Key_F12);
  }
  modals.clear("frmSubject");
  EXPECT_FALSE(offered.isEmpty()) << asked().join(u'|').toStdString();
  ASSERT_GT(rowOf(w, "606"), 0) << asked().join(u'|').toStdString();
  EXPECT_EQ(w->vsfBM->textMatrix(rowOf(w, "606"), ColData), sf(u8("$a联合编目")));

  // Checked and saved into the catalogue as a new record.
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Check"));
  EXPECT_EQ(w->MARC_EDIT_bCheck(1), 0) << asked().join(u'|').toStdString() << [&] {
    QStringList rows;
    for (int i = 0; i < w->lsvCheckInfo->topLevelItemCount(); ++i)
      rows << w->lsvCheckInfo->topLevelItem(i)->text(0) + u':' + w->lsvCheckInfo->topLevelItem(i)->text(1);
    return rows.join(u'|').toStdString();
  }();
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  const QString no = w->m_typCurMarc.strMarcNo;
  EXPECT_GT(no, QStringLiteral("%1").arg(seeded, 10, 10, QChar(u'0')));
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = " + strSqlQuote(no)), 1);
  EXPECT_EQ(w->m_arrMarc[w->m_iCurMarc].intKind, MarcKindBiblio);
  EXPECT_TRUE(value("SELECT m_title FROM marc WHERE marc_rec_no = " + strSqlQuote(no))
                  .startsWith(kUnionTitle + special));
  EXPECT_TRUE(field(no, "100").contains(QStringLiteral("d2024    km"))) << field(no, "100").toStdString();
  // The save adds the heading's pinyin, as it does the title's.
  EXPECT_EQ(field(no, "606"), u8("  $a联合编目$ALian He Bian Mu"));
  EXPECT_EQ(field(no, "001"), no);

  // The name linked to its authority record (the text of 701 $a selected,
  // the authority command), and saved again.
  {
    orvelt::ui::OGrid *g = w->vsfBM;
    const QModelIndex at = g->gridModel()->index(rowOf(w, "701") - 1, ColData - 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    ASSERT_TRUE(g->cellEdit());
    QWidget *e = g->cellEdit()->widget();
    QTest::keyClick(e, Qt::Key_Home);
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, Qt::Key_Right);
    // The name only, not the pinyin the save added after it.
    QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
    // The selection is taken as the edit ends.
    QTest::keyClick(e, Qt::Key_Return);
  }
  QStringList candidates;
  modals.on("frmBMAuthLink", [&](QWidget *dlg) {
    auto *d = static_cast<frmBMAuthLink *>(dlg);
    for (int i = 0; i < d->cboAuth->count(); ++i) candidates << d->cboAuth->itemText(i);
    d->lstObjField->setFocus();
    for (int i = 0; i < d->lstObjField->count(); ++i)
      if (d->lstObjField->item(i)->text() == QLatin1String("701a")) {
        d->lstObjField->setCurrentRow(i);
        QTest::keyClick(d->lstObjField, Qt::Key_Space);
      }
    shot("copy-day-3-authority-link", d);
    d->cmdOK->click();
  });
  ASSERT_TRUE(press(w->tbEditWindow, "Authority"));
  modals.clear("frmBMAuthLink");
  EXPECT_EQ(candidates, QStringList{u8("* 李明")})
      << asked().join(u'|').toStdString() << " / " << modals.seen.join(u'|').toStdString();
  // The heading comes as a field of its own beside the typed one.
  {
    QStringList names;
    for (int r = orvelt::editor::FirstFieldRow; r < w->vsfBM->rows(); ++r)
      if (w->varGetGridTag(r) == QLatin1String("701")) names << w->vsfBM->textMatrix(r, ColData);
    EXPECT_TRUE(names.contains(sf(u8("$a李明$f1960-")))) << names.join(u'|').toStdString();
  }
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM marc_au WHERE marc_rec_no = " + strSqlQuote(no) +
                  " AND au_marc_rec_no = " + strSqlQuote(authorityNo)),
            1);
  // A second search finds it in the catalogue by its new text.
  {
    frmMarcBrowse *again = quickSearch(kUnionTitle + special);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_iMarcTotalNum, 1);
    EXPECT_EQ(again->m_arrMarc.value(0).strMarcNo, no);
    again->outerWindow()->close();
    QCoreApplication::processEvents();
  }

  // 4. Two copies with a drawn call number, in the retrospective status,
  // through the holdings panel's key; the record then saved with its call
  // number.
  orvelt::ui::KeyedMenuItem *retro = main->menuBarControl()->item("mnuFileCreateItem");
  ASSERT_TRUE(retro);
  if (!g_blnRetroMode) retro->action()->trigger();
  ASSERT_TRUE(g_blnRetroMode);
  if (!w->spdProject->isVisible()) {
    ASSERT_TRUE(press(w->tbEditWindow, "Project"));
  }
  const QString cls = QStringLiteral("G254.3");
  const QString sep = orvelt::callno::strCallNoSeparator();
  QString drawn;
  bool copyDialog = false;
  modals.on("frmSubject", [](QWidget *d) {
    if (auto *c = d->findChild<QPushButton *>(QStringLiteral("cmdCancel"))) c->click();
  });
  modals.on("frmCreateItem", [&](QWidget *dlg) {
    copyDialog = true;
    auto *d = static_cast<frmCreateItem *>(dlg);
    QLineEdit *box = d->frames->txtCallNoEdit;
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, cls + sep);
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // a new class: added
    QTest::keyClick(box, Qt::Key_F1);
    drawn = box->text();
    QTest::keyClick(box, Qt::Key_Return);  // confirmed
    auto typeCopy = [d](const char *prop, const char *bar) {
      d->txtPropNo->setFocus();
      d->txtPropNo->clear();
      QTest::keyClicks(d->txtPropNo, QString::fromLatin1(prop));
      d->txtBarCode->setFocus();
      d->txtBarCode->clear();
      QTest::keyClicks(d->txtBarCode, QString::fromLatin1(bar));
    };
    typeCopy("C0000001", "T0000001");
    shot("copy-day-4-copy-dialog", d);
    ASSERT_TRUE(d->cmdAdd[0]->isEnabled()) << asked().join(u'|').toStdString();
    d->cmdAdd[0]->click();
    typeCopy("C0000002", "T0000002");
    ASSERT_TRUE(d->cmdOK->isEnabled());
    d->cmdOK->click();
  });
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "AddItem"));
  modals.clear("frmCreateItem");
  ASSERT_TRUE(copyDialog);
  EXPECT_EQ(drawn, cls + sep + QStringLiteral("1")) << asked().join(u'|').toStdString();
  const QStringList copies = column(
      "SELECT prop_no || '|' || COALESCE(bar_code, '') || '|' || COALESCE(call_no, '') FROM "
      "indi_acct WHERE marc_rec_no = " +
      strSqlQuote(no) + " ORDER BY prop_no");
  EXPECT_EQ(copies, (QStringList{"C0000001|T0000001|" + drawn, "C0000002|T0000002|" + drawn}));
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  EXPECT_TRUE(storedData(no).contains(QChar(MarcSubfieldDelim) + QStringLiteral("d") + drawn))
      << storedData(no).toStdString();

  // F5 in the holdings panel: both copies into the label queue, which
  // opens its window.
  {
    orvelt::ui::OGrid *g = w->spdProject;
    ASSERT_GE(g->rows(), 3);
    const QModelIndex at = g->gridModel()->index(0, 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    QTest::keyClick(g, Qt::Key_F5);
    QCoreApplication::processEvents();
  }
  orvelt::printing::frmPrintQueue *queue = nullptr;
  for (QMdiSubWindow *s : childWindows())
    if (auto *q = qobject_cast<orvelt::printing::frmPrintQueue *>(s->widget())) queue = q;
  ASSERT_TRUE(queue) << "the label queue's window did not open";
  QStringList queued;
  for (int i = 0; i < queue->lvPrintQueue[0]->topLevelItemCount(); ++i)
    queued << queue->lvPrintQueue[0]->topLevelItem(i)->text(0) + u'|' +
                  queue->lvPrintQueue[0]->topLevelItem(i)->text(1);
  // In the panel's order: accession numbers descending.
  EXPECT_EQ(queued, (QStringList{"C0000002|" + drawn, "C0000001|" + drawn}));
  EXPECT_TRUE(g_blnQueueDirty[0]);
  shot("copy-day-4-label-queue");

  // Printed from the queue through the start dialog and the label window
  // (F1) to PDF.
  orvelt::test::PdfPrinter printer;
  orvelt::printing::frmBookMark::setPrintDialogRunner([](QPrinter &, QWidget *) { return true; });
  orvelt::printing::SpineLabelLayout laid;
  bool labelWindow = false;
  modals.on("frmBookPrintSelect", [](QWidget *d) {
    auto *s = static_cast<orvelt::printing::frmBookPrintSelect *>(d);
    s->optAll->setChecked(true);
    QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("cmdPrint")), Qt::LeftButton);
  });
  modals.on("frmBookMark", [&](QWidget *d) {
    labelWindow = true;
    auto *b = static_cast<orvelt::printing::frmBookMark *>(d);
    laid = b->layout();
    shot("copy-day-4-label-print-preview", b);
    QTest::keyClick(b, Qt::Key_F1);
    b->reject();
  });
  ScriptedPrompter::instance().clear();
  queue->cmdPrintBook->click();
  QCoreApplication::processEvents();
  modals.clear("frmBookPrintSelect");
  modals.clear("frmBookMark");
  ASSERT_TRUE(labelWindow) << modals.seen.join(u'|').toStdString();
  ASSERT_EQ(printer.jobs(), 1) << asked().join(u'|').toStdString();
  const QString pdf = printer.job(1);
  ASSERT_EQ(pdfPageCount(pdf), int(laid.arrPages.size()));
  int labels = 0;
  for (int page = 0; page < laid.arrPages.size(); ++page) {
    const QVector<PdfWord> words = pdfWords(pdf, page + 1);
    for (const auto &label : laid.arrPages[page].arrLabels) {
      if (label.arrTexts.isEmpty() || label.arrTexts[0].arrLines.isEmpty()) continue;
      const auto &call = label.arrTexts[0];
      ++labels;
      // Each line of the call number in the template's box, one line
      // height below the last. The text layer may cut a line into several
      // words where it drops digits, so a line is the words at its height
      // within the box, left to right.
      const QRectF box(call.rect.topLeft() / 20, call.rect.size() / 20);
      for (int l = 0; l < call.arrLines.size(); ++l) {
        const double top = box.top() + l * call.dblLineHeight / 20;
        QString text;
        int found = 0;
        for (const PdfWord &wd : words)
          if (std::abs(wd.y - top) < 0.6 && wd.x > box.left() - 0.6 && wd.x < box.right() + 0.6) {
            text += wd.text;
            ++found;
          }
        if (l == 0) {
          EXPECT_GT(found, 0) << "page " << page + 1 << " line 1 of " << label.intEntry;
        }
        EXPECT_EQ(noDigits(text), noDigits(call.arrLines[l]))
            << "page " << page + 1 << " line " << l + 1 << " of " << label.intEntry;
      }
      EXPECT_EQ(call.arrLines.join(QString()), QString(drawn).remove(sep));
    }
  }
  EXPECT_EQ(labels, 2);

  // 5. Uploaded to the union catalogue (the default target): accepted
  // with a number, booked, the number in the record's one 091.
  peers->scripted.setScript(peers->script("update accept " + hexUtf8(u8("I0000012345提交成功")) + "\n"));
  peers->scripted.clearLog();
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Upload"));
  ASSERT_TRUE(waitUntil([&] { return !w->m_bUploading; }, 20000));
  EXPECT_EQ(asked(), QStringList{u8("0000012345提交成功")});
  shot("copy-day-5-upload-result");
  EXPECT_EQ(value("SELECT uni_marc_rec_no FROM upload_lst WHERE marc_rec_no = " + strSqlQuote(no)),
            QStringLiteral("0000012345"));
  EXPECT_EQ(value("SELECT db_name FROM upload_lst WHERE marc_rec_no = " + strSqlQuote(no)),
            QStringLiteral("CALIS"));
  EXPECT_EQ(fieldCount(no, "091"), 1);
  EXPECT_EQ(field(no, "091"), QStringLiteral("  $a0000012345"));
  const auto updates = peers->scripted.heard(QStringLiteral("update"));
  ASSERT_EQ(updates.size(), 1);
  EXPECT_TRUE(gbk::decode(updates[0].value(QStringLiteral("record"))).contains(kUnionTitle));
  // A second upload answered "简编": sent again at level J and accepted.
  peers->scripted.setScript(peers->script(
      "update refuse 224 " + hexUtf8(u8("E简编记录请按J级上载")) + "\nupdate accept " +
      hexUtf8(u8("I0000012346提交成功")) + "\n"));
  peers->scripted.clearLog();
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Upload"));
  ASSERT_TRUE(waitUntil([&] { return !w->m_bUploading; }, 20000));
  EXPECT_EQ(asked(), QStringList{u8("0000012346提交成功")});
  QStringList levels;
  for (const auto &u : peers->scripted.heard(QStringLiteral("update")))
    levels << QString::fromLatin1(u.value(QStringLiteral("note"))).section(QStringLiteral("level="), 1).section(u';', 0, 0);
  EXPECT_EQ(levels.size(), 2);
  EXPECT_EQ(levels.value(1), QStringLiteral("J"));
  EXPECT_EQ(fieldCount(no, "091"), 1);
  EXPECT_EQ(field(no, "091"), QStringLiteral("  $a0000012346"));
  EXPECT_EQ(count("SELECT count(*) FROM upload_lst WHERE marc_rec_no = " + strSqlQuote(no)), 2);

  // 6. The day's records into a work space (the search of the day's
  // title, every row), one subfield replaced in all of them, exported.
  frmMarcBrowse *day = quickSearch(kPrefix);
  ASSERT_TRUE(day);
  ASSERT_EQ(day->m_iMarcTotalNum, kPrefixHits + 1);
  const QString space = u8("今日套录");
  intoWorkSpace(space);
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl WHERE cata_no = " + strSqlQuote(space)),
            kPrefixHits + 1)
      << asked().join(u'|').toStdString();
  frmWorkSpace *ws = openWorkSpace(space);
  ASSERT_TRUE(ws);
  ASSERT_EQ(ws->spdMarcLine->rows() - 1, kPrefixHits + 1);
  shot("copy-day-6-work-space");
  const QStringList replaced = replacePublisher(ws);
  // The run closes saying how many records it changed.
  EXPECT_TRUE(replaced.value(replaced.size() - 1)
                  .startsWith(u8("MARC子字段内容替换已完成，共 %1 条记录：").arg(kPrefixHits + 1)))
      << replaced.join(u'|').toStdString();
  EXPECT_TRUE(replaced.value(replaced.size() - 1).endsWith(u8("未能修改 0 条。")))
      << replaced.join(u'|').toStdString();
  const QStringList members = column("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = " +
                                     strSqlQuote(space) + " ORDER BY marc_rec_no");
  for (const QString &m : members)
    EXPECT_EQ(strGetFirstValue(GetMarcFromDB(m), QStringLiteral("210c")), u8("国图出版社"))
        << m.toStdString();
  QTemporaryDir files;
  const QString wsFile = files.filePath(QStringLiteral("workspace.txt"));
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
    return orvelt::ui::FileDialogAnswer{wsFile, 1};
  });
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(ws->tbToolBar, "ExportFile"));
  QCoreApplication::processEvents();
  orvelt::ui::setFileDialogRunner({});
  int refused = -1;
  const QStringList exported = readMarcFile(wsFile, false, &refused);
  EXPECT_EQ(exported.size(), kPrefixHits + 1) << asked().join(u'|').toStdString();
  EXPECT_EQ(refused, 0);
  {
    // yaz-marcdump reads every record, the changed subfield in each.
    QFile f(wsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bare = f.readAll();
    bare.replace("\r\n", "");
    QFile out(files.filePath(QStringLiteral("bare.mrc")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bare);
    out.close();
    QProcess dump;
    dump.start(QStringLiteral("yaz-marcdump"), {"-f", "GBK", "-t", "UTF-8", "-p", out.fileName()});
    ASSERT_TRUE(dump.waitForFinished(30000));
    const QString text = QString::fromUtf8(dump.readAllStandardOutput());
    EXPECT_EQ(text.count(u8("$c 国图出版社")) + text.count(u8("$c国图出版社")), kPrefixHits + 1)
        << text.left(2000).toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<!-- Record ")), kPrefixHits + 1);
    EXPECT_TRUE(QString::fromUtf8(dump.readAllStandardError()).isEmpty());
  }

  // 7. A vendor's file of 300 records, the 151st broken, into the
  // acquisition pool.
  const QString vendorFile = files.filePath(QStringLiteral("vendor.iso"));
  {
    QFile f(vendorFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 300; ++i) {
      QByteArray rec = gbk::encode(strBuildIso2709(buildRecord(
          QStringLiteral("C"), QString(),
          cnFields(u8("书商供书") + QString::number(i + 1), hanText(700 + i, 2), QStringLiteral("I247")))));
      if (i == 150) rec.replace(12, 5, "ab#de");
      f.write(rec + "\r\n");
    }
  }
  main->cmdBar_ItemClick(QStringLiteral("mnuFileMarcTrans"));
  QCoreApplication::processEvents();
  frmExtMarcTrans *imp = nullptr;
  for (QMdiSubWindow *s : childWindows())
    if (auto *x = qobject_cast<frmExtMarcTrans *>(s->widget())) imp = x;
  ASSERT_TRUE(imp) << asked().join(u'|').toStdString();
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
    return orvelt::ui::FileDialogAnswer{vendorFile, 1};
  });
  modals.on("frmNewMarcBatch", [&](QWidget *dlg) {
    auto *d = static_cast<frmNewMarcBatch *>(dlg);
    QTest::keyClicks(d->txtbatch, QStringLiteral("V20240101"));
    commitText(d->txtSource, u8("书商甲"));
    QTest::mouseClick(d->cmdSearch, Qt::LeftButton);
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  });
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // read on past the broken record
  QTest::mouseClick(imp->cmdNew, Qt::LeftButton);
  QCoreApplication::processEvents();
  modals.clear("frmNewMarcBatch");
  orvelt::ui::setFileDialogRunner({});
  ASSERT_EQ(imp->recordCount(), 299) << asked().join(u'|').toStdString();
  // The broken record: asked about once, counted at the end of the reading,
  // and listed in the day's log with its place and reason.
  EXPECT_EQ(asked(), (QStringList{strGetMsgText(QStringLiteral("SBM003")),
                                  u8("读入299条记录，1条格式错误未读入（已写入日志）。")}));
  {
    QFile log(varGetSysValue(15).toString() + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
              QStringLiteral("_Log.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = gbk::decode(log.readAll());
    EXPECT_TRUE(text.contains(u8("MARC错误原因|第151条记录："))) << text.right(2000).toStdString();
  }
  bool rated = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *rate = qobject_cast<frmShowRate *>(top); rate && rate->isVisible() && !rated) {
        rated = true;
        shot("copy-day-7-import-progress", rate);
      }
  });
  poll.start(5);
  modals.on("frmMarcTypeSel", [](QWidget *d) {
    QTest::mouseClick(static_cast<frmMarcTypeSel *>(d)->cmdOK, Qt::LeftButton);
  });
  ScriptedPrompter::instance().clear();
  QTest::mouseClick(imp->cmdOk, Qt::LeftButton);
  QCoreApplication::processEvents();
  poll.stop();
  modals.clear("frmMarcTypeSel");
  EXPECT_EQ(asked().value(asked().size() - 1), u8("转入完毕：299条记录转入批次V20240101。"))
      << asked().join(u'|').toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM asord_marc WHERE input_batch = 'V20240101'"), 299);
  EXPECT_EQ(count("SELECT count(DISTINCT i.asord_marc_rec_no) FROM asord_marc_idx i JOIN asord_marc m "
                  "ON m.asord_marc_rec_no = i.asord_marc_rec_no WHERE m.input_batch = 'V20240101' "
                  "AND i.marc_idx_grp = '02'"),
            299);
  imp->cmdExit_Click();
  QCoreApplication::processEvents();

  // Exported again from a search of the store, as UTF-16 and as GBK, and
  // read back with the program's own reader.
  frmMarcBrowse *pool = commonSearch(false, true, {}, {{0, u8("书商供书")}});
  ASSERT_TRUE(pool);
  ASSERT_TRUE(waitUntil([&] { return !pool->m_bSearching; }, 30000));
  ASSERT_EQ(pool->m_iMarcTotalNum, 299) << asked().join(u'|').toStdString();
  for (int filter : {2, 1}) {
    const QString out = files.filePath(filter == 2 ? QStringLiteral("pool-utf16.txt")
                                                   : QStringLiteral("pool-gbk.txt"));
    orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
      return orvelt::ui::FileDialogAnswer{out, filter};
    });
    ScriptedPrompter::instance().clear();
    main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseSaveAll"));
    QCoreApplication::processEvents();
    orvelt::ui::setFileDialogRunner({});
    EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
    int bad = -1;
    const QStringList titles = readMarcFile(out, filter == 2, &bad);
    EXPECT_EQ(titles.size(), 299) << filter;
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 299);
    EXPECT_FALSE(titles.contains(u8("书商供书151")));
  }

  // 8. Every window closed and the program left: asked once, no client
  // thread and no connection to a peer left.
  const QSet<quint16> peerPorts{peers->zebra.port(), peers->scripted.port(), peers->silent.port(),
                                 peers->http.port()};
  EXPECT_GT(connectionsTo(peerPorts), 0) << "the record windows' sessions are open";
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // leave with the label queue unsaved
  QPointer<frmMain> mainWindow = main;
  main->cmdBar_ItemClick(QStringLiteral("mnuFileExit"));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(asked(), QStringList{u8("打印队列数据尚未保存，是否确认退出？")});
  EXPECT_TRUE(!mainWindow || !mainWindow->isVisible());
  EXPECT_TRUE(childWindows().isEmpty());
  EXPECT_TRUE(waitUntil([] { return clientThreads() == 0; }, 5000));
  EXPECT_TRUE(waitUntil([&] { return connectionsTo(peerPorts) == 0; }, 5000))
      << connectionsTo(peerPorts) << " connections to the peers";
  ASSERT_EQ(LIB_DB_Connect(), 0);
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '60043' AND wkr_no = 'ROOT'"), 2);
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// The union catalogue drops the connection while it sends its records:
// said by name, the catalogue's and Zebra's rows listed, nothing stored,
// and the window goes on (a Zebra record downloads whole).
TEST_P(CopyCataloguersDay, ATargetDroppingTheConnectionMidPresentIsSaidAndTheRestStays) {
  ASSERT_TRUE(startAndLogIn());
  seedSmall();
  addTheSites();
  if (HasFatalFailure()) return;
  peers->scripted.setScript(peers->script(QStringLiteral("drop present\n")));
  const int records = count("SELECT count(*) FROM marc");
  ScriptedPrompter::instance().clear();
  QPointer<frmMarcBrowse> w = commonSearch(true, false, {{0, 0}, {1, 0}}, {{0, kPrefix}});
  ASSERT_TRUE(w);
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bSearching; }, 30000));
  // A failed present is said in the window's caption, not in a box.
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  EXPECT_TRUE(w->windowTitle().contains(u8("CALIS联合目录/CALIS提取marc失败")))
      << w->windowTitle().toStdString();
  QStringList want;
  for (int i = 0; i < kPrefixHits; ++i) want << QStringLiteral("L");
  for (int i = 0; i < kZebraTitleHits; ++i) want << QStringLiteral("0");
  EXPECT_EQ(kinds(w), want);
  EXPECT_EQ(w->m_arrZ39Target.value(1).intCount, 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), records);
  // The window goes on: Zebra's first record downloads whole.
  showEntry(w, kPrefixHits);
  ASSERT_TRUE(press(w->tbBrowseWindow, "GetFullMarc"));
  ASSERT_TRUE(waitUntil([&] { return w && !w->m_bFullMarcPending; }, 15000));
  EXPECT_EQ(w->m_arrMarc[kPrefixHits].intKind, MarcKindZ3950);
  EXPECT_TRUE(strGetFirstValue(w->m_arrMarc[kPrefixHits], QStringLiteral("200a")).startsWith(kPrefix));
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// The union catalogue takes the update and never answers: the time-out is
// said, nothing is booked as uploaded, the record keeps what it had and
// what the cataloguer typed, and the next upload goes through.
TEST_P(CopyCataloguersDay, AnUploadAnswerThatNeverComesLeavesTheRecordAsItWas) {
  ASSERT_TRUE(startAndLogIn());
  seedSmall();
  addTheSites(false, false);
  if (HasFatalFailure()) return;
  frmMarcBrowse *w = quickSearch(kPrefix);
  ASSERT_TRUE(w);
  ASSERT_TRUE(press(w->tbBrowseWindow, "Modify"));
  const QString no = w->m_typCurMarc.strMarcNo;
  // An edit of the cataloguer's, not saved yet.
  const int r215 = rowOf(w, "215");
  ASSERT_GT(r215, 0);
  typeIntoCell(w, r215, u8("$a240页$d26cm"));
  ASSERT_TRUE(w->m_bModified);
  peers->scripted.setScript(peers->script(QStringLiteral("update silent\n")));
  peers->scripted.clearLog();
  ScriptedPrompter::instance().clear();
  // The upload saves first: the edit is stored (the record has no call
  // number yet: OK to the question, saved all the same), then the answer
  // is waited for.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ASSERT_TRUE(press(w->tbEditWindow, "Upload"));
  ASSERT_TRUE(waitUntil([&] { return !w->m_bUploading; }, 20000));
  EXPECT_TRUE(asked().contains(u8("CALIS上载超时!"))) << asked().join(u'|').toStdString();
  EXPECT_EQ(peers->scripted.heard(QStringLiteral("update")).size(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM upload_lst WHERE marc_rec_no = " + strSqlQuote(no)), 0);
  EXPECT_EQ(value("SELECT err_msg FROM upload_err_lst WHERE marc_rec_no = " + strSqlQuote(no)),
            u8("上载超时!"));
  EXPECT_EQ(fieldCount(no, "091"), 0);
  EXPECT_EQ(rowOf(w, "091"), 0);
  EXPECT_EQ(w->vsfBM->textMatrix(rowOf(w, "215"), ColData), sf(u8("$a240页$d26cm")));
  EXPECT_TRUE(w->tbEditWindow->button(QStringLiteral("Upload"))->isEnabled());
  const QString afterFault = storedData(no);
  EXPECT_TRUE(afterFault.contains(u8("240页"))) << "what was typed is kept";
  // Answered, the next one is booked.
  peers->scripted.setScript(peers->script("update accept " + hexUtf8(u8("I0000054321提交成功")) + "\n"));
  // The upload's save, the booking's and the answer's each ask about the
  // missing call number.
  ScriptedPrompter::instance().clear();
  for (int i = 0; i < 3; ++i) ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ASSERT_TRUE(press(w->tbEditWindow, "Upload"));
  ASSERT_TRUE(waitUntil([&] { return !w->m_bUploading; }, 20000));
  const QString noCallNo = strGetMsgText(QStringLiteral("WBM003"));
  EXPECT_EQ(asked(), (QStringList{noCallNo, u8("0000054321提交成功"), noCallNo, noCallNo}))
      << asked().join(u'|').toStdString();
  EXPECT_EQ(fieldCount(no, "091"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM upload_lst WHERE marc_rec_no = " + strSqlQuote(no)), 1);
  EXPECT_EQ(count("SELECT count(*) FROM upload_err_lst WHERE marc_rec_no = " + strSqlQuote(no)), 0);
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// The disk fills during the work-space export (the process may write no
// file past a kilobyte): said with the file's name, the file the
// last export wrote left as it was, no half-written new file.
TEST_P(CopyCataloguersDay, AFullDiskDuringTheExportLeavesTheFilesAsTheyWere) {
  ASSERT_TRUE(startAndLogIn());
  seedSmall();
  const QString space = u8("导出");
  ASSERT_TRUE(quickSearch(kPrefix));
  intoWorkSpace(space);
  frmWorkSpace *ws = openWorkSpace(space);
  ASSERT_TRUE(ws);
  QTemporaryDir files;
  const QString kept = files.filePath(QStringLiteral("kept.txt"));
  const QString fresh = files.filePath(QStringLiteral("fresh.txt"));
  QString answer = kept;
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
    return orvelt::ui::FileDialogAnswer{answer, 1};
  });
  ASSERT_TRUE(press(ws->tbToolBar, "ExportFile"));
  QCoreApplication::processEvents();
  ASSERT_EQ(readMarcFile(kept, false).size(), kPrefixHits);
  const QByteArray keptBytes = [&] {
    QFile f(kept);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_GT(keptBytes.size(), 2048);
  for (const QString &target : {kept, fresh}) {
    SCOPED_TRACE(target.toStdString());
    answer = target;
    ScriptedPrompter::instance().clear();
    {
      FileSizeLimit full(1024);
      ASSERT_TRUE(press(ws->tbToolBar, "ExportFile"));
      QCoreApplication::processEvents();
    }
    const QStringList said = asked();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.join(u'|').contains(target)) << said.join(u'|').toStdString();
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), keptBytes);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(ws->windowTitle(), u8("工作区"));
  }
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// One record's save fails in the batch replacement: the job goes on, the
// failure is said once naming the record, that record stays as stored and
// the others are changed.
TEST_P(CopyCataloguersDay, AFailedSaveInTheBatchJobIsSaidAndLeavesThatRecordAsItWas) {
  ASSERT_TRUE(startAndLogIn());
  seedSmall();
  const QString space = u8("批量");
  ASSERT_TRUE(quickSearch(kPrefix));
  intoWorkSpace(space);
  frmWorkSpace *ws = openWorkSpace(space);
  ASSERT_TRUE(ws);
  const QStringList members = column("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = " +
                                     strSqlQuote(space) + " ORDER BY marc_rec_no");
  ASSERT_EQ(members.size(), kPrefixHits);
  const QString refusedNo = members[5];
  const QString before = storedData(refusedNo);
  refuseSavesOf(GetParam(), refusedNo);
  const QStringList said = replacePublisher(ws);
  allowSaves(GetParam());
  ASSERT_FALSE(said.isEmpty());
  const QString all = said.join(u'|');
  EXPECT_TRUE(all.contains(refusedNo)) << all.toStdString();
  EXPECT_EQ(storedData(refusedNo), before);
  for (const QString &m : members) {
    if (m != refusedNo) {
      EXPECT_EQ(strGetFirstValue(GetMarcFromDB(m), QStringLiteral("210c")), u8("国图出版社"))
          << m.toStdString();
    }
  }
  EXPECT_TRUE(ws->isEnabled());
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, CopyCataloguersDay,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
