// The editor grid on a real OGrid, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

#include "editorfixture.h"
#include "platform/ui/ogrid.h"

using namespace editortest;
using namespace orvelt::editor;
using marctest::sf;
using orvelt::ui::OGrid;

namespace {

struct GridView : ::testing::Test {
  QWidget window;
  OGrid *vsfBM = new OGrid(&window);
  OGrid *vsfHeight = new OGrid(&window);
  EditorValues host;
  std::unique_ptr<EditorGrid> g;
  typMarcRecord rec;

  void SetUp() override {
    window.resize(900, 600);
    vsfBM->setGeometry(0, 0, 900, 600);
    g = std::make_unique<EditorGrid>(host, vsfBM, vsfHeight);
    host.iEditMode = 1;
    g->subInitEditGrid();
    window.show();
  }
  void show(const marctest::Fields &fields, int kind = MarcKindBiblio) {
    rec = marctest::record(fields);
    rec.intKind = kind;
    host.record = &rec;
    g->subRecordToGrid(rec);
  }
  QLineEdit *edit(int row, int col) {
    vsfBM->setEditable(true);
    EXPECT_TRUE(vsfBM->startEdit(row, col));
    return vsfBM->cellEditor();
  }
  void type(QLineEdit *ed, const QString &text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(ed, &press);
    }
  }
};

const marctest::Fields kBook = {
    {"001", "0000000001"}, {"200", "1 $a书名$f作者"}, {"300", "  $a注"}};

}  // namespace

TEST_F(GridView, SetUpLeavesBrowseModeWithTheColumnsLaidOut) {
  EXPECT_EQ(host.iEditMode, 0);
  EXPECT_EQ(vsfBM->cols(), 4);
  EXPECT_EQ(vsfBM->rows(), 1);
  EXPECT_EQ(vsfBM->fixedRows(), 1);
  EXPECT_EQ(vsfBM->fixedCols(), 1);
  EXPECT_EQ(vsfBM->colWidth(ColName), kNameColTwips);
  EXPECT_EQ(vsfBM->colWidth(ColTag), kTagColTwips);
  EXPECT_EQ(vsfBM->colWidth(ColInd), kIndColTwips);
  EXPECT_GT(vsfBM->colWidth(ColData), 8000);
  EXPECT_EQ(vsfBM->colAlignment(ColTag), Qt::AlignHCenter | Qt::AlignTop);
  EXPECT_EQ(vsfBM->colAlignment(ColData), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_TRUE(vsfBM->wordWrap());
  EXPECT_EQ(vsfHeight->rows(), 2);
  EXPECT_EQ(vsfHeight->cols(), 2);
  EXPECT_FALSE(vsfHeight->isVisible());
  EXPECT_EQ(vsfHeight->colWidth(1), vsfBM->colWidth(ColData));
  // The data column follows the grid's width.
  vsfBM->resize(600, 400);
  g->subFitDataColumn();
  EXPECT_LT(vsfBM->colWidth(ColData), 6000);
  EXPECT_EQ(vsfHeight->colWidth(1), vsfBM->colWidth(ColData));
}

TEST_F(GridView, StateColours) {
  struct Case {
    int editMode, curKind, shownKind;
    bool deleted;
    QColor want;
  };
  const Case cases[] = {
      {1, MarcKindBiblio, -1, false, kEditCatalogueColour},
      {1, MarcKindAuthority, -1, false, kEditCatalogueColour},
      {2, MarcKindBiblio, -1, false, kEditCatalogueColour},
      {1, MarcKindAcqPool, -1, false, kEditOtherColour},
      {1, MarcKindFile, -1, false, kEditOtherColour},
      {1, MarcKindZ3950, -1, false, kEditOtherColour},
      {0, MarcKindBiblio, MarcKindBiblio, true, kBrowseDeletedColour},
      {0, MarcKindBiblio, MarcKindAcqPool, true, kBrowseDeletedColour},
      {0, MarcKindBiblio, MarcKindAuthority, true, kBrowseDeletedColour},
      {0, MarcKindBiblio, MarcKindFile, true, kBrowseColour},
      {0, MarcKindBiblio, MarcKindBiblio, false, kBrowseColour},
      {0, MarcKindBiblio, -1, false, kBrowseColour},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.editMode) + " " + std::to_string(c.curKind) + " " +
                 std::to_string(c.shownKind) + " " + std::to_string(c.deleted));
    host.iEditMode = c.editMode;
    host.iShownKind = c.shownKind;
    host.bShownDeleted = c.deleted;
    show(kBook, c.curKind);  // filling applies them
    EXPECT_EQ(g->stateColour(), c.want);
    EXPECT_EQ(vsfBM->palette().color(QPalette::Base), c.want);
    for (int r = LeaderRow; r < vsfBM->rows(); ++r) {
      for (int col = ColTag; col <= ColData; ++col) EXPECT_EQ(vsfBM->cellBackColor(r, col), c.want);
      EXPECT_FALSE(vsfBM->cellBackColor(r, ColName).isValid());
    }
  }
}

TEST_F(GridView, DelimiterDrawnAsAMarkWhileTheCellKeepsIt) {
  show(kBook);
  const QString cellText = vsfBM->textMatrix(3, ColData);
  EXPECT_EQ(cellText, sf("$a书名$f作者"));
  auto *delegate = static_cast<QStyledItemDelegate *>(vsfBM->itemDelegate());
  EXPECT_EQ(delegate->displayText(cellText, QLocale()), "▼a书名▼f作者");
  EXPECT_EQ(vsfBM->textMatrix(1, ColName), vsfBM->textMatrix(1, ColName));
}

TEST_F(GridView, RowsTakeTheHeightOfTheirWrappedData) {
  show({{"001", "1"},
        {"330", "  $a" + QString(60, u'长') + "。" + QString(40, u'文')},
        {"606", "0 $a短"}});
  const int longRow = 3, shortRow = 4;
  EXPECT_GT(vsfBM->rowHeight(longRow), 2 * vsfBM->rowHeight(shortRow));
  // The measuring grid agrees on which text takes more room.
  EXPECT_GT(g->intMeasureDataHeight(vsfBM->textMatrix(longRow, ColData)),
            g->intMeasureDataHeight("x"));
}

TEST_F(GridView, CommitWritesAnOpenEditorBackEvenWhenEmptied) {
  show(kBook);
  // No editor open: nothing is written.
  vsfBM->setCurrentCell(3, ColData);
  g->subCommitEditText();
  EXPECT_EQ(vsfBM->textMatrix(3, ColData), sf("$a书名$f作者"));

  QLineEdit *ed = edit(3, ColData);
  ASSERT_TRUE(ed);
  ed->setText(sf("$a新"));
  g->subCommitEditText();
  EXPECT_EQ(vsfBM->textMatrix(3, ColData), sf("$a新"));
  ed->setText("");
  g->subCommitEditText();
  EXPECT_EQ(vsfBM->textMatrix(3, ColData), "");

  // subSaveEditText puts a cell changed by code into the editor.
  g->subSetGridData(3, sf("$a改"));
  g->subSaveEditText();
  EXPECT_EQ(ed->text(), sf("$a改"));

  // Once the editor has closed, a commit on another cell writes nothing.
  vsfBM->setCurrentCell(4, ColData);
  const QString other = vsfBM->textMatrix(4, ColData);
  g->subCommitEditText();
  EXPECT_EQ(vsfBM->textMatrix(4, ColData), other);
}

TEST_F(GridView, InsertFieldBlankOpensTheTagCell) {
  show(kBook);
  vsfBM->setEditable(true);
  vsfBM->setCurrentCell(3, ColData);
  EXPECT_EQ(g->MARC_EDIT_InsertFieldBlank(), 0);
  EXPECT_EQ(vsfBM->rows(), 6);
  EXPECT_EQ(allRows(*g),
            QStringList({"001||0000000001", "200|1 |$a书名$f作者", "||", "300|  |$a注"}));
  EXPECT_EQ(vsfBM->row(), 4);
  EXPECT_EQ(vsfBM->col(), ColTag);
  QLineEdit *ed = vsfBM->cellEditor();
  ASSERT_TRUE(ed);
  EXPECT_EQ(ed->cursorPosition(), 0);
  EXPECT_FALSE(ed->hasSelectedText());
}

TEST_F(GridView, TagAndIndicatorCellsTakeWhatTheyHold) {
  show(kBook);
  QLineEdit *tag = edit(3, ColTag);
  ASSERT_TRUE(tag);
  tag->clear();
  type(tag, "2a1x05");
  EXPECT_EQ(tag->text(), "210");  // digits only, three at most

  QLineEdit *ind = edit(3, ColInd);
  ASSERT_TRUE(ind);
  ind->clear();
  type(ind, " 1");
  EXPECT_EQ(ind->text(), " 1");  // a typed blank stays
  ind->clear();
  type(ind, "a1b");
  EXPECT_EQ(ind->text(), "a1");
}

TEST_F(GridView, SelectSubfieldTextInTheEditor) {
  show(kBook);
  QLineEdit *ed = edit(3, ColData);
  ASSERT_TRUE(ed);
  ed->setText(sf("$aABC$bDEF"));
  for (auto [caret, want] : {std::pair{0, "ABC"}, {5, "ABC"}, {6, "DEF"}, {10, "DEF"}}) {
    ed->setCursorPosition(caret);
    g->subSelectSubFieldText();
    EXPECT_EQ(ed->selectedText(), want) << caret;
  }
  // The selection commits the editor's text first.
  EXPECT_EQ(vsfBM->textMatrix(3, ColData), sf("$aABC$bDEF"));
}

TEST_F(GridView, DeleteSelectsTheLeaderCell) {
  show(kBook);
  g->subMarkGridRow(3);
  g->MARC_EDIT_DeleteFields();
  EXPECT_EQ(vsfBM->row(), LeaderRow);
  EXPECT_EQ(vsfBM->col(), ColData);
  EXPECT_EQ(vsfBM->rows(), 4);
}

// A CNMARC book record in the editor as the cataloguer sees it. With
// ORVELT_SCREENSHOT_DIR set (under Xvfb) the picture is saved there.
TEST_F(GridView, BookRecordAsShown) {
  const QVector<typFieldInfo> saved = g_arrFieldInfo[0];
  const short savedCount = g_intFieldInfoCount[0];
  ASSERT_EQ(intReadFieldInfoFile(0, ORVELT_SOURCE_DIR "/home/CFG/BM/BaseParam/BM_CN_FieldInfo.ini"),
            0);
  window.resize(1000, 640);
  vsfBM->setGeometry(0, 0, 1000, 640);
  host.iEditMode = 1;
  show(
      {{"001", "0000012345"},
       {"005", "20240305090700.0"},
       {"010", "  $a978-7-302-12345-6$dCNY59.00"},
       {"100", "  $a20240305d2024    em y0chiy50      ea"},
       {"101", "0 $achi"},
       {"102", "  $aCN$b110000"},
       {"200", "1 $a数据结构与算法分析$AShu Ju Jie Gou Yu Suan Fa Fen Xi$e第三版$f张三著$g李四译"},
       {"210", "  $a北京$c清华大学出版社$d2024"},
       {"215", "  $a412页$c图$d26cm"},
       {"225", "2 $a计算机科学丛书"},
       {"330",
        "  $a本书系统地介绍了各种常用的数据结构与算法，内容包括线性表、栈和队列、串、数组和广义表、"
        "树和二叉树、图、查找和排序等，并对算法的时间复杂度和空间复杂度进行了分析。全书内容丰富，"
        "叙述清楚，例题和习题较多，可作为高等学校计算机及相关专业的教材。"},
       {"461", " 0$12001 $a计算机科学丛书"},
       {"606", "0 $a数据结构$x高等学校$j教材"},
       {"690", "  $aTP311.12$v5"},
       {"701", " 0$a张三$4著"},
       {"801", " 0$aCN$b123456$c20240305"}});
  QApplication::processEvents();
  const QImage shot = window.grab().toImage();
  // The 330 row wraps onto several lines.
  EXPECT_GT(vsfBM->rowHeight(12), 2 * vsfBM->rowHeight(13));
  EXPECT_EQ(vsfBM->textMatrix(12, ColName), "提要或文摘附注");
  EXPECT_EQ(shot.pixelColor(vsfBM->geometry().right() - 30, vsfBM->geometry().bottom() - 30),
            kEditCatalogueColour);
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/editor-grid.png"));
  }
  g_arrFieldInfo[0] = saved;
  g_intFieldInfoCount[0] = savedCount;
}

// A long data text measured key by key, as the editor measures it while
// the cataloguer types, against a whole measure of the same text: keys at
// the start, in the middle and at the end, characters added and taken
// away, lines added and taken away. A key lays out only the lines near it;
// where it moves the later lines too far on (Chinese characters filling
// each line) those are taken as before until the typing pauses: off by at
// most one line, and never more however long the typing goes on.
TEST_F(GridView, ALongDataTextKeyByKeyMeasuresAsAWholeMeasure) {
  show(kBook);
  const auto whole = [&](const QString &t) {
    vsfHeight->setTextMatrix(1, 1, t);
    vsfHeight->autoSizeRows(1, 1);
    return vsfHeight->rowHeight(1);
  };
  QString latin, chinese;
  for (int i = 0; latin.size() < 3000; ++i)
    latin += QStringLiteral("word%1 catalogue of the library ").arg(i);
  while (chinese.size() < 3000) chinese += QString::fromUtf8("数据结构与算法分析 ");
  const int line = whole(QStringLiteral("x") + QChar(QChar::LineSeparator) + QStringLiteral("x")) - whole(QStringLiteral("x"));
  ASSERT_GT(line, 0);
  for (const auto &[name, base] : {std::pair{"latin", latin}, std::pair{"chinese", chinese}}) {
    SCOPED_TRACE(name);
    QString t = base;
    EXPECT_EQ(g->intMeasureDataHeight(t), whole(t));
    const int before = whole(t);
    int keys = 0, exact = 0;
    const auto measure = [&](const char *what, int at) {
      const int got = g->intMeasureDataHeight(t);
      const int want = whole(t);
      ++keys;
      if (got == want) ++exact;
      // One line at most; a line in another font may be taller.
      ASSERT_LT(std::abs(got - want), 2 * line) << what << " at " << at << ", " << t.size() << " long";
    };
    struct Edit {
      int at;         // position, -1 the end
      QString typed;  // typed one by one; empty: `erase` characters taken away
      int erase;
    };
    const Edit edits[] = {{1500, QString(120, u'x'), 0},
                          {0, QStringLiteral("Ab "), 0},
                          {-1, QStringLiteral(" the end"), 0},
                          {1490, QString(), 200},
                          {700, QStringLiteral(" longwordwithoutanybreakinit "), 0},
                          {5, QString(), 40}};
    for (const Edit &e : edits) {
      for (QChar c : e.typed) {
        t.insert(e.at < 0 ? t.size() : e.at, c);
        measure("typed", e.at);
        if (HasFatalFailure()) return;
      }
      for (int k = 0; k < e.erase; ++k) {
        t.remove(e.at, 1);
        measure("erased", e.at);
        if (HasFatalFailure()) return;
      }
    }
    EXPECT_NE(before, whole(t)) << "the edits changed no line count";
    EXPECT_GT(exact, 0) << "no key was measured exactly";
  }
}
