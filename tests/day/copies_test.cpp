// The cataloguer's copies through the real program, on SQLite and on
// PostgreSQL: the retrospective status switched on from the menu, two
// copies added through the holdings panel's key with accession numbers and
// barcodes, a call number taken with a class serial drawn in the copy
// dialog, and a second workstation, a process of its own on the same
// database, drawing the next serial. The same saves refused by the database
// keep what was typed and leave the database as it was.

#include "dayfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "platform/ui/printer.h"

#include "common/codetables.h"
#include "common/environment.h"
#include "holdings/callno/callnumberframe.h"
#include "holdings/callno/framehost.h"
#include "holdings/frmcreateitem.h"
#include "batches/frmlocationsortwkr.h"

using namespace daytest;

namespace {

const char kDrawVar[] = "ORVELT_DAY_DRAW";

// The PDF's text layer leaves digits among Latin letters unnamed: texts
// are compared without digits and blanks. Some ideographs come back as the
// radical of the same glyph.
QString noDigits(QString t) {
  t = t.normalized(QString::NormalizationForm_KC);
  t.remove(QRegularExpression(QStringLiteral("[0-9\\s]")));
  return t;
}

// The second workstation: a process of this test binary, registered only
// when ORVELT_DAY_DRAW names its job (tab-separated: data source, document
// type, scheme, class, result file). It draws one serial of the class in a
// copy dialog's call-number frame of its own and confirms it, and writes the
// number it was offered and whether the confirmation stored it.
class SecondWorkstation : public testing::Test {
  void TestBody() override {
    const QStringList job = qEnvironmentVariable(kDrawVar).split(u'\t');
    ASSERT_EQ(job.size(), 5);
    ASSERT_EQ(intReadEnvironment(), 0);
    g_strDbName = job[0];
    g_strDbUser.clear();
    g_strDbPassword.clear();
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    g_strWorkerNo = QStringLiteral("ROOT");
    orvelt::test::FrameHost host;
    host.scheme = job[2];
    orvelt::callno::CallNumberFrameController frame(orvelt::callno::CopyDialog::CreateItem, &host);
    frame.m_strDocType = job[1];
    host.text = job[3] + orvelt::callno::strCallNoSeparator();
    frame.txtCallNoEdit_KeyDown(112, 0);  // F1
    const QString offered = host.text;
    frame.txtCallNoEdit_KeyDown(13, 0);  // Enter
    QFile out(job[4]);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((offered + u'\n' + (host.reloads > 0 ? u8("stored") : u8("refused")) + u'\n' +
               asked().join(u'|') + u'\n')
                  .toUtf8());
    LIB_DB_Disconnect();
  }
};

const bool kWorkstationRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kDrawVar)) return false;
  testing::RegisterTest("DayWorkstation", "DrawOne", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test * { return new SecondWorkstation; });
  return true;
}();

void refuseInserts(Backend b, const char *table) {
  const QString t = QString::fromLatin1(table);
  if (b == Backend::SQLite) {
    run("CREATE TRIGGER day_refuse_" + t + " BEFORE INSERT ON " + t +
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  } else {
    run(
        QStringLiteral("CREATE OR REPLACE FUNCTION day_refuse() RETURNS trigger LANGUAGE plpgsql "
                       "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'"));
    run("CREATE TRIGGER day_refuse_" + t + " BEFORE INSERT ON " + t +
        " FOR EACH ROW EXECUTE FUNCTION day_refuse()");
  }
}
void allowInserts(Backend b, const char *table) {
  const QString t = QString::fromLatin1(table);
  run("DROP TRIGGER day_refuse_" + t + (b == Backend::SQLite ? QString() : " ON " + t));
}

class DayCopies : public DayTest {
 protected:
  // The program logged in, the catalogue stored, the search's first hit
  // shown, the retrospective status on.
  frmMarcBrowse *ready() {
    main = startAndLogIn();
    if (!main) return nullptr;
    if (seedCatalogue() <= 0) return nullptr;
    frmMarcBrowse *w = quickSearch(kPrefix);
    if (!w) return nullptr;
    // 回溯状态 from the menu.
    orvelt::ui::KeyedMenuItem *retro = main->menuBarControl()->item("mnuFileCreateItem");
    if (!retro) {
      ADD_FAILURE() << "no menu item mnuFileCreateItem";
      return nullptr;
    }
    retro->action()->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(g_blnRetroMode);
    // The holdings panel, where copies are added.
    EXPECT_TRUE(press(w->tbBrowseWindow, "Project"));
    EXPECT_TRUE(w->spdProject->isVisible());
    return w;
  }

  // Opens the copy dialog from the holdings panel's key and runs body in it
  // while it is shown; false when none was shown.
  bool inCopyDialog(frmMarcBrowse *w, std::function<void(frmCreateItem *)> body,
                    const char *key = "AddItem") {
    bool shown = false;
    modals.on("frmCreateItem", [&](QWidget *d) {
      shown = true;
      body(static_cast<frmCreateItem *>(d));
    });
    EXPECT_TRUE(press(w->m_iEditMode == 1 ? w->tbEditWindow : w->tbBrowseWindow, key));
    modals.clear("frmCreateItem");
    return shown;
  }

  // The shown record's cards from the MARC menu, printed with the card
  // window's print button through its preview to PDF: the PDF's text.
  QString printCardsToPdf(bool shots) {
    QTemporaryDir pdfDir;
    QStringList jobs;
    orvelt::ui::PrinterStandIn printers;
    printers.printers = [] { return orvelt::ui::PrinterList{{u8("卡片机")}, u8("卡片机")}; };
    printers.pdfFile = [&](const QString &) {
      jobs << pdfDir.filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
      return jobs.last();
    };
    orvelt::ui::setPrinterStandIn(printers);
    ScriptedPrompter::instance().clear();
    main->cmdBar_ItemClick(QStringLiteral("mnuMarcBrowseShowCard"));
    QCoreApplication::processEvents();
    QWidget *cards = nullptr;
    for (QMdiSubWindow *s : childWindows())
      if (s->widget() && s->widget()->objectName() == QLatin1String("frmCardDesign"))
        cards = s->widget();
    if (!cards) {
      ADD_FAILURE() << "no card window " << asked().join(u'|').toStdString();
      return {};
    }
    if (shots) shot("5-card-preview");
    // Printed from the card window's print button, through its preview.
    auto *print = cards->findChild<QToolButton *>(QStringLiteral("cmdPrint"));
    if (!print) {
      ADD_FAILURE() << "no print button";
      return {};
    }
    bool previewed = false;
    modals.on("orvelt::ui::PrintPreviewDialog", [&](QWidget *d) {
      previewed = true;
      if (shots) shot("5-print-preview", d);
      for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->text().contains(u8("打印"))) {
          b->click();
          return;
        }
    });
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // 确实要打印吗？
    print->click();
    QCoreApplication::processEvents();
    modals.clear("orvelt::ui::PrintPreviewDialog");
    EXPECT_TRUE(previewed) << modals.seen.join(u'|').toStdString();
    orvelt::ui::setPrinterStandIn({});
    if (jobs.isEmpty()) {
      ADD_FAILURE() << "nothing printed " << asked().join(u'|').toStdString();
      return {};
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {jobs.first(), QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(30000));
    return QString::fromUtf8(text.readAllStandardOutput());
  }

  // Types a class into the call-number box and draws its next serial (F1),
  // adding the class to the serial table when it is not there yet.
  static QString drawSerial(frmCreateItem *d, const QString &cls) {
    QLineEdit *box = d->frames->txtCallNoEdit;
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, cls + orvelt::callno::strCallNoSeparator());
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // a new class: added
    QTest::keyClick(box, Qt::Key_F1);
    if (box->text() == cls + orvelt::callno::strCallNoSeparator()) QTest::keyClick(box, Qt::Key_F1);
    return box->text();
  }
  static void typeCopy(frmCreateItem *d, const char *prop, const char *bar) {
    d->txtPropNo->setFocus();
    d->txtPropNo->clear();
    QTest::keyClicks(d->txtPropNo, QString::fromLatin1(prop));
    d->txtBarCode->setFocus();
    d->txtBarCode->clear();
    QTest::keyClicks(d->txtBarCode, QString::fromLatin1(bar));
  }

  // The copies of a record, "accession|barcode|call number", in accession order.
  static QStringList copies(const QString &no) {
    return column(
        "SELECT prop_no || '|' || COALESCE(bar_code, '') || '|' || COALESCE(call_no, '') "
        "FROM indi_acct WHERE marc_rec_no = " +
        strSqlQuote(no) + " ORDER BY prop_no");
  }

  // Runs the second workstation; its lines (offered number, outcome, messages).
  QStringList secondWorkstation(const QString &cls) {
    const QStringList row =
        column("SELECT doc_type_code || '\t' || cls_id FROM max_class_serial WHERE cls_no = " +
               strSqlQuote(cls));
    if (row.size() != 1) {
      ADD_FAILURE() << "the class is not in the serial table once";
      return {};
    }
    QTemporaryDir dir;
    const QString result = dir.filePath("drawn.txt");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kDrawVar, QStringList{db->dsn(), row[0].section(u'\t', 0, 0),
                                     row[0].section(u'\t', 1, 1), cls, result}
                             .join(u'\t'));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=DayWorkstation.DrawOne")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    QFile f(result);
    if (!f.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "the second workstation wrote nothing";
      return {};
    }
    return QString::fromUtf8(f.readAll()).split(u'\n');
  }

  ModalWatch modals;
  frmMain *main = nullptr;
};

TEST_P(DayCopies, TwoCopiesACallNumberAndTheNextSerialElsewhere) {
  frmMarcBrowse *w = ready();
  ASSERT_TRUE(w);
  const QString no = w->m_typCurMarc.strMarcNo;
  const QString cls = QStringLiteral("G254.3");
  const QString sep = orvelt::callno::strCallNoSeparator();
  QString drawn;
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(inCopyDialog(w, [&](frmCreateItem *d) {
    drawn = drawSerial(d, cls);
    shot("4-call-number-drawn", d);
    QTest::keyClick(d->frames->txtCallNoEdit, Qt::Key_Return);  // confirmed
    typeCopy(d, "A0000001", "B0000001");
    shot("4-copy-dialog", d);
    ASSERT_TRUE(d->cmdAdd[0]->isEnabled()) << asked().join(u'|').toStdString();
    d->cmdAdd[0]->click();  // 新增: saved, the dialog stays for the next
    typeCopy(d, "A0000002", "B0000002");
    ASSERT_TRUE(d->cmdOK->isEnabled());
    d->cmdOK->click();
  }));
  EXPECT_EQ(drawn, cls + sep + QStringLiteral("1")) << asked().join(u'|').toStdString();
  EXPECT_EQ(copies(no), (QStringList{"A0000001|B0000001|" + drawn, "A0000002|B0000002|" + drawn}))
      << asked().join(u'|').toStdString();
  EXPECT_EQ(column("SELECT call_no FROM call_no_lst WHERE marc_rec_no = " + strSqlQuote(no)),
            QStringList{drawn});
  EXPECT_EQ(value("SELECT max_serial FROM max_class_serial WHERE cls_no = " + strSqlQuote(cls)),
            QStringLiteral("1"));
  // The holdings panel lists both.
  QStringList panel;
  for (int r = 1; r < w->spdProject->rows(); ++r)
    for (int c = 0; c < w->spdProject->cols(); ++c)
      if (w->spdProject->textMatrix(r, c).startsWith(u'A'))
        panel << w->spdProject->textMatrix(r, c);
  EXPECT_TRUE(panel.contains("A0000001") && panel.contains("A0000002"))
      << panel.join(u'|').toStdString();
  shot("4-holdings-panel");

  // The second workstation draws the next serial, never the same.
  const QStringList other = secondWorkstation(cls);
  ASSERT_GE(other.size(), 2);
  EXPECT_EQ(other[0], cls + sep + QStringLiteral("2")) << other.join(u'|').toStdString();
  EXPECT_EQ(other[1], u8("stored"));
  EXPECT_EQ(value("SELECT max_serial FROM max_class_serial WHERE cls_no = " + strSqlQuote(cls)),
            QStringLiteral("2"));

  // 5. The record's cards shown from the MARC menu and printed to PDF: the
  // PDF's text holds the title.
  const QString pdfText = printCardsToPdf(true);
  EXPECT_TRUE(noDigits(pdfText).contains(noDigits(kPrefix))) << pdfText.toStdString();
  // The card's call number is the one written into the record's own
  // field, which copies added while browsing leave alone (see the copy
  // added while editing below).

  // The record is not deleted while it has copies; once they are deleted
  // through the holdings panel, it is.
  const QString q = strSqlQuote(no);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // delete the record?
  ASSERT_TRUE(press(w->tbBrowseWindow, "Delete"));
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = " + q), 1);
  EXPECT_EQ(copies(no).size(), 2);
  EXPECT_EQ(asked().size(), 2) << asked().join(u'|').toStdString();  // asked, then refused
  for (int left = 2; left > 0; --left) {
    orvelt::ui::OGrid *g = w->spdProject;
    const QModelIndex at = g->gridModel()->index(0, 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(inCopyDialog(
        w, [](frmCreateItem *d) { d->cmdOK->click(); }, "DelItem"));
    EXPECT_EQ(copies(no).size(), left - 1) << asked().join(u'|').toStdString();
  }
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ASSERT_TRUE(press(w->tbBrowseWindow, "Delete"));
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = " + q), 0)
      << asked().join(u'|').toStdString();
  EXPECT_EQ(count("SELECT count(*) FROM marc_data WHERE marc_rec_no = " + q), 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc_idx WHERE marc_rec_no = " + q), 0);
  EXPECT_TRUE(w->m_arrMarcDeleted.value(w->m_iCurMarc));
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// A copy added while the record is edited writes its call number into the
// record; the record then saves with it, and its cards print it.
TEST_P(DayCopies, ACopyAddedWhileEditingPutsItsCallNumberIntoTheSavedRecord) {
  frmMarcBrowse *w = ready();
  ASSERT_TRUE(w);
  const QString no = w->m_typCurMarc.strMarcNo;
  ASSERT_TRUE(press(w->tbBrowseWindow, "Modify"));
  ASSERT_EQ(w->m_iEditMode, 1);
  const QString cls = QStringLiteral("TP311.1");
  QString drawn;
  // The record has no subject field: the headings of its new class number
  // are offered; the cataloguer takes none.
  QStringList offered;
  modals.on("frmSubject", [&](QWidget *d) {
    offered << d->windowTitle();
    if (auto *cancel = d->findChild<QPushButton *>(QStringLiteral("cmdCancel"))) cancel->click();
  });
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(inCopyDialog(w, [&](frmCreateItem *d) {
    drawn = drawSerial(d, cls);
    QTest::keyClick(d->frames->txtCallNoEdit, Qt::Key_Return);  // confirmed
    typeCopy(d, "A0000101", "B0000101");
    ASSERT_TRUE(d->cmdOK->isEnabled()) << asked().join(u'|').toStdString();
    d->cmdOK->click();
  }));
  ASSERT_FALSE(drawn.isEmpty());
  modals.clear("frmSubject");
  EXPECT_EQ(offered, QStringList{QString::fromUtf8("分类号生成主题词")});
  EXPECT_EQ(copies(no), QStringList{"A0000101|B0000101|" + drawn});
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  const QString data = column(
                           "SELECT COALESCE(marc01, '') || COALESCE(marc02, '') || "
                           "COALESCE(marc03, '') FROM marc_data WHERE marc_rec_no = " +
                           strSqlQuote(no) + " ORDER BY data_serial")
                           .join(QString());
  const QString subfieldD = QChar(0x1F) + QStringLiteral("d");
  EXPECT_TRUE(data.contains(subfieldD + drawn)) << data.toStdString();
  // The cards print it, its class above its serial.
  const QString cardText = printCardsToPdf(false);
  const QString classPart = drawn.section(orvelt::callno::strCallNoSeparator(), 0, 0);
  EXPECT_TRUE(noDigits(cardText).contains(noDigits(classPart))) << cardText.toStdString();
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

TEST_P(DayCopies, RefusedCopyAndCallNumberSavesKeepWhatWasTyped) {
  frmMarcBrowse *w = ready();
  ASSERT_TRUE(w);
  const QString no = w->m_typCurMarc.strMarcNo;
  const QString cls = QStringLiteral("G254.3");
  const QString sep = orvelt::callno::strCallNoSeparator();
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(inCopyDialog(w, [&](frmCreateItem *d) {
    // The call number's confirmation refused.
    const QString drawn = drawSerial(d, cls);
    ASSERT_EQ(drawn, cls + sep + QStringLiteral("1"));
    const QString maxBefore =
        value("SELECT max_serial FROM max_class_serial WHERE cls_no = " + strSqlQuote(cls));
    refuseInserts(GetParam(), "call_no_lst");
    const int shownBefore = int(ScriptedPrompter::instance().asked.size());
    QTest::keyClick(d->frames->txtCallNoEdit, Qt::Key_Return);
    EXPECT_GT(int(ScriptedPrompter::instance().asked.size()), shownBefore) << "reported";
    EXPECT_EQ(d->frames->txtCallNoEdit->text(), drawn);
    EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE marc_rec_no = " + strSqlQuote(no)), 0);
    EXPECT_EQ(value("SELECT max_serial FROM max_class_serial WHERE cls_no = " + strSqlQuote(cls)),
              maxBefore);
    allowInserts(GetParam(), "call_no_lst");
    // Confirmed once the database takes it.
    QTest::keyClick(d->frames->txtCallNoEdit, Qt::Key_Return);
    EXPECT_EQ(column("SELECT call_no FROM call_no_lst WHERE marc_rec_no = " + strSqlQuote(no)),
              QStringList{drawn});

    // The copy's save refused.
    typeCopy(d, "A0000009", "B0000009");
    refuseInserts(GetParam(), "indi_acct");
    const int before = int(ScriptedPrompter::instance().asked.size());
    d->cmdOK->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_GT(int(ScriptedPrompter::instance().asked.size()), before) << "reported";
    EXPECT_EQ(d->txtPropNo->text(), QStringLiteral("A0000009"));
    EXPECT_EQ(d->txtBarCode->text(), QStringLiteral("B0000009"));
    EXPECT_TRUE(copies(no).isEmpty());
    allowInserts(GetParam(), "indi_acct");
    d->cmdOK->click();
  }));
  EXPECT_EQ(copies(no), QStringList{"A0000009|B0000009|" + cls + sep + "1"});
}

// The worker's location order set from the menu reaches the copy dialog's
// location list at once, without a new login.
TEST_P(DayCopies, TheLocationOrderSetFromTheMenuIsTheCopyDialogsList) {
  frmMarcBrowse *w = ready();
  ASSERT_TRUE(w);
  main->cmdBar_ItemClick(QStringLiteral("mnuLocationSort"));
  QCoreApplication::processEvents();
  frmLocationSortWkr *order = nullptr;
  for (QMdiSubWindow *s : childWindows())
      if (s->widget() && s->widget()->objectName() == QLatin1String("frmLocationSortWkr"))
        order = dynamic_cast<frmLocationSortWkr *>(s->widget());
  ASSERT_TRUE(order) << asked().join(u'|').toStdString();
  // Every offered location used, the last one moved first.
  order->lstUnuse->selectAll();
  order->cmdAdd_Click();
  ASSERT_GE(order->lstUse->count(), 2);
  order->lstUse->setCurrentRow(order->lstUse->count() - 1);
  order->cmdFirst->click();
  QStringList names;
  for (int i = 0; i < order->lstUse->count(); ++i)
    names << order->lstUse->item(i)->data(Qt::UserRole + 2).toString();
  ScriptedPrompter::instance().clear();
  order->cmdOK->click();
  EXPECT_EQ(asked(), QStringList{u8("处理完毕！")});
  order->cmdExit->click();
  QCoreApplication::processEvents();

  QStringList offered;
  ASSERT_TRUE(inCopyDialog(w, [&](frmCreateItem *d) {
    for (int i = 0; i < d->frames->cboLocation->count(); ++i)
      offered << d->frames->cboLocation->itemText(i);
    d->cmdCancel->click();
  }));
  // The order's names, then the entry that opens the chooser.
  ASSERT_EQ(offered.size(), names.size() + 1) << offered.join(u'|').toStdString();
  EXPECT_EQ(offered.mid(0, names.size()), names);
}

INSTANTIATE_TEST_SUITE_P(Backends, DayCopies, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
