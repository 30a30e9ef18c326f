// The uploads to the union catalogues without their window's saves:
// - the national request for a record of 300 fields built (MARCXML, the
//   signature, the body) and sent to a loopback HTTP server that answers
//   "<reply>ok</reply>";
// - Z39.50 updates per second against the scripted test server, each over
//   a connection of its own (connect, init, update, close: what one upload
//   does) and many over one connection;
// - the same records refused by the server, and a reply that is not UTF-8.
//
//   bench_z39upload [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/pagefetch.h"
#include "common/u8.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcrecord.h"
#include "marc/marcxml.h"
#include "platform/gbk.h"
#include "remote/core/upload.h"
#include "remote/core/z39client.h"
#include "remote/core/z39update.h"
#include "support/httpfixture.h"
#include "support/z39servers.h"

using namespace orvelt::z39;

namespace {

// A CNMARC record of n fields of Chinese and Latin text.
typMarcRecord bigRecord(int n) {
  // The record starts as a leader and a lone record terminator, with no fields. Three fixed fields
  // plus n - 3 generated ones then make exactly n, so n has to be at least 3 for the count to
  // hold.
  typMarcRecord r;
  r.strMarcType = "C";
  r.strLeader = "00000nam0 2200000   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const QString &tag, const QString &data) {
    QString d = data;
    // In the literals below '$' stands for the subfield delimiter. The replacement covers the
    // whole string, so a field here cannot carry a real dollar sign.
    d.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(r, NewFieldEntry(tag, QString(), d));
  };
  add("001", "012000001");
  add("010", "  $a7-101-00001-1$dCNY35.00");
  add("200", u8("1 $a中国古代史$AZhong guo gu dai shi$f张三著"));
  // Tags run from 300 and wrap after 599: i = 0 gives 300, i = 299 gives 599, i = 300 gives 300
  // again. The "&", "<" and ">" in the text are characters XML has to escape, so the MARCXML
  // benchmarks pay for that too.
  for (int i = 0; i < n - 3; ++i)
    add(QString::number(300 + i % 300).rightJustified(3, '0'),
        u8("  $a附注第") + QString::number(i) + u8("条：本书据二〇〇一年版影印 & <校订>"));
  return r;
}

void BM_NationalRequestBuiltAndSent(benchmark::State &state) {
  orvelt::test::HttpFixture http;
  http.on("POST", "/X", orvelt::test::HttpFixture::Reply::text("<reply>ok</reply>"));
  const typMarcRecord r = bigRecord(300);
  const QStringList items = nlcItems(QString("127.0.0.1/%1/UCS01/cat1/pw/@091").arg(http.port()));
  qint64 bytes = 0;
  bool ok = true;
  for (auto _ : state) {
    MarcXmlFaults faults;
    const QString xml = strBuildMarcXml(r, faults);
    const QString sn = strNlcSignature(items[3], "abcdefghijklmnopqrstu", "2024-05-06");
    const NlcRequest q = nlcRequest(items, "mn", sn, xml);
    orvelt::FetchRequest f;
    f.address = q.url;
    f.post = true;
    f.body = q.body.toUtf8();
    f.timeoutMs = 10000;
    const orvelt::FetchResult res = orvelt::fetch(f);
    // Once false, ok stays false, so one bad reply among many iterations still fails the benchmark
    // after the loop.
    ok = ok && res.ok && res.text == "<reply>ok</reply>";
    bytes = f.body.size();
  }
  if (!ok) state.SkipWithError("the request failed");
  state.counters["body_bytes"] = double(bytes);
}
// Wall-clock time is used because waiting for the loopback reply costs this thread hardly any CPU
// time.
BENCHMARK(BM_NationalRequestBuiltAndSent)->Unit(benchmark::kMillisecond)->UseRealTime();

// Repeats the building steps of the benchmark above without the fetch, so the gap between the two
// is roughly the cost of the HTTP exchange. Nothing connects to the address given here.
void BM_NationalRequestBuiltOnly(benchmark::State &state) {
  const typMarcRecord r = bigRecord(300);
  const QStringList items = nlcItems("127.0.0.1/80/UCS01/cat1/pw/@091");
  for (auto _ : state) {
    MarcXmlFaults faults;
    const QString xml = strBuildMarcXml(r, faults);
    const NlcRequest q = nlcRequest(
        items, "mn", strNlcSignature(items[3], "abcdefghijklmnopqrstu", "2024-05-06"), xml);
    benchmark::DoNotOptimize(q.body.toUtf8());
  }
}
BENCHMARK(BM_NationalRequestBuiltOnly)->Unit(benchmark::kMillisecond);

orvelt::test::ScriptedZ39Server &server() {
  static orvelt::test::ScriptedZ39Server s;
  // A static initialiser runs once, so start() is called on the first use only and all later
  // callers share the same server and its script. BM_Z39Uploads detects a failed start by a port
  // of 0.
  static const bool started = s.start();
  (void)started;
  return s;
}

// Runs the event loop until done() holds, or 10 s pass.
bool until(const std::function<bool()> &done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

// n updates: each over its own connection (fresh) or all over one.
struct UpdateRun {
  // answered counts each reply that arrived, accepted only those with status 0. A run that is
  // refused throughout should end with answered = n and accepted = 0.
  int accepted = 0, answered = 0;
  double seconds = 0;
};
UpdateRun runUpdates(int n, bool fresh, const QByteArray &record) {
  orvelt::test::ScriptedZ39Server &s = server();
  UpdateRun out;
  QElapsedTimer t;
  t.start();
  std::unique_ptr<ZoomZ39Client> c;
  // The signal handlers below write these locals by reference, and the loop waits on them.
  bool connected = false, inited = false, updated = false;
  short status = -9;
  for (int i = 0; i < n; ++i) {
    // With fresh false this block runs only for i = 0, and the later updates reuse the client
    // together with the record loaded into it. With fresh true it runs on each pass, and the old
    // client's signal connections go away with it.
    if (fresh || !c) {
      c = std::make_unique<ZoomZ39Client>();
      QObject::connect(c.get(), &Z39Client::OnConnect, [&](short) { connected = true; });
      QObject::connect(c.get(), &Z39Client::OnInit,
                       [&](auto &, auto &, auto &, auto &, auto &, auto &, auto, auto, auto &) {
                         inited = true;
                       });
      QObject::connect(c.get(), &Z39Client::OnUpdate,
                       [&](auto &, auto &, short st, auto &, auto &, auto &) {
                         updated = true;
                         status = st;
                       });
      c->Host = "127.0.0.1";
      c->Port = s.portText();
      // Both flags are still true from the previous client. Without the reset the waits below
      // would return before the new connection was ready.
      connected = inited = false;
      c->Connect();
      if (!until([&] { return connected; })) break;
      c->Init("u", "p", "", 1);
      if (!until([&] { return inited; })) break;
      c->SetRecordSize(int(record.size()));
      // Plain char may be signed, so the cast keeps GBK bytes positive: 0xD6 goes in as 214, not
      // -42.
      for (int k = 0; k < record.size(); ++k) c->SetRecordByte(k, uchar(record[k]));
      c->SetRecordSyntax("1.2.840.10003.5.1");
      c->LibraryCode = "0100000000";
    }
    // Cleared before each update, or the previous reply would count as the answer to this one.
    updated = false;
    // Any failure ends the run early, leaving answered below n for the caller to notice.
    if (!c->Update("CALIS", 1, 1, 0, "X", 1) || !until([&] { return updated; })) break;
    ++out.answered;
    out.accepted += status == 0 ? 1 : 0;
    if (fresh) c->Close("", 0);
  }
  out.seconds = double(t.elapsed()) / 1000.0;
  return out;
}

void BM_Z39Uploads(benchmark::State &state) {
  orvelt::test::ScriptedZ39Server &s = server();
  if (!s.port()) {
    state.SkipWithError(s.error().toStdString().c_str());
    return;
  }
  const bool fresh = state.range(0) == 1;
  const bool refused = state.range(1) == 1;
  // The script belongs to the shared server, so it is set anew for each argument pair. Reply texts
  // go in as hex of their encoded bytes: GBK for the refusal, UTF-8 for the acceptance.
  s.setScript(
      refused
          ? "update refuse 224 " +
                orvelt::test::ScriptedZ39Server::hex(gbk::encode(u8("E该记录已经存在"))) + "\n"
          : "update accept " +
                orvelt::test::ScriptedZ39Server::hex(u8("I0000012345提交成功").toUtf8()) + "\n");
  const QByteArray record = gbk::encode(strBuildIso2709(bigRecord(60)));
  const int n = 200;
  UpdateRun r;
  for (auto _ : state) {
    r = runUpdates(n, fresh, record);
    // Only the seconds measured inside runUpdates are reported. Clearing the log comes after that
    // and stays out of the figure.
    state.SetIterationTime(r.seconds);
    s.clearLog();
  }
  if (r.answered != n) state.SkipWithError("not every update was answered");
  // With 200 answers in 0.5 s this gives 400. The counters describe the last iteration, since r is
  // overwritten each time.
  state.counters["uploads/s"] = r.seconds > 0 ? r.answered / r.seconds : 0;
  state.counters["accepted"] = r.accepted;
  state.counters["record_bytes"] = double(record.size());
}
BENCHMARK(BM_Z39Uploads)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"fresh", "refused"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The answer read: a GBK refusal text, an accepted UTF-8 one.
void BM_UpdateReplyRead(benchmark::State &state) {
  const QByteArray gbkText = gbk::encode(u8("E该记录为简编记录，请按J级上载"));
  const QByteArray utf8Text = u8("I0000012345提交成功").toUtf8();
  for (auto _ : state) {
    benchmark::DoNotOptimize(z39UpdateReply(224, "", gbkText, "failure", {}));
    benchmark::DoNotOptimize(z39UpdateReply(0, "", {}, "done", utf8Text));
  }
}
BENCHMARK(BM_UpdateReplyRead);

}  // namespace

int main(int argc, char **argv) {
  // The application object has to exist before the benchmarks run, because they process Qt events.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv, so whatever is left is an unknown
  // argument and ends the program before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
