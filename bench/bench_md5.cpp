// MD5 throughput over 100 MB: the block core in memory, and a file digest
// read from disk (the page cache, after the first pass).
#include <benchmark/benchmark.h>

#include "common/md5.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kSize = 100 * 1024 * 1024;

// Byte i is the low eight bits of (i * 131) ^ (i >> 9). The product alone repeats every 256 bytes;
// the shift mixes in the number of the 512-byte block, so byte 0 is 0 but byte 512 is 1.
QByteArray payload() {
  QByteArray bytes(kSize, Qt::Uninitialized);
  for (qint64 i = 0; i < kSize; ++i) bytes[i] = char((i * 131) ^ (i >> 9));
  return bytes;
}

void BM_Md5Memory(benchmark::State &state) {
  const QByteArray bytes = payload();
  for (auto _ : state) {
    orvelt::detail::Md5Engine md5;
    md5.init();
    md5.append(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    md5.finishRfc();
    benchmark::DoNotOptimize(md5.reg[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_Md5Memory)->Unit(benchmark::kMillisecond);

void BM_Md5File(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("100mb.bin"));
  {
    // The inner scope ends before the timed loop, so that QFile's destructor flushes and closes
    // the file before it is read back by path.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(payload()) != kSize) {
      state.SkipWithError("cannot write the 100 MB file");
      return;
    }
  }
  for (auto _ : state) {
    const QString digest = clsMD5().DigestFileToHexStr(path);
    // An MD5 digest is 16 bytes, hence 32 hex digits.
    if (digest.size() != 32) state.SkipWithError("file digest failed");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_Md5File)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
