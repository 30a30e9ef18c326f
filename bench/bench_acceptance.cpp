// A vendor's MARC file of 5,000 records with 20,000 copies accepted as one
// batch, on SQLite (a temporary file) and on PostgreSQL (the database
// ORVELT_BENCH_PG names, when set).
//
// Per backend it prints the records/s accepted; beside it, in the same
// run, the bare save of the same records (intSaveMarc mode 0) and the bare
// copy save (the same copy rows raw through the layer, a transaction per
// record), and the ratio of the run to the two one after the other. Also:
// the preview's "下一记录" at record 5,000 of a 10,000-record file, the
// delete of a batch of 10,000 copies, and strNextFreeCallNo beside
// 1,000,000 call numbers. A damaged file (every other record cut short)
// is accepted too, for its rate, and a file whose records all carry one
// call number (each record then takes the next free variant, so the
// look-up reads every variant given before it).
//
// Each record carries a call number of its own, shared by its copies, as
// vendors' records do and as the bare copy save writes them.

#include "acquisition/core/acceptdelete.h"
#include "acquisition/core/acceptrules.h"
#include "acquisition/core/acceptrun.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/u8.h"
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

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace acq = orvelt::acquisition;

namespace {

constexpr int kRecords = 5000;
constexpr int kCopies = 4;

QString tag;  // makes accession numbers and call numbers unique per run

QString record(int n, const QString &batch, bool withHoldings = true, bool sharedCallNo = false) {
  QVector<orvelt::marc::MarcRow> rows;
  auto add = [&](const char *t, QString text) {
    text.replace(u'$', QChar(0x1F));
    rows << orvelt::marc::marcRowFromField(QLatin1String(t), text);
  };
  add("010", QStringLiteral("  $a978-7-5013-%1-1$dCNY%2.00").arg(n % 10000, 4, 10, QChar(u'0')).arg(20 + n % 50));
  add("101", QStringLiteral("0 $achi"));
  add("200", u8("1 $a中国古代图书馆史研究第%1卷$f张明著").arg(n));
  add("210", u8("  $a北京$c国家图书馆出版社$d2024"));
  add("690", QStringLiteral("  $aG259.29$v5"));
  if (withHoldings)
    for (int c = 0; c < kCopies; ++c)
      add("906", QStringLiteral("  $a%1%2-%3-%4$b%1B%2-%3-%4$cG259.29/%1%2%6$d01001$e%5")
                     .arg(tag, batch)
                     .arg(n)
                     .arg(c)
                     .arg(20 + c)
                     .arg(sharedCallNo ? QString() : u'/' + QString::number(n)));
  orvelt::marc::MarcCodecOptions o;
  o.marcType = "C";
  orvelt::marc::MarcBuilt b;
  orvelt::marc::blnBuildMarcRows(QStringLiteral("     nam  22        450 "), rows, o, b);
  return b.isoText();
}

bool writeFile(const QString &path, int count, const QString &batch, bool damaged = false,
               bool sharedCallNo = false) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) {
    QString r = record(i, batch, true, sharedCallNo);
    if (damaged && i % 2) r = r.left(r.size() / 2) + QChar(0x1D);
    bytes += gbk::encode(r);
    if (i % 4 == 3) bytes += "\r\n";
  }
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Host : acq::AcceptRunHost {
  void events() override {}
  bool stopped() override { return false; }
  void progress(const QString &) override {}
  bool goOnAfterBadRecord() override { return true; }
};

acq::AcceptRunRequest request(const QString &file, const QString &batch) {
  acq::AcceptRunRequest r;
  r.fileName = file;
  r.options.batch = batch;
  r.options.subFields = {"a", "b", "c", "d", "e", "", "", "", ""};
  r.options.defaultLocation = "01001";
  r.docType = "11";
  return r;
}

double secondsOf(QElapsedTimer &t) {
  return t.nsecsElapsed() / 1e9;
}

// This process's CPU seconds: on SQLite all of the work, and far steadier
// than the wall clock on a machine shared with builds.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void runBackend(const char *name, const QString &dsn, const QString &dir) {
  intReadEnvironment();  // the program folders, LOG/ among them
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0 || intLoadMsgAndSysPara() != 0 ||
      intLoadBaseCodes() != 0) {
    std::printf("%s: cannot connect: %s\n", name, g_strErrText.toUtf8().constData());
    return;
  }
  const QString file = dir + "/vendor.mrc";
  const QString batch = tag + "A";
  if (!writeFile(file, kRecords, batch)) return;

  // The bare record save.
  QElapsedTimer t;
  double cpu = cpuSeconds();
  auto cpuRate = [&](int records) {
    const double now = cpuSeconds(), rate = records / (now - cpu);
    cpu = now;
    return rate;
  };
  t.start();
  for (int i = 0; i < kRecords; ++i) {
    typMarcRecord r;
    const QByteArray bytes = gbk::encode(record(i, batch, false));
    intParseIso2709Gbk(bytes.constData(), bytes.size(), r);
    r.strMarcType = "C";
    r.strDocType = "11";
    r.strUseFlag = "3";
    intSortFields(r);
    if (intSaveMarc(r, 0) != 0) return;
  }
  const double bareSave = kRecords / secondsOf(t), bareSaveCpu = cpuRate(kRecords);
  const QStringList nos = [] {
    typSelectResult r;
    LIB_DB_Select("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no DESC", r);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount && i < kRecords; ++i) out << r.text(0, i);
    return out;
  }();

  // The bare copy save: the same rows, a transaction per record.
  cpuRate(0);
  t.start();
  for (int i = 0; i < kRecords && i < nos.size(); ++i) {
    DbTransaction tx;
    for (int c = 0; c < kCopies; ++c) {
      DbStatement st = DbStatement::sql(
          u"insert into indi_acct (marc_rec_no,call_no,prop_no,bar_code,location,dis_location,"
          u"chk_batch_no,book_stat_code,in_date,price) values(");
      st.text(nos[i]).append(u",").text(QStringLiteral("G/%1%2").arg(tag).arg(i)).append(u",");
      st.text(QStringLiteral("%1R%2-%3").arg(tag).arg(i).arg(c)).append(u",");
      st.text(QStringLiteral("%1RB%2-%3").arg(tag).arg(i).arg(c)).append(u",");
      st.text("01001").append(u",").text("01001").append(u",").text(tag + "R").append(u",");
      st.text("41").append(u",").text("2024-05-02").append(u",").decimal(20 + c).append(u")");
      if (LIB_DB_Run(st) != 0) return;
    }
    if (tx.commit() != 0) return;
  }
  const double bareCopies = kRecords / secondsOf(t), bareCopiesCpu = cpuRate(kRecords);

  // Every row the run writes, raw through the layer, a transaction per
  // record: the save, a call number, four copies with their circulation
  // copies, the workload and the log.
  cpuRate(0);
  t.start();
  for (int i = 0; i < kRecords; ++i) {
    DbTransaction tx;
    typMarcRecord r;
    const QByteArray bytes = gbk::encode(record(i, batch, false));
    intParseIso2709Gbk(bytes.constData(), bytes.size(), r);
    r.strMarcType = "C";
    r.strDocType = "11";
    r.strUseFlag = "3";
    intSortFields(r);
    if (intSaveMarc(r, 0) != 0) return;
    const QString callNo = QStringLiteral("G/%1W%2").arg(tag).arg(i);
    DbStatement cn = DbStatement::call(QStringLiteral("insert_call_no_lst"));
    cn.text(callNo).null().text("01").null().text(r.strMarcNo);
    for (int k = 0; k < 6; ++k) cn.number(0);
    if (LIB_DB_Run(cn) != 0) return;
    for (int c = 0; c < kCopies; ++c) {
      const QString prop = QStringLiteral("%1W%2-%3").arg(tag).arg(i).arg(c);
      DbStatement st = DbStatement::sql(
          u"insert into indi_acct (marc_rec_no,call_no,prop_no,bar_code,location,dis_location,"
          u"chk_batch_no,fund_src_code,resp_wkr,carrier_code,get_mode_code,book_stat_code,"
          u"in_date,check_time,price,bala_ysno) values(");
      for (const QString &v : {r.strMarcNo, callNo, prop, prop, QString("01001"),
                               QString("01001"), tag + "W", QString("00001"), QString("0001"),
                               QString("001"), QString("01"), QString("41"),
                               QString("2024-05-02"), QString("2024-05-02 10:00:00")})
        st.text(v).append(u",");
      st.decimal(20 + c).append(u",").text("0").append(u")");
      if (LIB_DB_Run(st) != 0) return;
      DbStatement item = DbStatement::sql(
          u"insert into item (marc_rec_no,call_no,prop_no,bar_code,location,resp_wkr,"
          u"carrier_code,book_stat_code,book_lend_flag,in_date,price) values(");
      for (const QString &v : {r.strMarcNo, callNo, prop, prop, QString("01001"),
                               QString("0001"), QString("001"), QString("41"), QString("0"),
                               QString("2024-05-02")})
        item.text(v).append(u",");
      item.decimal(20 + c).append(u")");
      if (LIB_DB_Run(item) != 0) return;
    }
    if (intAddWorkerJobQty("110", 1, kCopies, 86) != 0) return;
    if (intWriteOperLog("10010", r.strMarcNo, {}, {}, {}, tag + "W", "4") != 0) return;
    if (tx.commit() != 0) return;
  }
  const double bareAll = kRecords / secondsOf(t), bareAllCpu = cpuRate(kRecords);

  Host host;
  cpuRate(0);
  t.start();
  const auto res = acq::intRunAcceptance(request(file, batch), host);
  const double rate = res.read / secondsOf(t), rateCpu = cpuRate(res.read);
  const double both = 1.0 / (1.0 / bareSave + 1.0 / bareCopies);
  std::printf("%s: accepted %.0f records/s (%d records, %d copies); bare save %.0f records/s, "
              "bare copy save %.0f records/s, the two one after the other %.0f records/s; "
              "ratio %.2f\n",
              name, rate, res.kept, res.copies, bareSave, bareCopies, both, rate / both);
  std::printf("%s: every row the run writes, raw, a transaction per record: %.0f records/s; the "
              "run at %.2f of it\n",
              name, bareAll, rate / bareAll);
  if (std::strcmp(name, "SQLite") == 0) {
    const double bothCpu = 1.0 / (1.0 / bareSaveCpu + 1.0 / bareCopiesCpu);
    std::printf("%s: by CPU time: accepted %.0f records/s, the two bare saves one after the other "
                "%.0f, ratio %.2f; every row raw %.0f, the run at %.2f of it\n",
                name, rateCpu, bothCpu, rateCpu / bothCpu, bareAllCpu, rateCpu / bareAllCpu);
  }

  const QString shared = dir + "/shared.mrc";
  writeFile(shared, kRecords, tag + "S", false, true);
  t.start();
  const auto one = acq::intRunAcceptance(request(shared, tag + "S"), host);
  std::printf("%s: every record with one call number: accepted %.0f records/s (%d records, %d "
              "copies); ratio %.2f\n",
              name, one.read / secondsOf(t), one.kept, one.copies, one.read / secondsOf(t) / both);

  const QString damaged = dir + "/damaged.mrc";
  writeFile(damaged, 1000, tag + "D", true);
  t.start();
  const auto bad = acq::intRunAcceptance(request(damaged, tag + "D"), host);
  std::printf("%s: damaged file (every other record cut short): %.0f records/s read, %d kept\n",
              name, bad.read / secondsOf(t), bad.kept);

  // The preview's step: the file read again up to record N.
  const QString big = dir + "/big.mrc";
  writeFile(big, 10000, tag + "P");
  t.start();
  {
    acq::VendorFile f(big, false);
    f.open(nullptr);
    int counter = 0;
    acq::AcceptRecord rec;
    bool found = false;
    while (!found && f.nextLine()) {
      QByteArray bytes;
      QString text;
      while (f.nextRecord(&bytes, &text))
        if (++counter == 5000) {
          acq::blnParseVendorRecord(rec.marc, text, bytes, false, false);
          acq::blnPrepareVendorRecord(rec, false, "C", "11");
          acq::subParseHoldingsField(rec, request(big, "P").options, 1, {});
          found = true;
          break;
        }
    }
  }
  std::printf("%s: 下一记录 at record 5,000 of 10,000: %.1f ms\n", name, secondsOf(t) * 1e3);

  // The delete of a batch of 10,000 copies.
  const QString small = dir + "/small.mrc";
  writeFile(small, 2500, tag + "X");
  acq::intRunAcceptance(request(small, tag + "X"), host);
  t.start();
  const auto del = acq::intDeleteAcceptBatch(tag + "X", {});
  std::printf("%s: batch delete of 10,000 copies (2,500 records): %.0f ms%s\n", name,
              secondsOf(t) * 1e3, del.outcome == acq::BatchDeleteResult::Outcome::Done ? "" : " (failed)");

  // A free call number beside a million.
  {
    DbTransaction tx;
    DbStatement st = DbStatement::sql(
        u"INSERT INTO call_no_lst (call_no) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
        u"1 FROM n WHERE i < 1000000) SELECT ");
    st.text(tag + "K/").append(u" || i FROM n");
    if (LIB_DB_Run(st) != 0 || tx.commit() != 0) {
      std::printf("%s: the million call numbers could not be written\n", name);
    } else {
      for (int i = 1; i <= 3; ++i) {
        DbStatement v = DbStatement::sql(u"INSERT INTO call_no_lst (call_no) VALUES (");
        v.text(tag + "K/12-" + QString::number(i)).append(u")");
        LIB_DB_Run(v);
      }
      acq::AcceptRecord rec;
      acq::AcceptOptions opt;
      t.start();
      const int rounds = 100;
      QString got;
      for (int i = 0; i < rounds; ++i) got = acq::strNextFreeCallNo(rec, opt, tag + "K/12", {}, {});
      std::printf("%s: strNextFreeCallNo beside 1,000,000 call numbers: %.2f ms (%s)\n", name,
                  secondsOf(t) * 1e3 / rounds, got.toUtf8().constData());
    }
  }
  LIB_DB_Disconnect();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QTemporaryDir dir;
  // The logs go to the temporary folder's LOG/.
  qputenv("ORVELT_HOME", dir.path().toUtf8());
  tag = QStringLiteral("Z%1").arg(getpid() % 100000);
  runBackend("SQLite", dir.filePath("bench.db"), dir.path());
  if (const char *pg = std::getenv("ORVELT_BENCH_PG"))
    runBackend("PostgreSQL", QString::fromUtf8(pg), dir.path());
  else
    std::printf("PostgreSQL: skipped (set ORVELT_BENCH_PG)\n");
  return 0;
}
