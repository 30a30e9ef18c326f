// The editor grid: a record into the grid and back, headless as the
// re-encoding windows and exports run it, in GBK widths and UTF-16 bytes;
// and a record shown in the record window's grid with its row heights.
// Prints records per second (headless) and milliseconds per record shown.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "marc/cataparam.h"
#include "marc/marcedit.h"
#include "recordwindow/editor/editorgrid.h"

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

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
