// Card text and card layout with the Qt measurer on the shipped default
// card files: records composed and laid out per second (every card kind,
// heading and page) over the four fixture records of the card tests, a
// record with a 2,000-character note, and the holdings text of 500 copies.
// Then the card window: records printed to PDF per second through the
// unattended path (compose, lay out, paint), and the window's load for a
// record with 500 copies on SQLite, beside the holdings query alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "common/db.h"
#include "common/environment.h"
#include "marc/marcedit.h"
#include "platform/ui/printer.h"
#include "printing/core/cardlayout.h"
#include "printing/core/cardparams.h"
#include "printing/frmcarddesign.h"
#include "printing/open.h"

namespace {

const CardParamStore &params() {
  static const CardParamStore p = [] {
    CardParamStore s;
    const QString folder = QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/CardParam/");
    if (auto b = orvelt::printing::readCardBaseParamFile(folder + "card.inb", CardBaseParams{}))
      s.cardBase = *b;
    if (auto f = orvelt::printing::readCardFieldParamFile(folder + "card.inf")) s.cardFields = *f;
    return s;
  }();
  return p;
}

typMarcRecord record(const QString &type, const QStringList &fields) {
  typMarcRecord r;
  r.strMarcType = type;
  r.strDocType = QStringLiteral("11");
  for (const QString &line : fields) {
    typMarcFieldEntry e;
    e.strTag = line.left(3);
    if (blnIsControlTag(e.strTag)) {
      e.strData = line.mid(3);
    } else {
      e.strInd = line.mid(3, 2);
      e.strData = line.mid(5);
      e.strData.replace(u'$', QChar(MarcSubfieldDelim));
    }
    intAppendField(r, e);
  }
  return r;
}

// The fixture records of tests/fixtures/cards/records, fields only.
std::vector<typMarcRecord> fixtureRecords() {
  std::vector<typMarcRecord> out;
  for (const char *name : {"cn-monograph", "cn-multivolume", "us-chinese", "us-english"}) {
    QFile f(QStringLiteral(ORVELT_SOURCE_DIR "/tests/fixtures/cards/records/") + name + ".txt");
    if (!f.open(QIODevice::ReadOnly)) continue;
    QString type = QStringLiteral("C");
    QStringList fields;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
      if (line.startsWith(QLatin1String("type="))) type = line.mid(5);
      if (!line.isEmpty() && line[0].isDigit()) fields << line;
    }
    out.push_back(record(type, fields));
  }
  return out;
}

// Composes and lays out every card of the record; the pages laid out.
int cardsOf(const typMarcRecord &rec, const TextMeasurer &m, const QString &holding) {
  const CardText text = subBuildCardText(rec, params());
  CardLayout l(text, m, params());
  l.m_strHolding = holding;
  l.subBuildCardRows();
  int pages = 0;
  auto lay = [&](int kind, const QString &heading) {
    l.m_iCardKind = kind;
    l.m_strAddedHeading = heading;
    l.m_iPage = 0;
    l.subRefreshCard();
    for (int p = 0; p < l.intPageCount(); ++p) {
      l.intLayoutCardPage(p);
      l.subSetPageMarks(p);
      ++pages;
    }
  };
  lay(0, QString());
  for (int k = 1; k <= 4; ++k)
    for (const QString &h : text.g_arrCardAddedHeadings[k - 1].split(QChar(13), Qt::SkipEmptyParts))
      lay(k, h);
  return pages;
}

void BM_ComposeAndLayOut1000Records(benchmark::State &state) {
  const std::vector<typMarcRecord> records = fixtureRecords();
  if (records.size() != 4) return state.SkipWithError("the fixture records are missing");
  const QtTextMeasurer m;
  const QString holding = QStringLiteral("Stack: C0100231/3; C0100240 Reading room: C0100241 ");
  int64_t pages = 0;
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) pages += cardsOf(records[i % 4], m, holding);
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeAndLayOut1000Records)->Unit(benchmark::kMillisecond);

// A fresh measurer for every record: widths measured, none remembered.
void BM_ComposeAndLayOutColdMeasurer(benchmark::State &state) {
  const std::vector<typMarcRecord> records = fixtureRecords();
  if (records.size() != 4) return state.SkipWithError("the fixture records are missing");
  int i = 0;
  for (auto _ : state) {
    const QtTextMeasurer m;
    benchmark::DoNotOptimize(cardsOf(records[i++ % 4], m, QString()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeAndLayOutColdMeasurer);

void BM_RecordWithA2000CharacterNote(benchmark::State &state) {
  QString note;
  while (note.size() < 2000)
    note += QString::fromUtf8(
        "本书从程序员的视角详细阐述计算机系统的本质概念, and shows how they "
        "affect the correctness of programs. ");
  note.truncate(2000);
  const typMarcRecord rec =
      record(QStringLiteral("C"), {QString::fromUtf8("2001 $a深入理解计算机系统$f布莱恩特著"),
                                   QString::fromUtf8("215  $a737页"), "300  $a" + note,
                                   QString::fromUtf8("905  $dTP303$e179")});
  const QtTextMeasurer m;
  int pages = 0;
  for (auto _ : state) pages = cardsOf(rec, m, QString());
  state.SetItemsProcessed(state.iterations());
  state.counters["pages"] = pages;
}
BENCHMARK(BM_RecordWithA2000CharacterNote);

void BM_HoldingTextOf500Copies(benchmark::State &state) {
  std::vector<CardHoldingRow> rows;
  for (int i = 0; i < 500; ++i) {
    // Runs of four with gaps, in three locations.
    const int n = i + i / 4;
    rows.push_back({QStringLiteral("C01-%1").arg(n, 6, 10, QChar(u'0')),
                    QStringLiteral("0%1").arg(i * 3 / 500 + 1), QStringLiteral("2016"),
                    QStringLiteral("v.%1").arg(i % 4 + 1)});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(strBuildHoldingText(rows, false));
    benchmark::DoNotOptimize(strBuildHoldingText(rows, true));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HoldingTextOf500Copies)->Unit(benchmark::kMicrosecond);

// Every card kind as the shipped card files tick them, printed unattended
// for 1,000 records, to one PDF file a record (each job writes it anew).
void BM_PrintCardsToPdf1000Records(benchmark::State &state) {
  const std::vector<typMarcRecord> records = fixtureRecords();
  if (records.size() != 4) return state.SkipWithError("the fixture records are missing");
  // The pages each record prints, as the layout counts them.
  int64_t pagesPerFour = 0;
  {
    const QtTextMeasurer m;
    for (const typMarcRecord &r : records) pagesPerFour += cardsOf(r, m, QString());
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath("cards.pdf");
  orvelt::ui::PrinterStandIn s;
  s.printers = [] { return orvelt::ui::PrinterList{{"Cards"}, "Cards"}; };
  s.pdfFile = [&](const QString &) { return pdf; };
  orvelt::ui::setPrinterStandIn(s);
  const CardParamStore saved = cardParams();
  cardParams() = params();
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i)
      if (orvelt::printing::printRecordCards(records[i % 4]) != 0)
        return state.SkipWithError("a record did not print");
  cardParams() = saved;
  orvelt::ui::setPrinterStandIn({});
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["pages/s"] = benchmark::Counter(double(pagesPerFour * 250 * state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintCardsToPdf1000Records)->Unit(benchmark::kMillisecond)->Iterations(1);

// A record with 500 copies in three locations on a SQLite database made for
// the run.
QString g_dsn;
bool connectWith500Copies() {
  static bool done = false, ok = false;
  if (done) return ok;
  done = true;
  g_strDbName = g_dsn;
  if (LIB_DB_Connect() < 0) {
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(g_strErrText));
    return false;
  }
  LIB_DB_BeginTrans();
  ok = LIB_DB_Execute("INSERT INTO marc (marc_rec_no) VALUES ('0000000101')") == 0;
  QStringList rows;
  for (int i = 0; i < 500 && ok; ++i) {
    const int n = i + i / 4;  // runs of four with gaps
    rows << QStringLiteral("('0000000101','C01-%1','A','0%2','2016','v.%3')")
                .arg(n, 6, 10, QChar(u'0'))
                .arg(i * 3 / 500 + 1)
                .arg(i % 4 + 1);
  }
  ok = ok && LIB_DB_Execute(
                 "INSERT INTO indi_acct (marc_rec_no, prop_no, location, "
                 "dis_location, year, vol_peri) VALUES " +
                 rows.join(u',')) == 0;
  LIB_DB_CommitTrans();
  if (!ok) std::fprintf(stderr, "filling failed: %s\n", qPrintable(g_strErrText));
  return ok;
}

void BM_CardWindowLoadOfARecordWith500Copies(benchmark::State &state) {
  if (!connectWith500Copies()) return state.SkipWithError("no database");
  const std::vector<typMarcRecord> records = fixtureRecords();
  if (records.size() != 4) return state.SkipWithError("the fixture records are missing");
  const CardParamStore saved = cardParams();
  cardParams() = params();
  const CardText text = subBuildCardText(records[0], params());
  for (auto _ : state) {
    frmCardDesign w(text);
    w.m_strMarcNo = QStringLiteral("0000000101");
    w.Form_Load();
    benchmark::DoNotOptimize(w.layout().m_strHolding.size());
  }
  cardParams() = saved;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CardWindowLoadOfARecordWith500Copies)->Unit(benchmark::kMillisecond);

// The holdings query of that load alone, to be taken off the load's time.
void BM_HoldingsQueryOf500Copies(benchmark::State &state) {
  if (!connectWith500Copies()) return state.SkipWithError("no database");
  for (auto _ : state) {
    typSelectResult rs;
    LIB_DB_Select(QStringLiteral("SELECT prop_no, dis_location, year, vol_peri FROM indi_acct "
                                 "WHERE marc_rec_no='0000000101' ORDER BY location,prop_no"),
                  rs);
    benchmark::DoNotOptimize(rs.lngRecordCount);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HoldingsQueryOf500Copies)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  g_dsn = QStringLiteral("sqlite:") + dir.filePath("bench.db");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  LIB_DB_Disconnect();
  return 0;
}
