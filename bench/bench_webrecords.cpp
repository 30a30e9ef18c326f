// Records from the web: the ISBN search's answers of 1 MB and 4 MB
// decoded (the decoding walks the text once: the ratio should be near 4),
// the time per ISBN against two catalogues on a loopback server and the
// worst case with one that never answers (its attempts time out after
// ORVELT_BENCH_TIMEOUT_MS, 300 by default, where the window waits 60 s),
// and a data-centre reply of 10,000 hits parsed and listed in a record
// window (goal: under 1 s).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "common/pagefetch.h"
#include "marc/marccodec.h"
#include "common/ui/mainwindowservices.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowhooks.h"
#include "remote/core/datacentre.h"
#include "remote/core/isbnsearch.h"
#include "remote/open.h"
#include "support/httpfixture.h"

using namespace orvelt::remote;
using orvelt::test::HttpFixture;

namespace {

QString answerOfBytes(qsizetype bytes) {
  static const QString token = QStringLiteral("4E2D;");
  QString out;
  out.reserve(bytes + 8);
  while (out.size() < bytes) out += token;
  return out + QStringLiteral("<br>");
}

void BM_DecodeAnswer(benchmark::State &state) {
  const QString answer = answerOfBytes(state.range(0) * 1024 * 1024);
  qsizetype units = 0;
  for (auto _ : state) {
    const QString decoded = strDecodeAnswer(answer);
    units = decoded.size();
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * answer.size() * 2);
  state.counters["units"] = double(units);
}
BENCHMARK(BM_DecodeAnswer)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The servers of a run, as the window gives them.
QVector<typWebSite> sites(const QStringList &addresses) {
  QVector<typWebSite> out;
  for (const QString &a : addresses) {
    typWebSite s;
    s.blnEnabled = true;
    s.strName = a;
    s.strAddress = a;
    out << s;
  }
  return out;
}

IsbnSearchHooks hooks(int timeoutMs) {
  IsbnSearchHooks h;
  h.get = [timeoutMs](const QString &url) {
    orvelt::FetchRequest r;
    r.address = url;
    r.timeoutMs = timeoutMs;
    const orvelt::FetchResult f = orvelt::fetch(r);
    return f.ok ? IsbnFetch{f.text, QString()}
                : IsbnFetch{QString(), orvelt::strFetchFailureText(f)};
  };
  h.yield = [] {
    QCoreApplication::processEvents();
    return true;
  };
  h.isbn = [] { return QStringLiteral("978-7-5600-1234-5"); };
  h.asking = [](int) {};
  h.connection = [](int, bool) {};
  return h;
}

HttpFixture *g_server = nullptr;

void scriptCatalogues() {
  QString record = QStringLiteral("01234nam0 2200277   450 ");
  while (record.size() < 1200) record += QStringLiteral("200 1 $a题名 ");
  QByteArray answer;
  for (QChar c : record) answer += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ';';
  answer += "<br>";
  g_server->on("GET", "/a/test/reader/opac_search.php", HttpFixture::Reply::text(answer));
  g_server->on("GET", "/b/test/reader/opac_search.php", HttpFixture::Reply::text("null"));
  g_server->on("GET", "/dead/test/reader/opac_search.php", HttpFixture::Reply::never());
}

void BM_IsbnTwoCatalogues(benchmark::State &state) {
  QVector<typWebSite> list = sites({g_server->url("/a"), g_server->url("/b")});
  const IsbnSearchHooks h = hooks(60000);
  for (auto _ : state) {
    const IsbnSearchResult r = isbnSearchOne(list, h);
    if (r.site != 0) state.SkipWithError("no record from the first catalogue");
  }
}
BENCHMARK(BM_IsbnTwoCatalogues)->Unit(benchmark::kMillisecond);

// One ISBN after the other with a catalogue that never answers: each of the
// first three ISBNs waits out three time-outs, then it is dropped.
void deadServerRun() {
  const int timeoutMs = qEnvironmentVariableIsSet("ORVELT_BENCH_TIMEOUT_MS")
                            ? qEnvironmentVariableIntValue("ORVELT_BENCH_TIMEOUT_MS")
                            : 300;
  QVector<typWebSite> list =
      sites({g_server->url("/a"), g_server->url("/dead"), g_server->url("/b")});
  const IsbnSearchHooks h = hooks(timeoutMs);
  std::printf("ISBN after ISBN with one dead catalogue (attempts time out after %d ms):\n",
              timeoutMs);
  for (int isbn = 1; isbn <= 5; ++isbn) {
    QElapsedTimer t;
    t.start();
    isbnSearchOne(list, h);
    std::printf("  ISBN %d: %lld ms%s\n", isbn, static_cast<long long>(t.elapsed()),
                list[1].blnActive ? "" : " (dead catalogue dropped)");
  }
}

QString dataCentreReply(int hits) {
  QStringList lines{QStringLiteral("http://dc.example/get.php"), QStringLiteral("5"),
                    QStringLiteral("馆代码"), QStringLiteral("记录号"), QStringLiteral("题名/责任者"),
                    QStringLiteral("出版"), QStringLiteral("索书号")};
  for (int i = 0; i < hits; ++i)
    lines << QStringLiteral("L%1").arg(i % 50) << QStringLiteral("%1").arg(i, 10, 10, QChar(u'0'))
          << QStringLiteral("题名%1 / 责任者%1").arg(i) << QStringLiteral("北京：出版社，2001")
          << QStringLiteral("I247.5/%1").arg(i);
  return lines.join(u'\n');
}

void BM_DataCentreParse(benchmark::State &state) {
  const QString reply = dataCentreReply(int(state.range(0)));
  for (auto _ : state) {
    DataCentreList list;
    QString error;
    blnParseDataCentreList(reply, list, error);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_DataCentreParse)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole listing: a record window of load mode 4 opened on the reply,
// its first hit shown (the download answered at once, without HTTP).
void BM_DataCentreWindow(benchmark::State &state) {
  const QString reply = dataCentreReply(int(state.range(0)));
  auto &h = orvelt::recordwindow::recordWindowHooks();
  h.loaders[4] = intLoadListFromDataCentre;
  h.downloadDataCentreMarc = [](frmMarcBrowse &w, int index) {
    typMarcRecord &e = w.m_arrMarc[index];
    orvelt::marc::intMarcRowsToRecord(QStringLiteral("00000nam0 2200000   450 "),
                                      {{"200", "1 ", QStringLiteral("\x1f" "a题名")}}, {}, e);
    e.strMarcType = QStringLiteral("C");
    return 0;
  };
  for (auto _ : state) {
    orvelt::ui::RecordWindowRequest r;
    r.title = QStringLiteral("【MARC】OrVelt数据中心检索");
    r.loadMode = 4;
    r.kind = MarcKindDataCentre;
    r.html = reply;
    QWidget *w = orvelt::recordwindow::openRecordWindow(r);
    state.PauseTiming();
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DataCentreWindow)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  HttpFixture server;
  g_server = &server;
  scriptCatalogues();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  deadServerRun();
  benchmark::Shutdown();
  return 0;
}
