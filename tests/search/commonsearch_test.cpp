// The common search's target dialog and condition dialog, driven by keys
// and clicks offscreen, on SQLite and PostgreSQL: the statements and the
// Z39.50 query handed to the record window, the history, and the sets.
// Set ORVELT_SCREENSHOT to a folder to keep pictures of the two dialogs
// (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include "common/ui/valuebox.h"
#include "common/ui/z39targettree.h"
#include "remote/core/z39config.h"
#include "search/frmcommonsearch.h"
#include "search/open.h"
#include "searchfixture.h"
#include "support/whenmodal.h"

using namespace searchtest;
using orvelt::ui::RecordWindowRequest;

namespace {

// Returns at once when the variable is unset or empty, so the calls can stay in the tests. Picture
// names are fixed, so the second backend's run overwrites the first one's pictures in the same
// folder.
void shoot(QWidget *w, const char *name) {
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  w->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name) + ".png");
}

// Port 210, user u and password p show up again in the search addresses: db("b0", "hb0") reads
// hb0/210/b0/u/p/@ there.
typZ39Db db(const QString &name, const QString &host) {
  return typZ39Db{name, host + "/210", "u", "p", false, "N", ""};
}

// The dialogs work on global tables, so these are rebuilt before each test; the opened list
// records, in order, what the searches hand to the record window.
class CommonSearch : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.ready());
    catalogue.fill(d);
    // The second value of an entry becomes the attribute number in the Z39.50 query, the third the
    // index group in the statements: a title search gives "ABC"/4////1/ and marc_idx_grp = '02'.
    // ISBN and ISSN share group 05, and the last attribute has no group.
    g_typZ39Attr = {{u8("题名"), "4", "02"},
                    {u8("责任者"), "1003", "03"},
                    {"ISBN", "7", "05"},
                    {"ISSN", "8", "05"},
                    {u8("任意词"), "1016", ""}};
    g_intZ39AttrCount = 5;
    g_arrSearchCondValue = QStringList(6);
    g_typZ39Host.clear();
    typZ39Host a{"SA", 1, {db("a0", "ha0"), db("a1", "ha1")}};
    typZ39Host b{"SB", 0, {db("b0", "hb0")}};
    g_typZ39Host << a << b;
    // Set 0 is the immediate set, here the catalogue, the store and b0; favourites follow from 1,
    // so F1 is appended after it.
    g_typSearchSet = QVector<typSearchSet>(1);
    orvelt::z39::subFillImmediateSet(true, true, {{1, 0}});
    typSearchSet fav;
    fav.strSetName = "F1";
    fav.strSetItems = "SA/a1";
    fav.arrZ39Target << orvelt::z39::targetOf(g_typZ39Host[0], g_typZ39Host[0].arrDb[1]);
    fav.intZ39Count = 1;
    g_typSearchSet << fav;
    // The hook captures the fixture, so TearDown has to reset it before the fixture goes.
    orvelt::search::searchWindowHooks().openRecordWindow = [this](const RecordWindowRequest &r) {
      opened << r;
      return nullptr;
    };
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    // Tests count the entries of the box's history; deleting the box keeps one test's conditions
    // out of the next.
    delete orvelt::search::commonSearchBox();
    orvelt::search::resetSearchWindowHooks();
  }

  frmCommonSearchBox *box(int set = 0) {
    frmCommonSearchBox *b = orvelt::search::commonSearchBox();
    b->m_CommonSearchID = set;
    b->show();
    return b;
  }
  // Replaces the row's text. It is sent one UTF-16 unit at a time, so characters outside the basic
  // plane would arrive in halves.
  static void type(frmCommonSearchBox *b, int row, const QString &text) {
    b->txtValue[row]->setFocus();
    b->txtValue[row]->selectAll();
    QTest::keyClick(b->txtValue[row], Qt::Key_Backspace);
    // Latin text by keys, Chinese as an input method commits it.
    for (const QChar c : text) {
      if (c.unicode() < 128) {
        QTest::keyClicks(b->txtValue[row], QString(c));
      } else {
        QInputMethodEvent ev;
        ev.setCommitString(QString(c));
        QApplication::sendEvent(b->txtValue[row], &ev);
      }
    }
  }
  // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the signal is
  // sent by hand.
  static void choose(QComboBox *c, int index) {
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
  QSet<QString> run(const QString &sql) {
    typSelectResult r;
    EXPECT_GE(LIB_DB_Select(sql, r), 0) << sql.toStdString();
    QSet<QString> out;
    for (int i = 0; i < r.lngRecordCount; ++i) out.insert(r.text(0, i));
    return out;
  }

  SearchDatabase d{GetParam()};
  Catalogue catalogue;
  QList<RecordWindowRequest> opened;
};

// Row 1 stays empty, so the aliases are idx0 and idx2: they follow the row, not the count. The
// ISBN-10 7500012345 is also searched as 978 plus its first nine digits, 978750001234. In the
// Z39.50 query operators follow their operands: or joins the two ISBN forms, then and adds the
// title.
TEST_P(CommonSearch, TheExampleQueryByteForByte) {
  frmCommonSearchBox *b = box();
  EXPECT_EQ(b->windowTitle(), u8("通用检索条件选择-通用立即检索"));
  type(b, 0, "ABC");
  type(b, 2, catalogue.isbn10);
  choose(b->cboOperator[2], 2);
  shoot(b, "frmCommonSearchBox");
  QTest::keyClick(b->txtValue[2], Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1);
  const RecordWindowRequest &r = opened[0];
  EXPECT_EQ(r.mainSql,
            " SELECT DISTINCT idx2.marc_rec_no FROM  marc_idx idx0, marc_idx idx2 WHERE "
            "(idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont Like 'ABC%') AND "
            "(idx2.marc_idx_grp = '05' AND  (idx2.marc_idx_cont = '7500012345' OR "
            "idx2.marc_idx_cont = '978750001234')) AND idx0.marc_rec_no = idx2.marc_rec_no ");
  EXPECT_TRUE(r.asordSql.startsWith(" SELECT DISTINCT idx2.asord_marc_rec_no FROM  asord_marc_idx idx0,"));
  EXPECT_EQ(r.searchAttr.toStdString(),
            R"("ABC"/4////1/ "7500012345"/7////100/ "978750001234"/7////100/ or and)");
  EXPECT_EQ(r.loadMode, 1);
  EXPECT_EQ(r.title, u8("通用立即检索"));
  EXPECT_EQ(r.searchAddr, "hb0/210/b0/u/p/@");
  EXPECT_EQ(r.commonSearchId, 0);
  EXPECT_FALSE(b->isVisible());
  ASSERT_EQ(b->lstAttr->count(), 1);
  EXPECT_EQ(b->lstAttr->item(0)->text(),
            u8("题名 <前方匹配> ABC 并且 ISBN <完全匹配> ") + catalogue.isbn10);
}

// Under the prefix operator 7-5000-1234-5 becomes 7-5000-1234-, while the exact one keeps the
// final 5. The 978 form goes without a check digit both times, since an ISBN-13 computes its own
// differently.
TEST_P(CommonSearch, IsbnUnderPrefixDropsTheCheckDigitExactKeepsIt) {
  frmCommonSearchBox *b = box();
  choose(b->cboIndex[0], 2);
  type(b, 0, "7-5000-1234-5");
  b->cmdSearch_Click();
  choose(b->cboOperator[0], 2);
  b->show();
  b->cmdSearch_Click();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].searchAttr.toStdString(),
            R"("7-5000-1234-"/7////1/ "978-7-5000-1234-"/7////1/ or)");
  EXPECT_EQ(opened[1].searchAttr.toStdString(),
            R"("7-5000-1234-5"/7////100/ "978-7-5000-1234-"/7////100/ or)");
  // Changing the operator made a new history entry.
  EXPECT_EQ(b->lstAttr->count(), 2);
}

// Row 0 is trimmed in the box itself; row 1 keeps its blanks in the Z39.50 term " XYZ ", while the
// statement looks for 'XYZ%'. Three terms need two operators, hence and and.
TEST_P(CommonSearch, RowsHistoryAndTheTrimOfBoxZero) {
  frmCommonSearchBox *b = box();
  type(b, 0, u8(" ABC "));
  type(b, 1, " XYZ ");
  type(b, 3, "12345678");
  b->cmdSearch_Click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(b->txtValue[0]->text(), "ABC");
  EXPECT_EQ(opened[0].searchAttr.toStdString(),
            R"("ABC"/4////1/ " XYZ "/1003////1/ "12345678"/8////1/ and and)");
  EXPECT_TRUE(opened[0].mainSql.contains("idx1.marc_idx_cont Like 'XYZ%'"));
  // The same conditions again: one history entry still.
  b->show();
  b->cmdSearch_Click();
  EXPECT_EQ(b->lstAttr->count(), 1);
  // A double click on it runs the stored search again.
  b->show();
  b->lstAttr->setCurrentRow(0);
  b->lstAttr_DblClick();
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[2].mainSql, opened[0].mainSql);
  EXPECT_EQ(opened[2].searchAttr, opened[0].searchAttr);
}

// Row 4 starts on the attribute without an index group, where the operator box shows no choice.
// Text there enables the search button, yet the search hands nothing over and leaves the box open.
// Choosing attribute 0 unlocks the operator and empties the text.
TEST_P(CommonSearch, RowFourIsLockedWithFiveAttributes) {
  frmCommonSearchBox *b = box();
  EXPECT_EQ(b->cboIndex[4]->currentIndex(), 4);
  EXPECT_FALSE(b->cboOperator[4]->isEnabled());
  EXPECT_EQ(b->cboOperator[4]->currentIndex(), -1);
  EXPECT_TRUE(b->cboOperator[3]->isEnabled());
  EXPECT_FALSE(b->cmdSearch->isEnabled());
  type(b, 4, "ABC");
  EXPECT_TRUE(b->cmdSearch->isEnabled());
  b->cmdSearch_Click();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(b->isVisible());
  choose(b->cboIndex[4], 0);
  EXPECT_TRUE(b->cboOperator[4]->isEnabled());
  EXPECT_EQ(b->txtValue[4]->text(), "");
}

TEST_P(CommonSearch, TheSetDecidesWhatIsHandedOver) {
  // Favourite 1 has no catalogue flag: no catalogue statement.
  frmCommonSearchBox *b = box(1);
  EXPECT_EQ(b->windowTitle(), u8("通用检索条件选择-F1"));
  type(b, 0, u8("中国"));
  b->cmdSearch_Click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].mainSql, "");
  EXPECT_EQ(opened[0].asordSql, "");
  EXPECT_EQ(opened[0].searchAddr, "ha1/210/a1/u/p/@");
  EXPECT_EQ(opened[0].title, "F1");
  // The immediate set's statements find the catalogue and store records.
  b->m_CommonSearchID = 0;
  b->show();
  // This entry was made under F1 but runs with the set the box has now: the history keeps the
  // conditions, not the set.
  b->lstAttr->setCurrentRow(0);
  b->lstAttr_DblClick();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(run(opened[1].mainSql), numbers({123, 124, 501}));
  EXPECT_EQ(run(opened[1].asordSql), QSet<QString>{catalogue.store});
}

// Entry 1 serves row 1, its values divided by character 31. The third click wraps to the first
// value; row 0's entry is empty and gives an empty text.
TEST_P(CommonSearch, NextStepsThroughTheRecordsValues) {
  frmCommonSearchBox *b = box();
  g_arrSearchCondValue[1] = u8("张三") + QChar(31) + u8("李四");
  b->cmdNext_Click(1);
  EXPECT_EQ(b->txtValue[1]->text(), u8("张三"));
  b->cmdNext_Click(1);
  EXPECT_EQ(b->txtValue[1]->text(), u8("李四"));
  b->cmdNext_Click(1);
  EXPECT_EQ(b->txtValue[1]->text(), u8("张三"));
  b->cmdNext_Click(0);
  EXPECT_EQ(b->txtValue[0]->text(), "");
}

// The databases are ticked in reverse, yet the set lists them in tree order: 001 for database 1 of
// host 0, then 010 for database 0 of host 1.
TEST_P(CommonSearch, TheTargetDialogFollowsTreeOrderAndFavourites) {
  frmCommonSearchSel sel;
  sel.show();
  ASSERT_EQ(sel.lstFavorite->count(), 0);  // no favourites file in this home
  sel.trvAddress->subToggle(sel.trvAddress->databaseNode(1, 0));
  sel.trvAddress->subToggle(sel.trvAddress->databaseNode(0, 1));
  sel.trvAddress->expandAll();
  shoot(&sel, "frmCommonSearchSel");
  sel.cmdSearch_Click();
  EXPECT_EQ(sel.m_intChosenSet, 0);
  EXPECT_EQ(g_typSearchSet[0].strSetItems, "001,010");
  EXPECT_EQ(orvelt::z39::strSetSearchAddr(g_typSearchSet[0]), "ha1/210/a1/u/p/@hb0/210/b0/u/p/@");
  EXPECT_EQ(g_typSearchSet[0].arrZ39Target[1].strTargetName, "SB/b0");

  frmCommonSearchSel alone;
  alone.show();
  alone.chkMainLib->setChecked(true);
  alone.cmdSearch_Click();
  EXPECT_TRUE(g_typSearchSet[0].blnMainLib);
  EXPECT_EQ(orvelt::z39::strSetSearchAddr(g_typSearchSet[0]), "");

  // With nothing ticked the dialog stays open. The number 0 also follows a successful immediate
  // search, so visibility is what tells the two apart.
  frmCommonSearchSel none;
  none.show();
  none.cmdSearch_Click();
  EXPECT_TRUE(none.isVisible());
  none.lstFavorite_DblClick();
  EXPECT_EQ(none.m_intChosenSet, 0);
}

TEST_P(CommonSearch, AFavouriteReplacesTheTicksAndIsFoundByNameAfterADeletion) {
  QFile f(orvelt::z39::strFavorFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A mark comes first and the database names follow; ### ends up as the store ticked and the
  // catalogue not. F1 is list row 1 but set 2, because set 0 is not listed.
  f.write("F0=$$$,SB/b0\r\nF1=###,SA/a1,SA/gone\r\n");
  f.close();
  frmCommonSearchSel sel;
  sel.show();
  ASSERT_EQ(sel.lstFavorite->count(), 2);
  sel.chkMainLib->setChecked(true);
  sel.trvAddress->subToggle(sel.trvAddress->databaseNode(0, 0));
  sel.lstFavorite->setCurrentRow(1);
  sel.lstFavorite_Click();
  EXPECT_FALSE(sel.chkMainLib->isChecked());
  EXPECT_TRUE(sel.chkAsordLib->isChecked());
  EXPECT_EQ(sel.trvAddress->chosenNames(), QStringList{"SA/a1"});
  sel.lstFavorite_DblClick();
  EXPECT_EQ(sel.m_intChosenSet, 2);

  // A window opened on F1 (set 2) searches F1 again after F0 went.
  QWidget window;
  // Returns a window this time, which the later calls pass in so that the box can find the
  // favourite last searched for it.
  orvelt::search::searchWindowHooks().openRecordWindow = [&](const RecordWindowRequest &r) {
    opened << r;
    return &window;
  };
  frmCommonSearchBox *b = box(2);
  type(b, 0, "ABC");
  b->cmdSearch_Click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].searchAddr, "ha1/210/a1/u/p/@");
  const QStringList said = [] {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }();
  EXPECT_EQ(said, QStringList{u8("最爱“F1”中的“SA/gone”已不在Z39.50站点中，检索时略过。")});
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ASSERT_EQ(orvelt::z39::intDeleteFavor(1), 0);
  // Has to be armed before the call below, which waits for the modal dialog to close. Deleting F0
  // moved F1 from set 2 to set 1, so the old number 2 must lead to it by name.
  orvelt::test::whenModalShown<frmCommonSearchBox>([](frmCommonSearchBox *dlg) {
    EXPECT_EQ(dlg->m_CommonSearchID, 1);
    EXPECT_EQ(dlg->windowTitle(), u8("通用检索条件选择-F1"));
    dlg->cmdReturn_Click();
  });
  orvelt::search::showCommonSearchBox(2, &window);

  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ASSERT_EQ(orvelt::z39::intDeleteFavor(1), 0);
  ScriptedPrompter::instance().clear();
  orvelt::search::showCommonSearchBox(1, &window);
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text, u8("最爱“F1”已被删除。"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CommonSearch,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
