// Records per second for the MARC record core on a generated file of a few
// thousand records of about 1 KB: parsing into a walkable record, building
// ISO 2709 and writing MARCXML, in GBK units and in UTF-16 units; reading a
// stream of records; and reading every field of one long record. Peak
// memory is printed at the end.
//
// Whole processes, like with like: --yaz [N] writes a file of N (default
// 100,000) varied, real-looking CNMARC records in GBK (one in six with its
// fields stored out of directory order, as many systems write them) and
// times yaz-marcdump and this program on it, best of five runs each:
// "yaz-marcdump -n" against "bench_marc --read FILE" (read and parse every
// record), and "yaz-marcdump -o marcxml" against "bench_marc --read FILE
// --marcxml" (the same, writing a MARCXML collection to standard output).
// "bench_marc --write FILE N" writes that file for timing by hand.
//
// Bad input: the reader over a file of N (--stretches N, default 100,000; 0
// leaves it out) real-looking records with three refused stretches of
// 100 KB, 400 KB and 800 KB inside it (records that lost their terminators,
// then text that looks like leaders, up to a 0x1D), beside the same file
// without them; and each stretch alone before one record, which shows the
// recovery growing with the stretch and not with its square.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "marc/iso2709.h"
#include "marc/iso2709reader.h"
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

// The stream reader over the GBK file in memory: cut, decode and parse.
void BM_ReadStream(benchmark::State &state) {
  const Corpus &c = corpus(0);
  typMarcRecord r;
  Iso2709Reader::Piece p;
  for (auto _ : state) {
    QBuffer buf;
    buf.setData(c.file);
    buf.open(QIODevice::ReadOnly);
    Iso2709Reader reader(&buf, Iso2709Reader::Encoding::Gbk);
    while (reader.next(r, p)) benchmark::DoNotOptimize(p.parsed);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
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
  MarcXmlFaults faults;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strBuildMarcXml(c.records[i], faults));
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
BENCHMARK(BM_ReadStream);
BENCHMARK(BM_Build)->Arg(0)->Arg(-1)->ArgName("unicode");
BENCHMARK(BM_MarcXml)->Arg(0)->Arg(-1)->ArgName("unicode");
BENCHMARK(BM_ReadAllFieldsLongRecord)->Arg(0)->Arg(-1)->ArgName("unicode");

// --- whole processes ---

// Text of a few real-looking kinds, drawn from pools.
struct Pools {
  std::mt19937 rng{2709};
  int pick(int n) { return int(rng() % unsigned(n)); }
  QString chars(const char *pool, int from, int to) {
    static thread_local QHash<const char *, QString> cache;
    QString &p = cache[pool];
    if (p.isEmpty()) p = QString::fromUtf8(pool);
    QString out;
    const int n = from + pick(to - from + 1);
    for (int i = 0; i < n; ++i) out += p[pick(int(p.size()))];
    return out;
  }
  QString one(std::initializer_list<const char *> list) {
    return QString::fromUtf8(list.begin()[pick(int(list.size()))]);
  }
  QString digits(int n) {
    QString out;
    for (int i = 0; i < n; ++i) out += QChar(u'0' + pick(10));
    return out;
  }
};

constexpr const char *kHan =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过"
    "子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制"
    "机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正"
    "心"
    "反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程"
    "展"
    "五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根"
    "论"
    "运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金"
    "增";
constexpr const char *kNames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董";

QByteArray fieldBytes(const QString &data) {
  QByteArray b = gbk::encode(data);
  b.replace('$', char(MarcSubfieldDelim));
  b += char(MarcFieldEnd);
  return b;
}

// One record as another system would write it: the directory in tag order,
// the data in the order given.
QByteArray recordBytes(const std::vector<std::pair<QString, QString>> &fields,
                       const std::vector<int> &dataOrder) {
  std::vector<QByteArray> enc;
  for (const auto &f : fields) enc.push_back(fieldBytes(f.second));
  std::vector<int> start(fields.size());
  QByteArray data;
  for (int i : dataOrder) {
    start[i] = int(data.size());
    data += enc[i];
  }
  QByteArray dir;
  for (size_t i = 0; i < fields.size(); ++i)
    dir += fields[i].first.toLatin1() + QByteArray::number(enc[i].size()).rightJustified(4, '0') +
           QByteArray::number(start[i]).rightJustified(5, '0');
  const int base = 24 + int(dir.size()) + 1, length = base + int(data.size()) + 1;
  return QByteArray::number(length).rightJustified(5, '0') + "nam0 22" +
         QByteArray::number(base).rightJustified(5, '0') + "   450 " + dir + char(MarcFieldEnd) +
         data + char(MarcRecordEnd);
}

QByteArray realLookingRecord(int no, Pools &g) {
  std::vector<std::pair<QString, QString>> f;
  const QString year = QString::number(1985 + g.pick(40));
  const QString author = g.chars(kNames, 1, 1) + g.chars(kHan, 1, 2);
  f.push_back({"001", QStringLiteral("%1").arg(no, 10, 10, QChar(u'0'))});
  f.push_back({"005", year + "0" + g.digits(3) + g.digits(6) + ".0"});
  f.push_back({"010", "  $a978-7-" + g.digits(3) + "-" + g.digits(5) + "-" + g.digits(1) +
                          (g.pick(4) ? "" : "$b精装") + "$dCNY" +
                          QString::number(10 + g.pick(190)) + ".00"});
  f.push_back({"100", "  $a" + year + "0101d" + year + "    em y0chiy50      ea"});
  f.push_back({"101", g.pick(8) ? "0 $achi" : "1 $achi$ceng"});
  f.push_back({"102", "  $aCN$b" + g.digits(2) + "0000"});
  f.push_back({"105", "  $ay   z   000yy"});
  f.push_back({"106", "  $ar"});
  QString title = "1 $a" + g.chars(kHan, 3, 16) + "$A" + g.one({"shu ju", "li lun", "yan jiu"});
  if (!g.pick(3)) title += "$e" + g.chars(kHan, 4, 12);
  title += "$f" + author + g.one({"著", "编著", "主编", "译"});
  if (!g.pick(4)) title += "$g" + g.chars(kNames, 1, 1) + g.chars(kHan, 1, 2) + "译";
  f.push_back({"200", title});
  if (!g.pick(5)) f.push_back({"205", "  $a第" + QString::number(2 + g.pick(5)) + "版"});
  f.push_back({"210", "  $a" + g.one({"北京", "上海", "广州", "南京", "成都"}) + "$c" +
                          g.chars(kHan, 2, 6) + "出版社$d" + year});
  f.push_back({"215", "  $a" + QString::number(80 + g.pick(700)) + "页$c图$d" +
                          QString::number(19 + g.pick(10)) + "cm"});
  const bool series = !g.pick(3);
  const QString seriesTitle = g.chars(kHan, 4, 10) + "丛书";
  if (series) f.push_back({"225", "2 $a" + seriesTitle});
  if (!g.pick(3)) f.push_back({"300", "  $a" + g.chars(kHan, 10, 80)});
  if (g.pick(4)) f.push_back({"330", "  $a" + g.chars(kHan, 40, 400)});
  if (series) f.push_back({"410", " 0$12001 $a" + seriesTitle});
  for (int i = 0, n = 1 + g.pick(4); i < n; ++i)
    f.push_back({"606", "0 $a" + g.chars(kHan, 2, 6) + "$x" + g.chars(kHan, 2, 4) +
                            (g.pick(2) ? "$j教材" : "")});
  f.push_back({"690", "  $a" + g.one({"TP", "I", "K", "O", "G", "F"}) + g.digits(3) + "." +
                          g.digits(2) + "$v5"});
  f.push_back({"701", " 0$a" + author + "$4著"});
  for (int i = 0, n = g.pick(3); i < n; ++i)
    f.push_back({"702", " 0$a" + g.chars(kNames, 1, 1) + g.chars(kHan, 1, 2) + "$4编"});
  f.push_back({"801", " 0$aCN$b" + g.digits(6) + "$c" + year + "0101"});
  f.push_back({"905", "  $aLIB$d" + g.digits(3) + "$e" + g.digits(4)});

  std::vector<int> order(f.size());
  for (size_t i = 0; i < f.size(); ++i) order[i] = int(i);
  // One in six as a system that appends changed fields writes them: the
  // control fields last in the data.
  if (no % 6 == 0) std::rotate(order.begin(), order.begin() + 2, order.end());
  return recordBytes(f, order);
}

// bench_marc --read FILE [--marcxml]: what the comparison times.
int readFile(const char *path, bool xml) {
  QFile f(QString::fromLocal8Bit(path));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  Iso2709Reader reader(&f, Iso2709Reader::Encoding::Gbk);
  typMarcRecord r;
  Iso2709Reader::Piece p;
  long parsed = 0, refused = 0, marked = 0;
  QByteArray out;
  QStringEncoder utf8(QStringConverter::Utf8);
  MarcXmlFaults faults;
  if (xml) out = "<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n";
  while (reader.next(r, p)) {
    if (!p.parsed) {
      ++refused;
      continue;
    }
    ++parsed;
    if (xml) {
      // Straight into the output buffer, as a file writer would. A field
      // XML cannot carry as it stands is written with marks, and the record
      // listed.
      const QString x = strBuildMarcXml(r, faults, MarcXmlForbidden::Mark);
      if (!faults.isEmpty()) {
        ++marked;
        std::fprintf(stderr, "record %ld (byte %lld): %s\n", parsed, qint64(p.offset),
                     qPrintable(strMarcXmlFaultText(faults)));
      }
      const qsizetype at = out.size();
      out.resize(at + 3 * x.size() + 1);
      char *end = utf8.appendToBuffer(out.data() + at, x);
      *end++ = '\n';
      out.truncate(end - out.constData());
      if (out.size() > (1 << 20)) {
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        out.clear();
      }
    }
  }
  if (xml) {
    out += "</collection>\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
  }
  std::fprintf(stderr, "%ld records read, %ld refused", parsed, refused);
  if (xml) std::fprintf(stderr, ", %ld written with marks", marked);
  std::fprintf(stderr, "\n");
  return refused ? 2 : 0;
}

double bestOf(const QString &program, const QStringList &args, int runs) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                   p.readAllStandardError().constData());
      return 0;
    }
    best = std::min(best, s);
  }
  return best;
}

bool writeRealLookingFile(const QString &path, int records) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  Pools g;
  QByteArray chunk;
  for (int i = 1; i <= records; ++i) {
    chunk += realLookingRecord(i, g);
    if (chunk.size() > (1 << 20) || i == records) {
      if (f.write(chunk) != chunk.size()) return false;
      chunk.clear();
    }
  }
  return true;
}

void compareWithYaz(const char *self, int records) {
  const QString yaz = QStandardPaths::findExecutable("yaz-marcdump");
  if (yaz.isEmpty()) {
    std::fprintf(stderr, "yaz-marcdump not found\n");
    return;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("records.mrc");
  if (!writeRealLookingFile(path, records)) return;
  const double mb = QFileInfo(path).size() / 1e6;
  std::printf("\nwhole processes on one file of %d records (%.1f MB, GBK), best of 5:\n", records,
              mb);
  const QString me = QString::fromLocal8Bit(self);
  const struct {
    const char *what;
    QStringList yazArgs, ourArgs;
  } rows[] = {
      {"read and parse", {"-n", path}, {"--read", path}},
      {"MARCXML", {"-o", "marcxml", path}, {"--read", path, "--marcxml"}},
  };
  for (const auto &row : rows) {
    const double y = bestOf(yaz, row.yazArgs, 5), o = bestOf(me, row.ourArgs, 5);
    if (y <= 0 || o <= 0) continue;
    std::printf(
        "  %-15s yaz-marcdump %.3f s (%.0f records/s), bench_marc %.3f s (%.0f records/s): "
        "%.2f times yaz-marcdump's speed\n",
        row.what, y, records / y, o, records / o, y / o);
  }
}

// A stretch of about size bytes that the reader refuses whole: records that
// lost their terminators, then text that looks like leaders (a record
// length and base address of digits, a directory of digits ended by 0x1E,
// field lengths that fit nothing), up to a 0x1D.
QByteArray refusedStretch(qsizetype size, Pools &g) {
  QByteArray out;
  for (int i = 0; out.size() < size / 2; ++i) out += realLookingRecord(900000 + i, g).chopped(1);
  while (out.size() < size) {
    const int n = g.pick(6);
    QByteArray dir;
    for (int i = 0; i < n; ++i)
      dir += "2" + g.digits(2).toLatin1() +
             QByteArray::number(1 + g.pick(9999)).rightJustified(4, '0') + g.digits(5).toLatin1();
    out += g.digits(5).toLatin1() + "nam0 22" +
           QByteArray::number(25 + 12 * n).rightJustified(5, '0') + "   450 " + dir +
           char(MarcFieldEnd);
    out += gbk::encode(g.chars(kHan, 0, 10)) + g.digits(g.pick(8)).toLatin1() + char(MarcFieldEnd);
  }
  return out + char(MarcRecordEnd);
}

struct ReadCount {
  long parsed = 0, refused = 0;
  double seconds = 0;  // best of the runs
};

ReadCount timeReader(const QByteArray &file, int runs) {
  ReadCount c;
  c.seconds = 1e9;
  typMarcRecord r;
  Iso2709Reader::Piece p;
  for (int run = 0; run < runs; ++run) {
    QBuffer buf;
    buf.setData(file);
    buf.open(QIODevice::ReadOnly);
    Iso2709Reader reader(&buf, Iso2709Reader::Encoding::Gbk);
    c.parsed = c.refused = 0;
    QElapsedTimer t;
    t.start();
    while (reader.next(r, p)) ++(p.parsed ? c.parsed : c.refused);
    c.seconds = std::min(c.seconds, t.nsecsElapsed() / 1e9);
  }
  return c;
}

void compareStretches(int records) {
  Pools g;
  const qsizetype sizes[] = {100000, 400000, 800000};
  QByteArray clean, damaged;
  for (int i = 1; i <= records; ++i) {
    const QByteArray rec = realLookingRecord(i, g);
    clean += rec;
    damaged += rec;
    for (int k = 0; k < 3; ++k)
      if (i == records / 4 * (k + 1)) damaged += refusedStretch(sizes[k], g);
  }
  std::printf(
      "\nrefused stretches, the reader over %d records in memory (%.1f MB GBK), best of 5:\n",
      records, clean.size() / 1e6);
  const ReadCount a = timeReader(clean, 5), b = timeReader(damaged, 5);
  std::printf("  without stretches %.3f s (%ld records, %ld refused)\n", a.seconds, a.parsed,
              a.refused);
  std::printf(
      "  with stretches of 100, 400 and 800 KB %.3f s (%ld records, %ld refused): %.2f times\n",
      b.seconds, b.parsed, b.refused, b.seconds / a.seconds);
  for (qsizetype size : sizes) {
    const QByteArray one = refusedStretch(size, g) + realLookingRecord(1, g);
    const ReadCount c = timeReader(one, 5);
    std::printf("  a stretch of %lld KB alone, before one record: %.4f s (%ld refused, %ld read)\n",
                qint64(size / 1000), c.seconds, c.refused, c.parsed);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--read") == 0)
    return readFile(argv[2], argc >= 4 && std::strcmp(argv[3], "--marcxml") == 0);
  if (argc >= 4 && std::strcmp(argv[1], "--write") == 0)  // the comparison's file, to time by hand
    return writeRealLookingFile(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
  int yazRecords = 0, stretchRecords = 100000;
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--yaz") == 0) {
      yazRecords = 100000;
      if (i + 1 < argc && std::atoi(argv[i + 1]) > 0) yazRecords = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--stretches") == 0 && i + 1 < argc) {
      stretchRecords = std::atoi(argv[++i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  std::printf("corpus: %d records, %.0f bytes per record in GBK\n", kRecords,
              double(corpus(0).file.size()) / kRecords);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (stretchRecords > 0) compareStretches(stretchRecords);
  if (yazRecords) compareWithYaz(argv[0], yazRecords);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("peak memory: %ld KB\n", u.ru_maxrss);
  return 0;
}
