// Card text and card layout with the Qt measurer on the shipped default
// card files: records composed and laid out per second (every card kind,
// heading and page) over the four fixture records of the card tests, a
// record with a 2,000-character note, and the holdings text of 500 copies.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>

#include "common/environment.h"
#include "marc/marcedit.h"
#include "printing/core/cardlayout.h"
#include "printing/core/cardparams.h"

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

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
