// Spine labels from the record window, on SQLite and on PostgreSQL: the
// copies of the shown record from the holdings panel (one or all, by the
// main window's check item), every copy of the listed catalogue records in
// accession-number order with the record's items, the spare row, and what
// is skipped, refused or reported.

#include "recordwindowtest.h"

#include "common/codetables.h"
#include "common/tables.h"
#include "marc/marcload.h"
#include "recordwindow/spinelabels.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

void selectRows(frmMarcBrowse *w, const QList<int> &rows) {
  auto *sel = w->spdMarcLine->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(w->spdMarcLine->gridModel()->index(r - 1, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A label as one text, items split by "|".
QString shown(const QStringList &label) {
  return label.join(u'|');
}

class SpineLabelsDb : public WindowDbTest {
 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    g_strWorkerNo = QStringLiteral("ROOT");
    g_arrLabelText.clear();
    rw::recordWindowHooks().showBookMark = [this](frmMarcBrowse &, int mode) {
      QStringList labels;
      for (const QStringList &l : g_arrLabelText) labels << shown(l);
      opened << QStringLiteral("mode %1: ").arg(mode) + labels.join(QStringLiteral(" / "));
    };
  }
  void TearDown() override {
    g_arrLabelText.clear();
    g_arrRights = {};
    WindowDbTest::TearDown();
  }

  QString storeRecord(const marctest::Fields &fields, const QString &type) {
    typMarcRecord r = marctest::record(fields, 0, type);
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  void copy(const QString &no, const QString &prop, const QString &call, const QString &year,
            const QString &vol, const QString &loc, const QString &bar) {
    g_strSQL = QStringLiteral(
                   "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no, year, vol_peri, "
                   "dis_location, bar_code) VALUES (%1, %2, %3, %4, %5, %6, %7)")
                   .arg(strSqlQuote(no), strSqlQuote(prop), strSqlQuote(call), strSqlQuote(year),
                        strSqlQuote(vol), strSqlQuote(loc), strSqlQuote(bar));
    ASSERT_EQ(LIB_DB_Execute(g_strSQL), 0) << g_strErrText.toStdString();
  }
  // A CNMARC record with three copies stored out of order, one without a
  // volume; a USMARC record with one; a CNMARC record with none.
  void storeFixture() {
    cn = storeRecord({{"200", u8("1 $a正题名$b图书$f著者")},
                      {"210", u8("  $a北京$c出版社$d2001")},
                      {"215", u8("  $a200页$e光盘1张")}},
                     "C");
    us = storeRecord({{"245", "10$aTitle$h[electronic resource]"},
                      {"260", "  $aNew York :$bPub,$c2003."},
                      {"300", "  $a1 v. ;$c24 cm +$e1 CD"}},
                     "U");
    bare = storeRecord({{"200", u8("1 $a无复本")}}, "C");
    pool = store(MarcKindAcqPool, u8("套录"));
    copy(cn, "P0003", "I247.5/3", "2001", u8("第3册"), "01002", "B3");
    copy(cn, "P0001", "I247.5/3", "2001", u8("第1册"), "01001", "B1");
    copy(cn, "P0002", "I247.5/3", "2001", "", "01001", "B2");
    copy(us, "P0010", "PS3545/1", "2003", "v.1", "01001", "B10");
    loadHitList({cn, us, bare});
  }
  QString loc(const char *code) { return strLocationName(QString::fromLatin1(code)); }
  QString cnLabel(const char *prop, const char *vol, const char *code, const char *bar) {
    return shown({u8("图书"), "I247.5/3", "2001-" + u8(vol), loc(code), prop, bar, "2001",
                  u8("光盘1张"), ""});
  }
  QString usLabel() {
    return shown({"[electronic resource]", "PS3545/1", "2003-v.1", loc("01001"), "P0010", "B10",
                  "2003.", "1 CD", ""});
  }
  QString spare() { return shown(QStringList(kLabelItems)); }

  QString cn, us, bare, pool;
  QStringList opened;
};

TEST_P(SpineLabelsDb, EveryCopyOfTheListedCatalogueRecordsInAccessionOrder) {
  storeFixture();
  typMarcRecord file = wholeRecord(MarcKindFile, {{"200", u8("1 $a文件$b图书")}});
  // A record number nobody stored: without copies its record is never read.
  frmMarcBrowse *w = open({numberOnly(0, cn), numberOnly(MarcKindAcqPool, pool), file,
                           numberOnly(0, us), numberOnly(0, bare), numberOnly(0, "0000009999")});
  ASSERT_TRUE(w);
  EXPECT_NE(loc("01001"), "01001");  // the location table is loaded
  w->MARC_BROWSE_PrintBookMarksAll();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0],
            "mode 0: " + QStringList({cnLabel("P0001", "第1册", "01001", "B1"),
                                      cnLabel("P0002", "", "01001", "B2"),
                                      cnLabel("P0003", "第3册", "01002", "B3"), usLabel(), spare()})
                             .join(" / "));
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();

  // The selected rows in list order.
  opened.clear();
  selectRows(w, {4, 3, 1});
  w->MARC_BROWSE_PrintBookMarksSelect();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0],
            "mode 0: " + QStringList({cnLabel("P0001", "第1册", "01001", "B1"),
                                      cnLabel("P0002", "", "01001", "B2"),
                                      cnLabel("P0003", "第3册", "01002", "B3"), usLabel(), spare()})
                             .join(" / "));
  // Only rows of the pool, of files and without copies: the window opens
  // with no label.
  opened.clear();
  selectRows(w, {2, 3, 5});
  w->MARC_BROWSE_PrintBookMarksSelect();
  EXPECT_EQ(opened, QStringList("mode 0: " + spare()));

  // Nothing selected: the warning under the window's caption, no window.
  opened.clear();
  w->spdMarcLine->selectionModel()->clearSelection();
  w->MARC_BROWSE_PrintBookMarksSelect();
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  const orvelt::PromptRequest &box = ScriptedPrompter::instance().asked[0].request;
  EXPECT_EQ(box.text, u8("请选择要打印的书目。"));
  EXPECT_EQ(box.title, w->windowTitle());
  EXPECT_EQ(box.icon, orvelt::PromptIcon::Warning);
}

TEST_P(SpineLabelsDb, AFailingQueryIsReportedAndOpensNothing) {
  storeFixture();
  frmMarcBrowse *w = open({numberOnly(0, cn), numberOnly(0, us)});
  ASSERT_TRUE(w);
  ASSERT_EQ(LIB_DB_Execute("ALTER TABLE indi_acct RENAME TO indi_acct_gone"), 0)
      << g_strErrText.toStdString();
  w->MARC_BROWSE_PrintBookMarksAll();
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(g_strErrText.isEmpty());  // reported, so the record is empty again
  ASSERT_EQ(LIB_DB_Execute("ALTER TABLE indi_acct_gone RENAME TO indi_acct"), 0);

  // A refused right shows the refusal and nothing else.
  g_strWorkerNo = QStringLiteral("0007");
  g_arrRights = orvelt::test::table({"modu_code"}, {{"2011"}});
  ScriptedPrompter::instance().clear();
  w->MARC_BROWSE_PrintBookMarksAll();
  w->MARC_BROWSE_PrintBookMarksSelect();
  w->MARC_BROWSE_PrintBookMark();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(asked().size(), 3);
  for (const QString &a : asked()) EXPECT_TRUE(a.contains("2012")) << a.toStdString();
}

TEST_P(SpineLabelsDb, TheHoldingsPanelGivesTheChosenCopyOrEveryCopy) {
  storeFixture();
  // The holdings grid as the panel fills it: 1 call number, 2 accession
  // number, 3 barcode, 4 location name, 5 year.
  rw::recordWindowHooks().showItemInfo = [](frmMarcBrowse &w, const QString &) {
    orvelt::ui::OGrid &g = *w.spdProject;
    g.setRows(3);
    const char *rows[2][5] = {{"I247.5/3", "P0001", "B1", "中文图书借阅室", "2001"},
                              {"I247.5/3", "P0002", "B2", "中文图书借阅室", "2002"}};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 5; ++c) g.setTextMatrix(r + 1, c + 1, QString::fromUtf8(rows[r][c]));
    g.setCurrentCell(2, 1);
  };
  frmMarcBrowse *w = open({numberOnly(0, cn), numberOnly(MarcKindAcqPool, pool)});
  ASSERT_TRUE(w);
  // The panel closed: nothing printed, although the record has copies;
  // what is needed is said.
  w->MARC_BROWSE_PrintBookMark();
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("复本窗格"))) << asked()[0].toStdString();
  ScriptedPrompter::instance().clear();
  w->tbBrowseWindow->button("Project")->setValue(1);
  w->MARC_BROWSE_ShowProject(true);
  // The record as it was loaded, not as the grid has it now.
  w->editGrid().subSetGridData(w->editGrid().intFindGridRow("200"), u8("$a改$b改"));
  const QString base = u8("图书|%1|%2|中文图书借阅室|%3|%4|2001|光盘1张|");
  const QString one = base.arg("I247.5/3", "2002", "P0002", "B2");
  const QString first = base.arg("I247.5/3", "2001", "P0001", "B1");
  struct Case {
    const char *what;
    bool checked;
    QString expected;
  };
  const Case cases[] = {
      {"unchecked: the chosen copy", false, "mode 0: " + one + " / " + spare()},
      {"checked: every copy", true, "mode 0: " + first + " / " + one + " / " + spare()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    main->checked["mnuViewBookMark"] = c.checked;
    w->MARC_BROWSE_PrintBookMark();
    EXPECT_EQ(opened, QStringList(c.expected));
  }
  // A record of the pool has no copies to label.
  opened.clear();
  w->subShowRecordAt(2);
  w->MARC_BROWSE_PrintBookMark();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();
}

TEST_P(SpineLabelsDb, TheRecordsItemsByFormat) {
  storeFixture();
  struct Case {
    const char *what;
    QString no;
    QString expected;  // items 0, 6, 7
  };
  const Case cases[] = {
      {"CNMARC: 200$b, 210$d, 215$e", cn, u8("图书|2001|光盘1张")},
      {"USMARC: 245$h, the year, 300$e", us, "[electronic resource]|2003.|1 CD"},
      {"none of them", bare, "||"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QVector<QStringList> labels;
    ASSERT_EQ(rw::intAppendSpineLabels(c.no, labels), 0);
    const typMarcRecord r = GetMarcFromDB(c.no);
    const QStringList l = rw::spineLabelOfRecord(r);
    ASSERT_EQ(l.size(), kLabelItems);
    EXPECT_EQ(l[0] + "|" + l[6] + "|" + l[7], c.expected);
    for (const QStringList &label : labels)
      EXPECT_EQ(label[0] + "|" + label[6] + "|" + label[7], c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SpineLabelsDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
