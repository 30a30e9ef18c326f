// The common search end to end on SQLite and PostgreSQL: the condition
// dialog's statements run in a real record window of load mode 1 over a
// small catalogue, and its Z39.50 part reaches a recorder in place of the
// search.

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include "common/ui/valuebox.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/core/z39config.h"
#include "search/frmcommonsearch.h"
#include "search/open.h"

using namespace rwtest;

namespace {

class CommonSearchWindow : public WindowDbTest {
 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    // g_intZ39AttrCount repeats the length of this list by hand, so adding a row here means
    // raising it as well.
    g_typZ39Attr = {{u8("题名"), "4", "02"}, {u8("责任者"), "1003", "03"}, {"ISBN", "7", "05"}};
    g_intZ39AttrCount = 3;
    g_arrSearchCondValue = QStringList(4);
    g_typZ39Host.clear();
    g_typZ39Host << typZ39Host{"SA", 0, {typZ39Db{"a0", "127.0.0.1/9999", "", "", false, "N", ""}}};
    g_typSearchSet = QVector<typSearchSet>(1);
    orvelt::search::searchWindowHooks().openRecordWindow = orvelt::recordwindow::openRecordWindow;
    // Joins the address and the attribute with a bar and reports success, so nothing has to listen
    // at the host configured above.
    orvelt::recordwindow::recordWindowHooks().startZ3950Search = [this](frmMarcBrowse &w) {
      searched << w.m_strSearchAddr + u'|' + w.m_strSearchAttr;
      return true;
    };
  }
  void TearDown() override {
    delete orvelt::search::commonSearchBox();
    orvelt::search::resetSearchWindowHooks();
    WindowDbTest::TearDown();
  }
  // Enters text the way an input method commits it, which the edit treats as typing, unlike
  // setText. The text goes in at the cursor and nothing already there is cleared.
  static void commit(QLineEdit *e, const QString &text) {
    e->setFocus();
    QInputMethodEvent ev;
    ev.setCommitString(text);
    QApplication::sendEvent(e, &ev);
  }
  QStringList searched;
};

TEST_P(CommonSearchWindow, TheStatementsListTheirRecordsAndTheTargetsAreSearched) {
  // Of the three records stored under 0, two contain the searched word and 世界历史 does not; the one
  // stored under 1 contains it too. That gives the counts 2 and 1 expected below.
  const QString hit1 = store(0, u8("中国文学史"));
  store(0, u8("世界历史"));
  const QString hit2 = store(0, u8("中国地理"));
  const QString inStore = store(1, u8("中国通史"));
  orvelt::z39::subFillImmediateSet(true, true, {{0, 0}});

  frmCommonSearchBox *b = orvelt::search::commonSearchBox();
  b->m_CommonSearchID = 0;
  b->show();
  commit(b->txtValue[0], u8("中国"));
  QTest::keyClick(b->txtValue[0], Qt::Key_Return);
  QApplication::processEvents();

  ASSERT_EQ(main->area->subWindowList().size(), 1);
  auto *w = qobject_cast<frmMarcBrowse *>(main->area->subWindowList()[0]->widget());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->m_iLoadMode, 1);
  EXPECT_EQ(w->m_lngLocalCount, 2);
  EXPECT_EQ(w->m_lngStoreCount, 1);
  // The two local hits are compared as a set, so their order does not matter. The hit from the
  // store must come after them, at index 2.
  QSet<QString> local;
  for (int i = 0; i < w->m_lngLocalCount; ++i) local.insert(w->m_arrMarc[i].strMarcNo);
  EXPECT_EQ(local, (QSet<QString>{hit1, hit2}));
  EXPECT_EQ(w->m_arrMarc[2].strMarcNo, inStore);
  EXPECT_EQ(w->m_arrMarc[2].intKind, 1);
  // One entry means the search was started once. The text before the bar is the address with its
  // database a0, the text after it the quoted word and its attribute.
  EXPECT_EQ(searched, QStringList{u8(R"(127.0.0.1/9999/a0///@|"中国"/4////1/)")});
}

INSTANTIATE_TEST_SUITE_P(Backends, CommonSearchWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
