// Vendors' order files read as one table: the same 100,000 rows of 12
// columns (GBK text with Chinese titles, ISBNs, prices, dates) as CSV,
// .xlsx, dBase and .xls (65,000 rows there: the format holds no more in a
// sheet), each read by its reader in a child process of its own.
//
// Per kind it prints rows/s and the peak memory (VmHWM) of its child, and
// beside them, in the same run, a plain CSV split of the same rows (lines
// at LF, fields at ",", each decoded from GBK: the raw side) with the
// ratio of each reader to it. A damaged copy of each (cut in half) is read
// too, to show that refusing costs no more than reading.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gbk.h"
#include "support/tablefixtures.h"
#include "tablefiles/dbffile.h"
#include "tablefiles/textfile.h"
#include "tablefiles/xlsxfile.h"

namespace tf = orvelt::tablefiles;

namespace {

constexpr int kRows = 100000;
constexpr int kXlsRows = 65000;
constexpr int kCols = 12;

QString cellText(int r, int c) {
  switch (c) {
    case 0:
      return QString::number(9787111000000LL + r);
    case 1:
      return QString::fromUtf8("计算机网络与数据库第%1卷").arg(r % 97);
    case 2:
      return QString::fromUtf8("张三丰%1").arg(r % 13);
    case 3:
      return QString::fromUtf8("机械工业出版社");
    case 4:
      return QStringLiteral("2024-%1-%2").arg(1 + r % 12, 2, 10, QLatin1Char('0')).arg(1 + r % 28, 2, 10, QLatin1Char('0'));
    case 5:
      return QString::number(10 + r % 90) + QStringLiteral(".5");
    case 6:
      return QStringLiteral("TP3%1").arg(r % 100);
    default:
      return QStringLiteral("note%1-%2").arg(c).arg(r % 1000);
  }
}

long peakKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

struct Figure {
  double rowsPerSecond = 0;
  long peak = 0;
  int rows = 0;
  bool ok = false;
};

// Runs the reader in a child and reads its figures back through a pipe.
Figure inChild(const std::function<int()> &read) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The peak starts again from what the child holds now.
    if (FILE *c = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", c);
      std::fclose(c);
    }
    QElapsedTimer t;
    t.start();
    const int rows = read();
    const double s = t.nsecsElapsed() / 1e9;
    Figure f{rows > 0 ? rows / s : 0, peakKb(), rows, rows >= 0};
    if (write(fds[1], &f, sizeof f) != sizeof f) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Figure f;
  if (read != nullptr && ::read(fds[0], &f, sizeof f) != sizeof f) f = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return f;
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir temporary;
  // BENCH_TABULAR_DIR keeps the files between runs (written when missing).
  const QDir dir(qEnvironmentVariable("BENCH_TABULAR_DIR", temporary.path()));
  const QString csv = dir.filePath("order.csv"), xlsx = dir.filePath("order.xlsx"),
                dbf = dir.filePath("order.dbf"), xls = dir.filePath("order.xls");
  const bool written = QFile::exists(xls);

  std::printf("writing %d rows of %d columns...\n", kRows, kCols);
  std::fflush(stdout);
  tf::TextFormat format;
  format.kind = 1;
  format.delimiterCode = QStringLiteral(",");
  std::vector<orvelt::test::DbfField> fields;
  for (int c = 0; c < kCols; ++c) {
    format.columns << tf::TextColumn{QStringLiteral("C%1").arg(c + 1), QString(), 0};
    fields.push_back({QByteArray("C") + QByteArray::number(c + 1), 'C', c == 1 ? 40 : 20});
  }
  // The files are written by a child, so that what it held does not count
  // in the readers' peaks.
  if (!written) inChild([&] {
    QByteArray text;
    std::vector<std::pair<char, std::vector<QByteArray>>> rows;
    QVector<QStringList> sheet{QStringList()};
    for (int c = 0; c < kCols; ++c) sheet[0] << QStringLiteral("C%1").arg(c + 1);
    for (int r = 0; r < kRows; ++r) {
      QStringList cells;
      std::vector<QByteArray> bytes;
      for (int c = 0; c < kCols; ++c) {
        cells << cellText(r, c);
        bytes.push_back(gbk::encode(cells.last()));
      }
      text += gbk::encode(cells.join(u',')) + "\r\n";
      rows.push_back({' ', std::move(bytes)});
      sheet << cells;
    }
    orvelt::test::writeFile(csv, text);
    orvelt::test::writeFile(dbf, orvelt::test::dbfBytes(fields, rows, 0x7A));
    orvelt::test::writeXlsx(xlsx, {{QStringLiteral("Sheet1"), sheet}});
    return 0;
  });
  if (!written) {
    const QString script = QStringLiteral(
        "import sys, xlwt\n"
        "cols, rows = int(sys.argv[2]), int(sys.argv[3])\n"
        "b = xlwt.Workbook(encoding='utf-8'); s = b.add_sheet('Sheet1')\n"
        "for c in range(cols): s.write(0, c, 'C%d' % (c + 1))\n"
        "for r in range(rows):\n"
        "    s.write(r + 1, 0, str(9787111000000 + r))\n"
        "    for c in range(1, cols): s.write(r + 1, c, sys.argv[3 + c])\n"
        "b.save(sys.argv[1])\n");
    QStringList args{QStringLiteral("-c"), script, xls, QString::number(kCols),
                     QString::number(kXlsRows)};
    for (int c = 1; c < kCols; ++c) args << cellText(c, c);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), args);
    py.waitForFinished(600000);
    if (py.exitCode() != 0) std::printf("xls not written: %s\n", py.readAllStandardError().constData());
  }

  struct Kind {
    const char *name;
    std::function<int()> read;
    std::function<int()> damaged;
  };
  auto readText = [&](const QByteArray &bytes) {
    QString why;
    auto t = tf::readTextBytes(bytes, "order.csv", format, &why);
    return t ? t->rowCount() : -1;
  };
  auto readDbf = [&](const QByteArray &bytes) {
    QString why;
    auto t = tf::readDbfBytes(bytes, "order", &why);
    return t ? t->rowCount() : -1;
  };
  auto readXlsx = [&](const QByteArray &bytes) {
    QString why;
    auto wb = tf::openXlsxBytes(bytes, &why);
    if (!wb) return -1;
    auto t = wb->readTable(QStringLiteral("Sheet1"), &why);
    return t ? t->rowCount() : -1;
  };
  auto readXls = [&](const QString &path) {
    QString why;
    auto wb = tf::openXls(path, &why);
    if (!wb) return -1;
    auto t = wb->readTable(QStringLiteral("Sheet1"), &why);
    return t ? t->rowCount() : -1;
  };
  const QString cutXls = dir.filePath("cut.xls");
  {
    const QByteArray b = fileBytes(xls);
    orvelt::test::writeFile(cutXls, b.left(b.size() / 2));
  }
  const std::vector<Kind> kinds = {
      {"raw CSV split",
       [&] {
         const QByteArray bytes = fileBytes(csv);
         std::vector<QString> cells;
         cells.reserve(size_t(kRows) * kCols);
         int rows = 0;
         for (const QByteArray &line : bytes.split('\n')) {
           if (line.isEmpty()) continue;
           for (const QByteArray &field : line.split(',')) cells.push_back(gbk::decode(field));
           ++rows;
         }
         return rows;
       },
       nullptr},
      {"CSV", [&] { return readText(fileBytes(csv)); },
       [&] {
         const QByteArray b = fileBytes(csv);
         return readText(b.left(b.size() / 2) + "\xFF\xFF");
       }},
      {"XLSX", [&] { return readXlsx(fileBytes(xlsx)); },
       [&] {
         const QByteArray b = fileBytes(xlsx);
         return readXlsx(b.left(b.size() / 2));
       }},
      {"DBF", [&] { return readDbf(fileBytes(dbf)); },
       [&] {
         const QByteArray b = fileBytes(dbf);
         return readDbf(b.left(b.size() / 2));
       }},
      {"XLS (FreeXL)", [&] { return readXls(xls); }, [&] { return readXls(cutXls); }},
  };
  // BENCH_TABULAR_ONLY=XLSX (a kind's name) reads that kind in this
  // process, for a profiler.
  const QByteArray only = qgetenv("BENCH_TABULAR_ONLY");
  if (!only.isEmpty()) {
    for (const Kind &k : kinds)
      if (only == k.name) std::printf("%s: %d rows\n", k.name, k.read());
    return 0;
  }
  std::printf("%-14s %12s %8s %12s %8s   %s\n", "kind", "rows/s", "rows", "peak MB", "of raw",
              "damaged copy");
  double raw = 0;
  for (const Kind &k : kinds) {
    const Figure f = inChild(k.read);
    if (raw == 0) raw = f.rowsPerSecond;
    QString damaged = QStringLiteral("-");
    if (k.damaged) {
      QElapsedTimer t;
      t.start();
      const Figure d = inChild(k.damaged);
      damaged = QStringLiteral("%1 (%2 ms)")
                    .arg(d.rows < 0 ? QStringLiteral("refused") : QStringLiteral("%1 rows").arg(d.rows))
                    .arg(t.elapsed());
    }
    std::printf("%-14s %12.0f %8d %12.1f %8.2f   %s\n", k.name, f.rowsPerSecond, f.rows,
                f.peak / 1024.0, raw > 0 ? f.rowsPerSecond / raw : 0.0, damaged.toUtf8().constData());
  }
  return 0;
}
