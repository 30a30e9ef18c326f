// The edit toolbar: its buttons' commands, the Fn menu's function keys at
// the last edit, the upload to the default target, the switching of the
// edit tools with their twins in the main window's menu, and simple
// cataloguing on and off.

#include "editorfixture.h"
#include "editwindowfixture.h"

#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "common/settingsregistry.h"
#include "marc/cataparam.h"

using namespace edittest;
namespace rw = orvelt::recordwindow;

namespace {

const marctest::Fields kBook = {{"001", "0000000001"},
                                {"010", "  $a7-5013-0001-1"},
                                {"101", "0 $achi"},
                                {"200", u8("1 $a图书馆学$f作者")},
                                {"210", u8("  $a北京$c出版社")}};
constexpr int k200 = FirstFieldRow + 3;

class EditToolbar : public EditWindowTest {
 public:
  void SetUp() override {
    EditWindowTest::SetUp();
    uploads.clear();
    rw::recordWindowHooks().uploadCalis = [this](frmMarcBrowse &, const QString &p) {
      uploads << p;
    };
    saved[0] = orvelt::settings().value("BM_Z3950_Upload0");
    saved[1] = orvelt::settings().value("BM_Z3950_Upload1");
  }
  void TearDown() override {
    orvelt::settings().set("BM_Z3950_Upload0", saved[0]);
    orvelt::settings().set("BM_Z3950_Upload1", saved[1]);
    EditWindowTest::TearDown();
  }
  bool enabled(const char *key) const {
    const auto *b = w->tbEditWindow->button(QString::fromLatin1(key));
    return b && b->isEnabled();
  }
  QStringList uploads;
  QVariant saved[2];
};

TEST_F(EditToolbar, UploadGoesToTheDefaultTargetOfTheRecordsFormat) {
  struct Case {
    const char *what;
    const char *type;
    const char *upload0, *upload1;
    const char *uploaded;  // "" none
    bool warned;
  };
  const Case cases[] = {
      {"CNMARC to its target", "C", "h/1/cn/u/p/", "h/1/us/u/p/", "h/1/cn/u/p/", false},
      {"USMARC to its target", "U", "h/1/cn/u/p/", "h/1/us/u/p/", "h/1/us/u/p/", false},
      {"CNMARC without its target", "C", "", "h/1/us/u/p/", "", true},
      {"an authority record never", "c", "h/1/cn/u/p/", "h/1/us/u/p/", "", false},
      {"a USMARC authority record never", "u", "h/1/cn/u/p/", "h/1/us/u/p/", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    orvelt::settings().set("BM_Z3950_Upload0", QString::fromLatin1(c.upload0));
    orvelt::settings().set("BM_Z3950_Upload1", QString::fromLatin1(c.upload1));
    uploads.clear();
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(editOn(kBook, c.type));
    w->tbEditWindow_ButtonClick("Upload");
    EXPECT_EQ(uploads.join(""), c.uploaded);
    EXPECT_EQ(asked().contains(u8("默认上载服务器未设置")), c.warned)
        << asked().join("|").toStdString();
    w->close();
  }
}

TEST_F(EditToolbar, TheFnMenuRunsTheKeyWhereTheLastEditEnded) {
  ASSERT_TRUE(editOn(kBook));
  // No cell edited yet: nothing.
  w->mnuFnClick(2);
  EXPECT_TRUE(calls.isEmpty());
  // Editing row 5, column 3 with the caret at 7, then a cell without an
  // editor (001).
  OGridCellEdit *e = enter(k200, ColData);
  ASSERT_TRUE(e);
  e->setCursorPosition(7);
  enter(FirstFieldRow, ColData);
  ASSERT_FALSE(editor());
  ASSERT_EQ(w->m_iEditRow, 5);
  ASSERT_EQ(w->m_iEditCol, 3);
  ASSERT_EQ(w->m_iEditSelStart, 7);
  // The item of the toolbar's own Fn menu: F2 there.
  auto *fn = w->tbEditWindow->button("Fn");
  ASSERT_TRUE(fn && fn->menuItem("mnuF2"));
  fn->menuItem("mnuF2")->action->trigger();
  QApplication::processEvents();
  EXPECT_EQ(calls, QStringList{u8("pinyin 作者")});
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->row(), k200);
  EXPECT_EQ(editor()->col(), ColData);
  EXPECT_EQ(cell(k200), u8("$a图书馆学$f作者$FZhong Guo"));
  // By name, as the main window calls it: F4 copies $a.
  enter(k200, ColData)->setCursorPosition(3);
  enter(FirstFieldRow, ColData);
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "mnuFnClick", Q_ARG(int, 4)));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u8("图书馆学"));
  // A cell still being edited is where the caret is: F4 copies from it.
  enter(FirstFieldRow + 1, ColData);
  w->mnuFnClick(4);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "7-5013-0001-1");
}

// As a person works it: typing in a cell, then the Fn button's arrow and an
// item of the menu it pops up, chosen with the keyboard. The click ends the
// edit; the key runs where it ended.
TEST_F(EditToolbar, TheFnDropDownRunsTheChosenKeyWhereTheEditEnded) {
  ASSERT_TRUE(editOn(kBook));
  QWidget *top = w->window();
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QWidget *fnWidget = w->tbEditWindow->widgetForAction(w->tbEditWindow->button("Fn")->action());
  auto *fn = qobject_cast<QToolButton *>(fnWidget);
  ASSERT_TRUE(fn && fn->isEnabled() && fn->isVisible());
  // The caret at a data position in row k200, then the item.
  auto choose = [&](int caret, const char *item) {
    enter(k200, ColInd);
    OGridCellEdit *e = enter(k200, ColData);
    if (!e) return QStringList{"<no editor>"};
    e->widget()->setFocus();
    e->setCursorPosition(caret);
    QStringList shown;
    QTimer::singleShot(0, [&] {
      auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction *a : menu->actions()) {
        shown << a->objectName();
        if (a->objectName() == QLatin1String(item)) menu->setActiveAction(a);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    // The arrow at the button's right edge opens the menu.
    QTest::mouseClick(fn, Qt::LeftButton, {}, QPoint(fn->width() - 3, fn->height() / 2));
    QApplication::processEvents();
    return shown;
  };
  enter(k200, ColData)->setCursorPosition(4);
  type("x");
  ASSERT_EQ(cell(k200), u8("$a图书x馆学$f作者"));
  // F4 selects and copies the subfield the caret was in.
  QGuiApplication::clipboard()->clear();
  const QStringList items = choose(4, "mnuF4");
  ASSERT_EQ(items.size(), 12);
  EXPECT_EQ(items.first(), "mnuF1");
  EXPECT_EQ(items.last(), "mnuF12");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u8("图书x馆学"));
  // F2 writes the pinyin of that subfield after it.
  choose(3, "mnuF2");
  EXPECT_EQ(calls, QStringList{u8("pinyin 图书x馆学")});
  EXPECT_EQ(cell(k200), u8("$a图书x馆学$AZhong Guo$f作者"));
  // F9 converts the subfield the caret is in: here $f.
  calls.clear();
  choose(int(u8("$a图书x馆学$AZhong Guo$f").size()) + 1, "mnuF9");
  EXPECT_EQ(calls, QStringList{u8("tc 作者")});
  EXPECT_EQ(cell(k200), u8("$a图书x馆学$AZhong Guo$f國國"));
  // F7 adds the record to a work space.
  calls.clear();
  choose(3, "mnuF7");
  EXPECT_EQ(calls, QStringList{"F7"});
}

TEST_F(EditToolbar, TheMenuTwinsFollowTheButtonsOnlyWhileEditing) {
  ASSERT_TRUE(editOn(kBook));
  w->MARC_EDIT_ReturnBrowse();
  ASSERT_EQ(w->m_iEditMode, 0);
  w->subSetEditToolState("", true);
  for (const char *key : {"Sort", "Insert", "Delete", "Check", "Authority", "Back2Browse"})
    EXPECT_TRUE(enabled(key)) << key;
  for (const char *item : {"mnuMarcEditSortField", "mnuMarcEditGotoField", "mnuMarcEditInsertField",
                           "mnuMarcEditDeleteField", "mnuMarcEditCheckMarc", "mnuMarcEditCrit",
                           "mnuMarcEditSelField", "mnuMarcEditPasteMarc"})
    EXPECT_FALSE(main->menu.value(item)) << item;
  // Editing, they follow.
  w->MARC_BROWSE_Edit();
  for (const char *item :
       {"mnuMarcEditSortField", "mnuMarcEditCheckMarc", "mnuMarcEditSelField", "mnuMarcEditSave"})
    EXPECT_TRUE(main->menu.value(item)) << item;
  // Save sets the unsaved-edit mark; the move's SaveEditBrowse does not.
  w->m_bModified = false;
  w->subSetEditToolState("SaveEditBrowse", true);
  EXPECT_FALSE(w->m_bModified);
  w->subSetEditToolState("Save", true);
  EXPECT_TRUE(w->m_bModified);
  w->subSetEditToolState("AuditEditBrowse", false);
  EXPECT_TRUE(w->m_bModified);
  EXPECT_FALSE(enabled("Audit"));
  EXPECT_FALSE(main->menu.value("mnuMarcEditAuditSave"));
}

TEST_F(EditToolbar, APoolRecordIsNotUploaded) {
  ASSERT_TRUE(editOn(kBook, "C", MarcKindAcqPool));
  w->subSetEditToolState("", true);
  EXPECT_FALSE(enabled("Upload"));
  EXPECT_TRUE(enabled("Sort"));
  w->close();
  ASSERT_TRUE(editOn(kBook, "C", MarcKindBiblio));
  w->subSetEditToolState("", true);
  EXPECT_TRUE(enabled("Upload"));
}

TEST_F(EditToolbar, ButtonsReachTheirCommands) {
  ASSERT_TRUE(editOn(kBook));
  QStringList hooks;
  rw::recordWindowHooks().z39AutoSearch = [&](frmMarcBrowse &) { hooks << "Z39Auto"; };
  rw::recordWindowHooks().showAttachments = [&](frmMarcBrowse &) { hooks << "Attachment"; };
  rw::recordWindowHooks().holdingsKeyDown = [&](frmMarcBrowse &, int key, int shift) {
    hooks << QStringLiteral("holdings %1 %2").arg(key).arg(shift);
  };
  for (const char *key : {"Z39Auto", "Attachment", "AddItem", "DelItem", "Fn", "NumPointer"})
    w->tbEditWindow_ButtonClick(key);
  EXPECT_EQ(hooks, (QStringList{"Z39Auto", "Attachment", "holdings 45 0", "holdings 46 0"}));
  // Insert puts an empty row under the current one and edits its tag.
  enter(k200, ColData);
  const int rows = w->editGrid().rows();
  w->tbEditWindow_ButtonClick("Insert");
  EXPECT_EQ(w->editGrid().rows(), rows + 1);
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->row(), k200 + 1);
  // Delete takes the marked rows.
  w->editGrid().subMarkGridRow(k200 + 1);
  w->tbEditWindow_ButtonClick("Delete");
  EXPECT_EQ(w->editGrid().rows(), rows);
  // While the record list slides, only Slide and Project are taken.
  w->tmrSlide->start(100000);
  w->tbEditWindow_ButtonClick("Z39Auto");
  w->tmrSlide->stop();
  EXPECT_EQ(hooks.size(), 4);
}

// The simple-cataloguing list of CNMARC books for one test.
class SimpleListScope {
 public:
  explicit SimpleListScope(std::initializer_list<std::pair<const char *, const char *>> items)
      : m_count(g_intSimpleMarcCount[0]) {
    for (int i = 0; i < SimpleMarcItems; ++i) m_items[i] = g_arrSimpleMarc[0][0][i];
    int i = 0;
    for (const auto &[prompt, spec] : items) {
      g_arrSimpleMarc[0][0][i].strPrompt = u8(prompt);
      g_arrSimpleMarc[0][0][i].strSpec = QString::fromLatin1(spec);
      ++i;
    }
    g_intSimpleMarcCount[0] = short(items.size());
  }
  ~SimpleListScope() {
    for (int i = 0; i < SimpleMarcItems; ++i) g_arrSimpleMarc[0][0][i] = m_items[i];
    g_intSimpleMarcCount[0] = m_count;
  }

 private:
  typSimpleMarcItem m_items[SimpleMarcItems];
  short m_count;
};

TEST_F(EditToolbar, SimpleCataloguingShowsPromptsAndWritesTheValuesBack) {
  SimpleListScope list({{"ISBN", "010a"}, {"价格", "010d"}, {"正题名", "200a"}, {"丛编", "225a"}});
  ASSERT_TRUE(editOn(kBook));
  auto *simple = w->tbEditWindow->button("SimpleBM");
  ASSERT_TRUE(simple);
  simple->setValue(1);
  w->tbEditWindow_ButtonClick("SimpleBM");
  ASSERT_EQ(w->m_iEditMode, 2);
  EXPECT_TRUE(w->vsfBM->isColHidden(ColTag));
  EXPECT_TRUE(w->vsfBM->isColHidden(ColInd));
  ASSERT_EQ(w->vsfBM->rows(), 5);
  EXPECT_EQ(w->vsfBM->textMatrix(1, ColName), u8("ISBN[简]"));
  EXPECT_EQ(cell(1), "7-5013-0001-1");
  EXPECT_EQ(cell(2), "");  // no $d
  EXPECT_EQ(cell(3), u8("图书馆学"));
  for (const char *key : {"Sort", "Insert", "Delete", "Check", "Save", "Audit", "Upload"})
    EXPECT_FALSE(enabled(key)) << key;
  // Typing is free, in the data column only.
  OGridCellEdit *e = enter(2, ColData);
  ASSERT_TRUE(e);
  type("25\\");
  enter(4, ColData);
  type("X");
  enter(3, ColData)->setSelection(0, 4);
  key(Qt::Key_Delete);  // emptied: the record keeps its title
  enter(1, ColData);
  // Released: the values are in the record, the full grid is back.
  simple->setValue(0);
  w->tbEditWindow_ButtonClick("SimpleBM");
  EXPECT_EQ(w->m_iEditMode, 1);
  EXPECT_FALSE(w->vsfBM->isColHidden(ColTag));
  EXPECT_EQ(
      editortest::allRows(w->editGrid()),
      (QStringList{"001||0000000001", "010|  |$a7-5013-0001-1$d25\\", "101|0 |$achi",
                   u8("200|1 |$a图书馆学$f作者"), u8("210|  |$a北京$c出版社"), "225|  |$aX"}));
  EXPECT_TRUE(enabled("Save"));
  EXPECT_FALSE(enabled("Audit"));
  EXPECT_TRUE(w->m_bModified);
}

TEST_F(EditToolbar, ReleasingSimpleCataloguingOnAnAuditedRecordEnablesOnlyAudit) {
  SimpleListScope list({{"正题名", "200a"}});
  ASSERT_TRUE(editOn(kBook, "C", MarcKindBiblio, "4"));
  auto *simple = w->tbEditWindow->button("SimpleBM");
  simple->setValue(1);
  w->tbEditWindow_ButtonClick("SimpleBM");
  EXPECT_FALSE(enabled("Audit"));
  w->subExitSimpleBM();
  EXPECT_EQ(simple->value(), 0);
  EXPECT_EQ(w->m_iEditMode, 1);
  EXPECT_FALSE(enabled("Save"));
  EXPECT_TRUE(enabled("Audit"));
}

// The grid holds prompts in simple cataloguing: what would take it for the
// record says so, or takes the record with the typed values.
TEST_F(EditToolbar, InSimpleCataloguingTheGridIsNotTakenForTheRecord) {
  SimpleListScope list({{"正题名", "200a"}, {"丛编", "225a"}});
  ASSERT_TRUE(editOn(kBook));
  orvelt::settings().set("BM_Z3950_Upload0", QStringLiteral("h/1/cn/u/p/"));
  auto *simple = w->tbEditWindow->button("SimpleBM");
  simple->setValue(1);
  w->tbEditWindow_ButtonClick("SimpleBM");
  enter(2, ColData);
  type("S");
  enter(1, ColData);
  const int rows = w->vsfBM->rows();
  const QString refused = u8("简单编目状态下不能进行此操作，请先退出简单编目。");
  typMarcRecord r;
  // A save's rebuild with its stamps is refused; a build gives the record.
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(w->intGridToRecord(r, 0), -1);
  EXPECT_EQ(w->intGridToRecordUnicode(r, 1), -1);
  EXPECT_EQ(w->intGridToRecord(r, 1), 0);
  EXPECT_EQ(dollars(strGetNextField(r, "225")), "  $aS");
  EXPECT_EQ(w->MARC_EDIT_bCheck(0), -1);
  w->Upload_CALIS("h/1/cn/u/p/");
  w->MARC_EDIT_iCopyClipboard();
  w->MARC_EDIT_InsertFieldBlank();
  w->MARC_EDIT_Sort();
  w->GoNextEdit();
  w->MARC_EDIT_ReturnBrowse();
  EXPECT_EQ(asked().count(refused), 9);
  EXPECT_TRUE(uploads.isEmpty());
  EXPECT_EQ(w->vsfBM->rows(), rows);
  EXPECT_EQ(w->m_iEditMode, 2);
  // The function keys that work on fields do nothing.
  enter(1, ColData);
  for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F11, Qt::Key_F12}) key(k);
  EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
