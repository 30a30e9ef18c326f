// The class-serial manager, on SQLite and PostgreSQL. Set ORVELT_SCREENSHOT
// to a file name to keep a picture of it (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QPixmap>

#include "callnotest.h"
#include "holdings/callno/frmclassedit.h"
#include "holdings/callno/frmclsman.h"

using namespace orvelt::test;

namespace {

class ClsMan : public CallNoDb {
 protected:
  // The rows differ from one another in group, document type, scheme or class, so each filter has
  // something to leave out. They are inserted out of order to make the sorting visible, and type
  // 91 has no name in the type table.
  void SetUp() override {
    CallNoDb::SetUp();
    for (const char *sql : {
             "INSERT INTO max_class_serial VALUES ('02', '11', '1', 'TP3', NULL, '12', NULL)",
             "INSERT INTO max_class_serial VALUES ('01', '11', '1', 'TP3', NULL, '0099', 'A')",
             "INSERT INTO max_class_serial VALUES ('01', '12', '1', 'TP31', NULL, '5', NULL)",
             "INSERT INTO max_class_serial VALUES ('01', '11', '2', 'TP3', NULL, '7', NULL)",
             "INSERT INTO max_class_serial VALUES ('01', '11', '1', 'TP 1', NULL, '3', NULL)",
             "INSERT INTO max_class_serial VALUES ('01', '11', '1', 'I247', NULL, '8', NULL)",
             "INSERT INTO max_class_serial VALUES ('01', '91', '1', 'TP32', NULL, '1', NULL)",
         })
      exec(sql);
    w = std::make_unique<frmClsMan>();
    w->show();
  }
  void TearDown() override {
    // The window goes before the base fixture takes down the database it works on.
    w.reset();
    CallNoDb::TearDown();
  }
  // The found rows as "doc|scheme|class|max|group".
  QStringList found() const {
    // text takes the column first, then the row. Column 4, the postfix, is left out, which is why
    // the index jumps from 3 to 5.
    QStringList out;
    const typSelectResult &f = w->foundRows();
    for (int r = 0; r < f.lngRecordCount; ++r)
      out << QStringList{f.text(0, r), f.text(1, r), f.text(2, r), f.text(3, r), f.text(5, r)}.join(
          '|');
    return out;
  }
  // Types the class anew (a search leaves Search disabled until then).
  void search(const char *text, const char *docType = nullptr, const char *grp = nullptr) {
    // QLineEdit reports a change only when the text differs. Without the clear, searching "TP3"
    // twice running would leave Search disabled and the click without effect.
    w->txtClass->clear();
    w->txtClass->setText(QString::fromUtf8(text));
    // The entry for all types, like the one for all groups, is the last of its list, hence count()
    // - 1.
    w->cboDocType->setCurrentIndex(docType ? row(g_arrDocType, docType)
                                           : w->cboDocType->count() - 1);
    w->cboGrp->setCurrentIndex(grp ? row(g_arrClsGroup, grp) : w->cboGrp->count() - 1);
    w->cmdSearch->click();
  }
  std::unique_ptr<frmClsMan> w;
};

TEST_P(ClsMan, LoadShowsEveryTypeAndGroupAndOnlyAddIsOpen) {
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("分类号种次号管理"));
  EXPECT_EQ(w->cboDocType->currentText(), QString::fromUtf8("全部"));
  EXPECT_EQ(w->cboDocType->count(), g_arrDocType.lngRecordCount + 1);
  EXPECT_EQ(w->cboGrp->currentText(), QString::fromUtf8("全部"));
  EXPECT_EQ(w->cboGrp->count(), 20);
  EXPECT_TRUE(w->cmdAdd->isEnabled());
  EXPECT_FALSE(w->cmdSearch->isEnabled());
  EXPECT_FALSE(w->cmdModify->isEnabled());
  EXPECT_FALSE(w->cmdDel->isEnabled());

  // Blanks are no class to search; a search started anyway does nothing.
  w->txtClass->setText("   ");
  EXPECT_FALSE(w->cmdSearch->isEnabled());
  // Called directly because click() does nothing on a disabled button. The grid keeps its single
  // title row.
  w->cmdSearch_Click();
  EXPECT_EQ(w->spdClass->rows(), 1);
  w->txtClass->setText("T");
  EXPECT_TRUE(w->cmdSearch->isEnabled());

  // A double-click before any search has no row to change.
  emit w->spdClass->cellDoubleClicked(1, 1);
  EXPECT_TRUE(shown().isEmpty());
}

TEST_P(ClsMan, SearchFiltersAndOrders) {
  // The class is matched as the start of the number, and % and _ work as wildcards: "T%1" finds
  // "TP 1" and "TP31", while "TP " finds only "TP 1". Rows come by document type, then scheme,
  // then class.
  struct Case {
    const char *text, *docType, *grp;
    QStringList rows;
  } cases[] = {
      {"TP3",
       nullptr,
       nullptr,
       {"11|1|TP3|0099|01", "11|1|TP3|12|02", "11|2|TP3|7|01", "12|1|TP31|5|01", "91|1|TP32|1|01"}},
      {"tp3", "11", nullptr, {"11|1|TP3|0099|01", "11|1|TP3|12|02", "11|2|TP3|7|01"}},
      {"TP3", nullptr, "02", {"11|1|TP3|12|02"}},
      {"TP3", "12", "01", {"12|1|TP31|5|01"}},
      {"TP ", nullptr, nullptr, {"11|1|TP 1|3|01"}},  // trailing blanks stay in the pattern
      {"T%1", nullptr, nullptr, {"11|1|TP 1|3|01", "12|1|TP31|5|01"}},
      {"TP_", "11", "01", {"11|1|TP 1|3|01", "11|1|TP3|0099|01", "11|2|TP3|7|01"}},
      {"Q", nullptr, nullptr, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    search(c.text, c.docType, c.grp);
    EXPECT_EQ(found(), c.rows);
    // One more than the rows found, for the title row.
    EXPECT_EQ(w->spdClass->rows(), c.rows.size() + 1);
    EXPECT_EQ(w->txtClass->text(), QString::fromUtf8(c.text).toUpper());
    EXPECT_FALSE(w->cmdSearch->isEnabled());
    EXPECT_TRUE(w->cmdAdd->isEnabled());
    // Change and delete need a row to act on. The last case, "Q", finds nothing and so must switch
    // both off again after searches that had switched them on.
    EXPECT_EQ(w->cmdModify->isEnabled(), !c.rows.isEmpty());
    EXPECT_EQ(w->cmdDel->isEnabled(), !c.rows.isEmpty());
  }
}

TEST_P(ClsMan, RowsShowNamesAndCodesWithoutOne) {
  search("TP3");
  // Five rows found and the title row. Row 5 is the one of type 91: without a name for the type
  // its code is shown, and its NULL postfix appears as an empty cell.
  ASSERT_EQ(w->spdClass->rows(), 6);
  const QStringList heads{"文献类型", "分类法", "分类号", "最大号", "后缀", "分组"};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(w->spdClass->textMatrix(0, c), heads[c - 1]);
  QStringList first, last;
  for (int c = 1; c <= 6; ++c) {
    first << w->spdClass->textMatrix(1, c);
    last << w->spdClass->textMatrix(5, c);
  }
  EXPECT_EQ(first.join('|'), QString::fromUtf8("中文图书|中图法|TP3|0099|A|第一组"));
  EXPECT_EQ(last.join('|'), QString::fromUtf8("91|中图法|TP32|1||第一组"));
}

TEST_P(ClsMan, CancelledDeleteDeletesNothingAndDoesNotSearch) {
  search("TP31");
  // Added behind the window's back after its search. It can reach the list only through another
  // search, so its absence after Cancel shows that none was made, while the count of 2 shows that
  // nothing was deleted.
  exec("INSERT INTO max_class_serial VALUES ('03', '11', '1', 'TP31', NULL, '1', NULL)");
  // The answer is queued before the click, because the question is asked and answered inside it.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->cmdDel->click();
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(shown(), QStringList{strGetMsgText("QCM003")});
  EXPECT_EQ(found(), QStringList{"12|1|TP31|5|01"});
  EXPECT_EQ(rows("SELECT count(*) FROM max_class_serial WHERE cls_no = 'TP31'"), QStringList{"2"});

  // Confirmed: the active row goes and the list is read again.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdDel->click();
  // The active row, of type 12, is gone, and the row added above now appears, which proves the
  // list was read again.
  EXPECT_EQ(found(), QStringList{"11|1|TP31|1|03"});
}

TEST_P(ClsMan, EveryRowCommandSearchesAgain) {
  search("TP3", "11");
  // Add a row through the editor, then leave it.
  whenModalShown<frmClassEdit>([](frmClassEdit *e) {
    EXPECT_EQ(g_intClassEditMode, 0);
    e->cboDocType->setCurrentIndex(row(g_arrDocType, "11"));
    e->cboCls->setCurrentIndex(row(g_arrClsScheme, "1"));
    e->cboGrp->setCurrentIndex(row(g_arrClsGroup, "05"));
    e->txtClass->setText("TP33");
    e->txtMax->setText("2");
    e->cmdOK->click();
    // An add leaves the editor open for the next row, so it takes Cancel to get back to the
    // manager. The new TP33 then shows because the search for TP3 in type 11 is repeated.
    e->cmdCancel->click();
  });
  w->cmdAdd->click();
  EXPECT_TRUE(found().contains("11|1|TP33|2|05")) << found().join(';').toStdString();

  // Change the row double-clicked: the editor gets it from the list.
  const int target = int(found().indexOf("11|1|TP3|12|02")) + 1;
  ASSERT_GT(target, 0);
  whenModalShown<frmClassEdit>([](frmClassEdit *e) {
    EXPECT_EQ(g_intClassEditMode, 1);
    EXPECT_EQ(e->txtClass->text(), "TP3");
    EXPECT_EQ(e->m_strOldMaxNo, "12");
    EXPECT_EQ(e->cboGrp->currentIndex(), row(g_arrClsGroup, "02"));
    e->txtMax->setText("13");
    // No Cancel follows, as a saved change closes the editor by itself.
    e->cmdOK->click();
  });
  emit w->spdClass->cellDoubleClicked(target, 2);
  EXPECT_TRUE(found().contains("11|1|TP3|13|02")) << found().join(';').toStdString();

  // Even an editor left at once is followed by a search.
  exec("INSERT INTO max_class_serial VALUES ('07', '11', '1', 'TP34', NULL, '1', NULL)");
  whenModalShown<frmClassEdit>([](frmClassEdit *e) { e->cmdCancel->click(); });
  w->cmdModify->click();
  EXPECT_TRUE(found().contains("11|1|TP34|1|07"));
}

TEST_P(ClsMan, ScreenshotWithChineseNames) {
  search("TP");
  w->resize(760, 420);
  // Lets the new size and layout take effect before the picture is taken.
  QApplication::processEvents();
  const QPixmap shot = w->grab();
  EXPECT_FALSE(shot.isNull());
  const QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  // Without a file name the picture is still drawn and checked, but not kept. QPixmap takes the
  // image format from the name's suffix.
  if (!path.isEmpty()) {
    EXPECT_TRUE(shot.save(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ClsMan, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

}  // namespace
