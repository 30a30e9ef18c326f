// The record window on records stored in the suite database, on SQLite and
// on PostgreSQL: catalogue hits listed from their summary rows and read when
// shown, store and authority entries read by the list, the buttons by kind,
// the copy buttons, the holdings panel's room, and records that cannot be
// read.

#include "recordwindowtest.h"

#include "marc/holdings906.h"
#include "marc/marcedit.h"
#include "marc/recordbuffer.h"
#include "recordwindow/layout.h"

#include <cmath>

using namespace rwtest;
namespace rw = orvelt::recordwindow;
using orvelt::ui::KeyedToolBar;

namespace {

bool enabled(const KeyedToolBar *bar, const char *key) {
  return bar->button(QString::fromLatin1(key))->isEnabled();
}

QVector<typMarcRecord> catalogueEntries(const QStringList &numbers) {
  QVector<typMarcRecord> e;
  for (const QString &n : numbers) e << numberOnly(MarcKindBiblio, n);
  return e;
}

using RecordWindowDb = WindowDbTest;

TEST_P(RecordWindowDb, TwentyFiveHitsOpenInRecordViewOnTheFirst) {
  QStringList numbers;
  for (int i = 1; i <= 25; ++i)
    numbers << store(0, u8("题名%1").arg(i), QStringLiteral("I247.5/%1").arg(i));
  loadHitList(numbers);
  frmMarcBrowse *w = open(catalogueEntries(numbers));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), u8("【MARC】书目数据(记录数 - 25)"));
  EXPECT_EQ(w->m_iMarcShowMode, 0);
  EXPECT_EQ(w->txtPointer->text(), "1");
  EXPECT_EQ(w->m_iCurMarc, 0);
  // The first record was read and shown; the others wait until shown.
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, numbers[0]);
  EXPECT_GT(w->m_typCurMarc.intFieldCount, 3);
  EXPECT_EQ(w->editGrid().varGetGridTag(2), "001");
  for (int i = 1; i < 25; ++i) EXPECT_TRUE(w->m_arrMarc[i].strData.trimmed().isEmpty()) << i;
  EXPECT_TRUE(main->statuses.contains("0:" + numbers[0]));
  EXPECT_EQ(g_strStatusText, numbers[0]);
  // The rows come from the summary rows, with the call number's sort keys.
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  EXPECT_EQ(g.textMatrix(12, 1), numbers[11]);
  EXPECT_EQ(g.textMatrix(12, 2), u8("已编"));
  EXPECT_EQ(g.textMatrix(12, 3), u8("CN:") + strDocTypeName("01"));
  EXPECT_EQ(g.textMatrix(12, 4), "I247.5/12");
  EXPECT_TRUE(g.textMatrix(12, 5).startsWith(u8("题名12"))) << g.textMatrix(12, 5).toStdString();
  EXPECT_EQ(g.textMatrix(12, 6), u8("王五"));
  EXPECT_EQ(g.textMatrix(12, 9), "2001");
  EXPECT_EQ(g.textMatrix(12, 10), "I247.5/");
  EXPECT_EQ(g.textMatrix(12, 11), "12");
  EXPECT_EQ(g.textMatrix(12, 12), "12");
  // The catalogue record shown: holdings may open, the buttons are on.
  for (const char *key : {"Project", "Off", "CallNoCheck", "Delete", "Modify", "FindSame"})
    EXPECT_TRUE(enabled(w->tbBrowseWindow, key)) << key;

  // A record shown later is read then.
  w->subShowRecordAt(20);
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, numbers[19]);
  EXPECT_FALSE(w->m_arrMarc[19].strData.trimmed().isEmpty());
  EXPECT_EQ(w->editGrid().strGetGridData(2), numbers[19]);
}

TEST_P(RecordWindowDb, ListRowsWrittenWhenFirstReadReadAsRowsWrittenAtTheFill) {
  QStringList numbers;
  for (int i = 1; i <= 40; ++i)
    numbers << store(0, u8("题名%1").arg(i), QStringLiteral("I247.5/%1").arg(i));
  loadHitList(numbers);
  // Enough rows that some are still unread once the window is open: each
  // record listed 30 times over.
  QStringList listed;
  for (int i = 0; i < 1200; ++i) listed << numbers[i % 40];
  frmMarcBrowse *w = open(catalogueEntries(listed));
  ASSERT_TRUE(w);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  ASSERT_TRUE(g.gridModel()->rowDeferred(1050));
  // The columns were fitted to the rows a screen shows: rows far below
  // were not written for it.
  EXPECT_TRUE(g.gridModel()->rowDeferred(500));
  EXPECT_GT(g.gridModel()->deferredRowCount(), 900);
  auto rowTexts = [&](int r) {
    QStringList t;
    for (int c = 0; c < g.cols(); ++c) t << g.textMatrix(r, c);
    return t;
  };
  // A row never shown reads as a row written now, and leaves the call
  // number's parts split last as they were.
  g_strCallNoClass = QStringLiteral("kept");
  g_dblCallNoSerial = 7;
  const QStringList unread = rowTexts(1050);
  EXPECT_EQ(g_strCallNoClass, "kept");
  EXPECT_EQ(g_dblCallNoSerial, 7);
  EXPECT_EQ(unread.mid(0, 3), QStringList({"1050", numbers[9], u8("已编")}));
  EXPECT_EQ(unread.mid(9), QStringList({"2001", "I247.5/", "10", "1050"}));
  w->subRefreshListRow(1050, 1049);
  EXPECT_EQ(rowTexts(1050), unread);

  // Another window saves the sixth record with a new title: its row shows
  // it; the same record's rows not read yet keep what they were filled with.
  w->subShowRecordAt(6);
  typMarcRecord saved = w->m_arrMarc[5];
  ASSERT_EQ(intSetSubField(saved, "200a", u8("新题名")), 0);
  g_typMarcBuf = saved;
  ASSERT_TRUE(g.gridModel()->rowDeferred(1046));
  w->MARC_BROWSE_RefreshMe(5);
  EXPECT_TRUE(g.textMatrix(6, 5).startsWith(u8("新题名"))) << g.textMatrix(6, 5).toStdString();
  EXPECT_TRUE(g.textMatrix(1046, 5).startsWith(u8("题名6"))) << g.textMatrix(1046, 5).toStdString();
  EXPECT_EQ(g.textMatrix(1046, 12), "1046");

  // Sorted, every row takes its place by the texts it was filled with.
  g.sort(5, Qt::AscendingOrder);
  EXPECT_EQ(g.gridModel()->deferredRowCount(), 0);
  EXPECT_TRUE(g.textMatrix(1, 5).startsWith(u8("新题名"))) << g.textMatrix(1, 5).toStdString();
  EXPECT_TRUE(g.textMatrix(2, 5).startsWith(u8("题名1"))) << g.textMatrix(2, 5).toStdString();
}

TEST_P(RecordWindowDb, AWindowWhoseFirstRecordIsAnAuthorityListsAuthorityColumns) {
  const QString au = store(2, u8("图书馆学"));
  const QString bib = store(0, u8("目录学"));
  loadHitList({bib});
  typMarcRecord file = wholeRecord(MarcKindFile, {{"200", u8("1 $a文件题名")}});
  file.strLeader[6] = u'm';
  frmMarcBrowse *w =
      open({numberOnly(MarcKindAuthority, au), numberOnly(MarcKindBiblio, bib), file}, 1,
           u8("【MARC】规范记录"), 0, 2);
  ASSERT_TRUE(w);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  EXPECT_EQ(g.cols(), 9);
  EXPECT_EQ(g.textMatrix(0, 1), u8("规范记录号"));
  EXPECT_EQ(g.textMatrix(0, 5), u8("规范词"));
  EXPECT_EQ(g.textMatrix(0, 7), u8("相关参照词"));
  EXPECT_TRUE(g.isColHidden(8));
  // The authority read by the list, its heading and class number.
  EXPECT_EQ(g.textMatrix(1, 1), au);
  EXPECT_FALSE(w->m_arrMarc[0].strData.trimmed().isEmpty());
  EXPECT_NE(g.textMatrix(1, 5).indexOf(u8("图书馆学")), -1);
  EXPECT_EQ(g.textMatrix(1, 4), "G250");
  // Every other row in the same columns, whatever its kind.
  EXPECT_EQ(g.textMatrix(2, 1), bib);
  EXPECT_EQ(g.textMatrix(2, 4), "");
  EXPECT_EQ(g.textMatrix(3, 1), u8("文件"));
  EXPECT_EQ(g.textMatrix(3, 3), "m");
  EXPECT_EQ(g.textMatrix(3, 8), "3");
  // An authority window offers no duplicate check.
  EXPECT_FALSE(enabled(w->tbBrowseWindow, "FindSame"));
}

TEST_P(RecordWindowDb, ButtonsAndHoldingsFollowEachRecordsKind) {
  const QString bib = store(0, u8("甲"));
  const QString pool = store(1, u8("乙"));
  const QString au = store(2, u8("丙"));
  loadHitList({bib});
  int holdingsShown = 0;
  rw::recordWindowHooks().showItemInfo = [&](frmMarcBrowse &win, const QString &no) {
    EXPECT_EQ(no, bib);
    ++holdingsShown;
    win.spdProject->setRows(3);
  };
  frmMarcBrowse *w = open({numberOnly(0, bib), numberOnly(1, pool), numberOnly(2, au),
                           wholeRecord(MarcKindFile, {{"200", "1 $aF"}}), numberOnly(0, bib)});
  ASSERT_TRUE(w);
  w->m_arrMarcDeleted[4] = true;
  // Store and authority entries were read by the list.
  EXPECT_EQ(w->spdMarcLine->textMatrix(2, 1), u8("套录"));
  EXPECT_EQ(w->spdMarcLine->textMatrix(3, 1), au);

  w->MARC_BROWSE_ShowProject(true);
  EXPECT_TRUE(w->spdProject->isVisible());
  EXPECT_EQ(holdingsShown, 1);
  struct Case {
    int row;
    bool project, off, callNo, del, holdings;
  };
  const Case cases[] = {
      {2, false, false, false, true, false},  {3, false, false, false, true, false},
      {4, false, false, false, false, false}, {1, true, true, true, true, true},
      {5, true, true, true, false, true},  // deleted in this window: Delete stays off
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    w->subShowRecordAt(c.row);
    EXPECT_EQ(enabled(w->tbBrowseWindow, "Project"), c.project);
    EXPECT_EQ(enabled(w->tbEditWindow, "Project"), c.project);
    EXPECT_EQ(enabled(w->tbBrowseWindow, "Off"), c.off);
    EXPECT_EQ(enabled(w->tbBrowseWindow, "CallNoCheck"), c.callNo);
    EXPECT_EQ(enabled(w->tbBrowseWindow, "Delete"), c.del);
    EXPECT_EQ(w->spdProject->isVisible(), c.holdings);
    EXPECT_EQ(g_strStatusText, c.project ? bib : QString());
  }
  EXPECT_EQ(holdingsShown, 3);
}

TEST_P(RecordWindowDb, CopyButtonsNeedThePanelRetroModeAndACatalogueRecord) {
  const QString bib = store(0, u8("甲"));
  loadHitList({bib});
  frmMarcBrowse *w = open({numberOnly(0, bib), wholeRecord(MarcKindFile, {{"200", "1 $aF"}})});
  ASSERT_TRUE(w);
  for (int row : {1, 2})
    for (bool retro : {false, true})
      for (bool panel : {false, true}) {
        SCOPED_TRACE(testing::Message() << row << retro << panel);
        g_blnRetroMode = retro;
        w->subShowRecordAt(1);
        w->MARC_BROWSE_ShowProject(panel);
        w->subShowRecordAt(row);
        w->CheckCreateItem();
        const bool on = row == 1 && retro && panel;
        // A greyed button's tip says why.
        const char *why = row != 1 ? "只有书目记录有复本"
                          : !retro ? "请先在“文件”菜单中勾选“回溯状态”"
                          : !panel ? "请先打开业务窗口（Ctrl+P）"
                                   : "";
        for (KeyedToolBar *bar : {w->tbBrowseWindow, w->tbEditWindow}) {
          EXPECT_EQ(enabled(bar, "AddItem"), on);
          EXPECT_EQ(enabled(bar, "DelItem"), on);
          const QString plain = bar == w->tbBrowseWindow ? u8("添加复本") : u8("添加复本(Ins...)");
          EXPECT_EQ(bar->button("AddItem")->toolTip(), on ? plain : plain + u8("：") + u8(why));
        }
      }
  // A toggle on a record that is not the catalogue's changes nothing.
  w->subShowRecordAt(1);
  w->MARC_BROWSE_ShowProject(true);
  w->subShowRecordAt(2);
  w->MARC_BROWSE_ShowProject(false);
  EXPECT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  EXPECT_EQ(w->tbBrowseWindow->button("Project")->value(), 1);
}

TEST_P(RecordWindowDb, TheHoldingsPanelTakesItsRoomFromEitherSide) {
  const QString bib = store(0, u8("甲"));
  loadHitList({bib});
  int rows = 0;
  QList<std::pair<int, int>> clicks;
  rw::recordWindowHooks().showItemInfo = [&](frmMarcBrowse &win, const QString &) {
    win.spdProject->setRows(rows + 1);
  };
  rw::recordWindowHooks().holdingsClick = [&](frmMarcBrowse &, int col, int row) {
    clicks.append({col, row});
  };
  frmMarcBrowse *w = open({numberOnly(0, bib)});
  ASSERT_TRUE(w);
  const int h = w->outerHeightTwips();
  // The layout keeps 800 below the splitter when the client is too low for it.
  auto laidOut = [w](int top) {
    const int client = w->clientHeightTwips();
    return client - top - orvelt::ui::pixelsToTwips(w->picSplit->height()) < rw::kPanelMinTwips
               ? client - rw::kPanelMinTwips
               : top;
  };
  for (int n : {0, 3}) {
    SCOPED_TRACE(n);
    rows = n;
    clicks.clear();
    w->MARC_BROWSE_ShowProject(false);
    w->MARC_BROWSE_ShowProject(true);
    const double header = w->spdProject->rowHeight(0) / 20.0;
    const double row = n > 0 ? w->spdProject->rowHeight(1) / 20.0 : header;
    const int expected = rw::splitTopForBrowsePanel(h, header, row, n);
    EXPECT_GE(expected, int(h * 2 / 3));
    EXPECT_EQ(w->m_iSplitTop, laidOut(expected));
    EXPECT_EQ(clicks.size(), n > 0 ? 1 : 0);
    EXPECT_TRUE(w->picSplit->isVisible());
  }
  rows = 12;
  w->MARC_EDIT_ShowProject(true);
  EXPECT_EQ(w->m_iSplitTop, laidOut(int(std::nearbyint(std::min(h - 4800.0, h / 2.0)))));
  EXPECT_EQ(w->tbBrowseWindow->button("Project")->value(), 1);
  EXPECT_TRUE(w->spdProject->isVisible());
  w->MARC_EDIT_ShowProject(false);
  EXPECT_FALSE(w->spdProject->isVisible());
  EXPECT_EQ(w->tbBrowseWindow->button("Project")->value(), 0);
}

TEST_P(RecordWindowDb, ARecordThatCannotBeReadStaysUnreadAndIsNotEdited) {
  const QString good = store(0, u8("甲"));
  loadHitList({good});
  frmMarcBrowse *w = open({numberOnly(0, good), numberOnly(0, "0000009999")});
  ASSERT_TRUE(w);
  EXPECT_TRUE(enabled(w->tbBrowseWindow, "Modify"));
  ScriptedPrompter::instance().clear();
  w->subShowRecordAt(2);
  EXPECT_EQ(asked(), QStringList(u8("无法读取MARC记录 0000009999")));
  EXPECT_TRUE(w->m_bCurUnread);
  EXPECT_TRUE(w->m_arrMarc[1].strData.trimmed().isEmpty());
  EXPECT_EQ(w->m_arrMarc[1].strMarcNo, "0000009999");
  EXPECT_FALSE(enabled(w->tbBrowseWindow, "Modify"));
  // Reached while editing, it cannot be saved either.
  w->m_iEditMode = 1;
  for (const char *key : {"SaveEditBrowse", "AuditEditBrowse", "Save", "Audit"})
    w->subSetEditToolState(key, true);
  EXPECT_FALSE(enabled(w->tbEditWindow, "Save"));
  EXPECT_FALSE(enabled(w->tbEditWindow, "Audit"));
  EXPECT_FALSE(w->m_bModified);
  w->m_iEditMode = 0;
  // Showing it again tries again; a readable record gives Modify back.
  w->subShowRecordAt(2);
  EXPECT_EQ(asked().size(), 2);
  w->subShowRecordAt(1);
  EXPECT_FALSE(w->m_bCurUnread);
  EXPECT_TRUE(enabled(w->tbBrowseWindow, "Modify"));
}

TEST_P(RecordWindowDb, TheWindowKeepsItsOwnSummaryRowsWhenTheNextSearchComes) {
  const QString a = store(0, u8("甲")), b = store(0, u8("乙")), c = store(0, u8("丙"));
  const QString other = store(0, u8("别的"));
  loadHitList({a, b, c});
  rw::recordWindowHooks().loaders[0] = [&](frmMarcBrowse &w) {
    w.subSetListColumns(0);
    w.m_arrMarc = catalogueEntries({a});
    w.m_arrMarcDeleted = {false};
    w.m_iMarcTotalNum = 1;
    w.subSetListRows(1);
    w.subFillListRows();
    // Another window's search while this one fills its list.
    loadHitList({other});
    w.m_arrMarc << numberOnly(0, b) << numberOnly(0, c);
    w.m_arrMarcDeleted << false << false;
    w.m_iMarcTotalNum = 3;
    w.spdMarcLine->setRows(4);
    w.spdMarcLine->setTextMatrix(2, 12, "0");
    w.spdMarcLine->setTextMatrix(3, 12, "0");
    w.subFillListRows();
    return 3;
  };
  orvelt::ui::RecordWindowRequest r;
  r.title = u8("【MARC】书目数据");
  auto *w = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->spdMarcLine->textMatrix(2, 5).startsWith(u8("乙")));
  EXPECT_TRUE(w->spdMarcLine->textMatrix(3, 5).startsWith(u8("丙")));
  EXPECT_EQ(g_arrHitList.first().strMarcNo, other);
}

TEST_P(RecordWindowDb, ARecordsRowComesFromItsFirstSummaryRow) {
  const QString a = store(0, u8("甲")), b = store(0, u8("乙"));
  loadHitList({a, b});
  // The same number again further on, and an entry with no summary row.
  typMarcListRow later = g_arrHitList[g_arrHitList[0].strMarcNo == b ? 0 : 1];
  later.strTitle = u8("后来的");
  g_arrHitList.insert(g_arrHitList.size() - 1, later);
  frmMarcBrowse *w = open(catalogueEntries({a, b, "0000009999", b}));
  ASSERT_TRUE(w);
  orvelt::ui::OGrid &g = *w->spdMarcLine;
  EXPECT_TRUE(g.textMatrix(2, 5).startsWith(u8("乙"))) << g.textMatrix(2, 5).toStdString();
  EXPECT_TRUE(g.textMatrix(4, 5).startsWith(u8("乙"))) << g.textMatrix(4, 5).toStdString();
  EXPECT_EQ(g.textMatrix(3, 1), "0000009999");
  EXPECT_EQ(g.textMatrix(3, 5), "");
  EXPECT_EQ(g.textMatrix(3, 12), "3");
}

TEST_P(RecordWindowDb, ReadingEveryRecordMarksTheListLoaded) {
  QStringList numbers;
  for (int i = 0; i < 4; ++i) numbers << store(i == 2 ? 1 : 0, u8("题%1").arg(i));
  loadHitList(numbers);
  QVector<typMarcRecord> e = catalogueEntries(numbers);
  e[2].intKind = MarcKindAcqPool;
  e << numberOnly(0, "0000009998") << wholeRecord(MarcKindFile, {{"200", "1 $aF"}});
  frmMarcBrowse *w = open(e);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, 12), "0");
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(w->subLoadAllRecords(), 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w->m_arrMarc[i].strMarcNo, numbers[i]);
    EXPECT_FALSE(w->m_arrMarc[i].strData.trimmed().isEmpty());
    EXPECT_EQ(w->m_arrMarc[i].intKind, i == 2 ? 1 : 0);
  }
  // The missing record is told about and stays unread.
  EXPECT_EQ(asked(), QStringList(u8("无法读取MARC记录 0000009998")));
  EXPECT_TRUE(w->m_arrMarc[4].strData.trimmed().isEmpty());
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, 12), "1");
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordWindowDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
