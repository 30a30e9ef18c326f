// The linked Z39.50 search on both backends: the values of the shown
// record under the condition flags, the two local statements and the
// query, run for real; the linked window opened and tiled, then reused.

#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>

#include "common/db.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowtest.h"
#include "remote/core/z39config.h"
#include "remote/frmz39autocond.h"
#include "remote/linkedsearch.h"
#include "remote/open.h"
#include "remote/z39download.h"

using namespace rwtest;

namespace {

class LinkedSearchTest : public WindowDbTest {
 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    orvelt::remote::installZ39Download();
    orvelt::remote::installLinkedSearch();
    g_typZ39Attr = {{u8("题名"), "4", "02"},
                    {u8("责任者"), "1003", "03"},
                    {"ISBN", "7", "05"},
                    {"ISSN", "8", "05"},
                    {u8("出版者"), "1018", "08"}};
    g_intZ39AttrCount = 5;
    g_typSearchSet = QVector<typSearchSet>(1);
    g_typSearchSet[0].blnMainLib = true;
    g_typSearchSet[0].blnAsordLib = true;
  }
  void TearDown() override {
    g_typSearchSet = QVector<typSearchSet>(1);
    WindowDbTest::TearDown();
  }
  frmMarcBrowse *owner(const marctest::Fields &fields, const QString &no = QString()) {
    typMarcRecord r = wholeRecord(0, fields);
    r.strMarcNo = no;
    r.strDocType = "01";
    return open({r});
  }
};

TEST_P(LinkedSearchTest, StatementsAndQueryFollowTheFlags) {
  const marctest::Fields book = {{"010", "  $a7560012345"},
                                 {"011", "  $a9771234567003"},
                                 {"200", u8("1 $a中国文学史$f王五著")},
                                 {"210", u8("  $a北京$c图书出版社$d2001")}};
  frmMarcBrowse *w = owner(book, "0000000042");
  ASSERT_NE(w, nullptr);
  struct Case {
    const char *flags;
    std::function<void(const orvelt::remote::LinkedSearch &)> check;
  };
  const Case cases[] = {
      {"10100",
       [](const orvelt::remote::LinkedSearch &s) {
         EXPECT_TRUE(s.mainSql.contains("marc_idx idx0")) << s.mainSql.toStdString();
         EXPECT_TRUE(s.mainSql.contains("marc_idx idx2"));
         EXPECT_FALSE(s.mainSql.contains("idx1"));
         EXPECT_TRUE(s.mainSql.contains("SELECT DISTINCT idx2.marc_rec_no"));
         EXPECT_TRUE(s.mainSql.contains("idx0.marc_rec_no = idx2.marc_rec_no") ||
                     s.mainSql.contains("idx0.marc_rec_no=idx2.marc_rec_no"))
             << s.mainSql.toStdString();
         EXPECT_TRUE(s.asordSql.contains("asord_marc_idx idx2"));
         EXPECT_TRUE(s.query.endsWith(" and")) << s.query.toStdString();
         EXPECT_EQ(s.query.count(" and"), 1);
       }},
      {"00100",
       [](const orvelt::remote::LinkedSearch &s) {
         // The ten-digit ISBN: the check digit dropped, and its 978 form.
         EXPECT_EQ(s.query, R"("756001234"/7////1/ "978756001234"/7////1/ or)");
         EXPECT_TRUE(s.mainSql.contains("'7560012345%'")) << s.mainSql.toStdString();
         EXPECT_TRUE(s.mainSql.contains("'978756001234%'"));
       }},
      {"1000011",
       [](const orvelt::remote::LinkedSearch &s) {
         EXPECT_TRUE(s.mainSql.contains("Doc.doc_type_code='01'")) << s.mainSql.toStdString();
         EXPECT_TRUE(s.mainSql.contains("<>'0000000042'"));
         EXPECT_FALSE(s.asordSql.contains("Doc"));
         EXPECT_FALSE(s.asordSql.contains("<>"));
       }},
      // Flags 6 and 7 missing from a short string are on; "0" turns them off.
      {"10000",
       [](const orvelt::remote::LinkedSearch &s) {
         EXPECT_TRUE(s.mainSql.contains("Doc.doc_type_code='01'")) << s.mainSql.toStdString();
         EXPECT_TRUE(s.mainSql.contains("<>'0000000042'"));
       }},
      {"1000000",
       [](const orvelt::remote::LinkedSearch &s) {
         EXPECT_FALSE(s.mainSql.contains("Doc")) << s.mainSql.toStdString();
         EXPECT_FALSE(s.mainSql.contains("<>"));
       }},
      {"00000",
       [](const orvelt::remote::LinkedSearch &s) {
         EXPECT_FALSE(s.blnAnyValue());
         EXPECT_TRUE(s.mainSql.isEmpty());
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    w->m_strZ39Field = c.flags;
    const orvelt::remote::LinkedSearch s = orvelt::remote::linkedSearchOf(*w);
    c.check(s);
    // Each statement runs on the database as written.
    typSelectResult r;
    if (!s.mainSql.isEmpty()) {
      EXPECT_GE(LIB_DB_Select(s.mainSql, r), 0) << s.mainSql.toStdString();
    }
    if (!s.asordSql.isEmpty()) {
      EXPECT_GE(LIB_DB_Select(s.asordSql, r), 0);
    }
  }
  // The ISSN bar code of a serial: digits 4 to 7, a hyphen, 8 to 10.
  frmMarcBrowse *serial =
      owner({{"011", "  $a9771234567003"}, {"200", u8("1 $a图书馆杂志")}}, "0000000043");
  serial->m_strZ39Field = "00010";
  EXPECT_EQ(orvelt::remote::linkedSearchOf(*serial).query, R"("1234-567"/8////1/)");
  // A new record (no number) excludes nothing.
  frmMarcBrowse *fresh = owner(book);
  fresh->m_strZ39Field = "1000011";
  EXPECT_FALSE(orvelt::remote::linkedSearchOf(*fresh).mainSql.contains("<>"));
}

TEST_P(LinkedSearchTest, AKeyEmptyAfterNormalisingTakesNoPart) {
  const QString hit = store(0, u8("中国文学史"));  // by 王五
  // The title is a stop word alone: its key is empty, so only the author
  // condition is in the statement, which still runs and finds the record.
  frmMarcBrowse *w = owner({{"200", u8("1 $aThe$f王五")}});
  ASSERT_NE(w, nullptr);
  w->m_strZ39Field = "11000";
  const orvelt::remote::LinkedSearch s = orvelt::remote::linkedSearchOf(*w);
  EXPECT_FALSE(s.mainSql.contains("idx0")) << s.mainSql.toStdString();
  EXPECT_TRUE(s.mainSql.contains("marc_idx idx1")) << s.mainSql.toStdString();
  EXPECT_TRUE(s.query.startsWith(R"("The"/4////1/)")) << s.query.toStdString();
  typSelectResult r;
  ASSERT_GE(LIB_DB_Select(s.mainSql, r), 0) << s.mainSql.toStdString();
  ASSERT_EQ(r.lngRecordCount, 1);
  EXPECT_EQ(r.text(0, 0), hit);
}

TEST_P(LinkedSearchTest, TheLinkedWindowIsTiledThenReused) {
  const QString hit = store(0, u8("中国文学史"));
  store(0, u8("世界历史"));
  frmMarcBrowse *w = owner({{"200", u8("1 $a中国文学史$f王五著")}});
  ASSERT_NE(w, nullptr);
  w->m_strZ39Field = "10000";
  orvelt::remote::loadZ39AutoCond();
  orvelt::remote::z39AutoCond()->chkWindow->setChecked(true);
  main->window.resize(1000, 700);
  main->window.show();
  orvelt::remote::subLinkedSearch(*w);
  QPointer<frmMarcBrowse> linked = g_frmZ39LinkWindow;
  ASSERT_TRUE(linked);
  EXPECT_EQ(g_frmZ39LinkOwner.data(), w);
  EXPECT_EQ(linked->m_iFormType, 1);
  EXPECT_EQ(linked->m_iLoadMode, 1);
  ASSERT_EQ(linked->m_lngLocalCount, 1);
  EXPECT_EQ(linked->m_arrMarc[0].strMarcNo, hit);
  auto *ownerSub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  auto *linkedSub = qobject_cast<QMdiSubWindow *>(linked->parentWidget());
  ASSERT_TRUE(ownerSub && linkedSub);
  EXPECT_EQ(ownerSub->geometry().topLeft(), QPoint(0, 0));
  // Half the area and 120 twips each, the linked one beside; a record
  // window is never narrower than its own minimum.
  const int half = main->area->viewport()->width() / 2 + 8;
  EXPECT_EQ(linkedSub->geometry().topLeft(), QPoint(half, 0));
  EXPECT_GE(ownerSub->width(), half);
  EXPECT_EQ(ownerSub->height(), linkedSub->height());
  EXPECT_GT(ownerSub->height(), 400);
  // With ORVELT_SCREENSHOT_DIR set (under Xvfb) the pair is kept as a picture.
  if (const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
      !dir.isEmpty() && GetParam() == Backend::SQLite) {
    QApplication::processEvents();
    main->window.grab().save(dir + "/z39-linked-pair.png");
  }

  // Again: the same window, listing the new search.
  w->m_strZ39Field = "10000";
  orvelt::remote::subLinkedSearch(*w);
  EXPECT_EQ(g_frmZ39LinkWindow.data(), linked.data());
  int records = 0;
  for (QMdiSubWindow *sub : main->area->subWindowList())
    records += qobject_cast<frmMarcBrowse *>(sub->widget()) ? 1 : 0;
  EXPECT_EQ(records, 2);
  orvelt::remote::z39AutoCond()->chkWindow->setChecked(false);
}

INSTANTIATE_TEST_SUITE_P(Backends, LinkedSearchTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
