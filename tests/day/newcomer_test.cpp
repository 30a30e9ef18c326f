// A newcomer's first day through the real program, on SQLite and on
// PostgreSQL, with only the shipped files and no printer: a new CNMARC
// record from a shipped template, filled in, checked with Ctrl+M and saved
// with Ctrl+W; a copy whose call number one F1 draws for a class the
// serial table does not have yet; its cards printed from the preview to a
// PDF file, and printed again in a batch from another window on the same
// record, the two PDFs' texts equal with the call number and the class
// tracing in them. Then no key is shared by two actions in any window of
// the path, and every window of it opens inside a small screen.

#include "dayfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcutEvent>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>

#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "exchange/frmutf8marctrans.h"
#include "holdings/callno/callnumberframe.h"
#include "holdings/frmcreateitem.h"
#include "marc/marcfixture.h"
#include "platform/ui/printer.h"
#include "printing/frmcarddesign.h"
#include "recordwindow/recovery.h"

using namespace daytest;
using orvelt::editor::ColData;

namespace {

const char kScreenVar[] = "ORVELT_DAY_SMALL_SCREEN";

// The PDF's text as poppler reads it, compared without blanks, and with
// the forms of a character its text layer may give in its place made one.
QString pdfText(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000)) {
    ADD_FAILURE() << "pdftotext did not run (Debian package poppler-utils)";
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}
QString plain(QString t) {
  t = t.normalized(QString::NormalizationForm_KC);
  t.remove(QRegularExpression(QStringLiteral("\\s")));
  return t;
}
// The PDF's text layer leaves digits among Latin letters unnamed.
QString noDigits(QString t) {
  t.remove(QRegularExpression(QStringLiteral("[0-9]")));
  return t;
}

// The frame of a window of its own lies inside its screen's available
// area; a child window's inside the main window's work area.
::testing::AssertionResult inside(QWidget *w) {
  if (!w) return ::testing::AssertionFailure() << "no window";
  QCoreApplication::processEvents();
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  if (sub && sub->mdiArea()) {
    const QRect area = sub->mdiArea()->viewport()->rect();
    if (area.contains(sub->geometry())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << w->objectName().toStdString() << " at " << sub->geometry().x() << ","
           << sub->geometry().y() << " " << sub->width() << "x" << sub->height()
           << " outside the work area " << area.width() << "x" << area.height();
  }
  QWidget *top = w->window();
  const QRect screen = top->screen()->availableGeometry();
  const QRect frame = top->frameGeometry();
  if (screen.contains(frame)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << top->objectName().toStdString() << " at " << frame.x() << "," << frame.y() << " "
         << frame.width() << "x" << frame.height() << " outside the screen " << screen.width()
         << "x" << screen.height();
}

// Runs the test that calls it again, in a process of this binary on an
// offscreen screen of that size with window frames, kScreenVar set to run;
// the process's output is forwarded. False when it could not be run to its
// end; its exit is checked here.
bool runInChildOnScreen(QSize size, const QString &run) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  QFile f(config);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  if (!f.isOpen()) return false;
  const QJsonObject screen{{"name", "screen"},     {"x", 0},
                           {"y", 0},               {"width", size.width()},
                           {"height", size.height()}, {"logicalDpi", 96},
                           {"logicalBaseDpi", 96}, {"dpr", 1}};
  f.write(QJsonDocument(QJsonObject{{"windowFrameMargins", true}, {"screens", QJsonArray{screen}}})
              .toJson());
  f.close();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kScreenVar), run);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  const auto *info = testing::UnitTest::GetInstance()->current_test_info();
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gtest_filter=%1.%2")
               .arg(QString::fromLatin1(info->test_suite_name()),
                    QString::fromLatin1(info->name()))});
  const bool finished = p.waitForFinished(300000);
  EXPECT_TRUE(finished);
  if (!finished) return false;
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << "the windows on the " << size.width() << "x" << size.height()
                             << " screen (its output above)";
  return true;
}

// Runs the test that calls it again on a screen of that size (above): false
// here, after the process has ended, true in that process.
bool onScreen(int width, int height) {
  if (qEnvironmentVariableIsEmpty(kScreenVar)) {
    runInChildOnScreen(QSize(width, height), QStringLiteral("1"));
    return false;
  }
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(screen.size(), QSize(width, height)) << "the screen of the child process";
  return screen.size() == QSize(width, height);
}

// The control lies wholly inside the visible part of the main window's
// work area.
::testing::AssertionResult visibleInWorkArea(QWidget *control) {
  if (!control) return ::testing::AssertionFailure() << "no control";
  QMdiArea *area = g_frmMainRef ? g_frmMainRef->mdiArea() : nullptr;
  if (!area) return ::testing::AssertionFailure() << "no work area";
  QCoreApplication::processEvents();
  const QRect r(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
  if (control->isVisible() && area->viewport()->rect().contains(r))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << control->objectName().toStdString() << " at " << r.x() << "," << r.y() << " "
         << r.width() << "x" << r.height() << " outside the work area " << area->viewport()->width()
         << "x" << area->viewport()->height();
}

// Every key an action of the program has, pressed in one place; what Qt
// found for each: a key that reaches more than one enabled action at once
// is ambiguous, and Qt runs none of them. Nothing is run meanwhile: the
// shortcut events are taken before they arrive.
class KeyProbe : public QObject {
 public:
  // The keys pressed with the focus on a widget in `where` that takes no
  // key itself; "key" for each ambiguous one.
  QStringList ambiguousIn(QWidget *where) {
    QSet<QKeySequence> keys;
    for (QWidget *top : QApplication::topLevelWidgets())
      for (QAction *a : top->findChildren<QAction *>())
        for (const QKeySequence &k : a->shortcuts()) keys.insert(k);
    class Sink : public QWidget {
     public:
      using QWidget::QWidget;

     protected:
      void keyPressEvent(QKeyEvent *e) override { e->accept(); }
      void keyReleaseEvent(QKeyEvent *e) override { e->accept(); }
    };
    auto *sink = new Sink(where);
    sink->setFocusPolicy(Qt::StrongFocus);
    sink->resize(1, 1);
    sink->show();
    where->window()->activateWindow();
    sink->setFocus();
    QCoreApplication::processEvents();
    ambiguous.clear();
    reached.clear();
    qApp->installEventFilter(this);
    for (const QKeySequence &k : keys) QTest::keyClick(sink, k[0].key(), k[0].keyboardModifiers());
    qApp->removeEventFilter(this);
    delete sink;
    QStringList out;
    for (const QKeySequence &k : ambiguous) out << k.toString();
    out.removeDuplicates();
    return out;
  }
  QList<QKeySequence> ambiguous;
  QHash<QKeySequence, QObject *> reached;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Shortcut) return false;
    auto *e = static_cast<QShortcutEvent *>(event);
    if (e->isAmbiguous())
      ambiguous << e->key();
    else
      reached[e->key()] = watched;
    return true;
  }
};

class Newcomer : public DayTest {
 protected:
  void SetUp() override {
    DayTest::SetUp();
    // No printer on this machine.
    orvelt::ui::PrinterStandIn none;
    none.printers = [] { return orvelt::ui::PrinterList{}; };
    orvelt::ui::setPrinterStandIn(none);
    orvelt::ui::setFileDialogRunner(
        [this](QWidget *, const orvelt::ui::FileDialogRequest &r) -> orvelt::ui::FileDialogAnswer {
          dialogs << r.title;
          if (r.title == u8("打印到PDF文件") && !pdfAnswers.isEmpty()) {
            EXPECT_TRUE(r.save);
            suggested << r.fileName;
            return {pdfAnswers.takeFirst(), 1};
          }
          if (!fileAnswers.value(r.title).isEmpty()) return {fileAnswers[r.title].takeFirst(), 1};
          return {};
        });
  }
  void TearDown() override {
    orvelt::ui::setPrinterStandIn({});
    orvelt::ui::setFileDialogRunner({});
    DayTest::TearDown();
  }

  // The key pressed where the cataloguer's focus is, as typed.
  static void keys(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    QWidget *to = QApplication::focusWidget();
    if (!to) to = g_frmMainRef.data();
    QTest::keyClick(to, Qt::Key(key), mods);
    QCoreApplication::processEvents();
  }
  void activate(frmMarcBrowse *w) {
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    g_frmMainRef->mdiArea()->setActiveSubWindow(sub);
    w->vsfBM->setFocus();
    QCoreApplication::processEvents();
  }

  // A new record from the shipped CNMARC template (Ctrl+N), filled in.
  frmMarcBrowse *newRecordFromTemplate(ModalWatch &modals, const QString &title) {
    g_frmMainRef->activateWindow();
    QCoreApplication::processEvents();
    const qsizetype before = childWindows().size();
    // The chooser: the shipped template clicked on the first tab, then Enter.
    modals.on("frmTemplateSel", [this](QWidget *d) {
      dialogs << d->windowTitle();
      EXPECT_TRUE(inside(d)) << "the template chooser";
      auto *list = d->findChild<QListWidget *>(QStringLiteral("lsvFile"));
      const QList<QListWidgetItem *> found =
          list ? list->findItems(u8("中文图书"), Qt::MatchExactly) : QList<QListWidgetItem *>();
      if (found.isEmpty()) {
        ADD_FAILURE() << "the chooser does not list the shipped template";
        static_cast<QDialog *>(d)->reject();
        return;
      }
      list->scrollToItem(found[0]);  // lays the icons out
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(found[0]).center());
      QTest::keyClick(d, Qt::Key_Return);
    });
    keys(Qt::Key_N);
    modals.clear("frmTemplateSel");
    if (childWindows().size() != before + 1) {
      ADD_FAILURE() << "Ctrl+N opened no window: " << dialogs.join(u'|').toStdString() << " "
                    << asked().join(u'|').toStdString();
      return nullptr;
    }
    frmMarcBrowse *w = activeRecordWindow();
    if (!w) return nullptr;
    EXPECT_EQ(w->windowTitle().left(QString(u8("【MARC】新编记录-中文图书")).size()),
              u8("【MARC】新编记录-中文图书"));
    EXPECT_EQ(w->m_iEditMode, 1);
    shot("newcomer-1-template", w);
    const struct {
      const char *tag;
      QString data;
    } fields[] = {
        {"010", u8("$a978-7-111-54493-7$dCNY39.00")},
        {"200", u8("$a") + title + u8("$f李四著")},
        {"210", u8("$a北京$c国家图书馆出版社$d2024")},
        {"215", u8("$a200页$d26cm")},
        {"606", u8("$a图书编目")},
        {"690", u8("$aG254.3$v5")},
        {"701", u8("$a李四$4著")},
        {"801", u8("$aCN$b编目中心$c20240101")},
    };
    for (const auto &f : fields) {
      const int row = rowOf(w, f.tag);
      if (row == 0) {
        ADD_FAILURE() << "the template has no " << f.tag;
        continue;
      }
      typeIntoCell(w, row, f.data);
      if (::testing::Test::HasFatalFailure()) return nullptr;
      EXPECT_EQ(w->vsfBM->textMatrix(row, ColData), sf(f.data)) << f.tag;
    }
    return w;
  }

  // The copy dialog from the record window's toolbar, its holdings panel
  // shown first as the cataloguer shows it.
  bool pressAddItem(frmMarcBrowse *w) {
    orvelt::ui::KeyedToolBar *bar = w->m_iEditMode == 1 ? w->tbEditWindow : w->tbBrowseWindow;
    const orvelt::ui::KeyedToolButton *project = bar->button(QStringLiteral("Project"));
    if (project && project->value() != 1 && !press(bar, "Project")) return false;
    return press(bar, "AddItem");
  }

  // The copy dialog from the toolbar with a call number whose class is new
  // to the serial table: one F1 adds the class (its question answered OK)
  // and draws the first serial. The call number drawn.
  QString addCopyDrawingOneSerial(ModalWatch &modals, frmMarcBrowse *w, const QString &cls,
                                  const QString &propNo) {
    QString drawn;
    bool shown = false;
    modals.on("frmCreateItem", [&](QWidget *dialog) {
      shown = true;
      auto *d = static_cast<frmCreateItem *>(dialog);
      QLineEdit *box = d->frames->txtCallNoEdit;
      box->setFocus();
      box->clear();
      QTest::keyClicks(box, cls + orvelt::callno::strCallNoSeparator());
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);
      QTest::keyClick(box, Qt::Key_F1);
      drawn = box->text();
      QTest::keyClick(box, Qt::Key_Return);
      d->txtPropNo->setFocus();
      QTest::keyClicks(d->txtPropNo, propNo);
      d->txtBarCode->setFocus();
      QTest::keyClicks(d->txtBarCode, propNo);
      d->cmdOK->click();
    });
    const bool pressed = pressAddItem(w);
    modals.clear("frmCreateItem");
    EXPECT_TRUE(pressed && shown) << modals.seen.join(u'|').toStdString();
    return drawn;
  }

  // A one-hit window opens in the editor: back to browsing, nothing changed
  // and nothing asked.
  void backToBrowsing(frmMarcBrowse *w) {
    ASSERT_EQ(w->m_iEditMode, 1) << "one hit opens the editor";
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(press(w->tbEditWindow, "Back2Browse"));
    ASSERT_EQ(w->m_iEditMode, 0) << asked().join(u'|').toStdString();
  }

  // The card window open in the main window's area, or null.
  frmCardDesign *cardWindow() const {
    for (QMdiSubWindow *s : childWindows())
      if (auto *c = qobject_cast<frmCardDesign *>(s->widget())) return c;
    return nullptr;
  }

  QStringList dialogs, suggested, pdfAnswers;
  QHash<QString, QStringList> fileAnswers;  // by the dialog's title, filter 1
  QTemporaryDir pdfs;
};

TEST_P(Newcomer, ATemplateRecordACopyWithOneF1AndItsCardsAsPdfWithoutAPrinter) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  const int before = count("SELECT count(*) FROM marc");
  const QString title = u8("编目新手上路");
  frmMarcBrowse *w = newRecordFromTemplate(modals, title);
  ASSERT_TRUE(w);

  // Checked with Ctrl+M: nothing to say. Saved with Ctrl+W.
  w->vsfBM->setFocus();
  ScriptedPrompter::instance().clear();
  keys(Qt::Key_M);
  for (int i = 0; w->lsvCheckInfo && i < w->lsvCheckInfo->topLevelItemCount(); ++i)
    ADD_FAILURE() << "the check found " << w->lsvCheckInfo->topLevelItem(i)->text(0).toStdString()
                  << " " << w->lsvCheckInfo->topLevelItem(i)->text(1).toStdString();
  EXPECT_EQ(w->MARC_EDIT_bCheck(1), 0);
  ScriptedPrompter::instance().clear();
  w->vsfBM->setFocus();
  keys(Qt::Key_W);
  ASSERT_FALSE(w->m_bModified) << "Ctrl+W saved nothing: " << asked().join(u'|').toStdString();
  const QString no = w->m_typCurMarc.strMarcNo;
  ASSERT_FALSE(no.isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM marc"), before + 1);
  EXPECT_TRUE(
      value("SELECT m_title FROM marc WHERE marc_rec_no = " + strSqlQuote(no)).startsWith(title));
  shot("newcomer-2-saved", main);

  // Another window on the same record, opened before its copy is added.
  frmMarcBrowse *other = quickSearch(title);
  ASSERT_TRUE(other && other != w);
  ASSERT_EQ(other->m_typCurMarc.strMarcNo, no);
  activate(w);
  if (HasFatalFailure()) return;

  // A copy: the class is new to the serial table; one F1 adds it and
  // draws its first serial.
  orvelt::ui::KeyedMenuItem *retro = main->menuBarControl()->item("mnuFileCreateItem");
  ASSERT_TRUE(retro);
  retro->action()->trigger();
  ASSERT_TRUE(g_blnRetroMode);
  const QString cls = QStringLiteral("G254.3");
  const QString callNo = cls + orvelt::callno::strCallNoSeparator() + QStringLiteral("1");
  bool shown = false;
  QString drawn;
  int questions = -1;
  modals.on("frmCreateItem", [&](QWidget *dialog) {
    shown = true;
    auto *d = static_cast<frmCreateItem *>(dialog);
    EXPECT_TRUE(inside(d));
    QLineEdit *box = d->frames->txtCallNoEdit;
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, cls + orvelt::callno::strCallNoSeparator());
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // the class added to the table
    QTest::keyClick(box, Qt::Key_F1);
    drawn = box->text();
    questions = int(ScriptedPrompter::instance().asked.size());
    shot("newcomer-3-copy-dialog", d);
    QTest::keyClick(box, Qt::Key_Return);
    d->txtPropNo->setFocus();
    QTest::keyClicks(d->txtPropNo, QStringLiteral("A0000201"));
    d->txtBarCode->setFocus();
    QTest::keyClicks(d->txtBarCode, QStringLiteral("B0000201"));
    d->cmdOK->click();
  });
  ASSERT_TRUE(press(w->tbEditWindow, "AddItem"));
  modals.clear("frmCreateItem");
  ASSERT_TRUE(shown) << modals.seen.join(u'|').toStdString();
  EXPECT_EQ(drawn, callNo) << asked().join(u'|').toStdString();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(column("SELECT call_no FROM indi_acct WHERE marc_rec_no = " + strSqlQuote(no)),
            QStringList{callNo});
  // The other window on the record shows the copy too.
  bool listed = false;
  for (int r = 1; r < other->spdProject->rows(); ++r)
    for (int c = 0; c < other->spdProject->cols(); ++c)
      listed = listed || other->spdProject->textMatrix(r, c) == QLatin1String("A0000201");
  EXPECT_TRUE(listed) << "the other window's holdings panel was not filled again";
  // The call number went into the record: saved again with Ctrl+W.
  ASSERT_TRUE(w->m_bModified);
  // The dialog closed: the system gives the main window back its focus.
  main->activateWindow();
  activate(w);
  if (HasFatalFailure()) return;
  ScriptedPrompter::instance().clear();
  keys(Qt::Key_W);
  ASSERT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();

  // The cards, shown and printed through the preview: no printer, so the
  // PDF choice, and its file asked for.
  const QString previewPdf = pdfs.filePath(QStringLiteral("preview.pdf"));
  pdfAnswers << previewPdf;
  ScriptedPrompter::instance().clear();
  main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseShowCard"));
  QWidget *cards = nullptr;
  for (QMdiSubWindow *s : childWindows())
    if (s->widget() && s->widget()->objectName() == QLatin1String("frmCardDesign"))
      cards = s->widget();
  ASSERT_TRUE(cards) << asked().join(u'|').toStdString();
  EXPECT_TRUE(inside(cards));
  auto *print = cards->findChild<QToolButton *>(QStringLiteral("cmdPrint"));
  ASSERT_TRUE(print);
  QString choice;
  QStringList choices;
  modals.on("frmPrintPreview", [&](QWidget *d) {
    EXPECT_TRUE(inside(d));
    auto *printers = d->findChild<QComboBox *>(QStringLiteral("cboPrinter"));
    if (!printers) {
      ADD_FAILURE() << "the preview has no printer list";
      return;
    }
    choice = printers->currentText();
    for (int i = 0; i < printers->count(); ++i) choices << printers->itemText(i);
    shot("newcomer-4-pdf-choice", d);
    d->findChild<QPushButton *>(QStringLiteral("cmdPrint"))->click();
  });
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // 确实要打印吗？
  print->click();
  QCoreApplication::processEvents();
  modals.clear("frmPrintPreview");
  EXPECT_EQ(choice, u8("PDF文件"));
  EXPECT_EQ(choices, QStringList{u8("PDF文件")});
  ASSERT_TRUE(QFile::exists(previewPdf))
      << asked().join(u'|').toStdString() << " " << dialogs.join(u'|').toStdString();
  ASSERT_EQ(suggested.size(), 1);
  EXPECT_TRUE(suggested[0].endsWith(QStringLiteral(".pdf"))) << suggested[0].toStdString();
  EXPECT_FALSE(asked().join(u'|').contains(u8("打印失败"))) << asked().join(u'|').toStdString();

  // The same record's cards printed in a batch from the other window, which
  // read the record before its call number was saved.
  const QString batchPdf = pdfs.filePath(QStringLiteral("batch.pdf"));
  pdfAnswers << batchPdf;
  activate(other);
  if (HasFatalFailure()) return;
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // 确实要打印吗？
  main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowsePrintCardsAll"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(QFile::exists(batchPdf)) << asked().join(u'|').toStdString();
  const QString previewed = plain(pdfText(previewPdf)), batch = plain(pdfText(batchPdf));
  EXPECT_EQ(batch, previewed);
  EXPECT_TRUE(noDigits(previewed).contains(noDigits(plain(cls))))
      << "no call number: " << previewed.toStdString();
  EXPECT_TRUE(noDigits(previewed).contains(noDigits(plain(u8("Ⅳ.") + cls))))
      << "no class tracing: " << previewed.toStdString();
  EXPECT_TRUE(previewed.contains(plain(title))) << previewed.toStdString();
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// A record only browsed gets its copy, and its call number, in a window
// opened by the quick search; its cards carry that call number, though no
// edit wrote a call-number field into the record.
TEST_P(Newcomer, ACopyAddedWhileBrowsingPutsItsCallNumberOnTheCard) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  frmMarcBrowse *made = newRecordFromTemplate(modals, u8("浏览时加复本"));
  ASSERT_TRUE(made);
  ASSERT_TRUE(press(made->tbEditWindow, "Save"));
  ASSERT_FALSE(made->m_bModified) << asked().join(u'|').toStdString();
  frmMarcBrowse *w = quickSearch(u8("浏览时加复本"));
  ASSERT_TRUE(w);
  backToBrowsing(w);
  if (HasFatalFailure()) return;
  main->menuBarControl()->item("mnuFileCreateItem")->action()->trigger();
  const QString drawn = addCopyDrawingOneSerial(modals, w, QStringLiteral("G254.3"),
                                                QStringLiteral("A0000301"));
  ASSERT_FALSE(drawn.isEmpty());
  ASSERT_EQ(column("SELECT call_no FROM call_no_lst WHERE marc_rec_no = " +
                   strSqlQuote(w->m_typCurMarc.strMarcNo)),
            QStringList{drawn});
  EXPECT_EQ(w->m_iEditMode, 0);

  ScriptedPrompter::instance().clear();
  main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseShowCard"));
  frmCardDesign *cards = cardWindow();
  ASSERT_TRUE(cards) << asked().join(u'|').toStdString();
  QString callNo = cards->layout().page().lblCallNo.strText;
  callNo.remove(u'\r').replace(u'\n', orvelt::callno::strCallNoSeparator());
  EXPECT_TRUE(callNo.startsWith(drawn)) << callNo.toStdString();
}

// Unsaved edits outlive a session that ends without its questions, the
// display gone (the windows dropped as they stand) or the signal to end:
// the next start offers them, each record opens in the editor unsaved, a
// save stores the edits and a give-up drops them; then nothing is offered.
TEST_P(Newcomer, UnsavedEditsOfAnEndedSessionAreOfferedAtTheNextStart) {
  const QDir folder(orvelt::recordwindow::strRecoveryFolder());
  auto files = [&] { return folder.entryList({QStringLiteral("*.json")}, QDir::Files); };
  int round = 0;
  for (const char *end : {"display", "signal"}) {
    SCOPED_TRACE(end);
    const QString title = u8("未保存的修改") + QString::number(++round);
    ModalWatch modals;
    frmMain *main = startAndLogIn();
    ASSERT_TRUE(main);
    // A stored record edited again, a new one never saved, and one saved.
    frmMarcBrowse *stored = newRecordFromTemplate(modals, title);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(press(stored->tbEditWindow, "Save"));
    const QString no = stored->m_typCurMarc.strMarcNo;
    ASSERT_FALSE(no.isEmpty());
    typeIntoCell(stored, rowOf(stored, "200"), u8("$a") + title + u8("（修订）$f李四著"));
    ASSERT_TRUE(stored->m_bModified);
    frmMarcBrowse *fresh = newRecordFromTemplate(modals, title + u8("新编"));
    ASSERT_TRUE(fresh);
    frmMarcBrowse *done = newRecordFromTemplate(modals, title + u8("已存"));
    ASSERT_TRUE(done);
    ASSERT_TRUE(press(done->tbEditWindow, "Save"));
    const int records = count("SELECT count(*) FROM marc");

    if (QLatin1String(end) == QLatin1String("signal")) {
      ::raise(SIGTERM);
      for (int i = 0; i < 100 && ended == 0; ++i) pump(10);
      EXPECT_EQ(ended, 1) << "the signal did not end the program";
    } else {
      // The files follow the edits a moment later; then the display goes.
      for (int i = 0; i < 100 && files().size() < 2; ++i) pump(50);
    }
    EXPECT_EQ(files().size(), 2) << files().join(u' ').toStdString();
    dropProgram();
    installProgram();
    ended = 0;

    // The next start offers both; taken, they open in the editor unsaved.
    ScriptedPrompter::instance().clear();
    main = startAndLogIn();
    ASSERT_TRUE(main);
    for (int i = 0; i < 20 && asked().isEmpty(); ++i) pump();
    ASSERT_EQ(asked().size(), 1) << asked().join(u'|').toStdString();
    EXPECT_TRUE(asked()[0].contains(u8("2条记录"))) << asked()[0].toStdString();
    EXPECT_TRUE(asked()[0].contains(u8("记录") + no)) << asked()[0].toStdString();
    EXPECT_TRUE(asked()[0].contains(u8("新编记录"))) << asked()[0].toStdString();
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.defaultAnswer, orvelt::AnswerOk);
    QList<frmMarcBrowse *> back;
    for (QMdiSubWindow *s : childWindows())
      if (auto *w = qobject_cast<frmMarcBrowse *>(s->widget())) back << w;
    ASSERT_EQ(back.size(), 2);
    frmMarcBrowse *again = back[0]->m_typCurMarc.strMarcNo == no ? back[0] : back[1];
    frmMarcBrowse *other = again == back[0] ? back[1] : back[0];
    ASSERT_EQ(again->m_typCurMarc.strMarcNo, no);
    for (frmMarcBrowse *w : back) {
      EXPECT_EQ(w->m_iEditMode, 1);
      EXPECT_TRUE(w->m_bModified);
    }
    EXPECT_EQ(again->vsfBM->textMatrix(rowOf(again, "200"), ColData),
              sf(u8("$a") + title + u8("（修订）$f李四著")));
    EXPECT_TRUE(other->vsfBM->textMatrix(rowOf(other, "200"), ColData).contains(title + u8("新编")));
    EXPECT_EQ(files().size(), 2);

    // Saved: the stored record takes the edits, no new record is made.
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(press(again->tbEditWindow, "Save"));
    EXPECT_FALSE(again->m_bModified) << asked().join(u'|').toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM marc"), records);
    EXPECT_TRUE(value("SELECT m_title FROM marc WHERE marc_rec_no = " + strSqlQuote(no))
                    .contains(u8("修订")));
    EXPECT_EQ(files().size(), 1);
    // Given up: its file goes.
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // 放弃修改
    ASSERT_TRUE(press(other->tbEditWindow, "Back2Browse"));
    EXPECT_EQ(asked(), QStringList{strGetMsgText(QStringLiteral("WCM000"))});
    EXPECT_TRUE(files().isEmpty()) << files().join(u' ').toStdString();
    dropProgram();
    installProgram();

    // Nothing is left to offer.
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(startAndLogIn());
    pump();
    EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
    dropProgram();
    installProgram();
  }
}

// The keys the toolbar tips promise act, though their menu items are
// hidden: Ctrl+E edits, Esc leaves the editor, Ctrl+P shows the copies. A
// click into a cell and Esc change nothing: no question follows; Esc in an
// open cell ends only the cell's edit.
TEST_P(Newcomer, TheKeysOfTheTipsActAndNothingChangedAsksNothing) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  frmMarcBrowse *made = newRecordFromTemplate(modals, u8("按键提示"));
  ASSERT_TRUE(made);
  ASSERT_TRUE(press(made->tbEditWindow, "Save"));
  frmMarcBrowse *w = quickSearch(u8("按键提示"));
  ASSERT_TRUE(w);
  activate(w);
  if (HasFatalFailure()) return;
  backToBrowsing(w);
  if (HasFatalFailure()) return;
  ScriptedPrompter::instance().clear();

  // Keys go to the active window, as the cataloguer's typing does.
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  w->vsfBM->setFocus();
  keys(Qt::Key_E);
  ASSERT_EQ(w->m_iEditMode, 1) << "Ctrl+E";
  // A click into the title's data cell, then Esc: the cell's edit ends.
  orvelt::ui::OGrid *g = w->vsfBM;
  const QModelIndex at = g->gridModel()->index(rowOf(w, "200") - 1, ColData - 1);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
  QCoreApplication::processEvents();
  ASSERT_TRUE(g->cellEdit());
  QTest::keyClick(g->cellEdit()->widget(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(g->cellEdit()) << "Esc left the cell open";
  EXPECT_EQ(w->m_iEditMode, 1) << "Esc in the cell left the editor";
  EXPECT_FALSE(w->m_bModified) << "a click and Esc changed the record";
  // Esc again leaves the editor, asking nothing.
  g->setFocus();
  keys(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(w->m_iEditMode, 0) << "Esc";
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();

  // Ctrl+P shows the copies and hides them again.
  const bool shown = w->m_bMARC_BROWSE_ShowProject;
  keys(Qt::Key_P);
  EXPECT_NE(w->m_bMARC_BROWSE_ShowProject, shown) << "Ctrl+P";
  keys(Qt::Key_P);
  EXPECT_EQ(w->m_bMARC_BROWSE_ShowProject, shown) << "Ctrl+P again";

  // A real change is asked about before Esc gives it up.
  keys(Qt::Key_E);
  ASSERT_EQ(w->m_iEditMode, 1);
  typeIntoCell(w, rowOf(w, "200"), u8("$a按键提示（改）"));
  ASSERT_TRUE(w->m_bModified);
  w->vsfBM->setFocus();
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  keys(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(asked(), QStringList{strGetMsgText(QStringLiteral("WCM000"))});
  EXPECT_EQ(w->m_iEditMode, 1);
}

// A UTF-8 file opened as GBK: the conversion is offered; its window comes
// with the file to convert and a new file beside it to write, and 转换
// opens the converted records, read right.
TEST_P(Newcomer, AUtf8FileOfferedForConversionOpensConverted) {
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  orvelt::settings().set(QStringLiteral("MarcFileSelType"), 1);  // CNMARC books
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("他馆数据.mrc"));
  {
    QFile f(input);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const char *title : {"转换后的题名", "第二条题名"})
      f.write(marctest::isoText({{"001", "0000000001"}, {"200", u8("1 $a") + u8(title)}}, false)
                  .toUtf8() +
              "\r\n");
  }
  fileAnswers[u8("打开MARC文件(请注意选择适当的编码)")] << input;
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // convert it first
  main->cmdBar_ItemClick(QStringLiteral("mnuOpenMarcFile"));
  pump();
  ASSERT_EQ(asked().size(), 1) << asked().join(u'|').toStdString();
  ASSERT_TRUE(asked()[0].contains(u8("UTF-8"))) << asked()[0].toStdString();
  frmUTF8MarcTrans *conversion = nullptr;
  for (QMdiSubWindow *s : childWindows())
    if (auto *c = qobject_cast<frmUTF8MarcTrans *>(s->widget())) conversion = c;
  ASSERT_TRUE(conversion) << "no conversion window";
  EXPECT_EQ(conversion->txtUTF8FileName->text(), input);
  const QString output = conversion->txtUTF16FileName->text();
  ASSERT_FALSE(output.isEmpty()) << "no file to write proposed";
  EXPECT_FALSE(QFile::exists(output)) << output.toStdString();
  EXPECT_EQ(QFileInfo(output).absolutePath(), QFileInfo(input).absolutePath());
  shot("newcomer-utf8-conversion", conversion);

  ScriptedPrompter::instance().clear();
  QTest::mouseClick(conversion->cmdSave, Qt::LeftButton);
  pump();
  EXPECT_EQ(conversion->lblInfo->text(), u8("转换完成"));
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  frmMarcBrowse *w = nullptr;
  for (QMdiSubWindow *s : childWindows())
    if (auto *r = qobject_cast<frmMarcBrowse *>(s->widget())) w = r;
  ASSERT_TRUE(w) << "nothing opened after the conversion";
  EXPECT_TRUE(w->windowTitle().contains(output)) << w->windowTitle().toStdString();
  ASSERT_EQ(w->m_iMarcTotalNum, 2);
  EXPECT_TRUE(w->m_arrMarc[0].strData.contains(u8("转换后的题名")));
  EXPECT_TRUE(w->m_arrMarc[1].strData.contains(u8("第二条题名")));
}

// The commands that work on the copies pane, or on the records chosen,
// say what they need when it is not there: the pane closed, no copy in
// it, no copy chosen, no record chosen.
TEST_P(Newcomer, CommandsOnTheCopiesPaneSayWhatTheyNeed) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  main->SetStatus(0, QString());  // nothing reported yet, as at a start
  frmMarcBrowse *made = newRecordFromTemplate(modals, u8("复本窗格"));
  ASSERT_TRUE(made);
  ASSERT_TRUE(press(made->tbEditWindow, "Save"));
  frmMarcBrowse *w = quickSearch(u8("复本窗格"));
  ASSERT_TRUE(w);
  activate(w);
  if (HasFatalFailure()) return;
  backToBrowsing(w);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(w->spdProject->isVisible()) << "the copies pane is open at first";
  const struct {
    const char *what;
    std::function<void()> run;
    const char *needs;
  } commands[] = {
      {"打印书标", [&] { main->tbToolBar_ButtonClick(QStringLiteral("PrintBookMark")); },
       "复本窗格"},
      // Nothing reported (a record shown goes to the card queue instead).
      {"添加到序列",
       [&] {
         main->SetStatus(0, QString());
         main->tbToolBar_ButtonClick(QStringLiteral("AddArray"));
       },
       "复本窗格"},
  };
  for (const auto &c : commands) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    c.run();
    pump();
    ASSERT_EQ(asked().size(), 1) << "said nothing";
    EXPECT_TRUE(asked()[0].contains(u8(c.needs))) << asked()[0].toStdString();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
  }
  // The pane shown, without a copy: said too.
  ASSERT_TRUE(press(w->tbBrowseWindow, "Project"));
  ASSERT_TRUE(w->spdProject->isVisible());
  ScriptedPrompter::instance().clear();
  main->tbToolBar_ButtonClick(QStringLiteral("PrintBookMark"));
  ASSERT_EQ(asked().size(), 1) << "said nothing without a copy";
  EXPECT_TRUE(asked()[0].contains(u8("没有复本"))) << asked()[0].toStdString();
  // Adding the chosen records to a work space with none chosen.
  w->spdMarcLine->clearSelection();
  ScriptedPrompter::instance().clear();
  main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseAddWorkSpaceSel"));
  pump();
  ASSERT_EQ(asked().size(), 1) << "said nothing with no record chosen";
  EXPECT_TRUE(asked()[0].contains(u8("选择"))) << asked()[0].toStdString();
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// Walks every window of the path with every key the program's actions
// have: no key reaches two enabled actions at once, and the save key
// reaches the save command while a record is edited.
TEST_P(Newcomer, NoKeyIsSharedInAnyWindowOfThePath) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  KeyProbe probe;
  EXPECT_EQ(probe.ambiguousIn(main->centralWidget() ? main->centralWidget() : main), QStringList())
      << "the main window alone";
  frmMarcBrowse *w = newRecordFromTemplate(modals, u8("快捷键"));
  ASSERT_TRUE(w);
  EXPECT_EQ(probe.ambiguousIn(w), QStringList()) << "a record window editing";
  QAction *save = main->menuBarControl()->item("mnuMarcEditSave")->action();
  EXPECT_EQ(probe.reached.value(QKeySequence(Qt::CTRL | Qt::Key_W)), save);
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  ASSERT_TRUE(press(w->tbEditWindow, "Back2Browse"));
  EXPECT_EQ(probe.ambiguousIn(w), QStringList()) << "a record window browsing";
  frmMarcBrowse *second = quickSearch(u8("快捷键"));
  ASSERT_TRUE(second);
  EXPECT_EQ(probe.ambiguousIn(second), QStringList()) << "a second record window";
  main->menuBarControl()->item("mnuFileCreateItem")->action()->trigger();
  QStringList inDialog;
  modals.on("frmCreateItem", [&](QWidget *d) {
    inDialog = probe.ambiguousIn(d);
    static_cast<QDialog *>(d)->reject();
  });
  ASSERT_TRUE(pressAddItem(second));
  modals.clear("frmCreateItem");
  EXPECT_EQ(inDialog, QStringList()) << "the copy dialog";
  main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseShowCard"));
  for (QMdiSubWindow *s : childWindows()) {
    if (s->widget() && s->widget()->objectName() == QLatin1String("frmCardDesign")) {
      EXPECT_EQ(probe.ambiguousIn(s->widget()), QStringList()) << "the card window";
    }
  }
}

// Every window of the path on small screens, 1280x800 down to 800x600,
// whatever size and place was saved for it: each run in a process of this
// binary on an offscreen screen of that size with window frames. The quick
// search stays in sight, not in the toolbar's overflow.
TEST_P(Newcomer, EveryWindowOfThePathOpensInsideASmallScreen) {
  if (qEnvironmentVariableIsEmpty(kScreenVar)) {
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768), QSize(800, 600)})
    for (const char *start : {"saved", "fresh"}) {
      const QString run =
          QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(QLatin1String(start));
      SCOPED_TRACE(run.toStdString());
      ASSERT_TRUE(runInChildOnScreen(size, run));
    }
    return;
  }
  const QStringList run = qEnvironmentVariable(kScreenVar).split(u' ');
  const QStringList wanted = run.value(0).split(u'x');
  ASSERT_EQ(wanted.size(), 2);
  const QSize size(wanted[0].toInt(), wanted[1].toInt());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.size(), size) << "the screen of the child process";
  // Saved sizes and places that do not fit: the main window beyond the
  // screen's right edge, record windows larger than any work area; or
  // nothing saved, as on a fresh install.
  if (run.value(1) == QLatin1String("saved")) {
    auto store = orvelt::userSettings();
    store->beginGroup(orvelt::settingsSection());
    for (const auto &[key, value] : {std::pair{"MainLeft", "30000"}, {"MainTop", "9000"},
                                     {"MainWidth", "19000"}, {"MainHeight", "12000"},
                                     {"MarcWindowWidth", "30000"}, {"MarcWindowHeight", "20000"}})
      store->setValue(QString::fromLatin1(key), QString::fromLatin1(value));
  }
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  EXPECT_TRUE(inside(main));
  // The quick search in sight: shown, whole, inside the main window.
  {
    QCoreApplication::processEvents();
    auto *box = main->findChild<QLineEdit *>(QStringLiteral("txtQuickSearch"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible()) << "the quick search is in the toolbar's overflow";
    const QRect at(box->mapTo(main, QPoint(0, 0)), box->size());
    EXPECT_TRUE(main->rect().contains(at)) << "the quick search lies outside the window";
    shot(QStringLiteral("newcomer-main-%1-%2").arg(size.width()).arg(run.value(1)).toLatin1().constData(),
         main);
  }
  frmMarcBrowse *w = newRecordFromTemplate(modals, u8("小屏幕"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(inside(w));
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  frmMarcBrowse *second = quickSearch(u8("小屏幕"));
  ASSERT_TRUE(second);
  EXPECT_TRUE(inside(second)) << "the second record window";
  EXPECT_TRUE(inside(w));
  main->menuBarControl()->item("mnuFileCreateItem")->action()->trigger();
  bool dialog = false;
  modals.on("frmCreateItem", [&](QWidget *d) {
    dialog = true;
    EXPECT_TRUE(inside(d)) << "the copy dialog";
    shot("newcomer-copy-dialog-small-screen", d);
    static_cast<QDialog *>(d)->reject();
  });
  ASSERT_TRUE(pressAddItem(second));
  modals.clear("frmCreateItem");
  EXPECT_TRUE(dialog);
  main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseShowCard"));
  QWidget *cards = nullptr;
  for (QMdiSubWindow *s : childWindows())
    if (s->widget() && s->widget()->objectName() == QLatin1String("frmCardDesign"))
      cards = s->widget();
  ASSERT_TRUE(cards) << asked().join(u'|').toStdString();
  EXPECT_TRUE(inside(cards)) << "the card window";
  bool previewed = false;
  modals.on("frmPrintPreview", [&](QWidget *d) {
    previewed = true;
    EXPECT_TRUE(inside(d)) << "the print preview";
    static_cast<QDialog *>(d)->reject();
  });
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  cards->findChild<QToolButton *>(QStringLiteral("cmdPrint"))->click();
  QCoreApplication::processEvents();
  modals.clear("frmPrintPreview");
  EXPECT_TRUE(previewed);
}

// The order import and the MARC import opened while a record window fills
// the work area: each opens inside it with its bottom row of buttons in
// sight, on a screen of 1600x1000.
TEST_P(Newcomer, TheImportWindowsOpenInsideTheWorkAreaBesideAMaximizedWindow) {
  if (!onScreen(1600, 1000)) return;
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  frmMarcBrowse *w = newRecordFromTemplate(modals, u8("最大化"));
  ASSERT_TRUE(w);
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  sub->showMaximized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(sub->isMaximized());
  const struct {
    const char *command, *window;
    std::vector<const char *> buttons;
  } windows[] = {
      {"mnuFileAsordIn", "frmAsordAutoIn", {"cmdNew", "cmdOK", "cmdExit"}},
      {"mnuFileMarcTrans", "frmExtMarcTrans", {"cmdNew", "cmdOk", "cmdExit"}},
  };
  for (const auto &c : windows) {
    SCOPED_TRACE(c.window);
    main->menuBarControl()->item(c.command)->action()->trigger();
    QCoreApplication::processEvents();
    QWidget *opened = nullptr;
    for (QMdiSubWindow *s : childWindows())
      if (s->widget() && s->widget()->objectName() == QLatin1String(c.window)) opened = s->widget();
    ASSERT_TRUE(opened) << asked().join(u'|').toStdString();
    shot(c.window, opened);
    EXPECT_TRUE(inside(opened));
    for (const char *b : c.buttons)
      EXPECT_TRUE(visibleInWorkArea(opened->findChild<QWidget *>(QLatin1String(b)))) << b;
  }
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, Newcomer, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
