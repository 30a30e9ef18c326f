// The Z39.50 search of a record window against loopback peers started by
// the program: Zebra over 10,000 records, the scripted test server, a
// listener that never answers.
//
// It prints:
// - the time to list 1,000 brief rows from Zebra (the hits beyond 1,000 left
//   out, as the window's question allows);
// - the longest stall of the event loop while one target answers slowly and
//   another not at all (a 1 ms timer's longest gap);
// - records per second fetched by the client, one present at a time and
//   all in one present, beside yaz-client fetching the same records from
//   the same server in the same run, one "show" each and in one present;
// - the rate over a scripted target whose every tenth record is malformed.
//
//   bench_z39search [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/settingsregistry.h"
#include "common/u8.h"
#include "marc/marcrecord.h"
#include "platform/gbk.h"
#include "remote/core/z39client.h"
#include "remote/core/z39search.h"
#include "support/z39servers.h"

using namespace orvelt::z39;

namespace {

// Also the highest record number, as the records are numbered from 1.
constexpr int kZebraRecords = 10000;

// ISO 2709 bytes of fields given as tag and data ("$" the subfield mark).
QByteArray iso(const QVector<QPair<QString, QString>> &fields, const QString &leaderTail) {
  // The directory and the data grow side by side, and the leader comes last because it needs both
  // sizes. A lone field 001 holding "B1" gives the entry 001 0003 00000, a base of 24 + 13 = 37
  // and a total of 37 + 3 + 1 = 41.
  QByteArray dir, data;
  for (const auto &[tag, d] : fields) {
    QString text = d;
    text.replace(u'$', QChar(0x1F));
    // The length is taken after encoding and includes the field terminator, because the directory
    // counts bytes and a Chinese character takes two in GBK.
    const QByteArray b = gbk::encode(text) + '\x1e';
    // data.size() must be read before the field is appended: at this point it is the field's start
    // offset.
    dir += tag.toLatin1() + QByteArray::number(b.size()).rightJustified(4, '0') +
           QByteArray::number(data.size()).rightJustified(5, '0');
    data += b;
  }
  dir += '\x1e';
  const int base = 24 + int(dir.size());
  // The extra byte is the record terminator appended on return.
  const int total = base + int(data.size()) + 1;
  const QByteArray leader = QByteArray::number(total).rightJustified(5, '0') + "nam  22" +
                            QByteArray::number(base).rightJustified(5, '0') + "   " +
                            leaderTail.toLatin1();
  return leader + dir + data + '\x1d';
}

// Each title contains the word "book", so the benchmarks' title query can match the whole set,
// while the number varies the other fields. Record 1 gets the year 1951 and 101 pages.
QByteArray zebraRecord(int n) {
  const QString no = QString::number(n);
  return iso({{"001", "B" + no},
              {"020", "  $a978711100" + no.rightJustified(4, '0')},
              {"100", "1 $aAuthor " + no},
              {"245", "10$aBook number " + no + "$bof the bench collection"},
              {"260", "  $aBeijing$bPress " + QString::number(n % 97) + "$c" +
                          QString::number(1950 + n % 70)},
              {"300", "  $a" + QString::number(100 + n % 400) + " p."},
              {"650", " 0$aHistory$xStudy and teaching"},
              {"700", "1 $aEditor " + QString::number(n % 31)}},
             "4500");
}

// A short Chinese record with UNIMARC-style tags for the scripted servers. Number 7 gets
// 7-101-00007 in field 010.
QByteArray cnRecord(int n) {
  return iso({{"001", "C" + QString::number(n)},
              {"010", "  $a7-101-0" + QString::number(n).rightJustified(4, '0')},
              {"200", u8("1 $a中国古代史第") + QString::number(n) + u8("卷$f张三著")},
              {"210", u8("  $a北京$c中华书局$d2001")}},
             "450 ");
}

// Servers shared by the benchmarks, started once.
struct Peers {
  orvelt::test::ZebraServer zebra;
  orvelt::test::ScriptedZ39Server slow;
  orvelt::test::ScriptedZ39Server faulty;
  int silentFd = -1;
  quint16 silentPort = 0;
  // Holds the reason when a server fails to start; the benchmarks pass it on as their skip
  // message.
  QString error;
  bool ok = false;
  // Starts the peers one after another and returns at the first failure. ok turns true only on the
  // last line, so a benchmark that checks it knows every peer is up.
  Peers() {
    QVector<QByteArray> records;
    for (int i = 1; i <= kZebraRecords; ++i) records << zebraRecord(i);
    QElapsedTimer t;
    // The clock starts after the records are built, so the printed time covers only the server's
    // own start.
    t.start();
    if (!zebra.start(records)) {
      error = zebra.error();
      return;
    }
    std::printf("Zebra: %d records indexed and served in %.1f s\n", kZebraRecords,
                double(t.elapsed()) / 1000.0);
    if (!slow.start()) {
      error = slow.error();
      return;
    }
    // One record stands behind 20 hits, and the delay applies to present requests.
    slow.setScript(QString("records db unimarc %1\nhits db 20\ndelay present 40\n")
                       .arg(slow.writeRecords("slow", {cnRecord(1)})));
    if (!faulty.start()) {
      error = faulty.error();
      return;
    }
    QVector<QByteArray> mixed;
    // Records 10, 20 and so on up to 100 are broken: their leader announces 99 bytes but only 23
    // follow. The script reports 1000 hits over these 100 records.
    for (int i = 1; i <= 100; ++i)
      mixed << (i % 10 == 0 ? QByteArray("00099nam  broken record") : cnRecord(i));
    faulty.setScript(
        QString("records db unimarc %1\nhits db 1000\n").arg(faulty.writeRecords("mixed", mixed)));
    // This socket listens but is never accepted from. The kernel still completes the connection
    // from the backlog, so a client connects and then waits for a reply that does not come.
    silentFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-filling leaves the port at 0, which lets the kernel choose a free one; getsockname
    // reads it back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(silentFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(silentFd, 16) != 0 ||
        ::getsockname(silentFd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
      error = "no silent listener";
      return;
    }
    silentPort = ntohs(a.sin_port);
    ok = true;
  }
  ~Peers() {
    if (silentFd >= 0) ::close(silentFd);
  }
};

// The servers start on the first call, so a run whose filter selects no benchmark starts none.
// Later calls return the same object, even after a failed start.
Peers &peers() {
  static Peers p;
  return p;
}

// The record window as the search sees it, keeping what a window keeps.
class BenchWindow final : public Z39SearchWindow {
 public:
  // What runSearch reads back: the accepted records, the count of refused ones, and the flag that
  // ends its wait loop. Most other overrides do nothing, which keeps drawing costs out of the
  // figures.
  QVector<typMarcRecord> records;
  int rejected = 0;
  bool ended = false;
  int recordCount() const override { return int(records.size()); }
  void appendRecord(const typMarcRecord &r, const QStringList &) override { records << r; }
  void recordRejected() override { ++rejected; }
  void setTargets(const QStringList &) override {}
  void setTargetCount(int, int) override {}
  bool fullRecordPending() const override { return false; }
  void setFullRecordPending(bool) override {}
  typMarcRecord *recordBeingCompleted() override { return nullptr; }
  void stopDownloadTimer() override {}
  QString pointerRowText(int) const override { return {}; }
  void setPointerRowText(int, const QString &) override {}
  void showRecordAt(int) override {}
  void showPointerRecord() override {}
  bool currentIsZ39() const override { return true; }
  void setFullMarcEnabled(bool) override {}
  void setFullMarcVisible(bool) override {}
  void showBrowseToolbarIfEditHidden() override {}
  short showMessage(const QString &) override { return 1; }  // OK: the first 1000
  void setCaption(const QString &) override {}
  void showCaptionStatus(const QString &) override {}
  void showSource() override {}
  void searchEnded() override { ended = true; }
  void fullRecordTaken(const QString &) override {}
};

QString target(quint16 port, const QString &db) {
  return QString("127.0.0.1/%1/%2///@").arg(port).arg(db);
}

// One search run to its end; the longest gap of a 1 ms timer meanwhile.
struct Run {
  // The zeros are also the result when a search cannot start, which is why the rate counters test
  // ms before dividing.
  int rows = 0, rejected = 0;
  qint64 ms = 0, longestStallMs = 0;
};
Run runSearch(const QString &addr, const QStringList &names, const QString &query,
              int delaySeconds = 10) {
  // The window is declared before the search that refers to it, so it is destroyed after it.
  BenchWindow w;
  Z39SearchSettings s;
  s.delaySeconds = delaySeconds;
  Z39Search search(w, s);
  QTimer tick;
  QElapsedTimer since;
  qint64 longest = 0;
  // Started before the search, so time that search.start() itself blocks counts towards the first
  // gap.
  since.start();
  // restart() returns the time since the last tick and begins the next gap. The timer cannot fire
  // while a handler holds the event loop, so a handler running for 50 ms shows up as a gap of at
  // least about that length.
  QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
  tick.start(1);
  QElapsedTimer t;
  t.start();
  Run r;
  // After a successful start the loop below handles events until searchEnded() sets the flag. It
  // sleeps between events, and the 1 ms timer keeps waking it.
  if (!search.start(addr, names, query, query)) return r;
  while (!w.ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  r.ms = t.elapsed();
  r.rows = int(w.records.size());
  r.rejected = w.rejected;
  r.longestStallMs = longest;
  return r;
}

void BM_Zebra1000BriefRows(benchmark::State &state) {
  Peers &p = peers();
  if (!p.ok) {
    state.SkipWithError(p.error.toStdString().c_str());
    return;
  }
  // Kept outside the loop, so the counters describe the last iteration only.
  Run r;
  for (auto _ : state) {
    r = runSearch(target(p.zebra.port(), "Default"), {"Zebra/Default"}, R"("book"/4////1/)");
    // Reports the search's own time in seconds, leaving out the building and teardown of the
    // window. UseManualTime() in the registration makes this the measured time.
    state.SetIterationTime(double(r.ms) / 1000.0);
  }
  state.counters["rows"] = r.rows;
  state.counters["rows/s"] = r.ms > 0 ? 1000.0 * r.rows / double(r.ms) : 0;
  state.counters["stall_ms"] = double(r.longestStallMs);
}
BENCHMARK(BM_Zebra1000BriefRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StallWithASlowAndADeadTarget(benchmark::State &state) {
  Peers &p = peers();
  if (!p.ok) {
    state.SkipWithError(p.error.toStdString().c_str());
    return;
  }
  Run r;
  for (auto _ : state) {
    // The three addresses are joined in the same order as the names. The final 1 replaces
    // runSearch's default delaySeconds of 10.
    r = runSearch(target(p.slow.port(), "db") + target(p.silentPort, "Default") +
                      target(p.zebra.port(), "Default"),
                  {"Slow/db", "Dead/Default", "Zebra/Default"}, R"("book"/4////1/)", 1);
    state.SetIterationTime(double(r.ms) / 1000.0);
  }
  state.counters["rows"] = r.rows;
  state.counters["longest_stall_ms"] = double(r.longestStallMs);
}
BENCHMARK(BM_StallWithASlowAndADeadTarget)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_MalformedEveryTenthRecord(benchmark::State &state) {
  Peers &p = peers();
  if (!p.ok) {
    state.SkipWithError(p.error.toStdString().c_str());
    return;
  }
  Run r;
  for (auto _ : state) {
    r = runSearch(target(p.faulty.port(), "db"), {"Faulty/db"}, R"("x"/4////1/)");
    state.SetIterationTime(double(r.ms) / 1000.0);
  }
  state.counters["rows"] = r.rows;
  state.counters["refused"] = r.rejected;
  // Refused records count as handled: 900 rows and 100 refusals in 2000 ms give 500 records/s.
  state.counters["records/s"] = r.ms > 0 ? 1000.0 * (r.rows + r.rejected) / double(r.ms) : 0;
}
BENCHMARK(BM_MalformedEveryTenthRecord)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The client alone: one present per record, as the window asks, or all of
// them in one present.
void BM_ClientRecordsPerSecond(benchmark::State &state) {
  // The exchange is a chain of signals: Init leads to OnInit, which searches; OnSearch asks for
  // the first present; OnPresent counts and, in single mode, asks for the next. A failed step sets
  // done, so the wait loop ends instead of hanging.
  Peers &p = peers();
  if (!p.ok) {
    state.SkipWithError(p.error.toStdString().c_str());
    return;
  }
  // The first argument is the number of records, the second is 1 for a present per record and 0
  // for a single present of them all.
  const int n = int(state.range(0));
  const bool one = state.range(1) == 1;
  double rate = 0;
  for (auto _ : state) {
    ZoomZ39Client c;
    bool done = false;
    int got = 0, position = 1;
    QObject::connect(&c, &Z39Client::OnInit,
                     [&](auto &, auto &, auto &, auto &, auto &, auto &, bool ok, auto, auto &) {
                       if (!ok || !c.Search("t", "", "Default", R"("book"/4////1/)")) done = true;
                     });
    QObject::connect(&c, &Z39Client::OnSearch,
                     [&](auto &, auto, auto &, bool ok, auto, auto &, auto &) {
                       if (!ok || !c.Present("t", "", position, one ? 1 : n, "")) done = true;
                     });
    QObject::connect(&c, &Z39Client::OnPresent, [&](auto &, qint32, auto &, qint32 status, auto &) {
      if (status != 0) {
        done = true;
        return;
      }
      if (!one) {
        // The client already stands on the first record, so it is counted before NextRecord()
        // moves on. Records of length zero are not counted.
        do got += c.RecordLength() > 0 ? 1 : 0;
        while (c.NextRecord());
        done = true;
        return;
      }
      got += c.RecordLength() > 0 ? 1 : 0;
      // position moves on before the test: after record 1000 it is 1001, and the short circuit
      // prevents another present.
      if (++position > n || !c.Present("t", "", position, 1, "")) done = true;
    });
    c.Host = "127.0.0.1";
    c.Port = p.zebra.portText();
    QElapsedTimer t;
    t.start();
    // The handlers are connected before this call so that no signal is missed. The clock therefore
    // covers connection and search as well as fetching.
    c.Init("", "", "", 1);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double s = double(t.elapsed()) / 1000.0;
    state.SetIterationTime(s);
    rate = s > 0 ? got / s : 0;
  }
  state.counters["records/s"] = rate;
}
BENCHMARK(BM_ClientRecordsPerSecond)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// yaz-client over the same server and records: each record by a "show" of
// its own, then all of them in one present.
void BM_YazClientRecordsPerSecond(benchmark::State &state) {
  Peers &p = peers();
  const QString exe = QStandardPaths::findExecutable("yaz-client");
  if (!p.ok || exe.isEmpty()) {
    // A missing program takes precedence over a server error in the message. The temporary string
    // behind c_str() lives until the call returns.
    state.SkipWithError(exe.isEmpty() ? "yaz-client (package yaz) is needed"
                                      : p.error.toStdString().c_str());
    return;
  }
  const int n = int(state.range(0));
  const bool one = state.range(1) == 1;
  // The commands run in order: the find must come before the shows, which read from its result
  // set. It asks for the same title word as the client benchmark.
  QByteArray script = "open tcp:127.0.0.1:" + p.zebra.portText().toLatin1() +
                      "\nbase Default\nformat usmarc\nelements B\nfind @attr 1=4 book\n";
  if (one) {
    // The form is start+count: "show 5+1" fetches record 5 alone, and "show 1+1000" below fetches
    // the whole range at once.
    for (int i = 1; i <= n; ++i) script += "show " + QByteArray::number(i) + "+1\n";
  } else {
    script += "show 1+" + QByteArray::number(n) + "\n";
  }
  script += "quit\n";
  double rate = 0;
  for (auto _ : state) {
    QProcess y;
    // Discarding the output keeps the records from passing through a pipe into this process.
    y.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    y.start(exe, {});
    y.waitForStarted();
    y.write(script);
    // Closing the channel signals end of input after the script's quit. The wait below lasts at
    // most ten minutes.
    y.closeWriteChannel();
    y.waitForFinished(600000);
    const double s = double(t.elapsed()) / 1000.0;
    state.SetIterationTime(s);
    // Uses the number of records requested, since the output is not read. The time also includes
    // starting the process and connecting.
    rate = s > 0 ? n / s : 0;
  }
  state.counters["records/s"] = rate;
}
BENCHMARK(BM_YazClientRecordsPerSecond)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  // The application object comes first because the event loops, timers and processes in the
  // benchmarks depend on it. An unknown argument ends the program before any server is started.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
