// Records per second for the MARC record core on a generated file of a few
// thousand records of about 1.2 KB: parsing into a walkable record, building
// ISO 2709 and writing MARCXML, in GBK units and in UTF-16 units; and reading
// every field of one long record. With --yaz, yaz-marcdump is timed on the
// same file for comparison. Peak memory is printed at the end.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>

#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcrecord.h"
#include "marc/marcxml.h"
#include "platform/gbk.h"

namespace {

constexpr int kRecords = 3000;

QString sf(const char *s) {
  QString t = QString::fromUtf8(s);
  t.replace(u'$', QChar(MarcSubfieldDelim));
  return t;
}

typMarcRecord sampleRecord(int i, int unicode, std::mt19937 &rng) {
  typMarcRecord r;
  r.intUnicode = unicode;
  r.strMarcType = QStringLiteral("C");
  r.strLeader = QStringLiteral("00000nam0 2200000   450 ");
  intAppendField(r, NewFieldEntry("001", "", QStringLiteral("%1").arg(i, 10, 10, QChar('0'))));
  intAppendField(r, NewFieldEntry("005", "", "20261215103000.0"));
  intAppendField(r, NewFieldEntry("010", "  ", sf("$a978-7-5000-1234-5$dCNY38.00")));
  intAppendField(r, NewFieldEntry("100", "  ", sf("$a20261215d2026    em y0chiy50      ea")));
  intAppendField(r, NewFieldEntry("101", "0 ", sf("$achi")));
  intAppendField(
      r, NewFieldEntry("200", "1 ", sf("$a数据结构与算法分析$Ashu ju jie gou$f张三, 李四著")));
  intAppendField(r, NewFieldEntry("210", "  ", sf("$a北京$c清华大学出版社$d2026")));
  intAppendField(r, NewFieldEntry("215", "  ", sf("$a386页$c图$d26cm")));
  intAppendField(r, NewFieldEntry("225", "2 ", sf("$a计算机科学丛书")));
  intAppendField(
      r, NewFieldEntry("330", "  ",
                       sf("$a本书系统介绍了数据结构的基本概念、线性表、栈和队列、树与二叉树、"
                          "图、查找与排序等内容，并给出了算法分析的方法。适合作为高等院校"
                          "计算机专业的教材，也可供工程技术人员参考。")));
  intAppendField(r, NewFieldEntry("461", " 0", sf("$12001 $a计算机科学丛书$v12")));
  const int subjects = 3 + int(rng() % 4);
  for (int s = 0; s < subjects; ++s)
    intAppendField(r, NewFieldEntry("606", "0 ", sf("$a数据结构$x高等学校$j教材")));
  intAppendField(r, NewFieldEntry("690", "  ", sf("$aTP311.12$v5")));
  intAppendField(r, NewFieldEntry("701", " 0", sf("$a张三$4著")));
  intAppendField(r, NewFieldEntry("701", " 0", sf("$a李四$4著")));
  intAppendField(r, NewFieldEntry("801", " 0", sf("$aCN$b111111$c20261215")));
  intAppendField(r, NewFieldEntry("905", "  ", sf("$aLIB$dTP311.12$eZ123")));
  return r;
}

struct Corpus {
  std::vector<typMarcRecord> records;
  std::vector<QString> texts;  // ISO 2709 as the parser takes it
  QByteArray file;             // one record after another, as exchanged
};

const Corpus &corpus(int unicode) {
  static Corpus c[2];
  Corpus &k = c[unicode ? 1 : 0];
  if (k.records.empty()) {
    std::mt19937 rng(7);
    for (int i = 0; i < kRecords; ++i) {
      k.records.push_back(sampleRecord(i, unicode, rng));
      const QString iso = strBuildIso2709(k.records.back());
      k.texts.push_back(unicode ? QStringLiteral("U") + iso : iso);
      if (unicode)
        k.file.append(reinterpret_cast<const char *>(iso.utf16()), iso.size() * 2);
      else
        k.file.append(gbk::encode(iso));
    }
  }
  return k;
}

void walk(const typMarcRecord &r, benchmark::State &) {
  subResetFieldCursor();
  for (int i = 0; i < r.intFieldCount; ++i)
    benchmark::DoNotOptimize(strGetNextField(r, r.arrDir[i].strTag));
}

void BM_Parse(benchmark::State &state) {
  const Corpus &c = corpus(int(state.range(0)));
  typMarcRecord r;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(intParseIso2709(c.texts[i], r));
    i = (i + 1) % c.texts.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// From the bytes of a GBK file: decode, parse and read every field.
void BM_ParseGbkFileAndWalk(benchmark::State &state) {
  const Corpus &c = corpus(0);
  QList<QByteArray> lines = c.file.split(char(MarcRecordEnd));
  lines.pop_back();
  typMarcRecord r;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(intParseIso2709(gbk::decode(lines[i]), r));
    walk(r, state);
    i = (i + 1) % size_t(lines.size());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Build(benchmark::State &state) {
  const Corpus &c = corpus(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strBuildIso2709(c.records[i]));
    i = (i + 1) % c.records.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MarcXml(benchmark::State &state) {
  const Corpus &c = corpus(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strBuildMarcXml(c.records[i]));
    i = (i + 1) % c.records.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// Every field of a 90 KB record of 500 fields: must stay linear.
void BM_ReadAllFieldsLongRecord(benchmark::State &state) {
  typMarcRecord r;
  r.intUnicode = int(state.range(0));
  r.strLeader = QStringLiteral("00000nam0 2200000   450 ");
  for (int i = 0; i < 500; ++i)
    intAppendField(r, NewFieldEntry("906", "  ", sf("$a馆藏地点$b") + QString(80, u'书')));
  for (auto _ : state) walk(r, state);
  state.SetItemsProcessed(state.iterations() * 500);
  state.SetLabel("fields");
}

BENCHMARK(BM_Parse)->Arg(0)->Arg(-1)->ArgName("unicode");
BENCHMARK(BM_ParseGbkFileAndWalk);
BENCHMARK(BM_Build)->Arg(0)->Arg(-1)->ArgName("unicode");
BENCHMARK(BM_MarcXml)->Arg(0)->Arg(-1)->ArgName("unicode");
BENCHMARK(BM_ReadAllFieldsLongRecord)->Arg(0)->Arg(-1)->ArgName("unicode");

// yaz-marcdump on a file large enough that its start-up hardly counts; the
// start-up (one record) is timed too and taken off.
void runYaz() {
  const QString yaz = QStandardPaths::findExecutable("yaz-marcdump");
  if (yaz.isEmpty()) {
    std::fprintf(stderr, "yaz-marcdump not found\n");
    return;
  }
  constexpr int kCopies = 20;
  QTemporaryDir dir;
  const QByteArray &file = corpus(0).file;
  const QString big = dir.filePath("records.mrc"), one = dir.filePath("one.mrc");
  QFile f(big), g(one);
  if (!f.open(QIODevice::WriteOnly) || !g.open(QIODevice::WriteOnly)) return;
  for (int i = 0; i < kCopies; ++i) f.write(file);
  g.write(file.left(file.indexOf(char(MarcRecordEnd)) + 1));
  f.close();
  g.close();
  const auto seconds = [&](const QStringList &args) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      QProcess p;
      p.setStandardOutputFile(QProcess::nullDevice());
      QElapsedTimer t;
      t.start();
      p.start(yaz, args);
      p.waitForFinished(-1);
      best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
  };
  const int records = kRecords * kCopies;
  for (const QString &mode : {QStringLiteral("-n"), QStringLiteral("-o marcxml")}) {
    const QStringList opts = mode.split(u' ');
    const double all = seconds(opts + QStringList{big}), start = seconds(opts + QStringList{one});
    std::printf(
        "yaz-marcdump %-12s %d records in %.3f s (start-up %.3f s): %.0f records/s, "
        "%.0f without start-up\n",
        qPrintable(mode), records, all, start, records / all,
        records / std::max(all - start, 1e-9));
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool yaz = false;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--yaz") == 0)
      yaz = true;
    else
      args.push_back(argv[i]);
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  std::printf("corpus: %d records, %.0f bytes per record in GBK\n", kRecords,
              double(corpus(0).file.size()) / kRecords);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (yaz) runYaz();
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("peak memory: %ld KB\n", u.ru_maxrss);
  return 0;
}
