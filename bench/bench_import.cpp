// The acquisition-pool import of a 20,000-record vendor file of
// real-looking GBK records, and of its UTF-16 twin, on SQLite (a temporary
// file) and on PostgreSQL (the database ORVELT_BENCH_PG names, when set).
//
// Per file and backend it prints: records/s read; records/s stored, with
// the number draws, the saves and the batch ties timed apart; beside it
// the bare save of the same records (intSaveMarc mode 0, a transaction of
// its own with its number) in the same run, and the ratio; then the import
// again with the bare save of a third as many records after each of its
// slices of 500 records, and the ratio of those two, which meet the same
// load of the machine; the peak memory of the import (VmHWM) as a multiple
// of the file's size, whole and above what the process held before it read
// the file; and the progress updates per second. Each run is a child
// process of its own, so that each peak is its own and no connection
// crosses a fork.

#include "common/db.h"
#include "common/session.h"
#include "common/u8.h"
#include "exchange/core/importreader.h"
#include "exchange/core/importstore.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ex = orvelt::exchange;

namespace {

constexpr int kRecords = 20000;

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// A record as vendors send them: ISBN and price, coded data, a title with
// its pinyin, publication, a note, subjects, class and names; n varies it.
typMarcRecord vendorRecord(int n) {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  static const char *subjects[] = {"图书馆史", "藏书楼", "目录学", "版本学", "校勘学",
                                   "文献学",   "典籍",   "出版史", "古籍整理", "藏书家"};
  static const char *names[] = {"张明", "李华", "王强", "赵丽", "陈静", "刘洋", "孙伟"};
  add("001", QStringLiteral("V%1").arg(n, 8, 10, QChar(u'0')));
  add("010", QStringLiteral("  $a978-7-5013-%1-%2$dCNY%3.00")
                 .arg(n % 10000, 4, 10, QChar(u'0'))
                 .arg(n % 10)
                 .arg(20 + n % 80));
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("102", "  $aCN$b110000");
  add("200", u8("1 $a中国古代图书馆史研究第%1卷$9zhong guo gu dai tu shu guan shi yan jiu$f%2著")
                 .arg(n)
                 .arg(u8(names[n % 7])));
  add("210", u8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", u8("  $a356页$c图$d24cm"));
  add("330", "  $a" + u8("本书系统论述了中国古代藏书楼的发展历程与管理制度。").repeated(6 + n % 6));
  for (int k = 0; k < 5; ++k)
    add("606", u8("0 $a%1$x研究$y中国").arg(u8(subjects[(n + k) % 10])));
  add("690", "  $aG259.29$v5");
  for (int k = 0; k < 3; ++k) add("701", u8(" 0$a%1$4著").arg(u8(names[(n + k) % 7])));
  add("801", " 0$aCN$b100001$c20240101");
  return r;
}

// The vendor file: GBK, or UTF-16 with its byte-order mark, CR LF after
// each record.
QByteArray vendorFile(bool utf16) {
  QByteArray out;
  if (utf16) out = QByteArray("\xFF\xFE", 2);
  for (int i = 0; i < kRecords; ++i) {
    typMarcRecord r = vendorRecord(i);
    if (utf16) {
      // Counted in UTF-16 bytes, as a UTF-16 stream file is.
      orvelt::marc::MarcCodecOptions o;
      o.units = orvelt::marc::MarcUnits::Utf16;
      orvelt::marc::MarcBuilt built;
      if (!orvelt::marc::blnBuildMarcRows(r.strLeader, orvelt::marc::marcRowsFromRecord(r), o,
                                          built))
        return {};
      const QString t = built.isoText() + QStringLiteral("\r\n");
      out += QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    } else {
      out += gbk::encode(strBuildIso2709(r)) + "\r\n";
    }
  }
  return out;
}

long statusKb(const char *key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ')[0].toLong();
  return -1;
}

bool connect(const QString &dsn) {
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  return LIB_DB_Connect() == 0 && intInitMarcIdxParam() == 0;
}

// What a child measures: the bare save alone, the import alone, or the
// import with a bare save of a third as many records after each of its
// slices of 500 records, so that both meet the same load of the machine,
// which moves a great deal over a run.
enum class Measure { Bare, Import, Paired };

struct Figures {
  double readRate = 0, storeRate = 0, bareRate = 0;
  double drawMs = 0, saveMs = 0, tieMs = 0;
  double peakTimes = 0, aboveTimes = 0, progressPerSecond = 0;
  int stored = 0, bare = 0;
  bool ok = false;
};

// In the child: the import, the bare save of the same records, or both paired.
Figures run(const QString &file, bool utf16, const QString &dsn, Measure measure,
            const QString &batch) {
  Figures f;
  if (!connect(dsn)) {
    std::fprintf(stderr, "cannot connect: %s\n", g_strErrText.toUtf8().constData());
    return f;
  }
  const long before = statusKb("VmRSS:");
  const double size = double(QFile(file).size());
  ex::ImportSet set;
  QElapsedTimer t;
  t.start();
  const auto read = ex::readImportFile(file, utf16, 0, set, {});
  f.readRate = set.count() / (t.nsecsElapsed() / 1e9);
  if (read.outcome != ex::ImportReadResult::Outcome::Done || set.count() != kRecords) {
    std::fprintf(stderr, "read %d records\n", set.count());
    return f;
  }
  auto bareSave = [](typMarcRecord r) {
    r.strDocType = "01";
    return intSaveMarc(r, 0) == 0;
  };
  if (measure == Measure::Bare) {
    t.restart();
    for (int i = 0; i < set.count(); ++i) {
      if (!bareSave(set.record(i))) return f;
      ++f.bare;
    }
    f.bareRate = f.bare / (t.nsecsElapsed() / 1e9);
  } else {
    // The paired bare saves' records, taken before the clock starts.
    QVector<typMarcRecord> pairedRecords;
    if (measure == Measure::Paired)
      for (int i = 0; i < set.count(); i += 3) pairedRecords << set.record(i);
    ex::ImportStoreCallbacks cb;
    cb.events = [] { QCoreApplication::processEvents(); };
    cb.progress = [](int) {};
    // The runs before stored the same records: they are stored again.
    cb.skipStored = [](int) { return false; };
    qint64 bareNs = 0;
    bool bareFailed = false;
    if (measure == Measure::Paired) {
      // Asked before each record, the one before committed: every 500th
      // time a slice of bare saves runs, outside the import's transactions.
      cb.cancelled = [&, begun = 0]() mutable {
        // begun: the records begun before this one.
        const bool slice = begun > 0 && begun % 500 == 0;
        ++begun;
        if (!slice) return false;
        QElapsedTimer b;
        b.start();
        for (int k = 0; k < 500 / 3 && f.bare < pairedRecords.size(); ++k)
          if (!bareSave(pairedRecords[f.bare++])) bareFailed = true;
        bareNs += b.nsecsElapsed();
        return false;
      };
    }
    t.restart();
    const auto res = ex::storeImport(set, {batch, "bench", "2024-01-01", "0001", ""},
                                     {"C", "01", "chi", "CN"}, cb);
    const double s = (t.nsecsElapsed() - bareNs) / 1e9;
    if (res.outcome != ex::ImportStoreResult::Outcome::Done || bareFailed) return f;
    if (measure == Measure::Paired) f.bareRate = f.bare / (bareNs / 1e9);
    f.stored = res.stored;
    f.storeRate = res.stored / s;
    f.drawMs = res.drawNs / 1e6;
    f.saveMs = res.saveNs / 1e6;
    f.tieMs = res.tieNs / 1e6;
    f.progressPerSecond = res.progressUpdates / s;
  }
  const long peak = statusKb("VmHWM:");
  f.peakTimes = peak * 1024.0 / size;
  f.aboveTimes = (peak - before) * 1024.0 / size;
  f.ok = true;
  LIB_DB_Disconnect();
  return f;
}

Figures inChild(const QString &file, bool utf16, const QString &dsn, Measure measure,
                const QString &batch) {
  int fds[2];
  Figures f;
  if (pipe(fds) != 0) return f;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Figures got = run(file, utf16, dsn, measure, batch);
    if (write(fds[1], &got, sizeof got) != ssize_t(sizeof got)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], &f, sizeof f) != ssize_t(sizeof f)) f.ok = false;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString files[2] = {dir.filePath("vendor-gbk.iso"), dir.filePath("vendor-utf16.iso")};
  for (int u = 0; u < 2; ++u) {
    QFile f(files[u]);
    if (!f.open(QIODevice::WriteOnly) || f.write(vendorFile(u == 1)) < 0) return 1;
  }
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  int n = 0;
  for (int backend = 0; backend < 2; ++backend) {
    if (backend == 1 && !pg) {
      std::printf("PostgreSQL: skipped (set ORVELT_BENCH_PG)\n");
      continue;
    }
    for (int u = 0; u < 2; ++u) {
      const QString dsn = backend ? QString::fromUtf8(pg)
                                  : dir.filePath(QStringLiteral("bench%1.db").arg(n++));
      const QString batch = QStringLiteral("BENCH-%1-%2").arg(getpid()).arg(n++);
      const Figures bare = inChild(files[u], u == 1, dsn, Measure::Bare, batch);
      const Figures imp = inChild(files[u], u == 1, dsn, Measure::Import, batch);
      const Figures paired = inChild(files[u], u == 1, dsn, Measure::Paired, batch + "-P");
      const char *name = backend ? "PostgreSQL" : "SQLite";
      const char *kind = u ? "UTF-16" : "GBK";
      if (!bare.ok || !imp.ok || !paired.ok) {
        std::printf("%s %s: failed\n", name, kind);
        continue;
      }
      std::printf(
          "%s %s (%.1f MB): read %.0f records/s; stored %.0f records/s (draws %.0f ms, saves "
          "%.0f ms, ties %.0f ms) and the bare save %.0f records/s, each alone; paired, the "
          "import %.0f records/s against the bare save's %.0f between its slices: import/bare "
          "%.2f; peak memory %.2fx the file (%.2fx above the start; the bare save's %.2fx); "
          "%.1f progress updates/s\n",
          name, kind, QFile(files[u]).size() / 1e6, imp.readRate, imp.storeRate, imp.drawMs,
          imp.saveMs, imp.tieMs, bare.bareRate, paired.storeRate, paired.bareRate,
          paired.storeRate / paired.bareRate, imp.peakTimes, imp.aboveTimes, bare.peakTimes,
          imp.progressPerSecond);
      std::fflush(stdout);
    }
  }
  return 0;
}
