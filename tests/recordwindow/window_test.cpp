// The record window offscreen on records that need no database (file and
// Z39.50 entries): its toolbars as their tables give them, the two views,
// the list's hidden entry numbers, the buttons by kind, the settings it
// sizes itself by, and closing while its list is being filled.

#include "recordwindowtest.h"

#include <QTimer>

#include <cmath>

#include "common/ui/formhelpers.h"
#include "recordwindow/browserules.h"
#include "recordwindow/layout.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/toolbartables.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
using orvelt::ui::KeyedToolBar;

namespace {

// A file record with a title, numbered in its 001.
typMarcRecord fileRecord(const QString &title, int kind = MarcKindFile) {
  // The 001 is the letter F followed by the title, so a grid text such as "FT05" tells which
  // record is being shown.
  return wholeRecord(kind, {{"001", "F" + title}, {"200", "1 $a" + title}, {"700", " 0$aAuthor"}});
}

// Titles are padded to two digits, T01, T02 and so on. The record titled T07 is entry 6 of the
// vector and stands in list row 7.
QVector<typMarcRecord> fileRecords(int n) {
  QVector<typMarcRecord> out;
  for (int i = 1; i <= n; ++i) out << fileRecord(QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0')));
  return out;
}

// Reads the keys back from the band itself, in button order, so the result can be compared with
// the order of a table.
QStringList bandKeys(const KeyedToolBar &bar) {
  QStringList keys;
  for (const auto *b : bar.currentBand()->buttons()) keys << b->key();
  return keys;
}

// The key has to name a button of the bar, since the result of the lookup is used directly.
bool visible(const KeyedToolBar *bar, const char *key) {
  return bar->button(QString::fromLatin1(key))->isVisible();
}
bool enabled(const KeyedToolBar *bar, const char *key) {
  return bar->button(QString::fromLatin1(key))->isEnabled();
}

using RecordWindow = WindowTest;

// Each table is walked once and every entry compared with the button of the same key. The keys of
// the shown entries are gathered on the way, so that the order of the whole band can be checked
// afterwards.
TEST_F(RecordWindow, ToolbarsAreBuiltFromTheirTables) {
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  struct Bar {
    KeyedToolBar *bar;
    const std::vector<rw::ToolItemDef> &items;
    QLineEdit *box;
  };
  // Some browse buttons have a second text, which is used as their tip in place of the caption.
  // The caption itself still comes from the item table, and the edit toolbar takes no second text.
  QHash<QString, QString> second;
  for (const auto &t : rw::browseSecondTexts()) second.insert(t.key, u8(t.text));
  for (const Bar &b : {Bar{w->tbEditWindow, rw::editToolbarItems(), w->txtPointerEdit},
                       Bar{w->tbBrowseWindow, rw::browseToolbarItems(), w->txtPointer}}) {
    SCOPED_TRACE(b.bar->objectName().toStdString());
    QStringList shown;
    for (const rw::ToolItemDef &d : b.items) {
      SCOPED_TRACE(d.key);
      const auto *button = b.bar->button(d.key);
      // A key without a button ends the test here, because the lines below dereference it.
      ASSERT_TRUE(button);
      EXPECT_EQ(button->style(), d.style);
      EXPECT_EQ(button->caption(), u8(d.text));
      const bool browse = b.bar == w->tbBrowseWindow;
      const QString tip = browse && second.contains(d.key) ? second[d.key] : u8(d.text);
      // A greyed copy button says why after its own tip.
      const QString key = QString::fromLatin1(d.key);
      if ((key == "AddItem" || key == "DelItem") && !button->action()->isEnabled())
        EXPECT_TRUE(button->toolTip().startsWith(tip + u8("："))) << button->toolTip().toStdString();
      else
        EXPECT_EQ(button->toolTip(), tip);
      EXPECT_EQ(button->picture(), QString::fromLatin1(d.picture));
      // An empty picture name means a button without an icon. The test reads the first character,
      // so the name may be empty but not null.
      if (*d.picture) {
        EXPECT_TRUE(w->ilsMain.contains(d.picture));
        EXPECT_FALSE(w->ilsMain.icon(d.picture).isNull());
        EXPECT_FALSE(button->action()->icon().isNull());
      }
      // An item that is not shown still has its button, which can be found by key, but it is left
      // out of the bar's actions and of the band.
      if (d.shown) shown << d.key;
      EXPECT_EQ(b.bar->actions().contains(button->action()), d.shown);
    }
    EXPECT_EQ(bandKeys(*b.bar), shown);
    EXPECT_EQ(b.bar->currentBand()->key(), b.bar->objectName());
    // The position box sits inside the NumPointer button, so the button has to have the fixed
    // width given for it.
    const auto *holder = b.bar->button("NumPointer");
    EXPECT_EQ(holder->hostedControl(), b.box);
    EXPECT_EQ(holder->width(), rw::kNumPointerWidth);
    EXPECT_EQ(b.box->text(), "1");
    EXPECT_EQ(b.box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  }
  // The edit toolbar's menus, in order.
  QHash<QString, QStringList> menus;
  // The hash gives the buttons in no fixed order, but the keys under one button are appended in
  // table order, and that order is what the loop below compares.
  for (const rw::ToolMenuDef &m : rw::editToolbarMenus()) menus[m.button] << m.key;
  for (auto it = menus.begin(); it != menus.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const auto *button = w->tbEditWindow->button(it.key());
    QStringList keys;
    for (const auto &item : button->menuItems()) keys << item->key;
    EXPECT_EQ(keys, it.value());
  }
  // Indexing the hash with an unknown button would give an empty list, so the size also shows that
  // the table has this menu.
  EXPECT_EQ(menus["Fn"].size(), 12);
  EXPECT_EQ(w->tbEditWindow->button("Fn")->menuItem("mnuF9")->caption, u8("F9  简体->繁体"));
  EXPECT_EQ(w->tbEditWindow->button("Upload")->menuItem("mnuUpload3")->caption, " ");
  // Loaded: the browse toolbar shows, the edit toolbar does not.
  EXPECT_TRUE(w->tbBrowseWindow->isVisible());
  EXPECT_FALSE(w->tbEditWindow->isVisible());
  // Print and CallNoCheck appear in the list view, and the window opens in the record view.
  for (const char *key : {"Stop", "Print", "CallNoCheck", "GetFullMarc"})
    EXPECT_FALSE(visible(w->tbBrowseWindow, key)) << key;
}

// Opens on row 1, switches to the list, makes row 5 current and switches back. The pointer boxes,
// the current index and the grid must then agree on the same record.
TEST_F(RecordWindow, OpensInRecordViewOnItsFirstRowAndSwitchesViews) {
  frmMarcBrowse *w = open(fileRecords(25));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), u8("【MARC】书目数据(记录数 - 25)"));
  EXPECT_EQ(w->m_strBrowseCaption, w->windowTitle());
  EXPECT_FALSE(w->m_bLoadFailed);
  EXPECT_EQ(w->m_iMarcShowMode, 0);
  EXPECT_EQ(w->m_iEditMode, 0);
  EXPECT_EQ(w->txtPointer->text(), "1");
  EXPECT_EQ(w->m_iCurMarc, 0);
  EXPECT_FALSE(w->spdMarcLine->isVisible());
  EXPECT_TRUE(w->vsfBM->isVisible());
  // Grid row 2 holds the 001, so its data identifies the record in the grid.
  EXPECT_EQ(w->editGrid().varGetGridTag(2), "001");
  EXPECT_EQ(w->editGrid().strGetGridData(2), "FT01");
  EXPECT_EQ(w->m_typCurMarc.strData, w->m_arrMarc[0].strData);
  EXPECT_TRUE(w->txtMarcInfo->text().startsWith(u8("[ MARC 类型:CN ]")));
  EXPECT_EQ(g_frmCurMarc, w);
  EXPECT_EQ(g_frmCallerMarc, w);
  // The list was written: the file marker, titles, the hidden numbers.
  EXPECT_EQ(w->spdMarcLine->rows(), 26);
  // Row 0 holds the headings, so 25 records need 26 rows, and record n stands in row n until the
  // list is sorted.
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, 5), u8("题名"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(7, 1), u8("文件"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(7, 5), "T07");
  EXPECT_EQ(w->spdMarcLine->textMatrix(7, 12), "7");
  // The hidden columns hold the two parts of the call number used for sorting (10 and 11) and the
  // entry's number, counted from 1 (12).
  for (int c : {10, 11, 12}) EXPECT_TRUE(w->spdMarcLine->isColHidden(c)) << c;

  // These buttons belong to the record view and disappear together in the list view. Print and
  // CallNoCheck do the opposite, so they are checked on their own.
  const char *const navigation[] = {"Home",   "Prev",     "NumPointer", "Next",
                                    "End",    "Delete",   "Off",        "Project",
                                    "Modify", "FindSame", "AddItem",    "DelItem"};
  for (const char *key : navigation) EXPECT_TRUE(visible(w->tbBrowseWindow, key)) << key;
  EXPECT_FALSE(visible(w->tbBrowseWindow, "Print"));

  // List view: the list in front, its buttons, no navigation.
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  // Mode 1 is the list view and mode 0 the record view. The same command switches in both
  // directions.
  EXPECT_EQ(w->m_iMarcShowMode, 1);
  EXPECT_TRUE(w->spdMarcLine->isVisible());
  EXPECT_TRUE(visible(w->tbBrowseWindow, "Print"));
  EXPECT_TRUE(visible(w->tbBrowseWindow, "CallNoCheck"));
  for (const char *key : navigation) EXPECT_FALSE(visible(w->tbBrowseWindow, key)) << key;
  EXPECT_FALSE(w->txtPointer->isVisible());

  // Back to the record view on the list's active row.
  w->spdMarcLine->setCurrentCell(5, 5);
  // Row 5 becomes position 5 in both pointer boxes, which count from 1, while m_iCurMarc counts
  // from 0 and becomes 4.
  w->MARC_BROWSE_ChangeMarcBrowseMode();
  EXPECT_EQ(w->m_iMarcShowMode, 0);
  EXPECT_EQ(w->txtPointer->text(), "5");
  EXPECT_EQ(w->txtPointerEdit->text(), "5");
  EXPECT_EQ(w->m_iCurMarc, 4);
  EXPECT_EQ(w->editGrid().strGetGridData(2), "FT05");
  EXPECT_FALSE(w->spdMarcLine->isVisible());
}

// The record array keeps its order when the grid is sorted, so a row number no longer gives the
// array index. The hidden number in column 12 moves with its row and is what leads back to the
// entry.
TEST_F(RecordWindow, AfterASortAPositionShowsTheRecordOfItsRowsHiddenNumber) {
  QVector<typMarcRecord> e;
  for (const char *t : {"b", "d", "a", "e", "c"}) e << fileRecord(t);
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  w->spdMarcLine->sort(5, Qt::AscendingOrder);
  QStringList titles, numbers;
  for (int r = 1; r <= 5; ++r) {
    titles << w->spdMarcLine->textMatrix(r, 5);
    numbers << w->spdMarcLine->textMatrix(r, 12);
  }
  ASSERT_EQ(titles, QStringList({"a", "b", "c", "d", "e"}));
  // The entries went in as b, d, a, e, c. Title a was entry 3 and now stands in row 1, b was entry
  // 1 and stands in row 2, and so on.
  EXPECT_EQ(numbers, QStringList({"3", "1", "5", "2", "4"}));
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    w->subShowRecordAt(row);
    // The hidden number counts from 1 and the index from 0: row 1 carries 3, which is index 2, the
    // record whose 001 is "Fa".
    EXPECT_EQ(w->m_iCurMarc, numbers[row - 1].toInt() - 1);
    EXPECT_EQ(w->editGrid().strGetGridData(2), "F" + titles[row - 1]);
  }
  // A row out of range, or one not written yet, shows nothing else.
  w->subShowRecordAt(9);
  // A hidden number of 0 marks a row as not written, so there is no entry to be found through it.
  w->spdMarcLine->setTextMatrix(2, 12, "0");
  w->subShowRecordAt(2);
  // The loop ended on row 5, whose hidden number 4 gives index 3. Neither call after it may move
  // the window from there.
  EXPECT_EQ(w->m_iCurMarc, 3);
}

TEST_F(RecordWindow, ASecondFillWritesOnlyTheRowsAddedSince) {
  frmMarcBrowse *w = open(fileRecords(3));
  ASSERT_TRUE(w);
  // No fill would write this text, so finding it again shows that the row was passed over.
  w->spdMarcLine->setTextMatrix(2, 5, "kept as it is");
  w->m_arrMarc << fileRecord("N1") << fileRecord("N2");
  w->m_arrMarcDeleted << false << false;
  // The record array, the deleted flags and the total have to grow together, and the grid needs
  // one row more than the total for its headings: 6 rows for 5 records.
  w->m_iMarcTotalNum = 5;
  w->spdMarcLine->setRows(6);
  // The zero marks the row as still to be written. Rows 1 to 3 keep their numbers, and the fill
  // leaves them alone.
  w->spdMarcLine->setTextMatrix(4, 12, "0");
  w->spdMarcLine->setTextMatrix(5, 12, "0");
  w->subFillListRows();
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 5), "kept as it is");
  EXPECT_EQ(w->spdMarcLine->textMatrix(4, 5), "N1");
  EXPECT_EQ(w->spdMarcLine->textMatrix(5, 5), "N2");
  EXPECT_EQ(w->spdMarcLine->textMatrix(5, 12), "5");
}

TEST_F(RecordWindow, RowsSetAgainReadAsNotWrittenUntilTheNextFillWritesThem) {
  frmMarcBrowse *w = open(fileRecords(3));
  ASSERT_TRUE(w);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  // Taken before the cell is overwritten, to compare with what the next fill writes.
  const QString second = g.textMatrix(2, 5);
  g.setTextMatrix(2, 5, "kept until written");
  w->m_arrMarc << fileRecord("N1") << fileRecord("N2");
  w->m_arrMarcDeleted << false << false;
  w->m_iMarcTotalNum = 5;
  // Unlike setting the grid's row count directly, this puts the hidden number of every row back to
  // 0, old rows included, but leaves the other texts in place.
  w->subSetListRows(5);
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(g.textMatrix(r, 12), "0") << r;
  EXPECT_EQ(g.textMatrix(2, 5), "kept until written");
  EXPECT_EQ(g.textMatrix(4, 5), "");
  w->subFillListRows();
  // Row 2 had been marked as not written too, so this time the fill replaces the text put there by
  // hand.
  EXPECT_EQ(g.textMatrix(2, 5), second);
  EXPECT_EQ(g.textMatrix(4, 5), "N1");
  EXPECT_EQ(g.textMatrix(5, 12), "5");
}

TEST_F(RecordWindow, ButtonsFollowTheKindOfTheRecordShown) {
  // A load-mode-1 window: file-like Z39.50 entries of targets 0 and 1.
  QVector<typMarcRecord> e = {fileRecord("f"), fileRecord("z0", 4), fileRecord("z1", 5)};
  e[2].intResultPos = 41000;  // past 16 bits
  frmMarcBrowse *w = open(e, 0, u8("【MARC】书目数据"), 1);
  ASSERT_TRUE(w);
  // The stored caption stays without the source; only the window title carries it.
  EXPECT_EQ(w->m_strBrowseCaption, u8("【MARC】书目数据(3 = 0 + 0)"));
  // Browsing, the caption names the source of the shown row.
  EXPECT_EQ(w->windowTitle(), u8("【MARC】书目数据(3 = 0 + 0)-文件"));
  struct Case {
    int row;
    bool getFull;
    int target;
  };
  // For these entries the target is the kind less 4: kind 4 gives target 0 and kind 5 target 1. A
  // file entry has no target, shown as -1, and offers no full record.
  for (const Case &c : {Case{1, false, -1}, Case{2, true, 0}, Case{3, true, 1}}) {
    SCOPED_TRACE(c.row);
    w->subShowRecordAt(c.row);
    for (const char *key : {"Off", "CallNoCheck", "Delete"})
      EXPECT_FALSE(enabled(w->tbBrowseWindow, key)) << key;
    EXPECT_FALSE(enabled(w->tbBrowseWindow, "Project"));
    EXPECT_FALSE(enabled(w->tbEditWindow, "Project"));
    EXPECT_EQ(visible(w->tbBrowseWindow, "GetFullMarc"), c.getFull);
    EXPECT_EQ(w->intZ39TargetOf(w->m_typCurMarc), c.target);
    EXPECT_FALSE(w->spdProject->isVisible());
    EXPECT_TRUE(g_strStatusText.isEmpty());
  }
  // Held in a signed 16-bit number the position would have become 41000 - 65536 = -24536.
  EXPECT_EQ(w->m_typCurMarc.intResultPos, 41000);

  // In a data-centre window kind 5 is a data-centre hit: fetched when shown,
  // and no full record to ask a Z39.50 target for.
  int downloads = 0;
  // The hook puts the record into the window's own array and returns 0 for success. The window
  // then takes the record from there.
  rw::recordWindowHooks().downloadDataCentreMarc = [&](frmMarcBrowse &win, int index) {
    ++downloads;
    typMarcRecord r = fileRecord("dc", MarcKindDataCentre);
    win.m_arrMarc[index] = r;
    return 0;
  };
  typMarcRecord hit;
  // The hits carry no data, which is why the window has to fetch one before it can show it.
  hit.intKind = MarcKindDataCentre;
  frmMarcBrowse *dc = open({hit, hit}, 0, u8("【MARC】OrVelt数据中心检索"), 4);
  ASSERT_TRUE(dc);
  // Opening shows the first row, so one hit is fetched. The second stays as it is until it is
  // shown.
  EXPECT_EQ(downloads, 1);
  EXPECT_TRUE(dc->blnIsDataCentreEntry(dc->m_typCurMarc));
  EXPECT_EQ(dc->intZ39TargetOf(dc->m_typCurMarc), -1);
  EXPECT_FALSE(visible(dc->tbBrowseWindow, "GetFullMarc"));
  EXPECT_EQ(dc->editGrid().strGetGridData(2), "Fdc");
  // Entry 0 now has its data in the array, so showing it again needs no download.
  dc->subShowRecordAt(1);
  EXPECT_EQ(downloads, 1);  // read once
}

TEST_F(RecordWindow, StoreAndAuthorityWindowsKeepTheirButtonsOffAfterEveryViewSwitch) {
  struct Case {
    int kind;
    bool modify, del, findSame;
  };
  // The kind here is the window's: 1 for the store, 2 for authorities, 0 for the catalogue.
  for (const Case &c :
       {Case{1, false, false, false}, Case{2, true, false, false}, Case{0, true, false, true}}) {
    SCOPED_TRACE(c.kind);
    // All three windows list the same file records, so differences between the buttons can only
    // come from the window's kind.
    orvelt::recordwindow::recordWindowHooks().loaders[0] = fixtureLoader(fileRecords(2));
    orvelt::ui::RecordWindowRequest r;
    r.title = u8("【MARC】套录数据");
    r.kind = c.kind;
    auto *w = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
    ASSERT_TRUE(w);
    // Three switches from the record view lead to the list, back to the record and to the list
    // again, so the buttons are checked after a switch in either direction.
    for (int i = 0; i < 3; ++i) {
      w->MARC_BROWSE_ChangeMarcBrowseMode();
      // Delete is off for a file record in any window.
      EXPECT_EQ(enabled(w->tbBrowseWindow, "Modify"), c.modify);
      EXPECT_EQ(enabled(w->tbBrowseWindow, "Delete"), c.del);
      EXPECT_EQ(enabled(w->tbBrowseWindow, "FindSame"), c.findSame);
    }
  }
}

TEST_F(RecordWindow, AFailedOrUnknownLoadLeavesTheWindowOpenAndEmpty) {
  struct Case {
    int mode;
    bool message;
  };
  // Load mode 0 over an empty result lists nothing and says nothing.
  for (const Case &c : {Case{0, false}, Case{5, true}, Case{7, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.mode);
    // The prompter is one shared instance. Without this the message of mode 5 would be counted
    // again for modes 7 and -1.
    ScriptedPrompter::instance().clear();
    orvelt::ui::RecordWindowRequest r;
    r.title = u8("【MARC】书目数据");
    r.loadMode = c.mode;
    auto *w = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
    // A failed load still gives a window back. Null is the answer for a window closed during its
    // load, as in the last test.
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->m_bLoadFailed);
    EXPECT_EQ(w->m_iMarcTotalNum, 0);
    EXPECT_EQ(w->m_iMarcShowMode, 0);
    EXPECT_FALSE(w->spdMarcLine->isVisible());
    // A loader not built says so; a mode none has says nothing.
    EXPECT_EQ(asked().size(), c.message ? 1 : 0);
  }
}

TEST_F(RecordWindow, CommandsAreReachedByNameAndAMissingOneDoesNothing) {
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  // invokeMethod finds a method by its name and argument types at run time and returns false when
  // there is none. Renaming a command or changing its parameters therefore breaks such callers
  // without a compile error.
  EXPECT_TRUE(QMetaObject::invokeMethod(w, "MARC_BROWSE_ChangeMarcBrowseMode"));
  EXPECT_EQ(w->m_iMarcShowMode, 1);
  EXPECT_TRUE(QMetaObject::invokeMethod(w, "MARC_BROWSE_ShowProject", Q_ARG(bool, true)));
  EXPECT_TRUE(QMetaObject::invokeMethod(w, "CheckCreateItem"));
  EXPECT_TRUE(QMetaObject::invokeMethod(w, "InitForm"));
  EXPECT_FALSE(QMetaObject::invokeMethod(w, "MARC_BROWSE_NoSuchCommand"));
  // An unknown property would read as 0, so the 2 shows that the name is really found.
  EXPECT_EQ(w->property("m_iMarcTotalNum").toInt(), 2);
  EXPECT_EQ(w->property("m_iMarcShowMode").toInt(), 0);
  // findChild goes by object name, so each control has to carry its member's name as its object
  // name.
  EXPECT_EQ(w->findChild<QWidget *>("spdMarcLine"), w->spdMarcLine);
  EXPECT_EQ(w->findChild<KeyedToolBar *>("tbEditWindow"), w->tbEditWindow);
}

TEST_F(RecordWindow, SizesComeFromTheSettingsWithinTheirLimits) {
  // 150 is over the limit and comes out as 120, 30 is taken as it is, and a text that is no number
  // gives way to a default width.
  orvelt::saveSetting("Settings", "CallNoWidth", "150");
  orvelt::saveSetting("Settings", "TitleWidth", "30");
  orvelt::saveSetting("Settings", "PubWidth", "narrow");
  orvelt::saveSetting("Settings", "MarcWindowWidth", "3000");
  orvelt::saveSetting("Settings", "MarcWindowHeight", "2000");
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  EXPECT_NEAR(w->colWidthChars(4), 120, 0.5);
  EXPECT_NEAR(w->colWidthChars(5), 30, 0.5);
  EXPECT_NEAR(w->colWidthChars(6), 14, 0.5);
  EXPECT_NEAR(w->colWidthChars(7), 14, 0.5);
  EXPECT_NEAR(w->colWidthChars(8), 13.5, 0.5);
  // 4000 x 3000 at load, then at least 9000 x 5000 once shown.
  auto whole = [](int twips) {
    // A window's size is a whole number of pixels, so the expected twips go through the same
    // rounding before they are compared.
    return orvelt::ui::pixelsToTwips(orvelt::ui::twipsToPixels(twips));
  };
  EXPECT_EQ(w->outerWidthTwips(), whole(9000));
  EXPECT_EQ(w->outerHeightTwips(), whole(5000));

  // A maximised window keeps its size when it is set up.
  w->outerWindow()->showMaximized();
  // Lets the maximising take effect before the size is read.
  QApplication::processEvents();
  const QSize maximised = w->outerWindow()->size();
  // If the set-up resized a maximised window, this new width would show in it. It is also the
  // width the next window opens with.
  orvelt::saveSetting("Settings", "MarcWindowWidth", "13000");
  w->subInitWindowControls();
  EXPECT_TRUE(w->outerWindow()->isMaximized());
  EXPECT_EQ(w->outerWindow()->size(), maximised);

  // The saved size, when not maximised.
  w->outerWindow()->showNormal();
  orvelt::saveSetting("Settings", "MarcWindowHeight", "8000");
  frmMarcBrowse *other = open(fileRecords(1));
  ASSERT_TRUE(other);
  // The saved size applies only to a window that is not maximised, so the comparisons below depend
  // on this.
  ASSERT_FALSE(other->outerWindow()->isMaximized());
  EXPECT_EQ(other->outerWidthTwips(), whole(13000));
  EXPECT_EQ(other->outerHeightTwips(), whole(8000));
}

TEST_F(RecordWindow, TheSplitterIsPlacedOnTheWindow) {
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  // At set-up the place is worked out from the client height; after the reset to 0 below it comes
  // from the outer height.
  EXPECT_EQ(w->m_iSplitTop, rw::splitTopAtSetUp(w->clientHeightTwips()));
  w->m_iSplitTop = 0;
  w->subArrangeLayout();
  // A splitter place of 0 counts as not set, and arranging the layout then puts it at two thirds
  // of the outer height, rounded to the nearest twip: 5000 would give 3333.
  EXPECT_EQ(w->m_iSplitTop, int(std::nearbyint(w->outerHeightTwips() * 2.0 / 3.0)));
  EXPECT_FALSE(w->picSplit->isVisible());
  // The grid below the toolbar and the information line, to the bottom.
  EXPECT_EQ(w->vsfBM->y(), w->picMarcInfo->y() + w->picMarcInfo->height());
  EXPECT_EQ(w->vsfBM->y() + w->vsfBM->height(), w->height());
  // The list begins at the top of the information line, not below it as the record grid does,
  // because that line belongs to the record view.
  EXPECT_EQ(w->spdMarcLine->geometry().top(), w->picMarcInfo->y());
}

TEST_F(RecordWindow, ActivationReportsTheRecordAndSwitchesTheMenus) {
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  g_strStatusText = "0000000001";
  // Both globals start with values that are wrong for this window, so only the activation can have
  // put them right.
  g_frmCurMarc = nullptr;
  w->Form_Activate();
  EXPECT_TRUE(g_strStatusText.isEmpty());  // a file record is not the current record
  EXPECT_EQ(g_frmCurMarc, w);
  EXPECT_TRUE(main->menu.value("mnuMarcBrowse"));
  // Browsing: the edit items of the main window stay off.
  EXPECT_FALSE(main->menu.value("mnuMarcEditSave", true));
  // The default of true makes the check fail when no state was recorded, so the item must have
  // been switched off expressly.
  EXPECT_FALSE(main->menu.value("mnuMarcEditPasteMarc", true));
}

// The area activates a new window as it shows it, before the window has
// loaded; the window's activation comes once the load is done, so that the
// main window's MARC menu works on a window just opened.
TEST_F(RecordWindow, ANewWindowIsActivatedOnceLoaded) {
  // With the entry removed, value() gives false until an activation during the opening records the
  // item again.
  main->menu.remove("mnuMarcBrowse");
  g_frmCurMarc = nullptr;
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  EXPECT_EQ(g_frmCurMarc, w);
  EXPECT_TRUE(main->menu.value("mnuMarcBrowse"));
}

TEST_F(RecordWindow, EditToolsAndTheirMenuTwinsSwitchTogether) {
  // Two records: a window of one would open its editor at once.
  frmMarcBrowse *w = open(fileRecords(2));
  ASSERT_TRUE(w);
  KeyedToolBar *e = w->tbEditWindow;
  // Outside the editor: the buttons follow, the menu items stay off.
  w->subSetEditToolState("", true);
  // The empty key stands for a group of edit tools, Sort and Back2Browse among them.
  EXPECT_TRUE(enabled(e, "Sort"));
  EXPECT_TRUE(enabled(e, "Back2Browse"));
  EXPECT_FALSE(main->menu.value("mnuMarcEditSortField", true));
  EXPECT_FALSE(enabled(e, "Upload"));  // a file record uploads nothing

  // Setting the edit mode and a catalogue kind by hand gives the two conditions missing above: the
  // menu items follow their buttons only in the editor, and Upload needs a record that is not a
  // file record.
  w->m_iEditMode = 1;
  w->m_typCurMarc.intKind = MarcKindBiblio;
  w->subSetEditToolState("", true);
  EXPECT_TRUE(enabled(e, "Upload"));
  for (const char *item : {"mnuMarcEditSortField", "mnuMarcEditGotoField", "mnuMarcEditCrit",
                           "mnuMarcEditSelField", "mnuMarcEditPasteMarc"})
    EXPECT_TRUE(main->menu.value(item)) << item;

  // Save and Audit carry the unsaved-edit flag; the moves between records do not.
  w->m_bModified = false;
  w->subSetEditToolState("Save", true);
  EXPECT_TRUE(w->m_bModified);
  EXPECT_TRUE(main->menu.value("mnuMarcEditSave"));
  w->subSetEditToolState("SaveEditBrowse", false);
  // The button and its menu item are off, but the flag is still set from the call with "Save".
  // Moving between records must not make an unsaved edit look saved.
  EXPECT_TRUE(w->m_bModified);
  EXPECT_FALSE(enabled(e, "Save"));
  EXPECT_FALSE(main->menu.value("mnuMarcEditSave", true));
  w->subSetEditToolState("Audit", false);
  EXPECT_FALSE(w->m_bModified);
  // The empty key leaves Save and Audit alone.
  w->subSetEditToolState("AuditEditBrowse", true);
  w->subSetEditToolState("", false);
  EXPECT_TRUE(enabled(e, "Audit"));
  EXPECT_FALSE(enabled(e, "Sort"));
  // The copy buttons by key; other keys change nothing.
  w->subSetEditToolState("AddItem", true);
  EXPECT_TRUE(enabled(e, "AddItem"));
  w->subSetEditToolState("NoSuchKey", false);
  EXPECT_TRUE(enabled(e, "AddItem"));
}

TEST_F(RecordWindow, AFullRecordIsAskedOfTheTargetThatDeliveredIt) {
  QVector<typMarcRecord> e = {fileRecord("a", 4), fileRecord("b", 6)};
  // Kind 6 belongs to target 2. The position 33000 has to reach the request unchanged.
  e[1].intResultPos = 33000;
  frmMarcBrowse *w = open(e, 0, u8("【MARC】书目数据"), 1);
  ASSERT_TRUE(w);
  w->subShowRecordAt(2);
  QList<std::pair<int, int>> asks;
  rw::recordWindowHooks().requestFullMarc = [&](frmMarcBrowse &, int target, int pos) {
    asks.append({target, pos});
    return true;
  };
  w->subGetFullMarc();
  ASSERT_EQ(asks.size(), 1);
  EXPECT_EQ(asks[0], std::make_pair(2, 33000));
  // Because the hook reported the request as made, the window notes which entry and target it
  // waits for, switches the button off against a second request and starts the timer.
  EXPECT_TRUE(w->m_bFullMarcPending);
  EXPECT_EQ(w->m_iFullMarcIndex, 1);
  EXPECT_EQ(w->m_iFullMarcTarget, 2);
  EXPECT_FALSE(enabled(w->tbBrowseWindow, "GetFullMarc"));
  EXPECT_TRUE(w->tmrCalisDown->isActive());
  EXPECT_EQ(w->tmrCalisDown->interval(), 15000);  // the default time-out
  // The time-out says so and gives the button back.
  w->tmrCalisDown_Timer();
  // The timer's handler was called directly, so the test does not wait out the 15 seconds.
  EXPECT_FALSE(w->tmrCalisDown->isActive());
  EXPECT_TRUE(enabled(w->tbBrowseWindow, "GetFullMarc"));
  EXPECT_EQ(asked().last(), u8("下载超时!"));

  // A request that could not be made is not waited for.
  rw::resetRecordWindowHooks();
  ScriptedPrompter::instance().clear();
  // With the hooks reset no request goes out. The window then gives one message and must not start
  // waiting, or the button would stay off until the time-out.
  w->subGetFullMarc();
  EXPECT_FALSE(w->m_bFullMarcPending);
  EXPECT_FALSE(w->tmrCalisDown->isActive());
  EXPECT_TRUE(enabled(w->tbBrowseWindow, "GetFullMarc"));
  EXPECT_EQ(asked().size(), 1);
}

TEST_F(RecordWindow, CountsAndPositionsGoPast16Bits) {
  // 33000 is past 32767, the largest signed 16-bit number. All entries but the last are alike, so
  // reading "Flast" shows that the last position was reached.
  QVector<typMarcRecord> many(33000, fileRecord("x"));
  many[32999] = fileRecord("last");
  frmMarcBrowse *w = open(many);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->m_iMarcTotalNum, 33000);
  EXPECT_EQ(w->windowTitle(), u8("【MARC】书目数据(记录数 - 33000)"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(33000, 12), "33000");
  w->subShowRecordAt(33000);
  EXPECT_EQ(w->m_iCurMarc, 32999);
  EXPECT_EQ(w->editGrid().strGetGridData(2), "Flast");
}

// The loader queues the closing of its own window and then starts a long fill. The fill lets
// events through, so the close arrives in the middle of it, and the fill has to stop without
// touching a window that is gone.
TEST_F(RecordWindow, AWindowClosedWhileItsListIsFilledStopsTheFill) {
  const QVector<typMarcRecord> many(20000, fileRecord("x"));
  struct Seen {
    bool loaderReturned = false;
    bool windowLeft = false;
    int rowsWritten = -1;
  };
  // The hook keeps its own share of the results, so they stay valid however long the hook remains
  // registered.
  auto seen = std::make_shared<Seen>();
  rw::recordWindowHooks().loaders[2] = [many, seen](frmMarcBrowse &w) {
    // Closed by whatever runs while the fill lets events through.
    QTimer::singleShot(0, &w, [&w] {
      // A QPointer turns null when its widget is deleted, so it can still be tested after the
      // unload.
      QPointer<QWidget> me(&w);
      subUnloadForm(me);
    });
    // The window may be deleted during the fill, so it may be read afterwards only when this
    // pointer is not null.
    QPointer<frmMarcBrowse> self(&w);
    const int n = fixtureLoader(many)(w);
    seen->loaderReturned = true;
    seen->windowLeft = self && !self->blnClosing();
    if (self) {
      // Rows not reached still have 0 in the hidden column, so counting the others gives how far
      // the fill came.
      int written = 0;
      for (int r = 1; r < w.spdMarcLine->rows(); ++r)
        if (w.spdMarcLine->textMatrix(r, 12) != "0") ++written;
      seen->rowsWritten = written;
    }
    return n;
  };
  orvelt::ui::RecordWindowRequest r;
  r.title = u8("【MARC】文件-big.iso");
  r.loadMode = 2;
  EXPECT_EQ(orvelt::recordwindow::openRecordWindow(r), nullptr);
  EXPECT_TRUE(seen->loaderReturned);
  EXPECT_FALSE(seen->windowLeft);
  // The count stays at -1 when the window was already deleted as the loader returned, and then
  // there is nothing to compare.
  if (seen->rowsWritten >= 0) {
    EXPECT_LT(seen->rowsWritten, 20000);
  }
  // Objects given to deleteLater wait for the event loop. Sending these events now removes the
  // closed window before the area's list is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->area->subWindowList().isEmpty());
}

}  // namespace
