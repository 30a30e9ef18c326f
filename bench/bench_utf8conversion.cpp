// The UTF-8 MARC conversion: a file of real-looking CNMARC records in UTF-8
// (one record a line with CR LF, the same bytes on one line, and lines with
// faults: invalid UTF-8, short pieces, fields past 4000 characters) converted
// into a UTF-16 stream file. Prints the rate in MB/s of input, and the time
// of 50 MB over the time of 5 MB, which stays near 10 when the conversion is
// linear. Then the record codec's records/s in GBK widths and UTF-16 bytes,
// next to the editor grid's (which goes through the codec) on the same
// records.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

#include "exchange/core/utf8conversion.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"
#include "marc/marctextfile.h"
#include "recordwindow/editor/editorgrid.h"

namespace mc = orvelt::marc;
namespace ex = orvelt::exchange;

namespace {

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// The fields of a CNMARC book record, varied by its number; "extra" more
// subject and holdings fields.
QVector<mc::MarcRow> bookRows(int n, int extra) {
  const QString no = QString::number(n);
  QVector<mc::MarcRow> rows = {
      {"001", "", QStringLiteral("%1").arg(n, 10, 10, QChar(u'0'))},
      {"005", "", "20240305090700.0"},
      {"010", "  ", sf("$a978-7-5000-%1-5$dCNY38.00").arg(n % 10000, 4, 10, QChar(u'0'))},
      {"100", "  ", sf("$a20240305d2024    em y0chiy50      ea")},
      {"101", "0 ", sf("$achi")},
      {"102", "  ", sf("$aCN$b110000")},
      {"200", "1 ",
       sf("$a数据结构与算法分析第%1卷$AShu Ju Jie Gou$e第三版$f张三著$g李四译").arg(no)},
      {"205", "  ", sf("$a第3版")},
      {"210", "  ", sf("$a北京$c清华大学出版社$d2024")},
      {"215", "  ", sf("$a412页$c图$d26cm")},
      {"225", "2 ", sf("$a计算机科学丛书$AJi Suan Ji Ke Xue Cong Shu")},
      {"330", "  ",
       sf("$a本书系统地介绍了各种常用的数据结构与算法，内容包括线性表、栈和队列、串、数组和广义"
          "表、树和二叉树、图、查找和排序等，并对算法的时间复杂度和空间复杂度进行了分析。")},
      {"510", "1 ", sf("$aData structures and algorithm analysis, édition %1$zeng").arg(no)},
      {"606", "0 ", sf("$a数据结构$x高等学校$j教材")},
      {"690", "  ", sf("$aTP311.12$v5")},
      {"701", " 0", sf("$a张三$4著")},
      {"801", " 0", sf("$aCN$b123456$c20240305")},
  };
  for (int i = 0; i < extra; ++i)
    rows.append(
        {"905", "  ", sf("$aLIB$b%1$dTP311.12$eZ%2$f普通图书借阅区").arg(100000 + i).arg(i)});
  return rows;
}

// One record as another system writes it: counts in UTF-8 bytes.
QByteArray utf8Iso(const QVector<mc::MarcRow> &rows) {
  QByteArray dir, data;
  for (const mc::MarcRow &r : rows) {
    const QByteArray f = (r.strInd + r.strData).toUtf8() + '\x1e';
    dir += r.strTag.toUtf8() + QByteArray::number(f.size()).rightJustified(4, '0') +
           QByteArray::number(data.size()).rightJustified(5, '0');
    data += f;
  }
  dir += '\x1e';
  const qint64 base = 24 + dir.size();
  return QByteArray::number(base + data.size() + 1).rightJustified(5, '0') + "nam0 22" +
         QByteArray::number(base).rightJustified(5, '0') + "   450 " + dir + data + '\x1d';
}

enum Shape { Lines = 0, OneLine = 1, Faults = 2 };

// The input of mb megabytes in a shape, made once.
const QByteArray &input(int mb, int shape) {
  static std::map<std::pair<int, int>, QByteArray> made;
  QByteArray &b = made[{mb, shape}];
  if (!b.isEmpty()) return b;
  const qint64 want = qint64(mb) << 20;
  b.reserve(want + 8192);
  for (int n = 1; b.size() < want; ++n) {
    QByteArray rec = utf8Iso(bookRows(n, n % 5));
    if (shape == Faults) {
      if (n % 10 == 0) rec[rec.size() / 2] = '\xC3';  // invalid UTF-8 in the middle
      if (n % 10 == 5) rec = "ab\x1d" + rec;          // a short piece before the record
      if (n % 100 == 50)
        rec = utf8Iso(bookRows(n, 0) << mc::MarcRow{"520", "  ", sf("$a") + QString(6000, u'长')});
    }
    b += rec;
    if (shape != OneLine) b += "\r\n";
  }
  return b;
}

std::map<std::pair<int, int>, double> g_secondsPerRun;

void BM_Utf8Conversion(benchmark::State &state) {
  const int mb = int(state.range(0)), shape = int(state.range(1));
  const QByteArray &in = input(mb, shape);
  QTemporaryDir dir;
  const QString out = dir.filePath("out.txt");
  double seconds = 0;
  int records = 0;
  for (auto _ : state) {
    QFile::remove(out);
    QElapsedTimer t;
    t.start();
    mc::MarcTextFile file(out, true);
    if (!file.open()) state.SkipWithError(file.errorString().toStdString().c_str());
    ex::Utf8MarcConversion c(in, file);
    if (c.run() != ex::Utf8MarcConversion::Outcome::Done || !file.close())
      state.SkipWithError("the conversion failed");
    seconds += t.nsecsElapsed() / 1e9;
    records = c.summary().records;
  }
  g_secondsPerRun[{mb, shape}] = seconds / double(state.iterations());
  state.SetBytesProcessed(int64_t(in.size()) * state.iterations());
  state.counters["records"] = records;
  state.counters["MB/s"] = benchmark::Counter(
      double(in.size()) / (1 << 20) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Utf8Conversion)
    ->ArgsProduct({{5, 50}, {Lines, OneLine, Faults}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The codec: rows into a record, in GBK widths (0) or UTF-16 bytes (-1).
void BM_CodecBuild(benchmark::State &state) {
  const QVector<mc::MarcRow> rows = bookRows(1, int(state.range(0)) - 17);
  mc::MarcCodecOptions o;
  o.units = state.range(1) == -1 ? mc::MarcUnits::Utf16 : mc::MarcUnits::Gbk;
  o.marcType = "C";
  typMarcRecord r;
  for (auto _ : state) benchmark::DoNotOptimize(mc::intMarcRowsToRecord("", rows, o, r));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CodecBuild)->ArgsProduct({{40, 200}, {0, -1}});

// The same records through the editor grid's conversion (which hands its
// rows to the codec).
void BM_GridBuild(benchmark::State &state) {
  mc::MarcCodecOptions o;
  typMarcRecord source;
  mc::intMarcRowsToRecord("", bookRows(1, int(state.range(0)) - 17), o, source);
  source.strMarcType = "C";
  orvelt::editor::GridConversion c(orvelt::editor::GridWindow::WorkSpace);
  c.subRecordToGrid(source);
  typMarcRecord r = source;
  for (auto _ : state)
    benchmark::DoNotOptimize(state.range(1) == -1 ? c.intGridToRecordUnicode(r, 1)
                                                  : c.intGridToRecord(r, 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridBuild)->ArgsProduct({{40, 200}, {0, -1}});

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char *names[] = {"lines", "one line", "lines with faults"};
  for (int shape : {Lines, OneLine, Faults}) {
    const auto small = g_secondsPerRun.find({5, shape}), large = g_secondsPerRun.find({50, shape});
    if (small == g_secondsPerRun.end() || large == g_secondsPerRun.end() || small->second <= 0)
      continue;
    std::printf("50 MB / 5 MB, %s: %.2f (linear: about 10)\n", names[shape],
                large->second / small->second);
  }
  return 0;
}
