// The order-import window, the parameters dialog and the format editor,
// driven offscreen by their keys, with the scripted prompter and file
// dialog, on both backends.

#include "acqfixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "acquisition/frmasordautoin.h"
#include "acquisition/frmautoinimple.h"
#include "acquisition/frmmarctransform.h"
#include "acquisition/frmnewdatatype.h"
#include "acquisition/frmnewvendor.h"
#include "acquisition/open.h"
#include "common/codetables.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "platform/gbk.h"
#include "platform/ui/ogrid.h"
#include "support/tablefixtures.h"
#include "support/ui/areamainwindow.h"
#include "support/whenmodal.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

using namespace acqtest;

namespace {

// Replaces the worker's rights with the given codes, in the layout a database select leaves: the
// field name and type first, then the rows. An empty list means a worker without rights.
void setRights(const QStringList &codes) {
  g_arrRights = typSelectResult();
  g_arrRights.intFieldCount = 1;
  g_arrRights.lngRecordCount = int(codes.size());
  g_arrRights.arrCell.resize(1);
  g_arrRights.arrCell[0] << QStringLiteral("MODU_CODE") << int(DbTypeText);
  for (const QString &c : codes) g_arrRights.arrCell[0] << c;
}

// Types the text key by key, Chinese included (QTest knows ASCII keys only).
void type(QWidget *w, const QString &text) {
  w->setFocus();
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
      continue;
    }
    // The key code is 0 and the character travels as the event's text, which is what an edit box
    // inserts. The box's own key filters and length limits see it as they see a typed key.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// With ORVELT_SCREENSHOT_DIR set (a run under Xvfb), the window as it is
// now, as <name>.png there.
void shot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty() || !w) return;
  // Lets pending layout and paint events finish, so the picture shows the window in its present
  // state.
  QApplication::processEvents();
  w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

void enter(QWidget *w) {
  QTest::keyClick(w, Qt::Key_Return);
}

// Drives the real windows while the file dialog is answered from files and its requests are kept
// in requests. A test that expects a modal dialog has to register a handler before the click that
// opens it, because that click does not return until the dialog has closed.
class OrderWindows : public AcqDb {
 protected:
  void SetUp() override {
    AcqDb::SetUp();
    setRights({"1017", "1018"});
    // Sorted by code, so in the windows index 0 is V1 and index 1 is V2, which the tests below
    // rely on.
    ASSERT_GE(LIB_DB_Select("SELECT publ_code, publ_name FROM publish_busi ORDER BY publ_code",
                            g_arrVendor),
              0);
    ASSERT_GE(LIB_DB_Select("SELECT doc_type_code, doc_type_name, doc_type_prop FROM "
                            "doc_type_code WHERE code_use_flag = '1' ORDER BY doc_type_sort",
                            g_arrDocType),
              0);
    // An empty list of files answers with an empty name, which is how a test cancels the dialog.
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      requests << r;
      return orvelt::ui::FileDialogAnswer{files.isEmpty() ? QString() : files.takeFirst(), 1};
    });
    acq::installAcquisitionWindows();
  }
  void TearDown() override {
    // The runner holds a pointer to this fixture and must be gone before the fixture is. The table
    // chooser is set back to the first table for the tests that follow.
    orvelt::ui::setFileDialogRunner({});
    acq::tableChooser() = [](const QStringList &) { return 0; };
    AcqDb::TearDown();
  }
  // A workbook of one sheet: the title row, then the rows.
  QString workbook(const char *name, const QVector<QStringList> &rows) {
    const QString path = dir.filePath(QLatin1String(name));
    EXPECT_TRUE(orvelt::test::writeXlsx(path, {{QStringLiteral("Sheet1"), rows}}));
    return path;
  }
  std::unique_ptr<frmAsordAutoIn> window() {
    auto w = std::make_unique<frmAsordAutoIn>();
    w->show();
    return w;
  }
  // Opens the file through the dialog's button.
  void open(frmAsordAutoIn &w, const QString &path) {
    // The name is queued before the click, since the runner takes it while the click is being
    // handled. A name left over here would answer a later dialog.
    files << path;
    QTest::mouseClick(w.cmdPrevSel, Qt::LeftButton);
  }
  // Gives a title row and n rows numbered from 1, so titled(5) has six lines and its second book
  // is 书2.
  QVector<QStringList> titled(int n) {
    QVector<QStringList> rows{{"ISBN", u8("题名")}};
    for (int i = 1; i <= n; ++i) rows << QStringList{QStringLiteral("978-%1").arg(i), u8("书%1").arg(i)};
    return rows;
  }

  QTemporaryDir dir;
  QStringList files;
  QList<orvelt::ui::FileDialogRequest> requests;
};

// Vendor V1 comes first and has no format, so there is nothing to read a file by and the source
// controls stay off. Adding a format remains possible.
TEST_P(OrderWindows, AVendorWithoutFormatsLeavesTheSourceDisabled) {
  storeFormat("V2", "XL", {{"ISBN", "010a"}, {u8("题名"), "200a", "x", "y"}});
  auto w = window();
  EXPECT_EQ(w->cboPubl->count(), 2);
  EXPECT_EQ(w->cboPubl->currentIndex(), 0);
  EXPECT_FALSE(w->cboDataType->isEnabled());
  EXPECT_FALSE(w->cmdPrevSel->isEnabled());
  EXPECT_FALSE(w->txtFileName->isEnabled());
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_TRUE(w->cmdNew->isEnabled());
  EXPECT_FALSE(w->cmdSetTransFormat->isVisible());
  // The keyboard takes the list to the next vendor, whose format loads.
  w->cboPubl->setFocus();
  QTest::keyClick(w->cboPubl, Qt::Key_Down);
  EXPECT_EQ(w->cboDataType->currentText(), "XL");
  EXPECT_TRUE(w->cmdPrevSel->isEnabled());
  // Includes the heading row: two mappings make three rows, and the second mapping is row 2.
  EXPECT_EQ(w->spdMarcTrans->rows(), 3);
  EXPECT_EQ(w->spdMarcTrans->textMatrix(2, 0), u8("题名"));
  EXPECT_EQ(w->spdMarcTrans->textMatrix(2, 4), u8("√"));
  EXPECT_TRUE(w->spdMarcTrans->isColHidden(7));
  EXPECT_TRUE(w->spdMarcTrans->isColHidden(8));
  EXPECT_EQ(w->txtExtDataType->text(), "DBF/Access/Excel");
  EXPECT_EQ(w->lblMarcType->text(), "CN Marc");
  shot(w.get(), "frmAsordAutoIn-choosing");
  // Inside a small screen.
  EXPECT_LE(w->minimumSizeHint().width(), 800);
  EXPECT_LE(w->minimumSizeHint().height(), 600);
}

// Walks through the preview: the cancelled dialog, the opened file, the row box with odd input,
// the step buttons, and the return to choosing.
TEST_P(OrderWindows, RowsArePreviewedAndTheRowBoxTakesNumbers) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}, {u8("题名"), "200a", u8("书2"), u8("替换")}});
  auto w = window();
  // A cancelled dialog leaves the choosing state.
  QTest::mouseClick(w->cmdPrevSel, Qt::LeftButton);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].filter, u8("DBF/Access/Excel(*.*)|*.*"));
  EXPECT_FALSE(w->fraPrevAutoIn->isVisibleTo(w.get()));
  EXPECT_TRUE(w->fraSelete->isEnabled());

  open(*w, workbook("five.xlsx", titled(5)));
  EXPECT_TRUE(w->fraPrevAutoIn->isVisibleTo(w.get()));
  EXPECT_FALSE(w->fraTransDetl->isVisibleTo(w.get()));
  EXPECT_FALSE(w->fraSelete->isEnabled());
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_EQ(w->lblCount->text(), u8("共5"));
  shot(w.get(), "frmAsordAutoIn-preview");
  EXPECT_EQ(w->txtIndex->text(), "1");
  EXPECT_FALSE(w->cmdPrev->isEnabled());
  // The delimiter shows as a mark, not as the box a font draws for 0x1F.
  EXPECT_TRUE(w->txtMarc->toPlainText().contains(u8("▼a978-1")))
      << w->txtMarc->toPlainText().toStdString();
  EXPECT_FALSE(w->txtMarc->toPlainText().contains(QChar(0x1F)));
  // The format maps no field 100, yet it stands on a line of its own: the preview shows the record
  // with the field the conversion adds.
  EXPECT_TRUE(w->txtMarc->toPlainText().contains("\n100"));

  struct Case {
    const char *typed;
    int row;
    const char *shown;
  } cases[] = {{"0", 1, "1"}, {"", 1, "1"}, {".", 1, "1"}, {"2.7", 2, "2.7"}, {"999", 5, "5"}};
  // Numbers below the first row, an empty box and a lone point go to row 1, and 999 is held at the
  // last row, 5. "2.7" goes to row 2 while the box keeps the text as typed, so the box and
  // currentRow() may differ.
  for (const Case &c : cases) {
    w->txtIndex->clear();
    type(w->txtIndex, QString::fromLatin1(c.typed));
    enter(w->txtIndex);
    EXPECT_EQ(w->currentRow(), c.row) << c.typed;
    EXPECT_EQ(w->txtIndex->text(), QString::fromLatin1(c.shown)) << c.typed;
  }
  // The letter and the minus are refused, which leaves "2". Enter is not pressed, so the current
  // row is still 5 from the case before: next is off, and previous leads to row 4, not to row 1.
  w->txtIndex->clear();
  type(w->txtIndex, "a-2");  // only digits and points go in
  EXPECT_EQ(w->txtIndex->text(), "2");
  EXPECT_FALSE(w->cmdNext->isEnabled());
  QTest::mouseClick(w->cmdPrev, Qt::LeftButton);
  EXPECT_EQ(w->currentRow(), 4);
  EXPECT_EQ(w->txtIndex->text(), "4");
  // First and then next lands on row 2, whose title 书2 is the value the format replaces.
  QTest::mouseClick(w->cmdFirst, Qt::LeftButton);
  QTest::mouseClick(w->cmdNext, Qt::LeftButton);
  // The replacement shows in place of the value.
  EXPECT_TRUE(w->txtMarc->toPlainText().contains(u8("▼a替换")));
  // 转入取消 closes the source and returns to choosing.
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(w->m_source.rstAsord);
  EXPECT_TRUE(w->fraSelete->isEnabled());
  EXPECT_FALSE(w->cmdOK->isEnabled());

  // One row: neither next nor previous.
  open(*w, workbook("one.xlsx", titled(1)));
  EXPECT_FALSE(w->cmdNext->isEnabled());
  EXPECT_FALSE(w->cmdPrev->isEnabled());
}

// A typed name is resolved against the working folder, and blanks around it are ignored for
// opening the file but left in the box.
TEST_P(OrderWindows, ATypedNameOpensRelativeToTheWorkingFolder) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}});
  workbook("typed.xlsx", titled(2));
  const QString old = QDir::currentPath();
  QDir::setCurrent(dir.path());
  auto w = window();
  type(w->txtFileName, "missing.xlsx");
  enter(w->txtFileName);
  EXPECT_EQ(askedTexts(), QStringList{u8("文件不存在!")});
  w->txtFileName->clear();
  type(w->txtFileName, " typed.xlsx ");
  enter(w->txtFileName);
  // Set back before the assertion, which would leave the test at once on failure and keep the
  // process in a temporary folder that is about to be removed.
  QDir::setCurrent(old);
  ASSERT_TRUE(w->m_source.rstAsord);
  EXPECT_EQ(w->lblCount->text(), u8("共2"));
  EXPECT_EQ(w->txtFileName->text(), " typed.xlsx ");
}

TEST_P(OrderWindows, ASourceLackingAFormatColumnClosesTheWindowWithTheMessage) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}, {u8("定价"), "010d"}});
  // Made with new because closing deletes it; a window owned by the test would be destroyed twice.
  auto *w = new frmAsordAutoIn;
  w->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<frmAsordAutoIn> alive(w);
  w->show();
  open(*w, workbook("short.xlsx", titled(2)));
  EXPECT_EQ(askedTexts(), QStringList{u8(acq::kConvertErrorText)});
  // The deletion is posted as an event, and no event loop returns here to carry it out, so it is
  // delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  // The daily log names the missing column.
  QByteArray logs;
  const QDir logDir(varGetSysValue(15).toString());
  // The log files are read together, so the test does not depend on the name of the current one.
  // The message box gives a general text, and the column's name is found just here.
  for (const QString &f : logDir.entryList(QDir::Files)) logs += readAll(logDir.filePath(f));
  EXPECT_TRUE(logs.contains(gbk::encode(u8("定价"))));
}

TEST_P(OrderWindows, AnImportRunsThroughTheParametersAndResetsTheWindow) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}, {u8("题名"), "200a"}});
  auto w = window();
  open(*w, workbook("three.xlsx", titled(3)));
  // Registered ahead of the click on cmdOK below, which blocks inside the dialog until this
  // handler closes it.
  orvelt::test::whenModalShown<frmAutoInImple>([](frmAutoInImple *d) {
    d->activateWindow();
    (void)QTest::qWaitForWindowActive(d, 1000);
    EXPECT_FALSE(d->cmdOk->isEnabled());
    d->cboPubl->setFocus();
    // The list starts without a choice, so one step down selects the first vendor, V1.
    QTest::keyClick(d->cboPubl, Qt::Key_Down);
    type(d->txtAsordCataNo, " ab-1 ");
    EXPECT_FALSE(d->cmdOk->isEnabled() && d->txtAsordCataNo->text().trimmed().isEmpty());
    // The box already holds the current year, so the rest of the date completes it. Typing here
    // also takes the focus from the catalogue box, whose text then reads AB-1, trimmed and in
    // upper case.
    type(d->txtAsordEndDate, "-06-30");
    QTest::keyClick(d->txtAsordEndDate, Qt::Key_Tab);
    EXPECT_EQ(d->txtAsordCataNo->text(), "AB-1");
    EXPECT_TRUE(d->cmdOk->isEnabled());
    shot(d, "frmAutoInImple");
    QTest::keyClick(d->cmdOk, Qt::Key_Space);
  });
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  // The dialog hands its result back through this flag and the window's parameters; the import
  // runs after the dialog has closed.
  EXPECT_TRUE(g_blnAutoInParamsOK);
  EXPECT_EQ(w->m_params.asordCata, "AB-1");
  EXPECT_EQ(w->m_params.publCode, "V1");
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl WHERE asord_cata_no = 'AB-1'"), 3);
  EXPECT_EQ(askedTexts().last(), u8("成功转入3条征订记录"));
  // Reset: choosing again, the source closed.
  EXPECT_FALSE(w->m_source.rstAsord);
  EXPECT_TRUE(w->fraSelete->isEnabled());
  EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_P(OrderWindows, AStoppedRunLetsTheNextFileBeChosenAndImported) {
  storeFormat("V1", "XL", {{"NO", "092b"}});
  auto w = window();
  const QString dup = workbook("dup.xlsx", {{"NO"}, {"A"}, {"A"}, {"B"}});
  open(*w, dup);
  // Confirms the next parameters dialog with the given catalogue. The two runs need different
  // names, because an existing catalogue is refused.
  const auto parameters = [](const char *cata) {
    orvelt::test::whenModalShown<frmAutoInImple>([cata](frmAutoInImple *d) {
      d->cboPubl->setCurrentIndex(0);
      type(d->txtAsordCataNo, QString::fromLatin1(cata));
      type(d->txtAsordEndDate, "-01-01");
      QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    });
  };
  parameters("S1");
  // The answers are used up in the order they are queued, so the OK must come before the No.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // the duplicate's report
  ScriptedPrompter::instance().answer(orvelt::AnswerNo);  // do not go on
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_TRUE(askedTexts().contains(u8("第2条记录转入失败!（征订号“A”已经存在）是否继续转入?")))
      << askedTexts().join(u'|').toStdString();
  // The second row repeats A and the user stops there, so B is not reached and one row remains
  // stored.
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl"), 1);
  // After a stop the same source can be neither imported again nor cancelled, while the detail
  // panel and the way to another file stay open.
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_FALSE(w->cmdCancel->isEnabled());
  EXPECT_TRUE(w->fraTransDetl->isVisibleTo(w.get()));
  EXPECT_TRUE(w->cmdNew->isEnabled());
  EXPECT_TRUE(w->cmdExit->isEnabled());
  // The file and format stay shown, and the chooser takes the next file.
  EXPECT_EQ(w->txtFileName->text(), QFileInfo(dup).absoluteFilePath());
  EXPECT_EQ(w->cboDataType->currentText(), "XL");
  ASSERT_TRUE(w->cmdPrevSel->isEnabled());
  const int asked = int(requests.size());
  open(*w, workbook("next.xlsx", {{"NO"}, {"C"}, {"D"}}));
  // One more request than before shows that the click reached the dialog; a disabled button would
  // leave both the counter and the window as they were.
  EXPECT_EQ(requests.size(), asked + 1);
  ASSERT_TRUE(w->cmdOK->isEnabled());
  EXPECT_FALSE(w->fraSelete->isEnabled());
  parameters("S2");
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(askedTexts().last(), u8("成功转入2条征订记录"));
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl WHERE asord_cata_no = 'S2'"), 2);
}

TEST_P(OrderWindows, TwentyThousandAndOneRowsPreviewButAreNotImported) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}});
  QVector<QStringList> rows{{"ISBN"}};
  // One row over the limit: the constant is 20000, and the rows are numbered 0 to 20000.
  for (int i = 0; i < acq::kMaxSourceRows + 1; ++i) rows << QStringList{QString::number(i)};
  auto w = window();
  open(*w, workbook("big.xlsx", rows));
  EXPECT_EQ(askedTexts(), QStringList{u8(acq::kTooManyRowsText)});
  EXPECT_EQ(w->lblCount->text(), u8("共20001"));
  QTest::mouseClick(w->cmdLast, Qt::LeftButton);
  EXPECT_EQ(w->currentRow(), 20001);
  // The limit is told when the file is opened and checked once more at the import, before the
  // parameters are asked for. The preview still reaches the last row, 20001.
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(askedTexts().size(), 2);
  EXPECT_EQ(askedTexts().last(), u8(acq::kTooManyRowsText));
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata"), 0);
}

// The fixture grants both rights, so they are taken away here. Opening and previewing a file needs
// none; the import names 1017 in its refusal and adding a format names 1018.
TEST_P(OrderWindows, WithoutTheRightsTheActionsAreRefused) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}});
  setRights({});
  auto w = window();
  open(*w, workbook("r.xlsx", titled(1)));
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  QTest::mouseClick(w->cmdNew, Qt::LeftButton);
  QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
  const QStringList asked = askedTexts();
  ASSERT_EQ(asked.size(), 3);
  EXPECT_TRUE(asked[0].contains("1017")) << asked[0].toStdString();
  EXPECT_TRUE(asked[1].contains("1018"));
  // The refused delete must leave the stored format in place.
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 1);
}

TEST_P(OrderWindows, NewReturnsToTheVendorModifyAndDeleteToTheFirst) {
  storeFormat("V2", "A", {{"ISBN", "010a"}});
  storeFormat("V2", "B", {{"ISBN", "010a"}});
  QStringList opened;
  // Stands in for the editor and notes what it was asked to open. It refers to a local list and is
  // valid for this test only; installAcquisitionWindows puts the real editor back at the next
  // SetUp.
  acq::formatEditorOpener() = [&](QWidget *, const QString &publ, const QString &name, int mode) {
    opened << QStringLiteral("%1|%2|%3").arg(publ, name).arg(mode);
  };
  auto w = window();
  w->cboPubl->setCurrentIndex(1);
  QTest::mouseClick(w->cmdNew, Qt::LeftButton);
  EXPECT_EQ(w->cboPubl->currentIndex(), 1);
  QTest::mouseClick(w->cmdModi, Qt::LeftButton);
  EXPECT_EQ(w->cboPubl->currentIndex(), 0);
  // Mode 0 makes a new format and passes no name, mode 1 edits the named one. New leaves the list
  // at V2, while modify goes back to the first vendor.
  EXPECT_EQ(opened, (QStringList{"V2||0", "V2|A|1"}));
  // The list was moved by modify, so V2 is chosen again before its first format, A, is deleted; B
  // must survive.
  w->cboPubl->setCurrentIndex(1);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(w->cmdDelete, Qt::LeftButton);
  EXPECT_EQ(w->cboPubl->currentIndex(), 0);
  EXPECT_EQ(column("SELECT DISTINCT data_type FROM marc_transform"), QStringList{"B"});
}

TEST_P(OrderWindows, OnADatabaseWithoutVendorsOneIsMadeAndItsNewFormatSaves) {
  exec("DELETE FROM publish_busi");
  // SetUp filled the global list before the vendors were deleted, so it has to be loaded again to
  // be empty too.
  ASSERT_EQ(intLoadVendorLists(), 0);
  ASSERT_EQ(g_arrVendor.lngRecordCount, 0);
  auto w = window();
  EXPECT_EQ(w->cboPubl->count(), 0);
  // 新增转换格式 without a vendor says why and offers one; declined, no
  // editor and nothing written.
  bool editorShown = false;
  acq::formatEditorOpener() = [&](QWidget *, const QString &, const QString &, int) {
    editorShown = true;
  };
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  QTest::mouseClick(w->cmdNew, Qt::LeftButton);
  ASSERT_EQ(askedTexts().size(), 1);
  EXPECT_TRUE(askedTexts()[0].contains(u8("新增书商"))) << askedTexts()[0].toStdString();
  EXPECT_FALSE(editorShown);

  // Accepted, the vendor dialog makes one; the format editor then opens for it.
  acq::installAcquisitionWindows();
  // Drops the messages and answers of the declined round, so that what follows is counted from
  // nothing.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // the offer
  orvelt::test::whenModalShown<frmNewVendor>([](frmNewVendor *d) {
    EXPECT_FALSE(d->cmdOk->isEnabled());
    type(d->txtPublCode, " B01 ");
    type(d->txtPublName, u8("新华书店"));
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    // Registered while the vendor dialog is still on screen, since the editor opens within the
    // same click on cmdNew once the vendor is saved. Registering it after that click would be too
    // late.
    orvelt::test::whenModalShown<frmNewDataType>([](frmNewDataType *e) {
      EXPECT_EQ(e->m_strPublcode, "B01");
      type(e->txtDataType, "XL");
      e->spdMarcTrans->setTextMatrix(1, 0, "ISBN");
      e->spdMarcTrans->setTextMatrix(1, 4, "010");
      e->spdMarcTrans->setTextMatrix(1, 5, "a");
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // QCM002
      QTest::mouseClick(e->cmdOk, Qt::LeftButton);
    });
  });
  QTest::mouseClick(w->cmdNew, Qt::LeftButton);
  EXPECT_EQ(column("SELECT publ_code, publ_name FROM publish_busi"),
            QStringList{u8("B01|新华书店")});
  // A new vendor also gets a row in publish_sort; the first one has sequence 1.
  EXPECT_EQ(column("SELECT publ_code, oper_type, sequence FROM publish_sort"),
            QStringList{"B01|0|1"});
  EXPECT_EQ(column("SELECT publ_code, data_type, field_code FROM marc_transform"),
            QStringList{"B01|XL|ISBN"});
  // The new vendor and its new format are both chosen in the window without it being opened again,
  // so a file can be picked at once.
  ASSERT_EQ(w->cboPubl->count(), 1);
  EXPECT_EQ(w->cboPubl->currentText(), u8("新华书店"));
  EXPECT_EQ(w->cboDataType->currentText(), "XL");
  EXPECT_TRUE(w->cmdPrevSel->isEnabled());
  EXPECT_FALSE(askedTexts().join('\n').contains(u8("数据库")))
      << askedTexts().join('\n').toStdString();

  // A second vendor goes after the first; a code in use is said, nothing written.
  orvelt::test::whenModalShown<frmNewVendor>([](frmNewVendor *d) {
    type(d->txtPublCode, "B01");
    type(d->txtPublName, u8("别的书店"));
    // Cleared inside the handler, so the count of one below covers the refusal of B01 alone.
    ScriptedPrompter::instance().clear();
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    // After a refusal the dialog stays open with the name still in it, and changing the code is
    // enough to go on.
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(askedTexts().size(), 1);
    EXPECT_TRUE(askedTexts()[0].contains("B01"));
    d->txtPublCode->clear();
    type(d->txtPublCode, "B02");
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  });
  QTest::mouseClick(w->cmdNewPubl, Qt::LeftButton);
  EXPECT_EQ(column("SELECT publ_code, sequence FROM publish_sort ORDER BY sequence"),
            (QStringList{"B01|1", "B02|2"}));
  EXPECT_EQ(w->cboPubl->currentText(), u8("别的书店"));
}

// Calls the save without the editor, so the rule holds for the save itself and not merely for the
// buttons in front of it.
TEST_P(OrderWindows, AFormatWithoutAVendorIsRefusedBeforeTheDatabase) {
  const auto res = acq::saveEditedFormat(editedFormat("", "XL", {{"ISBN", "010a"}}));
  EXPECT_EQ(int(res.outcome), int(acq::FormatSaveOutcome::Invalid));
  EXPECT_TRUE(res.message.contains(u8("书商")));
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 0);
}

// ---------------------------------------------------------------------------
// The parameters dialog.

TEST_P(OrderWindows, TheParametersHoldTheirLimitsAndCancelWritesNothing) {
  acq::OrderImportParams p;
  p.asordCata = "KEEP";
  {
    frmAutoInImple d(&p);
    d.show();
    // The deadline is prefilled with the first four characters of the system date, the year.
    EXPECT_EQ(d.txtAsordEndDate->text(), varGetSysValue(1).toString().left(4));
    EXPECT_EQ(d.cboPubl->currentIndex(), -1);
    d.cboPubl->setCurrentIndex(0);
    type(d.txtAsordCataNo, "   ");
    EXPECT_FALSE(d.cmdOk->isEnabled());
    d.txtAsordCataNo->clear();
    type(d.txtAsordCataNo, QString(40, u'x'));
    EXPECT_EQ(d.txtAsordCataNo->text().size(), 40);
    d.txtAsordCataNo->clear();
    type(d.txtAsordCataNo, u8("书").repeated(40));
    // The limit is 60 bytes: thirty Chinese characters of two bytes each fill it, while the forty
    // letters before them fit completely.
    EXPECT_EQ(d.txtAsordCataNo->text(), u8("书").repeated(30));
    EXPECT_TRUE(d.cmdOk->isEnabled());
    // The year alone is refused.
    QTest::mouseClick(d.cmdOk, Qt::LeftButton);
    EXPECT_EQ(askedTexts(), QStringList{u8("请输入征订截止日期!")});
    EXPECT_TRUE(d.isVisible());
    type(d.txtAsordEndDate, "x-0");
    // The x is refused and "-0" is added to the year: four characters and two make six.
    EXPECT_EQ(d.txtAsordEndDate->text().size(), 6);
    // Set to true beforehand, so the check shows that Cancel clears it and not that it was false
    // to begin with.
    g_blnAutoInParamsOK = true;
    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(g_blnAutoInParamsOK);
    EXPECT_EQ(p.asordCata, "KEEP");
  }
  // The document type chosen at OK comes back in a new dialog.
  {
    frmAutoInImple d(&p);
    d.show();
    ASSERT_GE(d.cboDocType->count(), 2);
    d.cboDocType->setCurrentIndex(1);
    d.cboPubl->setCurrentIndex(0);
    type(d.txtAsordCataNo, "k");
    type(d.txtAsordEndDate, "-02-31");
    QTest::mouseClick(d.cmdOk, Qt::LeftButton);
    EXPECT_TRUE(g_blnAutoInParamsOK);
    // The deadline needs the form of a date, not a day that exists: 31 February is accepted and
    // returned as typed.
    EXPECT_EQ(p.endDate.right(6), "-02-31");
    EXPECT_EQ(p.docTypeCode, g_arrDocType.text(0, 1));
  }
  frmAutoInImple again(&p);
  again.show();
  EXPECT_EQ(again.cboDocType->currentIndex(), 1);
}

// A deadline typed over the prefilled year: the typed key replaces the
// selection, as it does in every box, and the mask judges what the box will
// hold.
TEST_P(OrderWindows, TheDeadlineMaskTypesOverASelection) {
  // Typing over a selection must be judged by the text that results, not by the old text with the
  // key added to it; a full year would otherwise refuse the first digit typed over it.
  acq::OrderImportParams p;
  frmAutoInImple d(&p);
  d.show();
  const QString year = varGetSysValue(1).toString().left(4);
  ASSERT_EQ(d.txtAsordEndDate->text(), year);
  struct Case {
    const char *name;
    int from, length;  // the selection before typing
    const char *typed, *result;
  };
  const Case cases[] = {
      {"all of the year", 0, 4, "2031-07-15", "2031-07-15"},
      {"the last two digits", 2, 2, "99-01-02", "2099-01-02"},
      {"a month selected in a whole date", 5, 2, "13", "2031-1-15"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The last case starts from a whole date so that there is a month to select; the others start
    // from the prefilled year.
    if (c.from == 5)
      d.txtAsordEndDate->setText(QStringLiteral("2031-07-15"));
    else
      d.txtAsordEndDate->setText(year);
    // With "2031-07-15" the selection from 5 of length 2 is "07". The 1 replaces it and gives
    // "2031-1-15", and the 3 that follows is refused. In the case before, "20" stays and
    // "99-01-02" follows it.
    d.txtAsordEndDate->setSelection(c.from, c.length);
    type(d.txtAsordEndDate, u8(c.typed));
    EXPECT_EQ(d.txtAsordEndDate->text(), u8(c.result));
  }
}

// ---------------------------------------------------------------------------
// The format editor.

TEST_P(OrderWindows, TheEditorSavesAFormatTypedIntoItsGrid) {
  // The vendor is set before the window is shown, and the mode is left alone, so this is a new
  // format with the heading and one blank row.
  frmNewDataType e;
  e.m_strPublcode = "V1";
  e.show();
  EXPECT_TRUE(e.optFixed[2]->isChecked());
  EXPECT_FALSE(e.cmdOk->isEnabled());
  EXPECT_FALSE(e.cmdDelete->isEnabled());
  EXPECT_EQ(e.spdMarcTrans->rows(), 2);
  type(e.txtDataType, u8("格式名称很长的名字"));
  // Ten bytes are five Chinese characters, so the other four typed are dropped.
  EXPECT_EQ(e.txtDataType->text(), u8("格式名称很"));  // 10 bytes
  QTest::mouseClick(e.cmdNew, Qt::LeftButton);
  // A row can be deleted once there is more than one; the last one has to stay.
  EXPECT_TRUE(e.cmdDelete->isEnabled());
  e.spdMarcTrans->setTextMatrix(1, 0, "ISBN");
  e.spdMarcTrans->setTextMatrix(1, 4, "010");
  e.spdMarcTrans->setTextMatrix(1, 5, "a");
  e.spdMarcTrans->setTextMatrix(2, 0, "NOTE");
  // Space in the box column unticks the row.
  e.spdMarcTrans->setFocus();
  e.spdMarcTrans->setCurrentCell(2, 3);
  QTest::keyClick(e.spdMarcTrans, Qt::Key_Space);
  EXPECT_FALSE(e.rowTicked(2));
  // A mapping chosen in column 9 fills columns 5 and 6.
  e.spdMarcTrans->setTextMatrix(1, 8, acq::defaultMappingList(false)[5]);
  // Setting the text from code is no edit by the user, so the signal that ends an edit is sent by
  // hand. The grid counts columns from 0: column 9 is index 8, and it overwrites the 010 in index
  // 4.
  emit e.spdMarcTrans->editFinished(1, 8);
  EXPECT_EQ(e.spdMarcTrans->textMatrix(1, 4), "200");
  shot(&e, "frmNewDataType");
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // QCM002
  QTest::mouseClick(e.cmdOk, Qt::LeftButton);
  // Rows are numbered in the order of the grid. The ticked row is stored with flag 0 and the
  // unticked one with 1, and the row left out may have no MARC target.
  EXPECT_EQ(column("SELECT serial_no, field_code, tran_marc_seg, tran_marc_sub, trans_flag FROM "
                   "marc_transform ORDER BY serial_no"),
            (QStringList{"1|ISBN|200|a|0", "2|NOTE|~|~|1"}));
}

TEST_P(OrderWindows, TheEditorEmptiesWidthsKeepsALastRowAndReadsColumns) {
  storeFormat("V1", "F", {{"A", "200a"}, {"B", "200f"}});
  // Turns the stored format into one of fixed widths, so that there are lengths to lose when the
  // kind is changed.
  exec("UPDATE marc_transform SET data_format = '0', field_len = 8");
  frmNewDataType e;
  // The vendor, the name and mode 1 have to be set before show(), after which the stored rows are
  // expected in the grid.
  e.m_strPublcode = "V1";
  e.m_strDataType = "F";
  e.iLoadMode = 1;
  e.show();
  EXPECT_TRUE(e.optFixed[0]->isChecked());
  EXPECT_EQ(e.spdMarcTrans->textMatrix(1, 2), "8");
  EXPECT_FALSE(e.cmdReadFormat->isVisible());
  // Widths mean nothing in a delimited file, so leaving the fixed kind empties them, and the
  // button that reads a file's columns appears.
  QTest::mouseClick(e.optFixed[1], Qt::LeftButton);
  EXPECT_EQ(e.spdMarcTrans->textMatrix(1, 2), "");
  EXPECT_TRUE(e.cmdReadFormat->isVisible());
  QTest::mouseClick(e.optDelimited[2], Qt::LeftButton);
  EXPECT_FALSE(e.cmdOk->isEnabled());  // the custom separator is blank
  type(e.txtDelimited, "|");
  EXPECT_TRUE(e.cmdOk->isEnabled());
  e.spdMarcTrans->setCurrentCell(1, 1);
  QTest::mouseClick(e.cmdDelete, Qt::LeftButton);
  // The heading and one mapping are left, and with a single mapping the delete button goes off.
  EXPECT_EQ(e.spdMarcTrans->rows(), 2);
  EXPECT_FALSE(e.cmdDelete->isEnabled());
  // Reading a workbook's columns replaces every row.
  QTest::mouseClick(e.optFixed[2], Qt::LeftButton);
  files << workbook("cols.xlsx", {{"ISBN", u8("题名"), u8("价格")}, {"1", "2", "3"}});
  QTest::mouseClick(e.cmdReadFormat, Qt::LeftButton);
  // The three titles and the heading make four rows. The row of values in the workbook adds
  // nothing.
  ASSERT_EQ(e.spdMarcTrans->rows(), 4);
  EXPECT_EQ(e.spdMarcTrans->textMatrix(3, 0), u8("价格"));
  EXPECT_EQ(e.spdMarcTrans->textMatrix(1, 4), "");
  // Renamed on save: the old rows go, the new ones come, in one step.
  e.txtDataType->clear();
  type(e.txtDataType, "G");
  // Reading the columns emptied the MARC targets, so they are filled in again before saving.
  for (int r = 1; r <= 3; ++r) {
    e.spdMarcTrans->setTextMatrix(r, 4, "200");
    e.spdMarcTrans->setTextMatrix(r, 5, "a");
  }
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(e.cmdOk, Qt::LeftButton);
  EXPECT_EQ(column("SELECT DISTINCT data_type FROM marc_transform"), QStringList{"G"});
  // Three new rows and no old ones: saving under G removes what was stored as F and does not leave
  // a copy.
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 3);
}

// ---------------------------------------------------------------------------
// The format list, which nothing opens yet.

TEST_P(OrderWindows, TheFormatListShowsAllColumnsAndATypedNameDeletesNothing) {
  storeFormat("V1", "A", {{"ISBN", "010a", "x", "y"}, {"NOTE", ""}});
  storeFormat("V1", "B", {{"ISBN", "010a"}});
  frmMarcTransform w;
  w.show();
  EXPECT_EQ(w.cboDataType->currentText(), "A");
  EXPECT_TRUE(w.cmdModi->isEnabled());
  EXPECT_TRUE(w.cmdDelete->isEnabled());
  EXPECT_EQ(w.spdMarcTrans->textMatrix(1, 7), "x");
  EXPECT_FALSE(w.spdMarcTrans->isColHidden(8));
  EXPECT_EQ(w.spdMarcTrans->textMatrix(0, 5), u8("对应MARC数据段"));
  EXPECT_EQ(w.txtMarc->text(), "CN MARC");
  shot(&w, "frmMarcTransform");
  // A typed name that matches no stored format empties the grid to its heading. Deleting then has
  // nothing to work on, even though OK is ready as the answer: the two rows of A and the one of B
  // are still there.
  w.cboDataType->setEditText("NONE");
  EXPECT_FALSE(w.cmdModi->isEnabled());
  EXPECT_EQ(w.spdMarcTrans->rows(), 1);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
  EXPECT_EQ(count("SELECT count(*) FROM marc_transform"), 3);
  // Exit asks first; Cancel stays.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  QTest::mouseClick(w.cmdExit, Qt::LeftButton);
  EXPECT_TRUE(w.isVisible());
}

// The parameters dialog confirmed for the catalogue, when it next shows.
void confirmParameters(const char *cata) {
  // Takes effect at the next parameters dialog, so it is called before the click that opens it. It
  // picks the first vendor in the dialog whatever vendor the format belongs to, and completes the
  // prefilled year to 1 January.
  orvelt::test::whenModalShown<frmAutoInImple>([cata](frmAutoInImple *d) {
    d->cboPubl->setCurrentIndex(0);
    type(d->txtAsordCataNo, QString::fromLatin1(cata));
    type(d->txtAsordEndDate, "-01-01");
    QTest::mouseClick(d->cmdOk, Qt::LeftButton);
  });
}

// The end of a run puts the vendor list back to the first entry. The reset has to look at that
// vendor's formats and must not switch the file controls on as a matter of course.
TEST_P(OrderWindows, AFinishedImportOffersNoFileWhereTheFirstVendorHasNoFormat) {
  storeFormat("V2", "XL", {{"ISBN", "010a"}});
  auto w = window();
  w->cboPubl->setCurrentIndex(1);
  ASSERT_TRUE(w->cmdPrevSel->isEnabled());
  open(*w, workbook("one.xlsx", titled(1)));
  ASSERT_TRUE(w->cmdOK->isEnabled());
  confirmParameters("F1");
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(askedTexts().last(), u8("成功转入1条征订记录"));
  // Back at the first vendor, which has no format: nothing to open a file by.
  EXPECT_EQ(w->cboPubl->currentIndex(), 0);
  EXPECT_TRUE(w->fraSelete->isEnabled());
  EXPECT_FALSE(w->cboDataType->isEnabled());
  EXPECT_FALSE(w->cmdPrevSel->isEnabled());
  EXPECT_FALSE(w->txtFileName->isEnabled());
  EXPECT_FALSE(w->cmdOK->isEnabled());
  // Its own vendor's format offers the file again.
  w->cboPubl->setCurrentIndex(1);
  EXPECT_TRUE(w->cmdPrevSel->isEnabled());
}

// The main window closes its children as frmMain does before it closes;
// the import's window refuses while its run reads the file, and the run
// ends over a window that is still there (AddressSanitizer would see it
// read a freed one).
TEST_P(OrderWindows, ClosingTheMainWindowDuringAnImportWaitsForTheRun) {
  storeFormat("V1", "XL", {{"ISBN", "010a"}});
  orvelt::test::AreaMainWindow main(QSize(1200, 800));
  // Held by a QPointer because the area owns the window: it turns null when the window is deleted,
  // and the checks below can tell that from a hidden one.
  QPointer<frmAsordAutoIn> w = qobject_cast<frmAsordAutoIn *>(acq::openAsordAutoIn());
  ASSERT_TRUE(w);
  open(*w, workbook("many.xlsx", titled(120)));
  ASSERT_TRUE(w->cmdOK->isEnabled());
  confirmParameters("M1");
  // Whether the area still shows the import's window.
  auto shown = [&] {
    // Tests the pointer first, as the window may have been deleted by the time the list is walked.
    for (QMdiSubWindow *s : main.area->subWindowList())
      if (w && s->widget() == w && s->isVisible()) return true;
    return false;
  };
  int tried = 0;
  bool kept = false;
  QTimer poll;
  // An interval of 0 fires whenever events are handled. The import has to handle events between
  // its rows for this to run at all, and 120 rows give it time to.
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The run holds the window disabled.
    if (tried || !w || w->isEnabled()) return;
    ++tried;
    main.area->closeAllSubWindows();
    kept = shown();
  });
  poll.start();
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  poll.stop();
  // Without this the test could pass without having tried to close anything during the run.
  EXPECT_EQ(tried, 1);
  EXPECT_TRUE(kept);
  // The click has returned, so the window has outlived its run, and the 120 rows below show that
  // the attempt to close did not cut the import short.
  ASSERT_TRUE(w);
  EXPECT_EQ(askedTexts().last(), u8("成功转入120条征订记录"));
  EXPECT_EQ(count("SELECT count(*) FROM asord_cata_detl WHERE asord_cata_no = 'M1'"), 120);
  // Once it has ended, the window closes with the main window.
  main.area->closeAllSubWindows();
  EXPECT_FALSE(shown());
  // Carries out the posted deletion, as no event loop does it here; the pointer is null
  // afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
}

// A vendor's CSV whose first line names its columns: read as the format's
// rows with the box ticked; without it the names' line is a row, whose
// price is refused with its row named.
TEST_P(OrderWindows, ACsvWithItsColumnNamesIsImportedWithTheBoxTicked) {
  // Reads a file with three lines in two ways: as three rows, the first of which fails, and as two
  // rows under a line of names.
  acq::EditedFormat f = editedFormat("V1", "CSV", {{u8("征订号"), "092b"}, {u8("定价"), "010d"}},
                                     "C", 1);
  f.delimiterOption = 1;
  ASSERT_EQ(int(acq::saveEditedFormat(f).outcome), int(acq::FormatSaveOutcome::Saved));
  const QString csv = dir.filePath("order.txt");
  ASSERT_TRUE(orvelt::test::writeFile(csv, gbk::encode(u8("征订号,定价\r\nB1,25.00\r\nB2,\"30\"\r\n"))));
  auto w = window();
  ASSERT_EQ(w->cboDataType->currentText(), "CSV");
  EXPECT_TRUE(w->chkColNameHeader->isEnabled());
  EXPECT_FALSE(w->chkColNameHeader->isChecked());

  open(*w, csv);
  EXPECT_EQ(w->lblCount->text(), u8("共3"));
  confirmParameters("H1");
  // The names' line fails because 定价 is no number in the price column; the answer Yes lets the two
  // real rows follow.
  ScriptedPrompter::instance().answer(orvelt::AnswerYes);  // go on after the names' row
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_TRUE(askedTexts().contains(
      u8("第1条记录转入失败!（“定价”列的价格“定价”不是数字）是否继续转入?")))
      << askedTexts().join(u'|').toStdString();
  EXPECT_EQ(column("SELECT asord_no FROM asord_cata_detl WHERE asord_cata_no = 'H1' ORDER BY 1"),
            (QStringList{"B1", "B2"}));

  // Without this B1 and B2 would fail as duplicates in the second run, since an order number may
  // not repeat even in another catalogue.
  exec("DELETE FROM asord_cata_detl");  // the order numbers are taken again
  // Ticked before the file is opened, because the row count shown at opening, 2 instead of 3,
  // already depends on it.
  w->chkColNameHeader->setChecked(true);
  open(*w, csv);
  EXPECT_EQ(w->lblCount->text(), u8("共2"));
  EXPECT_TRUE(QFile(dir.filePath("Schema.ini")).open(QIODevice::ReadOnly));
  // Opening the file writes the choice to a Schema.ini in the same folder, where the line must
  // stand by itself between two line ends.
  EXPECT_TRUE(readAll(dir.filePath("Schema.ini")).contains("\r\nColNameHeader = True\r\n"));
  confirmParameters("H2");
  QTest::mouseClick(w->cmdOK, Qt::LeftButton);
  EXPECT_EQ(askedTexts().last(), u8("成功转入2条征订记录"));
  // The quotes around 30 are taken off before the price is read: it is stored as 30.00 and reads
  // 3000.
  EXPECT_EQ(column("SELECT asord_no, CAST(price * 100 AS INTEGER) FROM asord_cata_detl WHERE "
                   "asord_cata_no = 'H2' ORDER BY 1"),
            (QStringList{"B1|2500", "B2|3000"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderWindows,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
