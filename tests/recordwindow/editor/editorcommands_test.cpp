// The editor's commands: templates, going to a field, sorting, the header
// values, inserting at the last caret, and find and replace.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "aids/frmgotofield.h"
#include "common/ui/filedialog.h"
#include "editorfixture.h"
#include "editwindowfixture.h"
#include "marc/iso2709.h"
#include "platform/gbk.h"
#include "recordwindow/editor/editorkeyrules.h"
#include "support/whenmodal.h"

using namespace edittest;
using namespace orvelt::editor;
namespace rw = orvelt::recordwindow;

namespace {

const marctest::Fields kBook = {{"001", "0000000001"},
                                {"200", u8("1 $a题名$fAuthor")},
                                {"300", "  $aNote one"},
                                {"300", "  $aNOTE two"}};

using EditorCommands = EditWindowTest;

TEST(TemplatePath, OnlyTheFileNameIsCutAtItsFirstDot) {
  struct Case {
    const char *chosen, *expected;
  };
  const Case cases[] = {
      {"/t/book", "/t/book.C01"},
      {"/t/book.tpl", "/t/book.C01"},
      {"/t/my.book.tpl", "/t/my.C01"},
      {"/home/u/.local/share/x/book.a.b", "/home/u/.local/share/x/book.C01"},
      {"/a.b/c.d/book", "/a.b/c.d/book.C01"},
      {"rel/新书.txt", "rel/新书.C01"},
      {"/t/.hidden", ""},
      {"/t/", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strTemplatePath(u8(c.chosen), "C01"), u8(c.expected)) << c.chosen;
}

TEST_F(EditorCommands, ATemplateIsTheRecordAsOneGbkLine) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  QTemporaryDir dir;
  ASSERT_TRUE(editOn(kBook));
  ASSERT_TRUE(QDir(dir.path()).mkpath("with.dot"));
  QString chosen;
  orvelt::ui::FileDialogRequest request;
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    request = r;
    return orvelt::ui::FileDialogAnswer{chosen, 1};
  });
  // Cancelled: nothing.
  EXPECT_EQ(w->MARC_EDIT_iSaveTemplate(), 0);
  EXPECT_EQ(request.title, u8("保存模板"));
  EXPECT_TRUE(request.save);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
  // A name with dots in a folder with a dot.
  chosen = dir.filePath(u8("with.dot/新书.2024.tpl"));
  w->editGrid().subSetGridData(FirstFieldRow + 1, d(u8("1 $a新题名")).mid(2));
  EXPECT_EQ(w->MARC_EDIT_iSaveTemplate(), 0);
  QFile f(dir.filePath(u8("with.dot/新书.C01")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_EQ(gbk::decode(bytes.chopped(2)), strBuildIso2709(w->m_typCurMarc));
  EXPECT_TRUE(gbk::decode(bytes).contains(u8("新题名")));
  EXPECT_EQ(request.folder, home.file("CFG/BM/Template/"));
  // A folder that cannot be written: said, and nothing else written.
  ScriptedPrompter::instance().clear();
  chosen = dir.filePath("missing/book");
  w->MARC_EDIT_iSaveTemplate();
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked().at(0).startsWith(u8("模板文件无法写入")));
  // A character GBK has no code for: said, the file not written.
  ScriptedPrompter::instance().clear();
  w->editGrid().subSetGridData(FirstFieldRow + 1, d(u8("$aSnow ☃ 🌨")));
  chosen = dir.filePath("snow");
  w->MARC_EDIT_iSaveTemplate();
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked().at(0).contains(u8("GBK")));
  EXPECT_FALSE(QFile::exists(dir.filePath("snow.C01")));
  orvelt::ui::setFileDialogRunner(nullptr);
}

TEST_F(EditorCommands, GoToAField) {
  ASSERT_TRUE(editOn(kBook));
  QString answer;
  rw::recordWindowHooks().editorAids.gotoFieldDialog = [&](frmMarcBrowse &) {
    g_strDlgResult = answer;
  };
  enter(FirstFieldRow + 1, ColTag);
  for (const auto &[tag, row] :
       {std::pair{"300", FirstFieldRow + 2}, std::pair{"200", FirstFieldRow + 1},
        std::pair{"700", FirstFieldRow + 1}, std::pair{"", FirstFieldRow + 1}}) {
    SCOPED_TRACE(tag);
    answer = QString::fromLatin1(tag);
    w->MARC_EDIT_GotoField();
    EXPECT_EQ(w->vsfBM->row(), row);
  }
  EXPECT_EQ(w->vsfBM->col(), ColData);
  // The default is frmGotoField, which takes three characters: "30" is
  // not enough to go anywhere, "300" goes; a tag no row has leaves it be.
  rw::resetRecordWindowHooks();
  QString prompt;
  for (const auto &[typed, row] :
       {std::pair{"30", FirstFieldRow + 1}, std::pair{"300", FirstFieldRow + 2},
        std::pair{"999", FirstFieldRow + 2}}) {
    SCOPED_TRACE(typed);
    orvelt::test::whenModalShown<frmGotoField>([&, typed = typed](frmGotoField *d) {
      prompt = d->lblTitle->text();
      QTest::keyClicks(d->txtField, QString::fromLatin1(typed));
      QTest::keyClick(d->txtField, Qt::Key_Return);
      if (d->isVisible()) d->close();
    });
    w->MARC_EDIT_GotoField();
    EXPECT_EQ(w->vsfBM->row(), row);
  }
  EXPECT_EQ(prompt, u8("请输入要定位的字段"));
}

TEST_F(EditorCommands, SortingKeepsRepeatedFieldsInTheirOrderAndTheRowNumber) {
  ASSERT_TRUE(editOn({{"200", "1 $aT"},
                      {"300", "  $aSecond"},
                      {"010", "  $a1"},
                      {"001", "0000000001"},
                      {"300", "  $aFirst"},
                      {"300", "  $aThird"}}));
  enter(FirstFieldRow + 2, ColData);
  w->editGrid().subMarkGridRow(FirstFieldRow + 1);
  w->tbEditWindow_ButtonClick("Sort");
  EXPECT_EQ(editortest::allRows(w->editGrid()),
            (QStringList{"001||0000000001", "010|  |$a1", "200|1 |$aT", "300|  |$aSecond",
                         "300|  |$aFirst", "300|  |$aThird"}));
  // The same row, now another field; the marks are gone.
  EXPECT_EQ(w->vsfBM->row(), FirstFieldRow + 2);
  EXPECT_EQ(w->vsfBM->col(), ColData);
  EXPECT_EQ(editorText(), "$aT");
  EXPECT_FALSE(w->editGrid().blnIsGridRowMarked(FirstFieldRow + 1));
  EXPECT_EQ(w->vsfBM->textMatrix(FirstFieldRow, ColName), strFieldName("001", w->m_typCurMarc));
}

TEST_F(EditorCommands, ChangingTheHeaderRenamesTheFieldsAtOnce) {
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"245", "10$aTitle"}, {"650", " 0$aSubject"}}));
  QString seen;
  QString answer;
  rw::recordWindowHooks().editorAids.changeMarcInfoDialog = [&](frmMarcBrowse &) {
    seen = g_strDlgResult;
    g_strDlgResult = answer;
  };
  w->m_typCurMarc.strOpacFlag = "1";
  answer = "";
  w->tbEditWindow_ButtonClick("MarcType");
  EXPECT_EQ(seen, "C011");
  EXPECT_EQ(w->m_typCurMarc.strMarcType, "C");
  answer = "U120";
  w->MARC_EDIT_ChangeMarcInfo();
  EXPECT_EQ(w->m_typCurMarc.strMarcType, "U");
  EXPECT_EQ(w->m_typCurMarc.strDocType, "12");
  EXPECT_EQ(w->m_typCurMarc.strOpacFlag, "0");
  EXPECT_EQ(w->m_arrMarc[0].strMarcType, "U");
  EXPECT_EQ(w->m_arrMarc[0].strOpacFlag, "0");
  EXPECT_EQ(w->m_iMarcFormat, 1);
  EXPECT_EQ(w->m_iDocTypeGroup, 1);
  typMarcRecord us = w->m_typCurMarc;
  for (int r = FirstFieldRow; r < w->editGrid().rows(); ++r)
    EXPECT_EQ(w->vsfBM->textMatrix(r, ColName), strFieldName(w->editGrid().varGetGridTag(r), us));
  EXPECT_EQ(w->vsfBM->textMatrix(LeaderRow, ColName), strFieldName("hdr", us));
}

TEST_F(EditorCommands, InsertCharGoesInAtTheLastCaretAndMovesItOn) {
  ASSERT_TRUE(editOn(kBook));
  const int row = FirstFieldRow + 1;
  // No edit yet, or the last one in the tag column: nothing.
  EXPECT_EQ(w->InsertChar("x"), 0);
  EXPECT_EQ(cell(row), u8("$a题名$fAuthor"));
  enter(row, ColTag);
  enter(row + 1, ColTag);
  EXPECT_EQ(w->m_iEditSelStart, -1);
  w->InsertChar("x");
  EXPECT_EQ(cell(row), u8("$a题名$fAuthor"));
  // Caret 4: after the fourth character; the next at 5, one further on.
  enter(row, ColData)->setCursorPosition(4);
  enter(FirstFieldRow, ColData);
  ASSERT_EQ(w->m_iEditSelStart, 4);
  g_frmCurMarc = w;
  ASSERT_TRUE(QMetaObject::invokeMethod(g_frmCurMarc.data(), "InsertChar", Q_ARG(QString, "1")));
  EXPECT_EQ(cell(row), u8("$a题名1$fAuthor"));
  EXPECT_EQ(w->m_iEditSelStart, 5);
  w->InsertChar(u8("二三"));
  EXPECT_EQ(cell(row), u8("$a题名1二三$fAuthor"));
  EXPECT_EQ(w->m_iEditSelStart, 7);
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->row(), row);
  EXPECT_EQ(editor()->cursorPosition(), 7);
  EXPECT_FALSE(editor()->hasSelectedText());
  // A caret past the data is held to its end.
  w->m_iEditSelStart = 99;
  w->InsertChar("!");
  EXPECT_EQ(cell(row), u8("$a题名1二三$fAuthor!"));
  // A row that is gone takes nothing.
  w->m_iEditRow = w->editGrid().rows();
  w->InsertChar("?");
  EXPECT_FALSE(editortest::allRows(w->editGrid()).join("").contains("?"));
  g_frmCurMarc = nullptr;
}

TEST_F(EditorCommands, InsertCharLeavesFixedFieldsToTheirEditors) {
  FixFieldScope defs(0, {"100"});
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"100", "  $a20240101"}, {"200", "1 $aT"}}));
  enter(FirstFieldRow + 1, ColData)->setCursorPosition(3);
  enter(FirstFieldRow, ColData);
  w->InsertChar("x");
  EXPECT_EQ(cell(FirstFieldRow + 1), "$a20240101");
}

TEST_F(EditorCommands, FindAndReplaceInTheDataColumn) {
  ASSERT_TRUE(editOn({{"001", "0000000001"},
                      {"200", "1 $aABC abc$fAbc"},
                      {"300", "  $aNone"},
                      {"330", "  $aabc"}}));
  w->MARC_EDIT_FindReplace_Begin();
  // All fields, case ignored: the upper-case letters are found, then the
  // next hit in the same row before the next row.
  struct Hit {
    int row, start;
  };
  const Hit hits[] = {{FirstFieldRow + 1, 2},
                      {FirstFieldRow + 1, 6},
                      {FirstFieldRow + 1, 11},
                      {FirstFieldRow + 3, 2}};
  for (const Hit &h : hits) {
    ASSERT_TRUE(w->MARC_EDIT_FindReplace_bNext("abc", true, false));
    EXPECT_EQ(w->vsfBM->row(), h.row);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->selectionStart(), h.start);
    EXPECT_EQ(w->MARC_EDIT_FindReplace_GetSelText().toLower(), "abc");
  }
  EXPECT_FALSE(w->MARC_EDIT_FindReplace_bNext("abc", true, false));
  // Case kept: only the lower-case ones.
  w->MARC_EDIT_FindReplace_Begin();
  ASSERT_TRUE(w->MARC_EDIT_FindReplace_bNext("abc", true, true));
  EXPECT_EQ(editor()->selectionStart(), 6);
  // Replace the hit; a second replace without a new hit does nothing.
  w->MARC_EDIT_FindReplace_Replace("abc", "xy");
  EXPECT_EQ(cell(FirstFieldRow + 1), "$aABC xy$fAbc");
  EXPECT_EQ(editor()->selectionStart(), 6);
  EXPECT_EQ(editor()->selectionLength(), 2);
  w->MARC_EDIT_FindReplace_Replace("abc", "xy");
  EXPECT_EQ(cell(FirstFieldRow + 1), "$aABC xy$fAbc");
  // The current row only: from the position, then not found.
  ASSERT_TRUE(w->MARC_EDIT_FindReplace_bNext("Abc", false, true));
  EXPECT_EQ(editor()->selectionStart(), 10);
  EXPECT_FALSE(w->MARC_EDIT_FindReplace_bNext("Abc", false, true));
  // After Begin nothing is replaced.
  w->MARC_EDIT_FindReplace_Begin();
  w->MARC_EDIT_FindReplace_Replace("abc", "ZZ");
  EXPECT_EQ(editortest::allRows(w->editGrid()).join("|").count("ZZ"), 0);
  // An empty text is found nowhere.
  EXPECT_FALSE(w->MARC_EDIT_FindReplace_bNext("", true, false));
}

}  // namespace
