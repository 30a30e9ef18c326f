// The creation dialog, the free-statement dialog and the add-by-condition
// dialog driven by keys and clicks on SQLite and PostgreSQL, and the
// work-space window's NewCata, AddDetl and Import: what each opens with,
// when OK may be pressed, what a click stores and says, what stays open
// after a refusal, and each dialog inside a small screen.

#include "workspacetest.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "common/ui/filedialog.h"
#include "common/ui/unichar.h"
#include "marc/iso2709.h"
#include "marc/minoritykeys.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"
#include "workspace/frmworkspace.h"
#include "workspace/frmworkspaceadddetl.h"
#include "workspace/frmworkspacecreate.h"
#include "workspace/frmworkspacesql.h"

using namespace wstest;
using orvelt::test::whenModalShown;

namespace {

void clickOn(QWidget *w) {
  QTest::mouseClick(w, Qt::LeftButton);
}
// On its circle: a radio button takes clicks on its circle and text only.
void clickOn(QRadioButton *b) {
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Typed over what the box holds, a line break by the Enter key.
void setText(QPlainTextEdit *e, const QString &text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i) QTest::keyClick(e, Qt::Key_Return);
    typeText(e, lines[i]);
  }
}

QString cnRecord(const QString &title) {
  QString t = strBuildIso2709(
      marctest::record({{"200", "1 $a" + title + u8("$f作者")}, {"101", "0 $achi"}}, 0, "C"));
  t.chop(1);  // the test writes the terminators
  return t;
}

class Dialogs : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    if (HasFatalFailure()) return;
    orvelt::workspace::setLogFileOpener([this](const QString &p) { opened << p; });
  }
  void TearDown() override {
    orvelt::workspace::setLogFileOpener({});
    orvelt::ui::setFileDialogRunner({});
    orvelt::ui::setUniCharDialog(nullptr);
    clearFault();
    if (w) w->parentWidget()->close();
    QApplication::processEvents();
    WorkSpaceTest::TearDown();
  }
  QString file(const QByteArray &bytes, const QString &name = QStringLiteral("in.iso")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  void answerFile(const QString &path) {
    orvelt::ui::setFileDialogRunner([this, path](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      dialogs << r.filter;
      return orvelt::ui::FileDialogAnswer{path, 1};
    });
  }
  static QStringList members(const QString &name) {
    return cells(QStringLiteral("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = %1 "
                                "ORDER BY marc_rec_no")
                     .arg(strSqlQuote(name)));
  }
  std::unique_ptr<frmWorkSpaceCreate> creation() {
    auto d = std::make_unique<frmWorkSpaceCreate>(main->area);
    d->Form_Load();
    d->show();
    QApplication::processEvents();
    return d;
  }
  QString head(int i) {
    const QString no = QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
    sql(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_use_flag) VALUES ('%1', '3')").arg(no));
    return no;
  }
  // The work-space window, with a work space chosen by clicks.
  void openOn(const QString &worker, const QString &name) {
    w = orvelt::workspace::openWorkSpace();
    ASSERT_TRUE(w);
    QApplication::processEvents();
    for (const QString &key : {"W" + worker, "C" + name}) {
      QTreeWidgetItem *n = w->node(key);
      ASSERT_TRUE(n) << key.toStdString();
      if (n->parent()) n->parent()->setExpanded(true);
      QApplication::processEvents();
      QTest::mouseClick(w->trvCata->viewport(), Qt::LeftButton, {},
                        w->trvCata->visualItemRect(n).center());
    }
  }
  void clickButton(const char *key) {
    orvelt::ui::KeyedToolButton *b = w->tbToolBar->button(QString::fromLatin1(key));
    ASSERT_TRUE(b) << key;
    QTest::mouseClick(w->tbToolBar->widgetForAction(b->action()), Qt::LeftButton);
  }

  QTemporaryDir dir;
  QStringList opened, dialogs;
  frmWorkSpace *w = nullptr;
};

TEST_P(Dialogs, CreationOpensOnTheFileWayWithItsListsAndTheTemplate) {
  auto d = creation();
  EXPECT_EQ(d->windowTitle(), u8("创建工作区"));
  EXPECT_EQ(d->txtBatch->maxLength(), 20);
  EXPECT_EQ(d->txtRemark->maxLength(), 255);
  EXPECT_TRUE(d->chkShare->isChecked());
  EXPECT_TRUE(d->optCreateType[1]->isChecked());
  EXPECT_TRUE(d->fraFile->isVisible());
  EXPECT_FALSE(d->fraSQL->isVisible());
  EXPECT_TRUE(d->cmdStop->isVisible());
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdStop->isEnabled());
  EXPECT_TRUE(d->cmdCancel->isEnabled());
  EXPECT_TRUE(d->optCode[0]->isChecked());
  EXPECT_TRUE(d->optMarcType[0]->isChecked());
  EXPECT_EQ(d->cboDocType->currentText(), u8("中文图书"));
  EXPECT_EQ(d->cboDocType->count(), g_arrDocType.lngRecordCount);
  QStringList flags;
  for (int i = 0; i < d->cboMarcFlag->count(); ++i) flags << d->cboMarcFlag->itemText(i);
  EXPECT_EQ(flags, (QStringList{u8("待编"), u8("已编"), u8("审校")}));
  EXPECT_EQ(d->cboSQLType->count(), 8);
  EXPECT_EQ(d->cboSQLType->currentText(), u8("错误的中图法索书号"));
  EXPECT_TRUE(d->optSQLType[1]->isChecked());
  EXPECT_FALSE(d->txtSQL->isEnabled());
  EXPECT_EQ(d->txtSQL->toPlainText(),
            u8("INSERT INTO workspace_detl(cata_no,marc_rec_no)\n(SELECT DISTINCT '工作区', "
               "marc_rec_no\nFROM 表 \nwhere 条件);"));
  expectInsideSmallScreen(d.get());
  shoot(d.get(), "frmWorkSpaceCreate-file.png");

  // OK: a name, and the way's own input.
  typeText(d->txtBatch, u8("新"));
  EXPECT_FALSE(d->cmdOK->isEnabled());  // no file yet
  answerFile("/some/where.iso");
  clickOn(d->cmdSearch);
  EXPECT_EQ(d->txtFileName->text(), "/some/where.iso");
  EXPECT_EQ(dialogs, QStringList{u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 "
                                    "(*.iso)|*.iso|任意文件 (*.*)|*.*")});
  EXPECT_TRUE(d->cmdOK->isEnabled());
  clickOn(d->optCreateType[0]);
  EXPECT_FALSE(d->fraFile->isVisible());
  EXPECT_FALSE(d->cmdStop->isVisible());
  EXPECT_TRUE(d->cmdOK->isEnabled());
  expectInsideSmallScreen(d.get());
  shoot(d.get(), "frmWorkSpaceCreate-blank.png");
  clickOn(d->optCreateType[2]);
  EXPECT_TRUE(d->fraSQL->isVisible());
  EXPECT_TRUE(d->cmdOK->isEnabled());  // a built-in query is chosen
  clickOn(d->optSQLType[0]);
  EXPECT_TRUE(d->txtSQL->isEnabled());
  expectInsideSmallScreen(d.get());
  shoot(d.get(), "frmWorkSpaceCreate-query.png");
  setText(d->txtSQL, "  ");
  EXPECT_FALSE(d->cmdOK->isEnabled());
  setText(d->txtSQL, "x");
  EXPECT_TRUE(d->cmdOK->isEnabled());
  // Choosing a built-in query chooses the built-in way.
  d->cboSQLType->setFocus();
  QTest::keyClick(d->cboSQLType, Qt::Key_Down);
  EXPECT_TRUE(d->optSQLType[1]->isChecked());
  EXPECT_FALSE(d->txtSQL->isEnabled());
  d->txtBatch->setFocus();
  d->txtBatch->selectAll();
  QTest::keyClick(d->txtBatch, Qt::Key_Delete);
  EXPECT_FALSE(d->cmdOK->isEnabled());
}

TEST_P(Dialogs, QueryWaysStoreAndCloseOrSayWhyAndStayOpen) {
  for (int i = 1; i <= 3; ++i) head(i);
  auto d = creation();
  typeText(d->txtBatch, u8(" 输入 "));
  typeText(d->txtRemark, u8("说明"));
  clickOn(d->optCreateType[2]);
  clickOn(d->optSQLType[0]);
  // A refused statement: the message, the dialog open with its inputs.
  setText(d->txtSQL, u8("INSERT INTO workspace_detl(cata_no,marc_rec_no)\n(SELECT DISTINCT '工作区', "
                        "marc_rec_no\nFROM marc where lastUpdate=1);"));
  clickOn(d->cmdOK);
  EXPECT_EQ(shownTexts(), QStringList{u8("语句中含有“UPDATE”，不能执行!")});
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->txtBatch->text(), u8("输入"));
  EXPECT_TRUE(workSpaceRows().isEmpty());
  // The template completed: stored, said, closed.
  ScriptedPrompter::instance().clear();
  setText(d->txtSQL, u8("INSERT INTO workspace_detl(cata_no,marc_rec_no)\n(SELECT DISTINCT '工作区', "
                        "marc_rec_no\nFROM marc where marc_rec_no<'0000000003');\n"));
  clickOn(d->cmdOK);
  EXPECT_EQ(shownTexts(), QStringList{u8("创建成功")});
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_EQ(members(u8("输入")), (QStringList{"0000000001", "0000000002"}));
  EXPECT_EQ(workSpaceRows(), QStringList{u8("输入|A01|%1|说明|1").arg(daysAgo(0))});

  // A taken name: said, the dialog open.
  ScriptedPrompter::instance().clear();
  d = creation();
  typeText(d->txtBatch, u8("输入"));
  clickOn(d->optCreateType[2]);
  clickOn(d->cmdOK);
  EXPECT_EQ(shownTexts(), QStringList{u8("工作区名称重复!")});
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->cmdOK->isEnabled());
  // The blank way, not shared.
  ScriptedPrompter::instance().clear();
  d->txtBatch->selectAll();
  typeText(d->txtBatch, u8("空的"));
  clickOn(d->optCreateType[0]);
  QTest::keyClick(d->chkShare, Qt::Key_Space);
  clickOn(d->cmdOK);
  EXPECT_EQ(shownTexts(), QStringList{u8("创建成功")});
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(cells(u8("SELECT share_flag FROM workspace WHERE cata_no = '空的'")), QStringList{"0"});
  EXPECT_EQ(logRows("20021").size(), 2);
}

TEST_P(Dialogs, TheFileWayImportsSaysHowManyAndOpensItsLog) {
  const QByteArray bytes = gbk::encode(cnRecord(u8("甲"))) + '\x1D' + gbk::encode(cnRecord(u8("乙"))) +
                           "\x1D\r\nbad\x1D\r\n" + gbk::encode(cnRecord(u8("丙"))) + "\x1D\r\n";
  auto d = creation();
  typeText(d->txtBatch, u8("文件"));
  // A file that cannot be opened: said, nothing made, the dialog as it was.
  typeText(d->txtFileName, dir.filePath("missing.iso"));
  clickOn(d->cmdOK);
  ASSERT_EQ(shownTexts().size(), 1);
  EXPECT_TRUE(shownTexts()[0].startsWith(u8("无法打开MARC文件"))) << shownTexts()[0].toStdString();
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->cmdStop->isEnabled());
  EXPECT_TRUE(d->cmdCancel->isEnabled());
  EXPECT_TRUE(workSpaceRows().isEmpty());

  // SBM003 after the bad record answered Cancel: the two before it stay.
  ScriptedPrompter::instance().clear();
  answer({orvelt::AnswerCancel});
  answerFile(file(bytes));
  clickOn(d->cmdSearch);
  d->cboMarcFlag->setCurrentIndex(2);
  clickOn(d->cmdOK);
  ASSERT_EQ(shownTexts().size(), 2);
  EXPECT_EQ(shownTexts()[0], msg("SBM003"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(shownTexts()[1], u8("创建成功，导入 2 条MARC 。日志文件") + opened[0]);
  EXPECT_EQ(d->lblProgress->text(), shownTexts()[1]);
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_FALSE(g_blnMarcFileUnicode);
  const QStringList nos = members(u8("文件"));
  ASSERT_EQ(nos.size(), 2);
  QString chinese;
  for (int i = 0; i < g_arrDocType.lngRecordCount; ++i)
    if (g_arrDocType.text(1, i) == u8("中文图书")) chinese = g_arrDocType.text(0, i);
  EXPECT_EQ(cells("SELECT DISTINCT marc_use_flag, doc_type_code FROM marc"),
            QStringList{"4|" + chinese});

  // Stop pressed while it runs: it ends at the next record, with its summary.
  ScriptedPrompter::instance().clear();
  opened.clear();
  QByteArray many;
  for (int i = 0; i < 200; ++i) many += gbk::encode(cnRecord(u8("书%1").arg(i))) + "\x1D\r\n";
  d = creation();
  typeText(d->txtBatch, u8("停下"));
  answerFile(file(many, "many.iso"));
  clickOn(d->cmdSearch);
  QTimer::singleShot(0, d.get(), [&] {
    EXPECT_TRUE(d->importing());
    EXPECT_FALSE(d->cmdOK->isEnabled());
    EXPECT_FALSE(d->cmdCancel->isEnabled());
    clickOn(d->cmdStop);
  });
  clickOn(d->cmdOK);
  EXPECT_FALSE(d->isVisible());
  ASSERT_EQ(opened.size(), 1);
  const int n = int(members(u8("停下")).size());
  EXPECT_LT(n, 200);
  EXPECT_EQ(shownTexts(), QStringList{u8("创建成功，导入 %1 条MARC 。日志文件").arg(n) + opened[0]});
}

TEST_P(Dialogs, TheFreeStatementDialogFollowsBothBoxesAndWritesNoLog) {
  for (int i = 1; i <= 3; ++i) head(i);
  frmWorkSpaceSQL d(main->area);
  d.Form_Load();
  d.show();
  QApplication::processEvents();
  EXPECT_EQ(d.windowTitle(), u8("SQL语句新建工作区"));
  EXPECT_FALSE(d.cmdOK->isEnabled());
  expectInsideSmallScreen(&d);
  // The statement first, then the name typed: OK follows at once.
  setText(d.txtSQL, "marc WHERE marc_rec_no>'0000000001'");
  EXPECT_FALSE(d.cmdOK->isEnabled());
  typeText(d.txtBatch, u8("自由"));
  EXPECT_TRUE(d.cmdOK->isEnabled());
  shoot(&d, "frmWorkSpaceSQL.png");
  // A second statement after a ";": refused, said, open.
  setText(d.txtSQL, "marc; SELECT 1");
  clickOn(d.cmdOK);
  EXPECT_EQ(shownTexts(), QStringList{u8("只能输入一条语句!")});
  EXPECT_TRUE(d.isVisible());
  ScriptedPrompter::instance().clear();
  // One ";" that ends it, with blanks and a line break around it, is taken.
  setText(d.txtSQL, "marc WHERE marc_rec_no>'0000000001' ;\n ");
  clickOn(d.cmdOK);
  EXPECT_EQ(shownTexts(), QStringList{u8("创建成功")});
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(members(u8("自由")), (QStringList{"0000000002", "0000000003"}));
  EXPECT_TRUE(logRows("20021").isEmpty());
}

TEST_P(Dialogs, TheConditionBoxTakesLinesAndSpecialCharactersAndTheRunSaysWhatItSkipped) {
  for (int i = 1; i <= 3; ++i) head(i);
  sql(u8("INSERT INTO marc_idx VALUES ('0000000001', '02', '200a', '中国统计年鉴')"));
  sql(u8("INSERT INTO marc_idx VALUES ('0000000002', '02', '200a', '物理学')"));
  workSpace(u8("加"), kA, 0, "1");
  frmWorkSpaceAddDetl d(main->area);
  d.m_strCataNo = u8("加");
  d.Form_Load();
  d.show();
  QApplication::processEvents();
  EXPECT_EQ(d.windowTitle(), u8("按查询条件添加MARC到工作区"));
  EXPECT_EQ(d.cboCond->currentText(), u8("MARC中所有著录内容"));
  EXPECT_EQ(d.cboCond->count(), 3);
  EXPECT_TRUE(d.optInput[1]->isChecked());
  EXPECT_TRUE(d.optCode[0]->isChecked());
  expectInsideSmallScreen(&d);
  d.cboCond->setCurrentIndex(1);
  // Enter starts a new line; F8 inserts at the caret through the picker.
  orvelt::ui::setUniCharDialog([](QWidget *) {
    g_strUniCharText.insert(g_intUniCharSelStart, u8("学"));
  });
  d.txtCond->setFocus();
  typeText(d.txtCond, u8("中国+年鉴，+"));
  QTest::keyClick(d.txtCond, Qt::Key_Return);
  typeText(d.txtCond, u8("物理"));
  QTest::keyClick(d.txtCond, Qt::Key_F8);
  EXPECT_EQ(d.txtCond->toPlainText(), u8("中国+年鉴，+\n物理学"));
  EXPECT_EQ(d.focusWidget(), d.txtCond);
  shoot(&d, "frmWorkSpaceAddDetl.png");
  clickOn(d.cmdOK);
  EXPECT_EQ(d.lblInfo->text(),
            u8("查询完成，相关MARC已插入工作区加；没有检索词、未查询的查询值：+"));
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(members(u8("加")), (QStringList{"0000000001", "0000000002"}));
  // A minority-script layout types its character; the system's "?" echo
  // of it is dropped, as in the search boxes.
  subSetActiveKeyboardLayout("00000450");
  setText(d.txtCond, "a");
  QTest::keyClick(d.txtCond, Qt::Key_F);
  subSetActiveKeyboardLayout("");
  QTest::keyClick(d.txtCond, '?');
  EXPECT_EQ(d.txtCond->toPlainText(), "a" + QString(QChar(0x04E9)));
  strMinorityKeyChar(QString(), 0, 0);
  QTest::keyClick(d.txtCond, '?');
  EXPECT_EQ(d.txtCond->toPlainText(), "a" + QString(QChar(0x04E9)) + "?");

  // A value file that cannot be read: said; the dialog stays usable.
  answerFile(dir.filePath("none.txt"));
  clickOn(d.cmdBrowse);
  EXPECT_TRUE(d.optInput[0]->isChecked());
  clickOn(d.cmdOK);
  ASSERT_EQ(shownTexts().size(), 1);
  EXPECT_TRUE(shownTexts()[0].startsWith(u8("无法读取查询值文件："))) << shownTexts()[0].toStdString();
  EXPECT_TRUE(d.isVisible());
  // A UTF-16 value file.
  QByteArray utf16("\xFF\xFE", 2);
  const QString values = u8("统计\r\n");
  utf16 += QByteArray(reinterpret_cast<const char *>(values.utf16()), values.size() * 2);
  d.txtFile->setText(file(utf16, "values.txt"));
  clickOn(d.optCode[1]);
  sql(u8("DELETE FROM workspace_detl"));
  clickOn(d.cmdOK);
  EXPECT_TRUE(d.optCode[1]->isChecked());
  EXPECT_EQ(members(u8("加")), QStringList{"0000000001"});
  // A failing statement closes the dialog; what came before stays.
  fault("INSERT", "workspace_detl");
  ScriptedPrompter::instance().clear();
  clickOn(d.cmdOK);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(shownTexts().size(), 1);
}

TEST_P(Dialogs, TheWindowsCommandsOpenTheDialogsAndImportNumbers) {
  seedThreeWorkers();
  head(1);
  sql(u8("INSERT INTO marc_idx VALUES ('0000000001', '02', '200a', '物理学')"));
  openOn(kA, u8("A近"));
  EXPECT_TRUE(w->tbToolBar->button("AddDetl")->isEnabled());

  // AddDetl: the dialog on the chosen work space, the list filled after.
  whenModalShown<frmWorkSpaceAddDetl>([](frmWorkSpaceAddDetl *d) {
    EXPECT_EQ(d->m_strCataNo, u8("A近"));
    d->cboCond->setCurrentIndex(1);
    typeText(d->txtCond, u8("物理"));
    clickOn(d->cmdOK);
    clickOn(d->cmdCancel);
  });
  clickButton("AddDetl");
  EXPECT_EQ(w->spdMarcLine->rows(), 2);
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, frmWorkSpace::ColMarcNo), "0000000001");

  // Import: the numbers of a file, the list emptied, the tree reloaded and
  // NewCata off until a node is clicked.
  answerFile(file(" 0000000007 \r\n\r\n0000000008\r\n", "nos.txt"));
  clickButton("Import");
  EXPECT_EQ(dialogs.last(), u8("文本文件(*.txt)|*.txt"));
  EXPECT_EQ(members(u8("A近")), (QStringList{"0000000001", "0000000007", "0000000008"}));
  EXPECT_EQ(w->spdMarcLine->rows(), 1);
  EXPECT_FALSE(w->tbToolBar->button("NewCata")->isEnabled());
  EXPECT_FALSE(w->tbToolBar->button("Import")->isEnabled());
  EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'/').toStdString();

  // NewCata: the creation dialog, then the tree whatever came of it.
  openOn(kA, u8("A近"));
  whenModalShown<frmWorkSpaceCreate>([](frmWorkSpaceCreate *d) {
    typeText(d->txtBatch, u8("新的"));
    clickOn(d->optCreateType[0]);
    clickOn(d->cmdOK);
  });
  clickButton("NewCata");
  EXPECT_EQ(shownTexts(), QStringList{u8("创建成功")});
  ASSERT_TRUE(w->node("W" + kA));
  w->node("W" + kA)->setExpanded(true);
  QTest::mouseClick(w->trvCata->viewport(), Qt::LeftButton, {},
                    w->trvCata->visualItemRect(w->node("W" + kA)).center());
  EXPECT_TRUE(w->node(u8("C新的")));
}

INSTANTIATE_TEST_SUITE_P(Backends, Dialogs, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
