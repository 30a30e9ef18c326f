// GBK width and conversion throughput over a long mixed text.
#include <benchmark/benchmark.h>

#include "platform/gbk.h"

namespace {

QString mixedText(int chars) {
  const QString unit = QString::fromUtf8("中华人民共和国 Library of Congress 图书馆藏书 ");
  QString s;
  while (s.size() < chars)
    s += unit;
  // The last repeat usually overshoots: at 1 << 20 characters, 30841 copies of the 34-character
  // unit make 1048594, so 18 are cut.
  s.truncate(chars);
  return s;
}

void BM_GbkWidth(benchmark::State &state) {
  const QString text = mixedText(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(gbk::width(text));
  // QString holds two bytes per character, so this rate counts UTF-16 input, not GBK bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_GbkWidth)->Arg(1 << 20);

void BM_GbkEncode(benchmark::State &state) {
  const QString text = mixedText(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(gbk::encode(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_GbkEncode)->Arg(1 << 20);

void BM_GbkDecode(benchmark::State &state) {
  // Encoded before the loop, so only decoding is timed.
  const QByteArray bytes = gbk::encode(mixedText(int(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(gbk::decode(bytes));
  // Counts GBK input, 46 bytes per unit against 68 in UTF-16, so bytes/s here and in BM_GbkEncode
  // differ in basis.
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_GbkDecode)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
