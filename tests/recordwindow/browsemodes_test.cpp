// Browsing and editing in the record window, offscreen: the switch into the
// editor by the shown record's kind and status, the caption over load mode
// and edit state, listed records edited in windows of their own that hand
// their saves back, and a copy of the shown record as a new one.

#include "recordwindowtest.h"

#include "marc/recordbuffer.h"
#include "recordwindow/editor/editorgrid.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
using orvelt::ui::KeyedToolBar;

namespace {

typMarcRecord entry(int kind, const QString &title, const QString &flag = QStringLiteral("3"),
                    const QString &type = QStringLiteral("C")) {
  typMarcRecord r = wholeRecord(
      kind, {{"001", "N" + title}, {"200", "1 $a" + title}, {"701", " 0$a著者" + title}}, type);
  r.strUseFlag = flag;
  if (kind == MarcKindBiblio || kind == MarcKindAuthority) r.strMarcNo = "N" + title;
  r.strCataOper = "0007";
  r.strCataDate = "2024-05-06";
  return r;
}

bool enabled(const KeyedToolBar *bar, const char *key) {
  return bar->button(QString::fromLatin1(key))->isEnabled();
}
bool visible(const KeyedToolBar *bar, const char *key) {
  return bar->button(QString::fromLatin1(key))->isVisible();
}

class BrowseModes : public WindowTest {
 protected:
  // The record windows open now, in the order they were opened.
  QList<frmMarcBrowse *> windows() const {
    QList<frmMarcBrowse *> out;
    for (QMdiSubWindow *s : main->area->subWindowList(QMdiArea::CreationOrder))
      if (auto *w = qobject_cast<frmMarcBrowse *>(s->widget()); w && !w->blnClosing()) out << w;
    return out;
  }
};

TEST_F(BrowseModes, TheEditorOpensByTheShownRecordsKindAndStatus) {
  struct Case {
    const char *name;
    typMarcRecord record;
    bool save, uploadVisible, uploadEnabled;
  };
  const Case cases[] = {
      {"audited catalogue record", entry(0, "a", "4"), false, true, true},
      {"catalogue record", entry(0, "b", "3"), true, true, true},
      {"authority record", entry(2, "c", "3", "c"), true, false, false},
      {"USMARC authority record", entry(2, "d", "3", "u"), true, false, false},
      {"store record", entry(1, "e", " "), true, true, false},
      {"file record", entry(3, "f", " ", "U"), true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    frmMarcBrowse *w = open({c.record, entry(3, "other")});
    ASSERT_TRUE(w);
    ASSERT_EQ(w->m_iEditMode, 0);
    w->tbEditWindow->button("SimpleBM")->setValue(1);
    w->lsvCheckInfo->show();
    w->blnMARCPaste = true;
    w->tbBrowseWindow_ButtonClick("Modify");
    EXPECT_EQ(w->m_iEditMode, 1);
    EXPECT_FALSE(w->tbBrowseWindow->isVisibleTo(w));
    EXPECT_TRUE(w->tbEditWindow->isVisibleTo(w));
    EXPECT_EQ(w->tbEditWindow->button("SimpleBM")->value(), 0);
    EXPECT_FALSE(w->lsvCheckInfo->isVisibleTo(w));
    EXPECT_FALSE(w->blnMARCPaste);
    EXPECT_EQ(enabled(w->tbEditWindow, "Save"), c.save);
    EXPECT_TRUE(enabled(w->tbEditWindow, "Audit"));
    EXPECT_EQ(main->menu.value("mnuMarcEditSave"), c.save);
    EXPECT_TRUE(main->menu.value("mnuMarcEditAuditSave"));
    EXPECT_FALSE(w->m_bModified);
    EXPECT_TRUE(enabled(w->tbEditWindow, "Sort"));
    EXPECT_EQ(visible(w->tbEditWindow, "Upload"), c.uploadVisible);
    if (c.uploadVisible) {
      EXPECT_EQ(enabled(w->tbEditWindow, "Upload"), c.uploadEnabled);
    }
    typMarcRecord shown = c.record;
    subResetFieldCursor();
    EXPECT_EQ(w->editGrid().strGetGridData(2), strGetNextField(shown, "001"));
    EXPECT_EQ(w->vsfBM->palette().color(QPalette::Base), w->editGrid().stateColour());
    EXPECT_NE(w->editGrid().stateColour(), orvelt::editor::kBrowseColour);
  }
}

TEST_F(BrowseModes, TheCaptionOverLoadModeAndEditState) {
  struct Case {
    int mode;
    typMarcRecord first;
    const char *browse;  // after the counts caption; nullptr: the caption as loaded
    const char *edit;    // nullptr: unchanged
  };
  typMarcRecord z39 = entry(4, "z");
  const Case cases[] = {
      {0, entry(0, "a"), "", "本地 MARC编辑"},
      {1, entry(0, "a"), "-本地", "本地 MARC编辑"},
      {1, entry(2, "a", "3", "c"), "-本地", "本地 MARC编辑"},
      {1, z39, "-LC已编", "LC已编 MARC编辑"},
      {2, entry(3, "a"), nullptr, nullptr},
      {4, entry(3, "a"), "", "OrVelt数据中心 MARC编辑"},
      {5, entry(3, "a"), nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    frmMarcBrowse *w = open({c.first, entry(3, "b")}, 0, u8("【MARC】书目数据"), c.mode);
    ASSERT_TRUE(w);
    if (c.first.intKind == 4) {
      // The Z39.50 side names the target and the record in the first two columns.
      w->spdMarcLine->setTextMatrix(1, 1, "LC");
      w->spdMarcLine->setTextMatrix(1, 2, u8("已编"));
    }
    const QString counts = w->m_strBrowseCaption;
    w->MARC_Edit_ShowSrc();
    const QString loaded = w->windowTitle();
    EXPECT_EQ(loaded, c.browse ? counts + u8(c.browse) : loaded);
    w->tbBrowseWindow_ButtonClick("Modify");
    EXPECT_EQ(w->windowTitle(), c.edit ? u8(c.edit) : loaded);
    w->MARC_EDIT_ReturnBrowse();
    EXPECT_EQ(w->windowTitle(), loaded);
  }
}

TEST_F(BrowseModes, ModifyNewOpensTheSelectedRowsInOrderUpToTheWindowLimit) {
  QVector<typMarcRecord> e;
  for (const char *t : {"r1", "r2", "r3", "r4", "r5", "r6"}) e << entry(3, t);
  e[4] = entry(0, "r5");
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  // List view, rows 2 and 5 selected.
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  ASSERT_EQ(w->m_iMarcShowMode, 1);
  auto select = [w](QList<int> rows) {
    auto *sel = w->spdMarcLine->selectionModel();
    sel->clearSelection();
    for (int r : rows)
      sel->select(w->spdMarcLine->gridModel()->index(r - 1, 0),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  select({5, 2});
  w->tbBrowseWindow_ButtonClick("ModifyNew");
  QList<frmMarcBrowse *> opened = windows();
  ASSERT_EQ(opened.size(), 3);
  struct Expect {
    int parentNo;
    int kind;
    const char *title;
  };
  const Expect expected[] = {{1, 3, "文件 MARC编辑"}, {4, 0, "本地 MARC编辑"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    frmMarcBrowse *child = opened[i + 1];
    EXPECT_EQ(child->m_iLoadMode, 3);
    EXPECT_EQ(child->m_Parent, w);
    EXPECT_EQ(child->m_iParentNo, expected[i].parentNo);
    EXPECT_EQ(child->m_iMarcLibType, expected[i].kind);
    EXPECT_FALSE(child->blnMARCPaste);
    EXPECT_EQ(child->windowTitle(), u8(expected[i].title));
    EXPECT_EQ(child->m_arrMarc[0].strData, e[expected[i].parentNo].strData);
    EXPECT_EQ(child->m_iEditMode, 1);
  }

  // In list view the limit stops the rows after it; the first row is checked too.
  int asks = 0;
  main->maxWindowsReached = [&] { return ++asks > 2; };
  select({1, 3, 6});
  w->subEditInNewWindows();
  EXPECT_EQ(windows().size(), 3 + 1);
  EXPECT_EQ(windows().last()->m_iParentNo, 0);
  EXPECT_EQ(asks, 3);

  // In record view the shown row opens, at the limit too.
  main->maxWindowsReached = [] { return true; };
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  w->txtPointer->setText("4");
  w->subShowRecordAt(4);
  w->subEditInNewWindows();
  ASSERT_EQ(windows().size(), 5);
  EXPECT_EQ(windows().last()->m_iParentNo, 3);
}

TEST_F(BrowseModes, AChildsSaveUpdatesItsParentsRecordGridAndRow) {
  QVector<typMarcRecord> e = {entry(0, "c"), entry(0, "a"), entry(3, "b")};
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  // Sorted by the first column, so that rows and entries differ: Na Nc 文件.
  w->spdMarcLine->sort(1, Qt::AscendingOrder);
  w->subShowRecordAt(2);
  ASSERT_EQ(w->m_iCurMarc, 0);
  w->subOpenRecordInNewWindow(2);
  frmMarcBrowse *child = windows().last();
  ASSERT_NE(child, w);
  ASSERT_EQ(child->m_iParentNo, 0);

  // The child's save hands its record back.
  auto save = [&](frmMarcBrowse *from, const QString &title) {
    typMarcRecord r = from->m_arrMarc[0];
    intSetSubField(r, "200a", title);
    r.strUseFlag = "4";
    from->m_arrMarc[0] = r;
    g_typMarcBuf = r;
    ASSERT_TRUE(from->m_Parent);
    from->m_Parent->MARC_BROWSE_RefreshMe(from->m_iParentNo);
  };
  save(child, u8("改过的题名"));
  EXPECT_EQ(w->m_arrMarc[0].strUseFlag, "4");
  EXPECT_EQ(w->m_typCurMarc.strUseFlag, "4");
  EXPECT_NE(w->editGrid().strGetGridData(3).indexOf(u8("改过的题名")), -1);
  EXPECT_TRUE(w->txtMarcInfo->text().startsWith(u8("[ MARC 类型:CN ]")));
  // Row 2 shows entry 0 (after the sort) and says so; the others are as they were.
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 5), u8("改过的题名"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 2), strMarcStatusName("4"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 12), "1");
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, 12), "2");
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, 5), "");
  EXPECT_EQ(w->spdMarcLine->textMatrix(3, 5), "b");

  // A parent editing that record with unsaved edits keeps them.
  w->MARC_BROWSE_Edit();
  w->editGrid().subSetGridData(3, u8("正在编辑"));
  w->subSetEditToolState("Save", true);
  ASSERT_TRUE(w->m_bModified);
  ScriptedPrompter::instance().clear();
  save(child, u8("第二次保存"));
  EXPECT_EQ(asked().size(), 1);
  EXPECT_EQ(w->editGrid().strGetGridData(3), u8("正在编辑"));
  EXPECT_TRUE(w->m_bModified);
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 5), u8("第二次保存"));
  EXPECT_NE(w->m_arrMarc[0].strData.indexOf(u8("第二次保存")), -1);
  EXPECT_EQ(w->m_typCurMarc.strData.indexOf(u8("第二次保存")), -1);

  // Another record's hand-back leaves the shown one alone; a position
  // outside the list changes nothing.
  w->MARC_BROWSE_RefreshMe(7);
  w->MARC_BROWSE_RefreshMe(-1);
  EXPECT_EQ(w->editGrid().strGetGridData(3), u8("正在编辑"));

  // A parent closed before the child saves: the child has no parent left.
  w->m_bModified = false;
  w->CloseWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(child->m_Parent);
}

TEST_F(BrowseModes, ACopyAsNewHasNoNumberCataloguerDateOrStatus) {
  frmMarcBrowse *w = open({entry(0, "b"), entry(0, "a")});
  ASSERT_TRUE(w);
  w->spdMarcLine->sort(1, Qt::AscendingOrder);
  w->txtPointer->setText("1");
  w->subShowRecordAt(1);  // row 1 shows entry 1, "Na"
  ASSERT_EQ(w->m_iCurMarc, 1);
  w->subCopyAsNewInNewWindow();
  frmMarcBrowse *copy = windows().last();
  ASSERT_NE(copy, w);
  EXPECT_EQ(copy->windowTitle(), u8("复制新编"));
  EXPECT_EQ(copy->m_iLoadMode, 3);
  EXPECT_EQ(copy->m_iMarcLibType, 0);
  EXPECT_FALSE(copy->m_Parent);
  EXPECT_EQ(copy->m_iEditMode, 1);
  const typMarcRecord &r = copy->m_arrMarc[0];
  EXPECT_EQ(r.strData, w->m_arrMarc[1].strData);
  EXPECT_TRUE(r.strMarcNo.isEmpty());
  EXPECT_EQ(r.strCataOper, "    ");
  EXPECT_EQ(r.strCataDate, QString(10, u' '));
  EXPECT_EQ(r.strUseFlag, " ");
  // The window's own entry keeps them.
  EXPECT_EQ(w->m_arrMarc[1].strMarcNo, "Na");
  EXPECT_EQ(w->m_arrMarc[1].strCataOper, "0007");
}

TEST_F(BrowseModes, ADataCentreHitIsFetchedBeforeItsWindowOpens) {
  int downloads = 0;
  bool fails = false;
  rw::recordWindowHooks().downloadDataCentreMarc = [&](frmMarcBrowse &win, int index) {
    ++downloads;
    if (fails) return -1;
    typMarcRecord r = entry(MarcKindDataCentre, "dc");
    win.m_arrMarc[index] = r;
    return 0;
  };
  typMarcRecord hit;
  hit.intKind = MarcKindDataCentre;
  frmMarcBrowse *w = open({hit, hit, hit}, 0, u8("【MARC】OrVelt数据中心检索"), 4);
  ASSERT_TRUE(w);
  ASSERT_EQ(downloads, 1);  // the first, shown
  w->subOpenRecordInNewWindow(2);
  EXPECT_EQ(downloads, 2);
  frmMarcBrowse *child = windows().last();
  ASSERT_NE(child, w);
  EXPECT_EQ(child->windowTitle(), u8("OrVelt数据中心 MARC编辑"));
  EXPECT_EQ(child->m_arrMarc[0].strData, w->m_arrMarc[1].strData);
  // A fetched hit is not fetched again; one that cannot be fetched opens nothing.
  w->subOpenRecordInNewWindow(2);
  EXPECT_EQ(downloads, 2);
  fails = true;
  const int before = int(windows().size());
  w->subOpenRecordInNewWindow(3);
  EXPECT_EQ(downloads, 3);
  EXPECT_EQ(int(windows().size()), before);
}

}  // namespace
