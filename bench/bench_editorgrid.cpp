// The editor grid: a record into the grid and back, headless as the
// re-encoding windows and exports run it, in GBK widths and UTF-16 bytes;
// and a record shown in the record window's grid with its row heights.
// Prints records per second (headless) and milliseconds per record shown.
// In the record window's editor: one character typed into a data cell of
// 2,000 and of 9,999 characters in a record of 200 fields, through the editor's key
// handlers to the row fitted to the new text; and 50 fields pasted from the
// field clipboard into a record of 200 fields; moving between data cells.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>

#include "marc/cataparam.h"
#include "marc/marcedit.h"
#include "platform/ui/ogridcelledit.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;

namespace {

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// A CNMARC book record of about 2 KB in GBK (40 fields), or one of about
// 200 fields (many copies and subjects), in the given units.
typMarcRecord bookRecord(int fields, int unicode) {
  typMarcRecord r;
  r.intUnicode = unicode;
  r.strMarcType = "C";
  const int per = unicode == -1 ? 2 : 1;
  r.strLeader = QStringLiteral("%1nam0 22%2   450 ")
                    .arg(26 * per, 5, 10, QChar(u'0'))
                    .arg(25 * per, 5, 10, QChar(u'0'));
  r.strData = QChar(MarcRecordEnd);
  const std::pair<const char *, const char *> base[] = {
      {"001", "0000012345"},
      {"005", "20240305090700.0"},
      {"010", "  $a978-7-5000-1234-5$dCNY38.00"},
      {"100", "  $a20240305d2024    em y0chiy50      ea"},
      {"101", "0 $achi"},
      {"102", "  $aCN$b110000"},
      {"105", "  $aa   z   000yy"},
      {"106", "  $ar"},
      {"200", "1 $a数据结构与算法分析$AShu Ju Jie Gou Yu Suan Fa Fen Xi$e第三版$f张三著$g李四译"},
      {"205", "  $a第3版"},
      {"210", "  $a北京$c清华大学出版社$d2024"},
      {"215", "  $a412页$c图$d26cm"},
      {"225", "2 $a计算机科学丛书$AJi Suan Ji Ke Xue Cong Shu"},
      {"300", "  $a本书为高等学校计算机专业教材"},
      {"320", "  $a有书目(第401-410页)和索引"},
      {"330",
       "  "
       "$a本书系统地介绍了各种常用的数据结构与算法，内容包括线性表、栈和队列、串、数组和广义表、树"
       "和二叉树、图、"
       "查找和排序等，并对算法的时间复杂度和空间复杂度进行了分析。全书内容丰富，叙述清楚，例题和习"
       "题较多。"},
      {"333", "  $a高等院校计算机专业师生"},
      {"410", " 0$12001 $a计算机科学丛书"},
      {"510", "1 $aData structures and algorithm analysis$zeng"},
      {"606", "0 $a数据结构$x高等学校$j教材"},
      {"606", "0 $a算法分析$x高等学校$j教材"},
      {"690", "  $aTP311.12$v5"},
      {"701", " 0$a张三$4著"},
      {"702", " 0$a李四$4译"},
      {"801", " 0$aCN$b123456$c20240305"},
  };
  int n = 0;
  for (const auto &[tag, data] : base) {
    if (n == fields) break;
    intAppendField(r, {tag, QString(), sf(data)});
    ++n;
  }
  for (int i = 0; n < fields; ++i, ++n) {
    if (i % 3 == 0)
      intAppendField(r, {"606", QString(), sf("0 $a程序设计$x方法$y中国$z%1").arg(i)});
    else
      intAppendField(r, {"905", QString(),
                         sf("  $aLIB$b%1$dTP311.12$eZ%2$f普通图书借阅区").arg(100000 + i).arg(i)});
  }
  return r;
}

void loadFieldRules() {
  static bool done = false;
  if (done) return;
  done = true;
  intReadFieldInfoFile(
      0, QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/BaseParam/BM_CN_FieldInfo.ini"));
}

// Record into a grid no one sees.
void BM_RecordToGrid(benchmark::State &state) {
  loadFieldRules();
  const typMarcRecord r = bookRecord(int(state.range(0)), int(state.range(1)));
  GridConversion c(GridWindow::WorkSpace);
  for (auto _ : state) c.subRecordToGrid(r);
  state.SetItemsProcessed(state.iterations());
  state.counters["fields"] = r.intFieldCount;
}

// Grid back into a record, in the units of range(1).
void BM_GridToRecord(benchmark::State &state) {
  loadFieldRules();
  const int unicode = int(state.range(1));
  const typMarcRecord r = bookRecord(int(state.range(0)), 0);
  GridConversion c(GridWindow::WorkSpace);
  c.subRecordToGrid(r);
  typMarcRecord out = r;
  for (auto _ : state) {
    const int rc = unicode == -1 ? c.intGridToRecordUnicode(out, 1) : c.intGridToRecord(out, 1);
    benchmark::DoNotOptimize(rc);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = double(out.strLeader.left(5).toInt());
}

const std::vector<std::vector<int64_t>> kShapes = {{40, 200}, {0, -1}};
BENCHMARK(BM_RecordToGrid)->ArgsProduct(kShapes);
BENCHMARK(BM_GridToRecord)->ArgsProduct(kShapes);

// The record window shows a record: fill, colours, name column and row
// heights of the wrapped data, then one paint.
void BM_ShowRecord(benchmark::State &state) {
  loadFieldRules();
  const typMarcRecord r = bookRecord(int(state.range(0)), 0);
  QWidget window;
  window.resize(1000, 700);
  auto *grid = new orvelt::ui::OGrid(&window);
  auto *height = new orvelt::ui::OGrid(&window);
  grid->setGeometry(0, 0, 1000, 700);
  EditorValues host;
  host.record = &r;
  EditorGrid g(host, grid, height);
  g.subInitEditGrid();
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    g.subRecordToGrid(r);
    grid->repaint();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowRecord)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

// A record window editing one record (a file entry: no database).
std::unique_ptr<frmMarcBrowse> editingWindow(const typMarcRecord &record) {
  namespace rw = orvelt::recordwindow;
  typMarcRecord entry = record;
  entry.intKind = MarcKindFile;
  entry.strDocType = QStringLiteral("01");
  rw::recordWindowHooks().loaders[0] = [entry](frmMarcBrowse &w) {
    w.subSetListColumns(0);
    w.m_arrMarc = {entry};
    w.m_iMarcTotalNum = 1;
    w.m_arrMarcDeleted = QVector<bool>(1, false);
    w.m_iCurMarc = 0;
    w.subSetListRows(1);
    w.subFillListRows();
    return 1;
  };
  auto w = std::make_unique<frmMarcBrowse>();
  w->resize(1000, 700);
  w->m_iLoadMode = 0;
  w->Form_Load();
  w->show();
  QApplication::processEvents();
  if (w->m_iEditMode != 1) w->MARC_BROWSE_Edit();
  QApplication::processEvents();
  return w;
}

void sendKey(QWidget *to, int key, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(to, &release);
}

// A character typed and taken back again (Backspace), so the cell keeps its
// length: two keys per iteration, each through KeyDownEdit and KeyPressEdit,
// the cell text and the fitted row height.
void BM_TypeIntoLongCell(benchmark::State &state) {
  loadFieldRules();
  typMarcRecord r = bookRecord(199, 0);
  // The cell's characters: the data after the two indicators.
  const int cellLength = int(state.range(0));
  QString longText = QStringLiteral("  $a");
  while (longText.size() < cellLength + 2) longText += QString::fromUtf8("数据结构与算法分析 ");
  longText.truncate(cellLength + 2);
  intAppendField(r, {"330", QString(), sf(longText)});
  intSortFields(r);
  auto w = editingWindow(r);
  EditorGrid &g = w->editGrid();
  int row = -1;
  for (int i = FirstFieldRow; i < g.rows(); ++i)
    if (g.varGetGridTag(i) == QLatin1String("330")) row = i;
  w->vsfBM->setCurrentCell(row, ColData);
  QApplication::processEvents();
  orvelt::ui::OGridCellEdit *e = w->vsfBM->cellEdit();
  if (!e || e->text().size() != cellLength) {
    state.SkipWithError("no editor on the long cell");
    return;
  }
  e->setCursorPosition(cellLength / 2);
  QWidget *target = e->widget();
  for (auto _ : state) {
    sendKey(target, Qt::Key_X, QStringLiteral("x"));
    sendKey(target, Qt::Key_Backspace, QStringLiteral("\b"));
  }
  if (g.strGetGridData(row).size() != cellLength)
    state.SkipWithError("the typing did not reach the cell");
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["fields"] = g.rows() - FirstFieldRow;
  w->m_bModified = false;
}
// Today's 2,000-character cell and the longest a field may be.
BENCHMARK(BM_TypeIntoLongCell)->Arg(2000)->Arg(9999)->Unit(benchmark::kMillisecond);

// The caret moved from one data cell to the next and back: the cell left,
// the cell entered, its editor opened and its row fitted.
void BM_MoveBetweenDataCells(benchmark::State &state) {
  loadFieldRules();
  auto w = editingWindow(bookRecord(200, 0));
  const int row = FirstFieldRow + 100;
  for (auto _ : state) {
    w->vsfBM->setCurrentCell(row, ColData);
    w->vsfBM->setCurrentCell(row + 1, ColData);
  }
  if (!w->vsfBM->cellEdit()) state.SkipWithError("no editor opened");
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_MoveBetweenDataCells)->Unit(benchmark::kMillisecond);

// 50 fields of the field clipboard pasted in tag order, marked and kept for
// undo; the grid is refilled between the pastes.
void BM_PasteFields(benchmark::State &state) {
  loadFieldRules();
  const typMarcRecord r = bookRecord(200, 0);
  auto w = editingWindow(r);
  g_arrFieldClip.clear();
  for (int i = 0; i < 50; ++i) {
    const char *tag = i % 2 ? "606" : "905";
    g_arrFieldClip.append({QString::fromLatin1(tag), QStringLiteral("0 "),
                           sf(QStringLiteral("$a粘贴字段%1$xPasted").arg(i))});
  }
  g_arrFieldClip.append(typMarcFieldEntry());
  for (auto _ : state) {
    state.PauseTiming();
    w->subRecordToGrid(w->m_typCurMarc);
    state.ResumeTiming();
    w->MARC_EDIT_iPasteClipboard(0);
  }
  if (w->editGrid().undo().arrRows.size() != 50) state.SkipWithError("not every field was pasted");
  state.SetItemsProcessed(state.iterations());
  g_arrFieldClip.clear();
  w->m_bModified = false;
}
BENCHMARK(BM_PasteFields)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
