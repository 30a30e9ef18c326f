// The order import of a 20,000-row vendor order file, as comma-separated
// GBK text and as its .xlsx twin, on SQLite (a temporary file) and on
// PostgreSQL (the database ORVELT_BENCH_PG names, when set).
//
// Per file and backend it prints: the rows/s imported, with the number
// draws, the saves and the two calls (the tie and the order row, with the
// commit) timed apart, and the bare save of the same records (intSaveMarc
// mode 0, a transaction of its own with its number), each in a child of its
// own; then the import again with the bare save of a third as many records
// after each of its slices of 500 rows, and the ratio of those two; and
// the peak memory (VmHWM) as a multiple of the file's size (for the .xlsx,
// of its unpacked sheet and strings), whole and as its growth over what the
// process held before opening the file. Each
// run is a child process of its own, so that each peak is its own and no
// connection crosses a fork.

#include "acquisition/core/acqbasedata.h"
#include "acquisition/core/importformat.h"
#include "acquisition/core/importsource.h"
#include "acquisition/core/orderimport.h"
#include "common/db.h"
#include "common/session.h"
#include "common/u8.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"
#include "support/tablefixtures.h"
#include "tablefiles/zipread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace acq = orvelt::acquisition;

namespace {

constexpr int kRows = 20000;

const QStringList kColumns = {"ISBN",       u8("题名"),   u8("作者"), u8("价格"), u8("出版社"),
                              u8("出版年"), u8("分类号"), u8("币种"), u8("附注")};
const char *const kSpecs[] = {"010a", "200a", "200f", "010d", "210c", "210d", "690a", "", "330a"};

QStringList row(int n) {
  static const char *names[] = {"张明", "李华", "王强", "赵丽", "陈静", "刘洋", "孙伟"};
  return {QStringLiteral("978-7-5013-%1-%2").arg(n % 10000, 4, 10, QChar(u'0')).arg(n % 10),
          u8("中国古代图书馆史研究第%1卷").arg(n),
          u8(names[n % 7]) + u8("著"),
          QStringLiteral("CNY%1.00").arg(20 + n % 80),
          u8("国家图书馆出版社"),
          QStringLiteral("2024"),
          QStringLiteral("G259.29"),
          QStringLiteral("CNY"),
          u8("本书系统论述了中国古代藏书楼的发展历程与管理制度。").repeated(2 + n % 4)};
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

// What a child measures: the bare save alone, the import alone, or the import
// with a bare save of a third as many records after each of its slices of
// 500 rows, so that both meet the same load of the machine, which moves a
// great deal over a run.
enum class Measure { Bare, Import, Paired };

struct Figures {
  double rate = 0, bareRate = 0;
  double drawMs = 0, saveMs = 0, callMs = 0;
  double peakTimes = 0;
  double growthTimes = 0;  // the peak less what the process held before the file
  int imported = 0;
  bool ok = false;
};

Figures run(const QString &file, int kind, double size, const QString &dsn, Measure measure,
            const QString &cata) {
  Figures f;
  if (!connect(dsn)) {
    std::fprintf(stderr, "cannot connect: %s\n", g_strErrText.toUtf8().constData());
    return f;
  }
  LIB_DB_Select("SELECT money_code, money_name FROM money_type ORDER BY money_code", g_arrMoneyType);
  const QString name = kind == 1 ? QStringLiteral("CSV") : QStringLiteral("XLSX");
  acq::EditedFormat e;
  e.publCode = "BENCH";
  e.oldName = e.name = name;
  e.kind = kind;
  e.delimiterOption = 1;
  for (int i = 0; i < kColumns.size(); ++i) {
    acq::EditorRow r;
    r.fieldCode = kColumns[i];
    r.convert = kSpecs[i][0] != 0;
    r.marcSeg = QString::fromLatin1(kSpecs[i]).left(3);
    r.marcSub = QString::fromLatin1(kSpecs[i]).mid(3);
    e.rows << r;
  }
  if (acq::saveEditedFormat(e).outcome != acq::FormatSaveOutcome::Saved) return f;
  acq::ImportFormat format;
  if (acq::intLoadImportFormat("BENCH", name, format) != 0) return f;
  // What the program and its libraries hold before the file is opened: the
  // file's own cost is the growth over it.
  const long baseKb = statusKb("VmRSS:");
  acq::ExtSource source;
  if (acq::openExtDB(file, QFileInfo(file).fileName(), kind, format.m_varTransDetail, source) != 0 ||
      source.rstAsord->RecordCount() != kRows) {
    std::fprintf(stderr, "the file did not open whole\n");
    return f;
  }
  // The bare save of one mapped row: the record built and saved.
  auto bareSave = [](QVector<typSubFieldValue> pairs) {
    typMarcRecord r;
    r.strMarcType = "C";
    r.strDocType = "01";
    if (intBuildMarcFromFields(pairs, r) != 0) return false;
    r.intKind = MarcKindAcqPool;
    intSortFields(r);
    return intSaveMarc(r, 0) == 0;
  };
  // The paired bare saves' rows, mapped before the clock starts.
  QVector<QVector<typSubFieldValue>> pairedRows;
  if (measure == Measure::Paired) {
    auto &rs = *source.rstAsord;
    int i = 0;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext(), ++i) {
      acq::MappedRow m;
      if (i % 3 == 0 && acq::blnMapSourceRow(format, rs, m, nullptr)) pairedRows << m.pairs;
    }
  }
  QElapsedTimer t;
  t.start();
  if (measure == Measure::Bare) {
    auto &rs = *source.rstAsord;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
      acq::MappedRow m;
      acq::blnMapSourceRow(format, rs, m, nullptr);
      if (!bareSave(m.pairs)) return f;
      ++f.imported;
    }
    f.bareRate = f.imported / (t.nsecsElapsed() / 1e9);
  } else {
    acq::OrderImportParams p;
    p.publCode = "BENCH";
    p.asordCata = cata;
    p.endDate = "2024-12-31";
    p.docTypeCode = "01";
    acq::OrderImportCallbacks cb;
    cb.events = [] { QCoreApplication::processEvents(); };
    cb.askContinue = [](const QString &) { return false; };
    qint64 bareNs = 0;
    int bareDone = 0;
    bool bareFailed = false;
    if (measure == Measure::Paired)
      cb.progress = [&](int done) {
        if (done == 0 || done % 500 != 0) return;
        QElapsedTimer b;
        b.start();
        for (int k = 0; k < 500 / 3 && bareDone < pairedRows.size(); ++k)
          if (!bareSave(pairedRows[bareDone++])) bareFailed = true;
        bareNs += b.nsecsElapsed();
      };
    const auto res = acq::intTransMacrAndFixed(format, *source.rstAsord, p, cb);
    const double s = (t.nsecsElapsed() - bareNs) / 1e9;
    if (res.outcome != acq::OrderImportResult::Outcome::Done || bareFailed) return f;
    f.imported = res.imported;
    f.rate = res.imported / s;
    if (measure == Measure::Paired) f.bareRate = bareDone / (bareNs / 1e9);
    f.drawMs = res.drawNs / 1e6;
    f.saveMs = res.saveNs / 1e6;
    f.callMs = res.callNs / 1e6;
  }
  f.peakTimes = statusKb("VmHWM:") * 1024.0 / size;
  f.growthTimes = (statusKb("VmHWM:") - baseKb) * 1024.0 / size;
  f.ok = true;
  source.close();
  LIB_DB_Disconnect();
  return f;
}

Figures inChild(const QString &file, int kind, double size, const QString &dsn, Measure measure,
                const QString &cata) {
  int fds[2];
  Figures f;
  if (pipe(fds) != 0) return f;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Figures got = run(file, kind, size, dsn, measure, cata);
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

// The unpacked size of the workbook's first sheet and its shared strings.
double unpackedSize(const QString &path) {
  orvelt::tablefiles::ZipReader zip;
  QString why;
  if (!zip.open(path, &why)) return 0;
  double total = 0;
  for (const char *name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
    if (auto bytes = zip.read(QLatin1String(name), qint64(1) << 30, &why)) total += bytes->size();
  return total;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString csv = dir.filePath("order.txt"), xlsx = dir.filePath("order.xlsx");
  {
    QByteArray text;
    QVector<QStringList> sheet{kColumns};
    for (int i = 0; i < kRows; ++i) {
      const QStringList r = row(i);
      text += gbk::encode(r.join(u',')) + "\r\n";
      sheet << r;
    }
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0) return 1;
    f.close();
    if (!orvelt::test::writeXlsx(xlsx, {{QStringLiteral("Sheet1"), sheet}})) return 1;
  }
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  int n = 0;
  for (int backend = 0; backend < 2; ++backend) {
    if (backend == 1 && !pg) {
      std::printf("PostgreSQL: skipped (set ORVELT_BENCH_PG)\n");
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      const QString file = k == 0 ? csv : xlsx;
      const int kind = k == 0 ? 1 : 2;
      const double size = k == 0 ? double(QFile(csv).size()) : unpackedSize(xlsx);
      const QString dsn = backend ? QString::fromUtf8(pg)
                                  : dir.filePath(QStringLiteral("bench%1.db").arg(n));
      const QString cata = QStringLiteral("BENCH-%1-%2").arg(getpid()).arg(n++);
      const Figures bare = inChild(file, kind, size, dsn, Measure::Bare, cata);
      const Figures imp = inChild(file, kind, size, dsn, Measure::Import, cata);
      const Figures paired = inChild(file, kind, size, dsn, Measure::Paired, cata + "-P");
      const char *name = backend ? "PostgreSQL" : "SQLite";
      const char *what = k == 0 ? "CSV" : ".xlsx";
      if (!bare.ok || !imp.ok || !paired.ok) {
        std::printf("%s %s: failed\n", name, what);
        continue;
      }
      std::printf("%s %s (%.1f MB%s): imported %.0f rows/s (draws %.0f ms, saves %.0f ms, calls "
                  "%.0f ms) and the bare save %.0f records/s, each alone; paired, the import "
                  "%.0f rows/s against the bare save's %.0f between its slices: import/bare "
                  "%.2f; peak memory %.2fx the file (the bare save's %.2fx), of which the growth "
                  "after opening it %.2fx (the bare save's %.2fx)\n",
                  name, what, size / 1e6, k == 0 ? "" : " unpacked", imp.rate, imp.drawMs,
                  imp.saveMs, imp.callMs, bare.bareRate, paired.rate, paired.bareRate,
                  paired.rate / paired.bareRate, imp.peakTimes, bare.peakTimes, imp.growthTimes,
                  bare.growthTimes);
      std::fflush(stdout);
    }
  }
  return 0;
}
