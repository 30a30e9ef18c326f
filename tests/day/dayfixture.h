#pragma once
// The whole program on a test database: a program home copied from the
// shipped one and pointed at the database, the program's own services
// installed as main.cpp installs them, a catalogue of a few thousand records
// (generated CNMARC and USMARC records with Chinese text, and the records
// of YAZ's Z39.50 test server), the login typed into the login face, and the
// windows then driven through their menu and toolbar keys, typed text and
// answered message boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "installation.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcrecord.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/ui/keyedbars.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "shell/startup.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

namespace daytest {

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

// The title prefix the path searches for, and how many records carry it.
inline const QString kPrefix = QString::fromUtf8("编目实践");
inline constexpr int kPrefixHits = 12;
inline constexpr int kGeneratedCn = 2400;
inline constexpr int kGeneratedUs = 600;

inline const char *const kAdminPassword = "Adm1nPass";

// One text of the database ("" for no row), and a count.
inline QString value(const QString &sql) {
  orvelt::db::Rows r;
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r))
      << sql.toStdString() << " " << LIB_DB_Connection()->lastError().text.toStdString();
  return r.rows.isEmpty() || r.rows[0].isEmpty() ? QString() : r.rows[0][0].toString();
}
inline int count(const QString &sql) {
  return value(sql).toInt();
}
inline QStringList column(const QString &sql) {
  orvelt::db::Rows r;
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
  QStringList out;
  for (const auto &row : r.rows) out << (row.isEmpty() ? QString() : row[0].toString());
  return out;
}
inline void run(const QString &sql) {
  ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << " " << g_strErrText.toStdString();
}

// The texts of the message boxes asked so far.
inline QStringList asked() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// Lets the event loop run for a while.
inline void pump(int ms = 20) {
  QTest::qWait(ms);
}

// Presses a toolbar key as a click does: only an enabled, visible button.
inline ::testing::AssertionResult press(orvelt::ui::KeyedToolBar *bar, const char *key) {
  if (!bar) return ::testing::AssertionFailure() << "no toolbar";
  orvelt::ui::KeyedToolButton *b = bar->button(QString::fromLatin1(key));
  if (!b) return ::testing::AssertionFailure() << "no button " << key;
  if (!b->isVisible()) return ::testing::AssertionFailure() << "button " << key << " is hidden";
  if (!b->isEnabled()) return ::testing::AssertionFailure() << "button " << key << " is disabled";
  b->action()->trigger();
  QCoreApplication::processEvents();
  return ::testing::AssertionSuccess();
}

// With ORVELT_DAY_SHOTS naming a folder, a picture of the window (the main
// window when none is given) is saved there under the name: the pictures
// each step of the path is looked at by. Nothing is saved otherwise.
inline void shot(const char *name, QWidget *window = nullptr) {
  const QString folder = qEnvironmentVariable("ORVELT_DAY_SHOTS");
  if (folder.isEmpty()) return;
  if (!window) window = g_frmMainRef.data();
  if (!window) return;
  QCoreApplication::processEvents();
  window->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A record field by field ("$" the subfield delimiter), numbered for a save
// inside the caller's transaction.
struct FieldText {
  const char *tag;
  QString data;
};
inline typMarcRecord buildRecord(const QString &type, const QString &no,
                                 const QVector<FieldText> &fields) {
  typMarcRecord r;
  r.intKind = MarcKindBiblio;
  r.intUnicode = 0;
  r.strMarcType = type;
  // 中文图书 and 外文图书 of the shipped document types.
  r.strDocType = type == u"U" ? QStringLiteral("12") : QStringLiteral("11");
  r.strUseFlag = QStringLiteral("3");
  r.strMarcNo = no;
  r.strLeader = type == u"U" ? QStringLiteral("00000nam a2200000 a 4500")
                             : QStringLiteral("00000nam0 2200000   450 ");
  r.strLeader.replace(0, 5, QStringLiteral("00026"));
  r.strLeader.replace(12, 5, QStringLiteral("00025"));
  r.strData = QChar(MarcRecordEnd);
  intAppendField(r, NewFieldEntry(QStringLiteral("001"), QString(), no));
  for (const FieldText &f : fields) {
    QString d = f.data;
    d.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(r, NewFieldEntry(QString::fromLatin1(f.tag), QString(), d));
  }
  return r;
}

// Generated Chinese titles and names: a few hundred characters in turn.
inline QString hanText(int seed, int length) {
  static const QString pool = QString::fromUtf8(
      "中国图书馆学文献信息资源建设理论方法研究现代技术应用发展历史概论基础教程实务管理服务系统"
      "数据网络数字化分类主题标引著录规则古籍善本期刊报纸档案目录索引检索读者阅读推广社会科学"
      "自然工程医学农业经济法律教育艺术语言文学哲学宗教地理环境城市乡村山水诗词小说散文");
  QString out;
  unsigned x = unsigned(seed) * 2654435761u + 12345u;
  for (int i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    out += pool[int((x >> 8) % unsigned(pool.size()))];
  }
  return out;
}

inline QVector<FieldText> cnFields(const QString &title, const QString &author,
                                   const QString &cls) {
  return {{"100", QStringLiteral("  $a20240101d2024    em y0chiy0110    ea")},
          {"101", QStringLiteral("0 $achi")},
          {"200", QStringLiteral("1 $a") + title + QStringLiteral("$f") + author + u8("著")},
          {"210", u8("  $a北京$c国家图书馆出版社$d2024")},
          {"215", u8("  $a235页$d26cm")},
          {"690", QStringLiteral("  $a") + cls + QStringLiteral("$v5")},
          {"701", QStringLiteral(" 0$a") + author},
          {"801", u8(" 0$aCN$b编目中心$c20240101")}};
}

// The records of YAZ's Z39.50 test server, fetched from a server started
// here on a local socket with YAZ's own client: real USMARC records as
// another system writes them. Empty, with a failure, when YAZ is missing.
inline QVector<typMarcRecord> yazTestServerRecords() {
  const QString server = QStandardPaths::findExecutable("yaz-ztest"),
                client = QStandardPaths::findExecutable("yaz-client");
  if (server.isEmpty() || client.isEmpty()) {
    ADD_FAILURE() << "yaz-ztest and yaz-client (package yaz) are needed";
    return {};
  }
  QTemporaryDir dir;
  const QString socket = dir.filePath("z.sock"), file = dir.filePath("records.mrc");
  QProcess ztest;
  ztest.start(server, {"-l", dir.filePath("ztest.log"), "unix:" + socket});
  if (!ztest.waitForStarted()) {
    ADD_FAILURE() << "yaz-ztest did not start";
    return {};
  }
  for (int i = 0; i < 100 && !QFile::exists(socket); ++i) QThread::msleep(20);
  QProcess z;
  z.start(client, {});
  z.write(("open unix:" + socket + "\nformat usmarc\nset_marcdump " + file +
           "\nfind computer\nshow 1+10\nquit\n")
              .toUtf8());
  z.closeWriteChannel();
  z.waitForFinished(30000);
  ztest.kill();
  ztest.waitForFinished();
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "the test server sent no records";
    return {};
  }
  QVector<typMarcRecord> out;
  for (const QByteArray &piece : f.readAll().split(char(MarcRecordEnd))) {
    if (piece.trimmed().size() < 24) continue;
    typMarcRecord r;
    if (intParseIso2709(gbk::decode(piece + char(MarcRecordEnd)), r) != 0) continue;
    out << r;
  }
  return out;
}

// The catalogue the path works on, stored as the program stores records.
// Returns the number of records stored.
inline int seedCatalogue() {
  int n = 0;
  auto next = [&n] { return QStringLiteral("%1").arg(++n, 10, 10, QChar(u'0')); };
  DbTransaction tx;
  if (!tx.begun()) {
    ADD_FAILURE() << "no transaction: " << g_strErrText.toStdString();
    return 0;
  }
  auto save = [&](typMarcRecord r) {
    if (intSaveMarc(r, 1) != 0) {
      ADD_FAILURE() << "seed record " << r.strMarcNo.toStdString() << ": "
                    << g_strErrText.toStdString();
      return false;
    }
    return true;
  };
  // The hits of the path's search; volume numbers in an order the sort
  // changes.
  for (int i = 0; i < kPrefixHits; ++i) {
    const int vol = (i * 5) % kPrefixHits + 1;
    if (!save(buildRecord(QStringLiteral("C"), next(),
                          cnFields(kPrefix + u8("·第") + QString::number(vol) + u8("卷"),
                                   hanText(1000 + i, 3), QStringLiteral("G254.3")))))
      return n;
  }
  for (int i = 0; i < kGeneratedCn; ++i) {
    if (!save(buildRecord(QStringLiteral("C"), next(),
                          cnFields(hanText(i, 6 + i % 5), hanText(5000 + i, 2 + i % 2),
                                   QStringLiteral("G25%1").arg(i % 10)))))
      return n;
  }
  for (int i = 0; i < kGeneratedUs; ++i) {
    const QString title = QStringLiteral("Library studies volume %1").arg(i + 1);
    if (!save(buildRecord(
            QStringLiteral("U"), next(),
            {{"008", QStringLiteral("240101s2024    nyu           000 0 eng d")},
             {"040", QStringLiteral("  $aDLC")},
             {"245", QStringLiteral("10$a") + title + QStringLiteral(" /$cby A. Writer.")},
             {"260", QStringLiteral("  $aNew York :$bPress,$c2024.")},
             {"300", QStringLiteral("  $a200 p.")}})))
      return n;
  }
  for (typMarcRecord r : yazTestServerRecords()) {
    r.intKind = MarcKindBiblio;
    r.strMarcType = QStringLiteral("U");
    r.strDocType = QStringLiteral("12");
    r.strUseFlag = QStringLiteral("3");
    r.strMarcNo = next();
    // Their own 001 gives way to the catalogue's number.
    intDeleteField(r, QStringLiteral("001"));
    intAppendField(r, NewFieldEntry(QStringLiteral("001"), QString(), r.strMarcNo));
    if (!save(r)) return n;
  }
  if (tx.commit() < 0) {
    ADD_FAILURE() << "seed commit: " << g_strErrText.toStdString();
    return 0;
  }
  // New records are numbered after the seeded ones.
  run(QStringLiteral("UPDATE number_drawer SET last_no = %1 WHERE drawer = 'marc'").arg(n));
  return n;
}

// Unexpected modal dialogs are recorded and closed, so that a path that
// goes wrong fails instead of waiting; a step that expects a dialog
// registers what to do with it by the window's name or class name.
class ModalWatch : public QObject {
 public:
  ModalWatch() {
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(10);
    // The reading chooser comes up whenever a saved text holds a character
    // of several readings: the cataloguer takes the readings it offers.
    on("frmPinyin", [](QWidget *w) {
      if (auto *ok = w->findChild<QPushButton *>(QStringLiteral("cmdOK"))) ok->click();
    });
  }
  void on(const char *className, std::function<void(QWidget *)> action) {
    m_actions[QString::fromLatin1(className)] = std::move(action);
  }
  void clear(const char *className) { m_actions.remove(QString::fromLatin1(className)); }
  QStringList seen;        // class names of every modal dialog shown
  QStringList unexpected;  // those closed because no step expected them

 private:
  void tick() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // Each showing of a dialog once: a dialog kept and shown again is
    // handled again.
    m_handled.removeIf([](const QPointer<QWidget> &d) { return !d || !d->isVisible(); });
    if (m_handled.contains(w)) return;
    m_handled << w;
    // By the window's name, else by its class.
    QString name = w->objectName();
    if (name.isEmpty() || !m_actions.contains(name))
      name = QString::fromLatin1(w->metaObject()->className());
    seen << name;
    if (auto it = m_actions.find(name); it != m_actions.end()) {
      // A copy runs (the action may register or clear actions itself),
      // from a timer of its own: a dialog the action opens in turn runs a
      // nested loop, in which this watch's timer fires again only once its
      // tick has returned.
      QPointer<QWidget> dialog(w);
      QTimer::singleShot(0, this, [dialog, action = it.value()] {
        if (dialog && dialog->isVisible()) action(dialog.data());
      });
    } else if (auto *d = qobject_cast<QDialog *>(w)) {
      unexpected << name;
      d->reject();
    }
  }
  QTimer m_timer;
  QList<QPointer<QWidget>> m_handled;
  QHash<QString, std::function<void(QWidget *)>> m_actions;
};

// The grid row of the first field with this tag, 0 when there is none.
inline int rowOf(frmMarcBrowse *w, const char *tag) {
  for (int r = orvelt::editor::FirstFieldRow; r < w->vsfBM->rows(); ++r)
    if (w->varGetGridTag(r) == QLatin1String(tag)) return r;
  return 0;
}

inline QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// Replaces a data cell's text as a cataloguer types it: a click on the
// cell, its text selected with Shift+Home from the end, the delimiter typed
// as a backslash and the Chinese text committed by the input method, then
// Enter.
inline void typeIntoCell(frmMarcBrowse *w, int row, const QString &dollarText,
                         int col = orvelt::editor::ColData) {
  orvelt::ui::OGrid *g = w->vsfBM;
  const QModelIndex at = g->gridModel()->index(row - 1, col - 1);
  g->scrollTo(at);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
  QCoreApplication::processEvents();
  ASSERT_TRUE(g->cellEdit()) << "no cell editor opened";
  QWidget *editor = g->cellEdit()->widget();
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
  QString run;
  auto commit = [&] {
    if (run.isEmpty()) return;
    QInputMethodEvent e;
    e.setCommitString(run);
    QCoreApplication::sendEvent(editor, &e);
    run.clear();
  };
  for (QChar c : dollarText) {
    if (c == u'$') {
      commit();
      QTest::keyClick(editor, Qt::Key_Backslash);
    } else if (c.unicode() < 128) {
      commit();
      QTest::keyClick(editor, char(c.unicode()));
    } else {
      run += c;
    }
  }
  commit();
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
}

class DayTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    writeIni();
    orvelt::userSettings()->clear();
    installProgram();
    g_frmMainRef.clear();
    ScriptedPrompter::instance().clear();
    LIB_DB_Close();
  }
  void TearDown() override {
    dropProgram();
    ScriptedPrompter::instance().clear();
  }

  // The program's services as it starts them; its end is recorded, never
  // taken.
  void installProgram() {
    orvelt::test::resetShellServices();
    orvelt::recordwindow::resetRecordWindowHooks();
    orvelt::installProgramServices();
    orvelt::shell::setDesktop(
        std::make_unique<orvelt::test::EndRecordingDesktop>([this] { ++ended; }));
    orvelt::shell::resetCataModuleForTests();
  }
  // What is left of the program, windows and services, gone.
  void dropProgram() {
    if (g_frmMainRef) {
      for (QMdiSubWindow *s : g_frmMainRef->mdiArea()->subWindowList()) delete s;
      delete g_frmMainRef.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orvelt::test::resetShellServices();
    orvelt::recordwindow::resetRecordWindowHooks();
  }

  void writeIni() {
    QFile f(home.file(QStringLiteral("orvelt.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=" + db->dsn().toUtf8() +
             "\r\nUID=\r\nPWD=\r\n"));
  }

  // Starts the program as its command line would, and logs in by typing
  // the name and password into the login face and pressing Enter.
  frmMain *startAndLogIn() {
    const QString admin = QStringLiteral("--admin-password=") + QLatin1String(kAdminPassword);
    QPointer<frmBMLogo> logo = Main({admin});
    if (!logo) {
      ADD_FAILURE() << "start-up ended: " << asked().join(u'|').toStdString();
      return nullptr;
    }
    logo->activateWindow();
    QTest::keyClicks(logo->cboUser->lineEdit(), QStringLiteral("root"));
    QTest::keyClick(logo->cboUser->lineEdit(), Qt::Key_Return);
    QTest::keyClicks(logo->txtPwd, QLatin1String(kAdminPassword));
    QTest::keyClick(logo->txtPwd, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (logo || !g_frmMainRef) {
      ADD_FAILURE() << "the login did not open the main window: "
                    << asked().join(u'|').toStdString();
      return nullptr;
    }
    EXPECT_EQ(g_strWorkerNo, QStringLiteral("ROOT"));
    EXPECT_TRUE(g_frmMainRef->isVisible());
    return g_frmMainRef.data();
  }

  // The quick search of the main window as a cataloguer runs it: the path
  // chosen in its list, the text typed into its box (Chinese through the
  // input method) and Enter. The record window it opened, or null.
  frmMarcBrowse *quickSearch(const QString &text, const QString &path = u8("题名")) {
    frmMain *m = g_frmMainRef.data();
    auto *scope = m ? m->findChild<QComboBox *>(QStringLiteral("cboQuickSearch")) : nullptr;
    auto *box = m ? m->findChild<QLineEdit *>(QStringLiteral("txtQuickSearch")) : nullptr;
    if (!scope || !box) {
      ADD_FAILURE() << "the main window has no quick-search strip";
      return nullptr;
    }
    const int at = scope->findText(path);
    if (at < 0) {
      ADD_FAILURE() << "no quick-search path " << path.toStdString();
      return nullptr;
    }
    scope->setCurrentIndex(at);
    box->setFocus();
    box->clear();
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(box, &typed);
    const qsizetype before = childWindows().size();
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (childWindows().size() != before + 1) {
      ADD_FAILURE() << "the quick search opened no window: " << asked().join(u'|').toStdString();
      return nullptr;
    }
    return activeRecordWindow();
  }

  // The record window active in the main window's area.
  frmMarcBrowse *activeRecordWindow() const {
    if (!g_frmMainRef) return nullptr;
    QMdiSubWindow *s = g_frmMainRef->mdiArea()->activeSubWindow();
    return s ? qobject_cast<frmMarcBrowse *>(s->widget()) : nullptr;
  }
  QList<QMdiSubWindow *> childWindows() const {
    return g_frmMainRef ? g_frmMainRef->mdiArea()->subWindowList() : QList<QMdiSubWindow *>{};
  }

  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
  int ended = 0;
};

}  // namespace daytest
