// The class-serial import and export window on SQLite and PostgreSQL, driven
// offscreen with the scripted prompter and file dialog. Workbooks are
// written by the table export's writer and read back through the tabular
// layer and, as a second reader, xlsx2csv.

#include "holdings/callno/frmclsmaxio.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

#include "callnotest.h"
#include "common/dbdrawing.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/frmcatamarctablelist.h"
#include "common/ui/progress.h"
#include "framehost.h"
#include "holdings/callno/clsmaxio.h"
#include "holdings/callno/open.h"
#include "reports/basexport.h"
#include "reports/core/tablebook.h"
#include "reports/frmexport.h"
#include "tablefiles/xlsxfile.h"

using namespace orvelt::test;
using orvelt::ui::FileDialogAnswer;
using orvelt::ui::FileDialogRequest;

namespace {

// Exercises the class-serial import and export window from button click to stored rows, and holds
// the column titles that the workbooks share. Exports are read back by two independent readers;
// imports start from workbooks written here and are judged by the table's rows and the messages
// shown. The clicks run the whole job before they return, so file names, dialog callbacks, row
// hooks and prompter answers must be in place beforehand. The file dialog runner and the row hooks
// are global and are cleared in TearDown.
const QStringList kTitles{u8("分组"), u8("文献类型"), u8("分类法"), u8("类号"), u8("最大号"),
                          u8("后缀")};

using Rows = std::vector<QStringList>;
using Sheet = std::pair<QString, Rows>;  // a sheet's name and rows, its titles first

// With ORVELT_SCREENSHOT_DIR set (a run under Xvfb), the window as it is
// now, as <name>.png there.
void shot(QWidget *w, const char *name) {
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty() || !w) return;
  // Pending layout and paint events are handled first, so that the picture shows the window's
  // present state.
  QApplication::processEvents();
  w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

// Seeds five class-serial rows, opens the window and answers its file dialogs from a list. The
// helpers write a workbook, read one back in two ways, and press through an export or an import as
// a user would.
class ClsMaxIO : public CallNoDb {
 protected:
  void SetUp() override {
    CallNoDb::SetUp();
    ASSERT_TRUE(dir.isValid());
    orvelt::ui::setFileDialogRunner([this](QWidget *, const FileDialogRequest &r) {
      requests.push_back(r);
      FileDialogAnswer a;
      // Each request takes the next name from files; with none left the answer keeps its empty
      // name, which counts as a cancelled dialog.
      if (!files.isEmpty()) a.fileName = files.takeFirst();
      return a;
    });
    // Stored before every case: a prefix the import drops, a suffix, an
    // other scheme and an other document type.
    exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'I247.5', 'X', '0050', 'a')");
    exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'A1', NULL, '0099', NULL)");
    exec("INSERT INTO max_class_serial VALUES ('02', '11', '1', 'B2', NULL, '12', 'b')");
    exec("INSERT INTO max_class_serial VALUES ('01', '12', '1', 'C3', NULL, '7', NULL)");
    // The one row outside scheme 1, so an export of scheme 1 yields four of the five.
    exec("INSERT INTO max_class_serial VALUES ('01', '11', '2', 'K1', NULL, '3', NULL)");
    openWindow();
  }
  void TearDown() override {
    // The pointer is null when the window has already closed itself, and deleting null does
    // nothing. Otherwise the window goes here, before the base fixture takes the database away.
    delete w.data();
    // The runner captures the fixture and the hooks capture locals of a test, so none of them may
    // outlive the test.
    orvelt::ui::setFileDialogRunner({});
    orvelt::reports::setTableExportRowHook({});
    orvelt::callno::setClassSerialImportRowHook({});
    CallNoDb::TearDown();
  }
  void openWindow() {
    w = new frmClsMaxIO;
    w->show();
  }
  QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

  // The class-serial table, prefix included, NULL as "~".
  static QStringList stored() {
    // The ordering makes two calls comparable as whole lists, whatever order the rows were stored
    // in.
    return rows(QStringLiteral(
        "SELECT grp_code, doc_type_code, cls_id, cls_no, class_prefix, max_serial, postfix "
        "FROM max_class_serial ORDER BY grp_code, doc_type_code, cls_id, cls_no"));
  }

  // The first row of each sheet must be its titles, as they define the table. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  static void writeBook(const QString &file, const std::vector<Sheet> &sheets) {
    orvelt::reports::TableBook book;
    QString why;
    for (const auto &[name, rows] : sheets) {
      ASSERT_TRUE(book.addTable(name, rows[0], &why)) << why.toStdString();
      ASSERT_TRUE(book.startRows(name, rows[0], &why)) << why.toStdString();
      for (size_t r = 1; r < rows.size(); ++r)
        ASSERT_TRUE(book.addRow(rows[r], &why)) << why.toStdString();
    }
    ASSERT_TRUE(book.save(file, &why)) << why.toStdString();
  }

  // The first sheet through the tabular layer, Null as "~".
  static Rows readBack(const QString &file) {
    QString why;
    auto book = orvelt::tablefiles::openXlsx(file, &why);
    EXPECT_TRUE(book) << why.toStdString();
    if (!book) return {};
    auto t = book->readTable(book->tableNames().value(0), &why);
    EXPECT_TRUE(t) << why.toStdString();
    if (!t) return {};
    // The column titles become row 0, so the result has the same shape as what writeBook was
    // given.
    Rows out{t->columns()};
    for (int r = 0; r < t->rowCount(); ++r) {
      // An empty cell arrives as a null string, and "~" keeps it apart from a cell that holds an
      // empty text.
      QStringList cells;
      for (int c = 0; c < t->columnCount(); ++c)
        cells << (t->cell(r, c).isNull() ? QStringLiteral("~") : t->cell(r, c));
      out.push_back(cells);
    }
    return out;
  }

  // The first sheet through xlsx2csv, cells split at tabs.
  static Rows csv(const QString &file) {
    QProcess p;
    p.start(QStringLiteral("xlsx2csv"), {QStringLiteral("-d"), QStringLiteral("tab"), file});
    // A missing program, a run over a minute and an error exit all end here; the failure is
    // recorded and the empty result then fails the caller's comparison too.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
      ADD_FAILURE() << "xlsx2csv failed: " << p.readAllStandardError().toStdString();
      return {};
    }
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Rows out;
    // Empty lines are dropped but empty cells are kept: a row without a suffix ends in a tab and
    // still gives six cells, the last one empty.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) out.push_back(line.split(u'\t'));
    return out;
  }

  // 导出 into a new workbook's new table "CLS"; cancelAt: 0 none, 1 the
  // file dialog, 2 the table dialog.
  void exportTo(const QString &file, int cancelAt = 0) {
    // Replaces whatever an earlier cancelled export left unused in the list.
    files = {file};
    whenModalShown<orvelt::reports::frmExpAccessFile>(
        [cancelAt](orvelt::reports::frmExpAccessFile *d) {
          d->optFile[0]->setChecked(true);
          (cancelAt == 1 ? d->cmdCancel : d->cmdOK)->click();
        });
    // After a cancelled first dialog the table dialog does not come up, and a callback registered
    // for it would be left waiting.
    if (cancelAt != 1)
      whenModalShown<orvelt::reports::frmExpAccessTable>(
          [cancelAt](orvelt::reports::frmExpAccessTable *d) {
            d->txtTable->setText(QStringLiteral("cls"));
            (cancelAt == 2 ? d->cmdCancel : d->cmdOK)->click();
          });
    // Both dialogs are answered inside this click, and the export is over when it returns.
    w->cmdExport->click();
  }

  void importFile(const QString &file) {
    w->txtFileName->setText(QDir::toNativeSeparators(file));
    w->cmdImport->click();
  }

  QTemporaryDir dir;
  QStringList files;
  std::vector<FileDialogRequest> requests;
  // Its 退出 unloads it.
  QPointer<frmClsMaxIO> w;
};

// True only when every byte was taken; an empty array makes an empty file and also counts as
// success.
bool writeFile(const QString &file, const QByteArray &bytes) {
  QFile f(file);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------------------

TEST_P(ClsMaxIO, TheWindowAsItLoads) {
  EXPECT_EQ(w->windowTitle(), u8("种次最大号导入导出"));
  EXPECT_EQ(w->lblNote->text(), u8("将种次最大号表导出到Excel工作簿，或从Excel、Access文件导入"));
  EXPECT_EQ(w->fraImport->title(), u8("导入"));
  EXPECT_EQ(w->fraExport->title(), u8("导出"));
  for (auto [button, caption] : {std::pair<QPushButton *, const char *>{w->cmdBrowse, "浏览"},
                                 {w->cmdImport, "导入"},
                                 {w->cmdExport, "导出"},
                                 {w->cmdCancel, "退出"}})
    EXPECT_EQ(button->text(), u8(caption));
  // The schemes in table order, parameter 13's chosen; the document types
  // and the groups with "全部" last, "中文图书" and "全部" chosen.
  ASSERT_EQ(w->cboCls->count(), g_arrClsScheme.lngRecordCount);
  EXPECT_EQ(w->cboCls->currentText(), strClsSchemeName(varGetSysPara(13).toString()));
  EXPECT_EQ(w->cboCls->currentIndex(), row(g_arrClsScheme, "1"));
  EXPECT_EQ(w->cboDocType->count(), g_arrDocType.lngRecordCount + 1);
  EXPECT_EQ(w->cboDocType->itemText(w->cboDocType->count() - 1), u8("全部"));
  EXPECT_EQ(w->cboDocType->currentText(), u8("中文图书"));
  EXPECT_EQ(w->cboGrp->count(), g_arrClsGroup.lngRecordCount + 1);
  EXPECT_EQ(w->cboGrp->currentText(), u8("全部"));
  // A small screen holds it.
  EXPECT_LE(w->width(), 800);
  EXPECT_LE(w->height(), 600);
  shot(w, "frmClsMaxIO");
  w->cmdCancel->click();
  // Leaving the window only posts its deletion, and such events are not run by a plain pass over
  // the event queue. They are sent by hand so that the QPointer can be seen to turn null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

TEST_P(ClsMaxIO, ExportWritesTheChosenRowsInOrderAsText) {
  struct Case {
    const char *name;
    int docType;  // a row of g_arrDocType, -1 for "全部"
    const char *group;  // "" for "全部"
    Rows want;          // xlsx2csv's rows after the titles
  };
  // The rows are ordered by group, document type and class, which is why C3 of group 01 comes
  // before B2 of group 02. K1 appears in none of the cases, since scheme 1 stays chosen
  // throughout.
  const Case cases[] = {
      {"all",
       -1,
       "",
       {{"01", "11", "1", "A1", "0099", ""},
        {"01", "11", "1", "I247.5", "0050", "a"},
        {"01", "12", "1", "C3", "7", ""},
        {"02", "11", "1", "B2", "12", "b"}}},
      {"one document type", row(g_arrDocType, "11"), "",
       {{"01", "11", "1", "A1", "0099", ""},
        {"01", "11", "1", "I247.5", "0050", "a"},
        {"02", "11", "1", "B2", "12", "b"}}},
      {"one group", -1, "02", {{"02", "11", "1", "B2", "12", "b"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    // "全部" is the last entry and has no row in the code table, so -1 is turned into the last
    // index.
    w->cboDocType->setCurrentIndex(c.docType < 0 ? w->cboDocType->count() - 1 : c.docType);
    w->cboGrp->setCurrentIndex(*c.group ? row(g_arrClsGroup, c.group) : w->cboGrp->count() - 1);
    const QString file = path(c.name) + QStringLiteral(".xlsx");
    exportTo(file);
    EXPECT_EQ(shown(), QStringList{u8("导出成功!")});
    Rows want{kTitles};
    for (const QStringList &r : c.want) want.push_back(r);
    EXPECT_EQ(csv(file), want);
    // Read back: texts, the leading zeros kept; an empty suffix an empty cell.
    const Rows back = readBack(file);
    // Fatal on purpose: the loop below uses the same index for want, which must not be the shorter
    // list.
    ASSERT_EQ(back.size(), want.size());
    EXPECT_EQ(back[0], kTitles);
    for (size_t r = 1; r < back.size(); ++r) {
      QStringList cells = want[r];
      // xlsx2csv prints an empty cell as empty text, while the tabular layer reports it as null,
      // so the expected suffix is changed to "~" for this reader.
      if (cells[5].isEmpty()) cells[5] = QStringLiteral("~");
      EXPECT_EQ(back[r], cells);
    }
  }
}

TEST_P(ClsMaxIO, ExportEndsWithSuccessOnlyWhenItRanToItsEnd) {
  struct Case {
    const char *name;
    const char *scheme;  // "" leaves the list without a choice
    int docType;         // -2 no choice, -1 "全部"
    int cancelAt;        // 0, 1 file, 2 table, 3 stopped during the rows
    QStringList shownTexts;
    bool dialogs;  // the file dialog was asked
  };
  // The file choice case expects no file request because cancelling the first export dialog ends
  // the export before a name is asked for. A stop or a cancel shows no message at all, whereas a
  // scheme without rows still counts as a success.
  const Case cases[] = {
      {"scheme without rows", "3", -1, 0, {u8("导出成功!")}, true},
      {"file choice cancelled", "1", -1, 1, {}, false},
      {"table choice cancelled", "1", -1, 2, {}, true},
      {"stopped", "1", -1, 3, {}, true},
      {"no scheme", "", -1, 0, {u8("请选择分类法")}, false},
      {"no document type", "1", -2, 0, {u8("请选择文献类型")}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    // Emptied for each case, as the list would otherwise still hold requests of the cases before.
    requests.clear();
    w->cboCls->setCurrentIndex(*c.scheme ? row(g_arrClsScheme, c.scheme) : -1);
    // -2 clears the choice, -1 takes "全部" at the end, and any other value is already a row of the
    // list.
    w->cboDocType->setCurrentIndex(c.docType == -2   ? -1
                                   : c.docType == -1 ? w->cboDocType->count() - 1
                                                     : c.docType);
    // Presses the progress window's stop button as the first row goes through, which is as early
    // as a running export can be stopped from here.
    orvelt::reports::setTableExportRowHook([&c](qint64 row, clsProgressBar *bar) {
      if (c.cancelAt == 3 && row == 1 && bar) bar->frmRate()->cmdCancel->click();
    });
    const QString file = path(c.name) + QStringLiteral(".xlsx");
    // Without a scheme or document type the window refuses before it opens a dialog, so only the
    // button is pressed and no dialog callbacks are left over.
    if (*c.scheme && c.docType != -2)
      exportTo(file, c.cancelAt == 3 ? 0 : c.cancelAt);
    else
      w->cmdExport->click();
    EXPECT_EQ(shown(), c.shownTexts);
    EXPECT_EQ(!requests.empty(), c.dialogs);
    if (c.cancelAt == 0 && c.dialogs) {
      // A scheme without rows still gives a workbook, holding the titles and nothing else.
      EXPECT_EQ(csv(file), Rows{kTitles});
    }
  }
}

// ---------------------------------------------------------------------------

TEST_P(ClsMaxIO, ImportOfOneTable) {
  struct Case {
    const char *name;
    std::vector<Sheet> sheets;
    QStringList shownTexts;
    QStringList after;  // the I247.5 row of group 01 and type 11 afterwards
  };
  const QString replaced = QStringLiteral("01|11|1|I247.5|~|0099|~");
  const QString before = QStringLiteral("01|11|1|I247.5|X|0050|a");
  // The second case must end like the first: columns are found by title and not by position, the
  // extra one is ignored, and blanks around a value are cut off, so " I247.5 " meets the stored
  // row. Without the suffix title the import is refused as a whole, even though that column may be
  // empty in a row.
  const Case cases[] = {
      {"replaced, the prefix dropped",
       {{u8("S"), {kTitles, {"01", "11", "1", "I247.5", "0099", ""}}}},
       {u8("导入成功!")},
       {replaced}},
      {"by title, in another order and with other columns",
       {{u8("S"),
         {{u8("备注"), u8("后缀"), u8("类号"), u8("最大号"), u8("分类法"), u8("文献类型"),
           u8("分组")},
          {"x", "", " I247.5 ", "0099 ", "1", "11", "01"}}}},
       {u8("导入成功!")},
       {replaced}},
      {"no rows", {{u8("S"), {kTitles}}}, {u8("导入错误!")}, {before}},
      {"a title missing",
       {{u8("S"), {kTitles.mid(0, 5), {"01", "11", "1", "I247.5", "0099"}}}},
       {u8("导入错误!")},
       {before}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    // A successful case replaces this row, so its three values are put back before the next one.
    exec("UPDATE max_class_serial SET class_prefix = 'X', max_serial = '0050', postfix = 'a' "
         "WHERE cls_no = 'I247.5'");
    const QString file = path("one.xlsx");
    // The cases share one file name, and each starts without the workbook of the one before.
    QFile::remove(file);
    writeBook(file, c.sheets);
    importFile(file);
    EXPECT_EQ(shown(), c.shownTexts);
    EXPECT_EQ(rows(QStringLiteral("SELECT grp_code, doc_type_code, cls_id, cls_no, class_prefix, "
                                  "max_serial, postfix FROM max_class_serial WHERE cls_no = "
                                  "'I247.5'")),
              c.after);
    // The other rows are not touched.
    EXPECT_EQ(stored().size(), 5);
  }
}

TEST_P(ClsMaxIO, FilesThatAreNoTablesAndNamesOfNoFile) {
  writeBook(path("good.xlsx"), {{u8("S"), {kTitles, {"01", "11", "1", "N1", "1", ""}}}});
  QFile good(path("good.xlsx"));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  // One good workbook serves as raw material: whole under an Access name, and cut off after 300
  // bytes.
  const QByteArray bytes = good.readAll();
  struct Case {
    const char *name;
    QByteArray bytes;
    bool error;  // "导入错误!", else nothing at all
  };
  // The Access path as the tabular layer's smoke test has it: no Debian
  // package ships an Access file, so a renamed workbook and an empty file.
  const Case cases[] = {
      {"renamed.mdb", bytes, true}, {"empty.accdb", QByteArray(), true},
      {"cut.xlsx", bytes.left(300), true}, {"text.xls", "a,b\r\n", true},
      {"table.txt", "a\tb\r\n", true},
  };
  // Taken before the first bad file and compared once at the end, so a change made by any of the
  // attempts would show.
  const QStringList before = stored();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    ASSERT_TRUE(writeFile(path(c.name), c.bytes));
    importFile(path(c.name));
    EXPECT_EQ(shown(), c.error ? QStringList{u8("导入错误!")} : QStringList{});
  }
  // An empty name, blanks, a file that does not exist and a directory: the import returns without
  // a message, unlike a file that is there but cannot be read.
  for (const QString &name : {QString(), QStringLiteral("   "), path("none.xlsx"), dir.path()}) {
    ScriptedPrompter::instance().clear();
    importFile(name);
    EXPECT_TRUE(shown().isEmpty()) << name.toStdString();
  }
  EXPECT_EQ(stored(), before);
}

TEST_P(ClsMaxIO, TwoSheetsAskWhichOneCancelChangesNothing) {
  writeBook(path("two.xlsx"),
            {{u8("甲"), {kTitles, {"01", "11", "1", "N1", "1", ""}}},
             {u8("乙"), {kTitles, {"01", "11", "1", "N2", "2", ""}}}});
  const QStringList before = stored();
  // The cancelled run comes first, while the table is still as it was when before was taken.
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    ScriptedPrompter::instance().clear();
    // The callback may fill these locals by reference because it runs inside importFile, while
    // they are still in scope.
    QStringList offered;
    int selected = -1;
    whenModalShown<frmCataMarcTableList>([&](frmCataMarcTableList *d) {
      for (int i = 0; i < d->lstTables->count(); ++i) offered << d->lstTables->item(i)->text();
      selected = d->lstTables->currentRow();
      if (cancel) {
        d->cmdCancel->click();
      } else {
        // The first sheet is already selected, so choosing the second proves that the choice is
        // followed: only N2 with its maximum of 2 may arrive.
        d->lstTables->setCurrentRow(1);
        d->cmdOK->click();
      }
    });
    importFile(path("two.xlsx"));
    EXPECT_EQ(offered, (QStringList{u8("甲"), u8("乙")}));
    EXPECT_EQ(selected, 0);
    if (cancel) {
      EXPECT_TRUE(shown().isEmpty());
      EXPECT_EQ(stored(), before);
    } else {
      EXPECT_EQ(shown(), QStringList{u8("导入成功!")});
      EXPECT_EQ(rows("SELECT max_serial FROM max_class_serial WHERE cls_no LIKE 'N%'"),
                QStringList{"2"});
    }
  }
}

// Rows that cannot be stored fail one by one, the same on both backends;
// the question goes on or ends, a stop keeps what was done.
TEST_P(ClsMaxIO, FailedRowsStopAndAnswers) {
  // The refusal named, the same on both backends.
  const auto failedText = [](const char *why) {
    return u8("数据库操作失败：%1。详细情况已写入日志文件。").arg(u8(why));
  };
  const auto question = [](int n) {
    return u8("第%1条记录导入失败!是否继续导入?").arg(n);
  };
  const QString stop = u8("用户已确认退出,您可以在适当时候执行导入!");
  // Expected to be refused with the same text on both backends, although SQLite by itself enforces
  // no declared column length.
  const QString cls21(21, u'T');
  struct Case {
    const char *name;
    Rows rows;
    std::vector<orvelt::PromptAnswer> answers;  // the error's box, then the question
    int stopAfter;  // rows done when the stop button is pressed, 0 never
    QStringList shownTexts;
    QStringList newRows;  // the rows of class numbers beginning with N, and the B2 row
  };
  const QString b2 = QStringLiteral("02|11|1|B2|~|12|b");
  // A refused row costs only itself: in the first case N1 and N3 are stored and the closing
  // message counts one row left out. Answering No or pressing stop ends the run without a success
  // message, and N1 and N2, done before, remain. B2 comes first in each result because the rows
  // are ordered by class number.
  const Case cases[] = {
      {"an empty key value, Yes",
       {{"01", "11", "1", "N1", "1", ""}, {"01", "11", "1", "", "2", ""},
        {"01", "11", "1", "N3", "3", ""}},
       {orvelt::AnswerOk, orvelt::AnswerYes},
       0,
       {failedText("必填项“MAX_CLASS_SERIAL.CLS_NO”为空"), question(2),
        u8("导入成功!\n其中1条记录未导入。")},
       {b2, "01|11|1|N1|~|1|~", "01|11|1|N3|~|3|~"}},
      {"a 21-character class number, Yes",
       {{"01", "11", "1", "N1", "1", ""}, {"01", "11", "1", cls21, "2", ""}},
       {orvelt::AnswerOk, orvelt::AnswerYes},
       0,
       {failedText("内容超出了字段的长度"), question(2), u8("导入成功!\n其中1条记录未导入。")},
       {b2, "01|11|1|N1|~|1|~"}},
      // The third row's key is stored: its delete done, its insert
      // refused, the stored row stays as it was.
      {"No after the third row",
       {{"01", "11", "1", "N1", "1", ""}, {"01", "11", "1", "N2", "2", ""},
        {"02", "11", "1", "B2", "REFUSED", ""}, {"01", "11", "1", "N4", "4", ""}},
       {orvelt::AnswerOk, orvelt::AnswerNo},
       0,
       {"*", question(3)},
       {b2, "01|11|1|N1|~|1|~", "01|11|1|N2|~|2|~"}},
      {"a stop after the second row",
       {{"01", "11", "1", "N1", "1", ""}, {"01", "11", "1", "N2", "2", ""},
        {"02", "11", "1", "B2", "13", ""}, {"01", "11", "1", "N4", "4", ""}},
       {},
       2,
       {stop},
       {b2, "01|11|1|N1|~|1|~", "01|11|1|N2|~|2|~"}},
  };
  // An insert the database refuses after its row's delete went through.
  if (GetParam() == Backend::SQLite) {
    // Only the value "REFUSED" sets the trigger off. By then the import has deleted the stored B2
    // row, so finding that row unchanged afterwards shows that the delete was taken back together
    // with the failed insert.
    exec("CREATE TRIGGER refuse_serial BEFORE INSERT ON max_class_serial WHEN "
         "NEW.max_serial = 'REFUSED' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  } else {
    // PostgreSQL needs a function for its trigger; returning NEW lets the other rows through
    // unchanged.
    exec("CREATE FUNCTION refuse_serial() RETURNS trigger AS $$ BEGIN IF NEW.max_serial = "
         "'REFUSED' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
    exec("CREATE TRIGGER refuse_serial BEFORE INSERT ON max_class_serial FOR EACH ROW EXECUTE "
         "FUNCTION refuse_serial()");
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    // Clears the N rows of the case before. B2 needs no reset, since it keeps its values in each
    // case.
    exec("DELETE FROM max_class_serial WHERE cls_no LIKE 'N%'");
    // Answers are used in the order they are queued: the error's box comes first, then the
    // question whether to go on.
    for (auto a : c.answers) ScriptedPrompter::instance().answer(a);
    Rows sheet{kTitles};
    for (const QStringList &r : c.rows) sheet.push_back(r);
    const QString file = path("rows.xlsx");
    QFile::remove(file);
    writeBook(file, {{u8("S"), sheet}});
    // Starts true and is combined with every row's state, so a single row handled while the window
    // is enabled, or not reported as importing, turns it false for good.
    bool lockedWhileRunning = true;
    orvelt::callno::setClassSerialImportRowHook([&](int done, clsProgressBar *bar) {
      lockedWhileRunning = lockedWhileRunning && !w->isEnabled() && w->importing();
      // Pressed from within the run: with stopAfter at 2 the first two rows stay stored, and the
      // third, which would set B2 to 13, is not carried out.
      if (done == c.stopAfter) bar->frmRate()->cmdCancel->click();
    });
    importFile(file);
    // "*": whatever the error reporter makes of the database's refusal.
    QStringList got = shown();
    // Bounded by both lists, so a missing or extra message shows up in the comparison and not as
    // an index out of range.
    for (int i = 0; i < got.size() && i < c.shownTexts.size(); ++i)
      if (c.shownTexts[i] == QLatin1String("*")) got[i] = QStringLiteral("*");
    EXPECT_EQ(got, c.shownTexts);
    EXPECT_EQ(rows(QStringLiteral("SELECT grp_code, doc_type_code, cls_id, cls_no, class_prefix, "
                                  "max_serial, postfix FROM max_class_serial WHERE cls_no LIKE "
                                  "'N%' OR cls_no = 'B2' ORDER BY cls_no")),
              c.newRows);
    EXPECT_TRUE(lockedWhileRunning);
    // The window has to be usable again however the run ended, whether by success, by No or by a
    // stop.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->importing());
    // The question's box: Yes and No, titled for the import.
    for (const auto &a : ScriptedPrompter::instance().asked) {
      // Of the boxes asked, only the question begins with "第"; the error and closing messages are
      // passed over.
      if (a.request.text.startsWith(u8("第"))) {
        EXPECT_EQ(a.request.title, u8("种次最大号导入"));
        EXPECT_EQ(a.request.buttons, orvelt::PromptButtons::YesNo);
      }
    }
  }
}

TEST_P(ClsMaxIO, RoundTripIntoAFreshDatabaseLosesOnlyThePrefixes) {
  w->cboDocType->setCurrentIndex(w->cboDocType->count() - 1);
  const QString file = path("trip.xlsx");
  exportTo(file);
  ASSERT_EQ(shown(), QStringList{u8("导出成功!")});
  // Limited to scheme 1, as the export was, which leaves out K1. The prefix is not selected
  // because the import does not bring it back.
  const QStringList scheme1 = rows(QStringLiteral(
      "SELECT grp_code, doc_type_code, cls_id, cls_no, max_serial, postfix FROM "
      "max_class_serial WHERE cls_id = '1' ORDER BY grp_code, doc_type_code, cls_id, cls_no"));
  ASSERT_EQ(scheme1.size(), 4);

  // The window goes before the database it works on, and the old database before the new one is
  // created.
  delete w.data();
  db.reset();
  db = std::make_unique<TestDatabase>(GetParam());
  ASSERT_TRUE(db->ok());
  // The fresh database's messages, parameters and code tables are loaded before the window opens,
  // because it fills its lists from them.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  ASSERT_EQ(intLoadBaseCodes(), 0);
  openWindow();
  ScriptedPrompter::instance().clear();
  importFile(file);
  EXPECT_EQ(shown(), QStringList{u8("导入成功!")});
  // No scheme condition this time: the new table must hold these four rows and no others.
  EXPECT_EQ(rows(QStringLiteral(
                "SELECT grp_code, doc_type_code, cls_id, cls_no, max_serial, postfix FROM "
                "max_class_serial ORDER BY grp_code, doc_type_code, cls_id, cls_no")),
            scheme1);
  EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM max_class_serial WHERE class_prefix IS "
                                "NOT NULL")),
            QStringList{"0"});
}

TEST_P(ClsMaxIO, BrowseFillsTheBoxCancelLeavesIt) {
  w->txtFileName->setText(QStringLiteral("old.xlsx"));
  // An empty name stands for a cancelled dialog, and the box must then keep its old text.
  files = {QString()};
  w->cmdBrowse->click();
  EXPECT_EQ(w->txtFileName->text(), QStringLiteral("old.xlsx"));
  ASSERT_EQ(requests.size(), 1u);
  // Captions and patterns alternate, separated by bars, and the workbook formats come before the
  // Access ones.
  EXPECT_EQ(requests[0].filter,
            u8("Excel文件(*.xlsx)|*.xlsx|Excel97-2003文件(*.xls)|*.xls|Access97-2003文件 "
               "(*.mdb)|*.mdb|Access文件(*.accdb)|*.accdb"));
  EXPECT_FALSE(requests[0].save);
  files = {path("new.xlsx")};
  w->cmdBrowse->click();
  EXPECT_EQ(w->txtFileName->text(), QDir::toNativeSeparators(path("new.xlsx")));
  EXPECT_TRUE(shown().isEmpty());
}

// A drawing of the copy dialogs holds its class-serial row on PostgreSQL:
// the import's delete waits up to the lock limit, fails that row with the
// locked-row message and asks; the drawing then stores its number. On
// SQLite a drawing only reads: the import replaces the maximum, and the
// drawing cannot store its number over it.
TEST_P(ClsMaxIO, ARowHeldByADrawing) {
  const bool pg = GetParam() == Backend::PostgreSQL;
  setSeparators("-");
  // Keeps the wait for the locked row to 300 milliseconds; the import has to run into this limit
  // on PostgreSQL.
  setDbLockLimitMs(300);
  g_strWorkerNo = QStringLiteral("ROOT");
  g_strWorkstation = QStringLiteral("WS1");
  exec("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')");
  // Declared before the controller, which holds its address, and so destroyed after it.
  FrameHost host;
  orvelt::callno::CallNumberFrameController frame(orvelt::callno::CopyDialog::CreateItem, &host);
  frame.m_strDocType = QStringLiteral("11");
  frame.m_strMarcNo = QStringLiteral("0000000001");
  frame.Form_Load();
  host.text = QStringLiteral("I247.5-");
  // Draws the next number: the stored 0050 becomes 0051 with its leading zeros kept, and the
  // suffix "a" is added.
  frame.txtCallNoEdit_KeyDown(112, 0);  // F1
  // The stored suffix follows the serial.
  ASSERT_EQ(host.text, QStringLiteral("I247.5-0051a"));
  ASSERT_EQ(frame.blnDrawingHeld(), pg);

  // The held row comes first and a free one second, so that N1 shows whether the import went on
  // after the failure.
  writeBook(path("held.xlsx"), {{u8("S"),
                                 {kTitles,
                                  {"01", "11", "1", "I247.5", "0500", ""},
                                  {"01", "11", "1", "N1", "1", ""}}}});
  ScriptedPrompter::instance().clear();
  // No answer is queued for the question; the prompter's own reply lets the import go on, as the
  // closing message on PostgreSQL shows.
  importFile(path("held.xlsx"));
  const QString maxOf = QStringLiteral(
      "SELECT max_serial FROM max_class_serial WHERE cls_no = 'I247.5' AND grp_code = '01'");
  if (pg) {
    EXPECT_EQ(shown(), (QStringList{u8("该记录已经被锁定!"), u8("第1条记录导入失败!是否继续导入?"),
                                    u8("导入成功!\n其中1条记录未导入。")}));
    EXPECT_EQ(rows(maxOf), QStringList{"0050"});
  } else {
    EXPECT_EQ(shown(), QStringList{u8("导入成功!")});
    EXPECT_EQ(rows(maxOf), QStringList{"0500"});
  }
  EXPECT_EQ(rows("SELECT max_serial FROM max_class_serial WHERE cls_no = 'N1'"), QStringList{"1"});

  ScriptedPrompter::instance().clear();
  host.text = QStringLiteral("I247.5-0051a");
  // Enter stores the drawn number. On PostgreSQL the lock kept the maximum at 0050, so 0051 goes
  // in; on SQLite the import has meanwhile set 0500, and the drawing is refused with a message
  // instead of lowering it.
  frame.txtCallNoEdit_KeyDown(13, 0);  // Enter
  if (pg) {
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'|').toStdString();
    EXPECT_EQ(rows(maxOf), QStringList{"0051"});
  } else {
    EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("EBM750"))});
    EXPECT_EQ(rows(maxOf), QStringList{"0500"});
  }
  // Ends a drawing that may still be open, so that no lock is held when the database is taken
  // down.
  LIB_DB_RollbackDrawing();
  // The limit and the worker number are global and would otherwise carry over into later tests.
  setDbLockLimitMs(10000);
  g_strWorkerNo.clear();
}

INSTANTIATE_TEST_SUITE_P(Backends, ClsMaxIO, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

// ---------------------------------------------------------------------------

// In the main window's area on a small screen, with an import under way.
class ClsMaxIOShown : public ClsMaxIO {};

TEST_P(ClsMaxIOShown, InTheMainWindowWithAnImportUnderWay) {
  // The fixture's own window stands outside any main window; the opener below makes a new one
  // inside the area.
  delete w.data();
  QMainWindow main;
  auto *area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(800, 600);
  main.show();
  orvelt::callno::openClassSerialIo();
  ASSERT_EQ(area->subWindowList().size(), 1);
  QMdiSubWindow *sub = area->subWindowList().first();
  auto *io = qobject_cast<frmClsMaxIO *>(sub->widget());
  ASSERT_TRUE(io);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Equal minimum and maximum sizes mean that the subwindow cannot be resized.
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
  EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()));
  // A second opening must find the window that is already there, so the count stays at one.
  orvelt::callno::openClassSerialIo();
  EXPECT_EQ(area->subWindowList().size(), 1);

  Rows sheet{kTitles};
  for (int i = 1; i <= 40; ++i)
    sheet.push_back({"01", "11", "1", QStringLiteral("N%1").arg(i), QString::number(i), ""});
  writeBook(path("many.xlsx"), {{u8("S"), sheet}});
  bool closeRefused = false;
  // Turns null if the close attempted during the import destroys the window after all.
  QPointer<frmClsMaxIO> alive(io);
  orvelt::callno::setClassSerialImportRowHook([&](int done, clsProgressBar *) {
    // Acts once, halfway through the 40 rows, when the import is certainly still running.
    if (done != 20) return;
    shot(&main, "frmClsMaxIO-importing");
    sub->close();
    // alive is tested first, so the subwindow is not touched if closing has destroyed the window
    // inside it.
    closeRefused = alive && sub->isVisible();
  });
  io->txtFileName->setText(path("many.xlsx"));
  io->cmdImport->click();
  EXPECT_TRUE(closeRefused);
  EXPECT_EQ(shown(), QStringList{u8("导入成功!")});
  // All 40 rows arrive: the refused close neither stopped the import nor lost a row.
  EXPECT_EQ(rows("SELECT count(*) FROM max_class_serial WHERE cls_no LIKE 'N%'"),
            QStringList{"40"});
  // With the import over the same window does close, and once the posted deletions have run the
  // area is empty.
  io->cmdCancel->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(area->subWindowList().isEmpty());
}

// The separate fixture class lets this test run on SQLite alone, while the cases of ClsMaxIO run
// on both backends.
INSTANTIATE_TEST_SUITE_P(Backends, ClsMaxIOShown, testing::Values(Backend::SQLite), backendName);

}  // namespace
