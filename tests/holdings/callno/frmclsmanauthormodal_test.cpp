// The call-number and author-number browser: its statements, its list,
// sorting and value cycling, and the record with its copies, on SQLite and
// PostgreSQL.

#include "holdings/callno/frmclsmanauthormodal.h"

#include <QtTest/QTest>

#include "callnotest.h"
#include "common/dbunicode.h"
#include "common/ui/unichar.h"
#include "holdings/callno/authorbrowser.h"
#include "marc/baseparam.h"
#include "marc/hitlist.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/searchpath.h"

using namespace orvelt::test;
using namespace orvelt::callno;

namespace {

// A CNMARC record stored with its data as the record store keeps it.
void storeRecord(const char *no, const std::vector<std::pair<const char *, const char *>> &fields) {
  typMarcRecord r;
  r.strMarcType = QStringLiteral("C");
  r.strLeader = QStringLiteral("00026nam0 2200025   450 ");
  r.strData = QChar(MarcRecordEnd);
  for (const auto &[tag, data] : fields) {
    QString d = QString::fromUtf8(data);
    d.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(r, NewFieldEntry(QString::fromUtf8(tag), QString(), d));
  }
  ASSERT_TRUE(LIB_DB_Connection()->execute(
      QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) "
                     "VALUES (%1, 1, %2, '', '')")
          .arg(LIB_DB_Connection()->placeholder(1), LIB_DB_Connection()->placeholder(2)),
      {QString::fromUtf8(no), strBuildIso2709(r)}))
      << LIB_DB_Connection()->lastError().text.toStdString();
}

class Browser : public CallNoDb {
 protected:
  void SetUp() override {
    CallNoDb::SetUp();
    setSeparators("-");
    for (const char *sql : {
             "INSERT INTO marc (marc_rec_no, doc_type_code, m_title, m_author, m_publisher, "
             "m_pub_year, m_isbn) VALUES ('0000000001', '11', '红楼梦', '曹雪芹', '人民文学', "
             "'1982', '7-02-000220-0')",
             "INSERT INTO marc (marc_rec_no, doc_type_code, m_title, m_author) VALUES "
             "('0000000002', '11', '三国演义', '罗贯中')",
             "INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I242.4-10', '0000000001'), "
             "('I242.4-9', '0000000002'), ('I242.4-9A', '0000000001'), ('I242-3', "
             "'0000000001'), ('I242.4-Z', '0000000009'), ('TP3-1', '0000000002')",
             "INSERT INTO marc_idx VALUES ('0000000001', '05', '010a', '7560012345'), "
             "('0000000002', '05', '010a', '9787560012347'), ('0000000002', '03', '701a', "
             "'罗贯中')",
         })
      exec(sql);
    g_arrDupStrategy = {{QStringLiteral("02"), QString::fromUtf8("题名"), 0},
                        {QStringLiteral("05"), QString::fromUtf8("ISBN"), 0},
                        {QStringLiteral("03"), QString::fromUtf8("责任者"), 0}};
    g_intDupStrategyCount = 3;
    g_arrDupStrategyUse = {QStringLiteral("A\x1F"
                                          "B\x1F"
                                          "C"),
                           QStringLiteral("7560012345"), QString()};
    w = std::make_unique<frmClsManAuthorModal>();
  }
  void TearDown() override {
    w.reset();
    g_arrDupStrategy.clear();
    g_intDupStrategyCount = 0;
    g_arrDupStrategyUse.clear();
    orvelt::ui::setUniCharDialog(nullptr);
    CallNoDb::TearDown();
  }
  // The list's rows: number, call number, author, record number.
  QStringList list() const {
    QStringList out;
    for (int r = 1; r < w->vsfClass->rows(); ++r)
      out << QStringList{w->vsfClass->textMatrix(r, 0), w->vsfClass->textMatrix(r, 1),
                         w->vsfClass->textMatrix(r, 2), w->vsfClass->textMatrix(r, 7)}
                 .join(u'|');
    return out;
  }
  void search(int mode, const char *text) {
    w->cboSearch->setCurrentIndex(mode);
    w->txtContent->setText(QString::fromUtf8(text));
    w->cmdSearch_Click();
  }
  std::unique_ptr<frmClsManAuthorModal> w;
};

TEST_P(Browser, StatementsOfTheSearchModes) {
  EXPECT_TRUE(browserCallNoStatements("   ").isEmpty());
  const BrowserStatements c = browserCallNoStatements(" i242' ");
  EXPECT_EQ(c.list,
            " SELECT call_no,marc_rec_no FROM call_no_lst   WHERE call_no LIKE 'I242''%'  ORDER "
            "BY call_no");
  EXPECT_EQ(c.recordSet,
            " SELECT distinct marc_rec_no FROM call_no_lst   WHERE call_no LIKE 'I242''%'");
  // Keys go in as the database's literals (unistr in Unicode storage).
  const BrowserStatements isbn = browserIndexStatements("05", "7560012345");
  EXPECT_TRUE(isbn.recordSet.endsWith(QStringLiteral(" AND  ( marc_idx_cont LIKE ") +
                                      strUnistrLiteral("7560012345%") +
                                      QStringLiteral(" OR marc_idx_cont LIKE ") +
                                      strUnistrLiteral("978756001234%") + QStringLiteral(")")))
      << isbn.recordSet.toStdString();
  EXPECT_TRUE(browserIndexStatements("05", "75600")
                  .recordSet.endsWith(QStringLiteral("    AND  marc_idx_cont LIKE ") +
                                      strUnistrLiteral("75600%")));
  // Cut to the key length: 59 letters and a Chinese character would take
  // 61 bytes, so the character goes whole.
  const QString long59 = QString(59, u'A');
  const BrowserStatements cut = browserIndexStatements("02", long59 + QString::fromUtf8("中文"));
  EXPECT_TRUE(cut.recordSet.endsWith(strUnistrLiteral(long59 + QStringLiteral("%"))))
      << cut.recordSet.toStdString();
  EXPECT_TRUE(browserIndexStatements("02", "  ").isEmpty());
}

TEST_P(Browser, CallNumberSearchListsAndSorts) {
  w->m_strCallNo = QStringLiteral("i242");
  w->show();
  QApplication::processEvents();
  // The box holds the opener's text and the window searched it on opening.
  EXPECT_EQ(w->txtContent->text(), "i242");
  // Sorted by class, then serial as a number; the numbers keep the query's
  // order. A number whose record has no summary shows none.
  EXPECT_EQ(list(), (QStringList{
                        QString::fromUtf8("1|I242-3|曹雪芹|0000000001"),
                        QString::fromUtf8("3|I242.4-9|罗贯中|0000000002"),
                        QString::fromUtf8("4|I242.4-9A|曹雪芹|0000000001"),
                        QString::fromUtf8("2|I242.4-10|曹雪芹|0000000001"),
                        // No serial: the whole number is its class part.
                        QString::fromUtf8("5|I242.4-Z||0000000009"),
                    }));
  EXPECT_EQ(w->selectedMarcNo(), "0000000001");
  EXPECT_FALSE(w->showingRecord());

  // Title clicks: ascending, then descending, then another column ascending,
  // renumbered each time.
  w->vsfClass_Click(0, 3);
  EXPECT_EQ(w->sortState(), 3);
  EXPECT_EQ(w->vsfClass->textMatrix(1, 3), "");
  EXPECT_EQ(w->vsfClass->textMatrix(5, 3), QString::fromUtf8("红楼梦"));
  EXPECT_EQ(w->vsfClass->textMatrix(1, 0), "1");
  w->vsfClass_Click(0, 3);
  EXPECT_EQ(w->sortState(), 13);
  EXPECT_EQ(w->vsfClass->textMatrix(1, 3), QString::fromUtf8("红楼梦"));
  w->vsfClass_Click(0, 1);
  EXPECT_EQ(w->sortState(), 1);
  EXPECT_EQ(w->vsfClass->textMatrix(1, 1), "I242-3");
  w->vsfClass_Click(0, 1);
  EXPECT_EQ(w->vsfClass->textMatrix(1, 1), "I242.4-Z");
  EXPECT_EQ(w->vsfClass->textMatrix(2, 1), "I242.4-10");
  EXPECT_EQ(w->vsfClass->textMatrix(5, 1), "I242-3");

  // A click in a row highlights it; in its number it shows the record.
  w->vsfClass_Click(2, 2);
  EXPECT_EQ(w->vsfClass->cellBackColor(2, 1), QColor(255, 225, 225));
  EXPECT_EQ(w->vsfClass->cellBackColor(1, 1), QColor(255, 255, 255));
  EXPECT_FALSE(w->showingRecord());
  EXPECT_EQ(w->selectedMarcNo(), w->vsfClass->textMatrix(2, 7));
}

TEST_P(Browser, IndexSearchWithTheIsbnAlternative) {
  w->Form_Load();
  search(2, "7560012345");
  EXPECT_EQ(w->hits().lngRecordCount, 5);  // the call numbers of both records
  search(2, "9787560012347");              // its alternative is the 10-digit prefix
  EXPECT_EQ(w->hits().lngRecordCount, 5);
  search(2, "97875600");
  EXPECT_EQ(list(), (QStringList{QString::fromUtf8("1|I242.4-9|罗贯中|0000000002"),
                                 QString::fromUtf8("2|TP3-1|罗贯中|0000000002")}));
  // A search without hits leaves the title row and keeps the record.
  search(3, "无此作者");
  EXPECT_EQ(w->vsfClass->rows(), 1);
  EXPECT_EQ(w->selectedMarcNo(), "0000000002");
  // Enter in the box runs the search.
  w->cboSearch->setCurrentIndex(3);
  w->txtContent->setText(QString::fromUtf8("罗贯中"));
  QTest::keyClick(w->txtContent, Qt::Key_Return);
  EXPECT_EQ(w->hits().lngRecordCount, 2);
}

TEST_P(Browser, NextValueCyclesTheStrategyValues) {
  w->Form_Load();
  const struct {
    int mode;
    QStringList shown;
  } cases[] = {
      {1, {"A", "B", "C", "A"}},
      {2, {"7560012345", "7560012345"}},
      {3, {"", ""}},
      {0, {"I2", "I2"}},
  };
  w->m_strCallNo = QStringLiteral("I2");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    w->cboSearch->setCurrentIndex(c.mode);
    w->cboSearch_Click();
    QStringList seen{w->txtContent->text()};
    for (int i = 1; i < c.shown.size(); ++i) {
      w->cmdNext_Click();
      seen << w->txtContent->text();
    }
    EXPECT_EQ(seen, c.shown);
  }
}

TEST_P(Browser, RecordAndCopies) {
  storeRecord("0000000001",
              {{"001", "0000000001"}, {"200", "1 $a红楼梦$f曹雪芹"}, {"701", " 0$a曹雪芹"}});
  exec(
      "INSERT INTO indi_acct (marc_rec_no, prop_no, call_no, bar_code, book_stat_code, year, "
      "vol_peri, price, rec_flag_upt_date, resp_wkr, chk_batch_no, move_batch) VALUES "
      "('0000000001', 'P1', 'I242.4-10', 'B1', '41', '1982', 'v.1', '12.50', "
      "'2024-03-0108:00:00', 'W1', 'C1', 'M1'), "
      "('0000000001', 'P2', 'I242.4-9A', 'B2', '41', '1982', 'v.2', '12.50', NULL, NULL, NULL, "
      "NULL)");
  exec(
      "INSERT INTO item (prop_no, marc_rec_no, location, book_lend_flag, total_circ_times) VALUES "
      "('P1', '0000000001', 'L1', '1', 3), ('P2', '0000000001', 'L2', '0', 5)");
  w->show();
  search(0, "I242.4-10");
  w->vsfClass_Click(1, 0);
  EXPECT_TRUE(w->showingRecord());
  EXPECT_FALSE(w->vsfClass->isVisible());
  EXPECT_TRUE(w->vsfBM->isVisible());
  EXPECT_TRUE(w->spdProject->isVisible());
  // The leader row, then one row per field; control fields have no
  // indicators.
  ASSERT_EQ(w->vsfBM->rows(), 5);
  EXPECT_TRUE(w->vsfBM->isRowHidden(0));
  EXPECT_EQ(w->vsfBM->textMatrix(1, 3).size(), 24);
  // The default display code is a control character: a mark shows instead.
  ASSERT_EQ(g_intSubIdRep, 31);
  const QString mark = QString::fromUtf8("▼");
  EXPECT_EQ(QStringList({w->vsfBM->textMatrix(2, 1), w->vsfBM->textMatrix(2, 2),
                         w->vsfBM->textMatrix(2, 3)}),
            (QStringList{"001", "", "0000000001"}));
  EXPECT_EQ(
      QStringList(
          {w->vsfBM->textMatrix(3, 1), w->vsfBM->textMatrix(3, 2), w->vsfBM->textMatrix(3, 3)}),
      (QStringList{"200", "1 ",
                   mark + QString::fromUtf8("a红楼梦") + mark + QString::fromUtf8("f曹雪芹")}));
  EXPECT_EQ(w->vsfBM->cellBackColor(3, 3), QColor(255, 251, 240));

  // Copies by accession number, newest first; the status, loan state and
  // count of a copy joined by "-" (one circulation copy per number).
  orvelt::ui::OGrid *g = w->spdProject;
  EXPECT_EQ(g->textMatrix(0, 0), "[2]");
  ASSERT_EQ(g->rows(), 3);
  EXPECT_EQ(g->textMatrix(0, 6), QString::fromUtf8("状态-流通-次数"));
  EXPECT_EQ(g->textMatrix(1, 2), "P2");
  EXPECT_EQ(g->textMatrix(1, 6), QString::fromUtf8("可借-在馆-5"));
  EXPECT_EQ(g->textMatrix(2, 6), QString::fromUtf8("可借-借出-3"));
  EXPECT_EQ(g->textMatrix(2, 5), "1982-v.1");
  EXPECT_EQ(g->textMatrix(2, 10), "2024-03-01");
  EXPECT_EQ(g->textMatrix(2, 13), "C1");
  EXPECT_EQ(g->textMatrix(2, 14), "M1");
  EXPECT_EQ(g->textMatrix(2, 16), "I242.4-");
  EXPECT_EQ(g->textMatrix(2, 17), "10");
  EXPECT_TRUE(g->isColHidden(17));

  // Back to the list and to the record again.
  w->cmdMode_Click();
  EXPECT_TRUE(w->vsfClass->isVisible());
  w->cmdMode_Click();
  EXPECT_TRUE(w->vsfBM->isVisible());
  // A record without copies: the count 0 and the widths left as they were.
  const int width = g->colWidth(2);
  w->ShowItemInfo(QStringLiteral("0000000002"));
  EXPECT_EQ(g->textMatrix(0, 0), "[0]");
  EXPECT_EQ(g->rows(), 1);
  EXPECT_EQ(g->colWidth(2), width);
}

TEST_P(Browser, SpecialCharactersOnF8) {
  orvelt::ui::setUniCharDialog([](QWidget *) { g_strUniCharText += QString::fromUtf8("é"); });
  w->show();
  w->txtContent->setText(QStringLiteral("CAF"));
  w->txtContent->setFocus();
  QTest::keyClick(w->txtContent, Qt::Key_F8);
  EXPECT_EQ(w->txtContent->text(), QString::fromUtf8("CAFé"));
  EXPECT_EQ(w->txtContent->cursorPosition(), 0);
}

TEST_P(Browser, OpenedFromAnEmptyBoxSearchesNothing) {
  w->m_strCallNo.clear();
  w->show();
  QApplication::processEvents();
  EXPECT_EQ(w->vsfClass->rows(), 1);
  EXPECT_EQ(w->hits().lngRecordCount, 0);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("作者号管理"));
  EXPECT_EQ(w->cboSearch->count(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, Browser, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

}  // namespace
