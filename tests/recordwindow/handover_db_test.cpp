// The repeated search and the work sheet, on SQLite and on PostgreSQL: a
// result or file window searched again becomes a catalogue window of the
// new hits in place, with its holdings panel back when it was wanted; a
// window of a combined search hands its search set to the common search;
// the work sheet's title, subtitle and range.

#include "recordwindowtest.h"

#include <QRegularExpression>

#include "common/environment.h"
#include "common/tables.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

class HandOverDb : public WindowDbTest {
 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    g_strWorkerNo = QStringLiteral("ROOT");
  }
  void TearDown() override {
    g_varResultList = {};
    g_arrRights = {};
    WindowDbTest::TearDown();
  }
};

TEST_P(HandOverDb, AFileWindowSearchedAgainListsTheHitsInPlace) {
  const QStringList hits = {store(0, u8("甲")), store(0, u8("乙")), store(0, u8("丙"))};
  QList<int> kinds;
  // The book search as the dialog leaves it: the hits and their summary rows.
  QStringList found;
  rw::recordWindowHooks().bookSearch = [&](frmMarcBrowse &, int kind) {
    kinds << kind;
    g_varResultList = orvelt::test::table({"marc_rec_no"}, {});
    for (const QString &n : found) {
      g_varResultList.arrCell[0].append(n);
      ++g_varResultList.lngRecordCount;
    }
    if (found.isEmpty())
      g_varResultList = {};
    else
      loadHitList(found);
  };
  int holdings = 0;
  rw::recordWindowHooks().showItemInfo = [&](frmMarcBrowse &w, const QString &) {
    ++holdings;
    w.spdProject->setRows(2);
  };
  frmMarcBrowse *w = open({wholeRecord(MarcKindFile, {{"200", u8("1 $a文件一")}}),
                           wholeRecord(MarcKindFile, {{"200", u8("1 $a文件二")}})},
                          0, u8("【MARC】records.txt"), 2);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->m_iLoadMode, 2);

  // Nothing found (or cancelled): the window keeps its file's records.
  w->MARC_BROWSE_SearchAgain();
  EXPECT_EQ(w->m_iLoadMode, 2);
  EXPECT_EQ(w->m_iMarcTotalNum, 2);

  found = hits;
  w->tbBrowseWindow->button("Project")->setValue(1);
  QPointer<frmMarcBrowse> same(w);
  w->MARC_BROWSE_SearchAgain();
  ASSERT_TRUE(same);
  EXPECT_EQ(kinds, QList<int>({0, 0}));
  EXPECT_EQ(w->m_iLoadMode, 0);
  EXPECT_EQ(w->m_iMarcLibType, 0);
  ASSERT_EQ(w->m_iMarcTotalNum, 3);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(w->spdMarcLine->textMatrix(r, 1), hits[r - 1]);
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, hits[0]);
  EXPECT_EQ(w->m_typCurMarc.intKind, MarcKindBiblio);
  // Project was pressed: the holdings panel is back for the first hit.
  EXPECT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  EXPECT_TRUE(w->spdProject->isVisible());
  EXPECT_GE(holdings, 1);
  EXPECT_EQ(main->area->subWindowList().size(), 1);
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();
}

TEST_P(HandOverDb, ACombinedSearchWindowHandsItsSearchSetToTheCommonSearch) {
  const QString no = store(0, u8("甲"));
  loadHitList({no});
  QList<int> sets;
  int bookSearches = 0;
  rw::recordWindowHooks().commonSearch = [&](frmMarcBrowse &, int id) { sets << id; };
  rw::recordWindowHooks().bookSearch = [&](frmMarcBrowse &, int) { ++bookSearches; };
  struct Case {
    int loadMode;
    int commonSearches, bookSearches;
  };
  const Case cases[] = {{1, 1, 0}, {3, 0, 0}, {0, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.loadMode);
    sets.clear();
    bookSearches = 0;
    frmMarcBrowse *w =
        open({numberOnly(0, no), numberOnly(0, no)}, 0, u8("【MARC】检索"), c.loadMode);
    ASSERT_TRUE(w);
    w->m_CommonSearchID = 4;
    w->MARC_BROWSE_SearchAgain();
    // (Compared by size and value: Qt compares two empty lists through a
    // null pointer, which the sanitizer reports.)
    ASSERT_EQ(sets.size(), c.commonSearches);
    if (c.commonSearches) {
      EXPECT_EQ(sets[0], 4);
    }
    EXPECT_EQ(bookSearches, c.bookSearches);
    // The window is not changed.
    EXPECT_EQ(w->m_iLoadMode, c.loadMode);
    EXPECT_EQ(w->m_iMarcTotalNum, 2);
  }
}

TEST_P(HandOverDb, TheWorkSheetIsTheEditorGridUnderTheLibrarysTitle) {
  const QString no = store(0, u8("甲"));
  loadHitList({no});
  QVector<rw::WorkListRequest> sheets;
  QString failure;
  rw::recordWindowHooks().printWorkList = [&](frmMarcBrowse &, const rw::WorkListRequest &r) {
    sheets << r;
    return failure;
  };
  frmMarcBrowse *w = open({numberOnly(0, no), numberOnly(0, no)});
  ASSERT_TRUE(w);
  w->MARC_EDIT_PrintWorkList();
  ASSERT_EQ(sheets.size(), 1);
  const rw::WorkListRequest &r = sheets[0];
  ASSERT_FALSE(varGetSysPara(1).toString().isEmpty());
  EXPECT_EQ(r.strTitle, varGetSysPara(1).toString() + u8("编目工作单"));
  EXPECT_TRUE(QRegularExpression(u8("^日期:\\d{4}-\\d{2}-\\d{2} 编目员:ROOT$"))
                  .match(r.strSubTitle)
                  .hasMatch())
      << r.strSubTitle.toStdString();
  EXPECT_EQ(r.lblHeader, w->txtMarcInfo->text());
  EXPECT_EQ(r.grid, w->vsfBM);
  EXPECT_EQ(r.intFirstRow, 1);
  EXPECT_EQ(r.intFirstCol, 0);
  EXPECT_EQ(r.intLastRow, w->vsfBM->rows() - 1);
  EXPECT_EQ(r.intLastCol, 3);
  EXPECT_EQ(r.strDocName, u8("编目工作单"));
  EXPECT_EQ(r.strCancelText, u8("取消打印?"));
  EXPECT_TRUE(asked().isEmpty());

  // A failing print says why; a refused right prints nothing.
  failure = u8("打印机没有就绪");
  w->MARC_EDIT_PrintWorkList();
  EXPECT_EQ(asked(), QStringList(u8("打印机没有就绪")));
  g_strWorkerNo = QStringLiteral("0007");
  g_arrRights = orvelt::test::table({"modu_code"}, {{"2011"}});
  ScriptedPrompter::instance().clear();
  sheets.clear();
  w->MARC_EDIT_PrintWorkList();
  EXPECT_TRUE(sheets.isEmpty());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains("2015")) << asked()[0].toStdString();
}

TEST_P(HandOverDb, TheCardsOfStoredRecordsAreReadAndPrintedInListOrder) {
  const QStringList numbers = {store(0, u8("甲")), store(0, u8("乙")), store(0, u8("丙"))};
  loadHitList(numbers);
  QStringList log;
  rw::recordWindowHooks().showCard = [&](frmMarcBrowse &, const rw::CardWindowRequest &r) {
    log << "show " + r.m_strMarcNo + " " + QString::number(r.text.intStatus);
  };
  rw::recordWindowHooks().printShownCard = [&](frmMarcBrowse &w) {
    log << "print " + w.m_typCurMarc.strMarcNo;
    return 0;
  };
  frmMarcBrowse *w =
      open({numberOnly(0, numbers[0]), numberOnly(0, numbers[1]), numberOnly(0, numbers[2])});
  ASSERT_TRUE(w);
  // Only the first is read so far; each is read as its card comes.
  EXPECT_TRUE(w->m_arrMarc[2].strData.trimmed().isEmpty());
  w->MARC_BROWSE_PrintCards(0);
  ASSERT_EQ(log.size(), 6);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(log[2 * i].startsWith("show " + numbers[i])) << log[2 * i].toStdString();
    EXPECT_EQ(log[2 * i + 1], "print " + numbers[i]);
  }
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, numbers[2]);
  EXPECT_EQ(w->txtPointer->text(), "3");
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, HandOverDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
