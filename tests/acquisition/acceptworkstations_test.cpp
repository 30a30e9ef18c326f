// The acceptance run beside other workstations, run again, and with the
// connection cut at its commits, on SQLite and PostgreSQL.
//
// The other workstations run as the test "AcceptWorkstation.Run" of this
// binary, each a process with its own connection, registered only when
// ORVELT_ACCEPT_WORKSTATION describes its job (tab-separated: data source,
// user, worker, batch, vendor file, start file, result file). A process
// waits until the start file exists, runs the file and writes
// "read kept copies".

#include "accepttest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

#include "acquisition/core/acceptdelete.h"
#include "marc/marcload.h"
#include "support/pgproxy.h"

namespace accepttest {
namespace {

namespace acq = orvelt::acquisition;

const char kJobVar[] = "ORVELT_ACCEPT_WORKSTATION";

struct Job {
  QString dsn, user, worker, batch, file, start, result;
  QString encode() const {
    return QStringList{dsn, user, worker, batch, file, start, result}.join(QLatin1Char('\t'));
  }
  static Job decode(const QString &s) {
    const QStringList p = s.split(QLatin1Char('\t'));
    return {p.value(0), p.value(1), p.value(2), p.value(3), p.value(4), p.value(5), p.value(6)};
  }
};

// The window's choices of the tests' runs.
acq::AcceptRunRequest request(const QString &batch, const QString &file) {
  acq::AcceptRunRequest req;
  req.options.subFields = {u8("a"), u8("b"), u8("c"), u8("d"), u8("e"), u8("f"), u8("g"),
                           u8("h"), QString()};
  req.options.defaultLocation = QStringLiteral("01001");
  req.options.batch = batch;
  req.docType = QStringLiteral("11");
  req.fileName = file;
  return req;
}

class Workstation : public testing::Test {
  void TestBody() override {
    const Job job = Job::decode(qEnvironmentVariable(kJobVar));
    ASSERT_EQ(intReadEnvironment(), 0);
    g_strDbName = job.dsn;
    g_strDbUser = job.user;
    g_strDbPassword.clear();
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = job.worker;
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(job.start) && waited.elapsed() < 60000) QThread::msleep(2);
    Host host;
    const auto res = acq::intRunAcceptance(request(job.batch, job.file), host);
    QFile out(job.result);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("%1 %2 %3").arg(res.read).arg(res.kept).arg(res.copies).toUtf8());
  }
};

const bool kWorkstationRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kJobVar)) return false;
  testing::RegisterTest("AcceptWorkstation", "Run", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test * { return new Workstation; });
  return true;
}();

class AcceptAtOnce : public AcceptDb {
 protected:
  void TearDown() override {
    for (auto &p : procs)
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    procs.clear();
    AcceptDb::TearDown();
  }
  // A vendor file of n records, one a line: accession numbers and
  // barcodes of their own, call numbers taken in turn from calls.
  QString vendorFile(const QString &name, int n, const QStringList &calls) {
    QStringList lines;
    for (int i = 0; i < n; ++i) {
      const QString no = name + QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'));
      lines << iso("C", cn(no, {"$a" + no + "$bB" + no + "$c" + calls[i % calls.size()]}));
    }
    const QString path = dir.filePath(name + ".mrc");
    writeFile(path, lines, false);
    return path;
  }
  void spawn(const QString &worker, const QString &batch, const QString &file) {
    const Job j{db.dsn(), g_strDbUser, worker, batch, file, dir.filePath("start"),
                dir.filePath(worker + ".txt")};
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kJobVar), j.encode());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=AcceptWorkstation.Run")});
    ASSERT_TRUE(p->waitForStarted(10000));
    procs.push_back(std::move(p));
  }
  QString finish(QProcess &p, const QString &worker) {
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    return QString::fromUtf8(readAll(dir.filePath(worker + ".txt")));
  }

  QTemporaryDir dir;
  std::vector<std::unique_ptr<QProcess>> procs;
};

// Two workstations accept files whose records all want the call numbers
// I247.5/0 to I247.5/2: every record is stored, and each call number, with
// its variants, belongs to one record only: its call_no_lst row, its
// copies and its 905 field.
TEST_P(AcceptAtOnce, TwoRunsAtOnceGiveEveryCallNumberToOneRecord) {
  constexpr int n = 30;
  const QStringList calls{"I247.5/0", "I247.5/1", "I247.5/2"};
  spawn("W1", "BA", vendorFile("A", n, calls));
  spawn("W2", "BB", vendorFile("B", n, calls));
  QFile start(dir.filePath("start"));
  ASSERT_TRUE(start.open(QIODevice::WriteOnly));
  start.close();
  EXPECT_EQ(finish(*procs[0], "W1"), QStringLiteral("%1 %1 %1").arg(n));
  EXPECT_EQ(finish(*procs[1], "W2"), QStringLiteral("%1 %1 %1").arg(n));

  EXPECT_EQ(count("SELECT count(*) FROM marc"), 2 * n);
  EXPECT_EQ(count("SELECT count(*) FROM indi_acct"), 2 * n);
  EXPECT_EQ(count("SELECT count(*) FROM call_no_lst"), 2 * n);
  EXPECT_EQ(column("SELECT call_no FROM indi_acct GROUP BY call_no "
                   "HAVING count(DISTINCT marc_rec_no) > 1"),
            QStringList{});
  // Each copy's call number is claimed by its own record.
  EXPECT_EQ(column("SELECT a.prop_no FROM indi_acct a WHERE NOT EXISTS (SELECT 1 FROM "
                   "call_no_lst c WHERE c.call_no = a.call_no AND c.marc_rec_no = a.marc_rec_no)"),
            QStringList{});
  EXPECT_EQ(column("SELECT i.prop_no FROM item i, indi_acct a WHERE i.prop_no = a.prop_no AND "
                   "(i.call_no <> a.call_no OR i.marc_rec_no <> a.marc_rec_no)"),
            QStringList{});
  // The record's 905 names what its copies carry.
  for (const QString &row : column("SELECT marc_rec_no, call_no FROM indi_acct")) {
    const QString no = row.section(u'|', 0, 0), callNo = row.section(u'|', 1);
    typMarcRecord r = GetMarcFromDB(no);
    subResetFieldCursor();
    EXPECT_EQ(strGetNextSubField(r, "905d"), callNo) << no.toStdString();
  }
}

// A file accepted again (the run started a second time, or once more after
// a stop) stores none of the records it already gave: with records without
// copies kept or not, and whichever batch the second run names. A record
// whose batch was deleted since is accepted again.
TEST_P(AcceptAtOnce, AFileAcceptedAgainAddsNoRecord) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    const QString k = keep ? "K" : "N";
    const QStringList records{
        iso("C", cn(k + "1", {"$a" + k + "1$b" + k + "1$c" + k + "9"})),
        iso("C", cn(k + "2", {"$a" + k + "2$b" + k + "2$c" + k + "9", "$a" + k + "3$b" + k + "3$c" + k + "8"})),
        iso("C", cn(k + "3")),  // no copies
        iso("C", cn(k + "4", {"$a" + k + "4$b" + k + "4$c" + k + "7"})),
    };
    const QString mine = "m_title LIKE '" + k + "%'";
    req.saveMarc = keep;
    req.options.batch = k + "G1";
    const auto first = runLines(records);
    ASSERT_EQ(first.kept, keep ? 4 : 3);
    const QStringList before =
        column("SELECT marc_rec_no, m_title FROM marc WHERE " + mine + " ORDER BY marc_rec_no");
    ASSERT_EQ(before.size(), first.kept);
    req.options.batch = k + "G2";
    const auto again = runLines(records);
    EXPECT_EQ(again.read, 4);
    EXPECT_EQ(again.kept, 0);
    EXPECT_EQ(again.skipped, keep ? 4 : 3);
    EXPECT_EQ(column("SELECT marc_rec_no, m_title FROM marc WHERE " + mine + " ORDER BY marc_rec_no"),
              before);
    EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE prop_no LIKE '" + k + "%'"), 4);
    // The four the first run claimed: none added.
    EXPECT_EQ(count("SELECT count(*) FROM call_no_lst WHERE call_no LIKE '" + k + "%'"), 4);
    EXPECT_TRUE(again.finalText.contains(u8(",跳过已验收的记录%1条。").arg(again.skipped)))
        << again.finalText.toStdString();
    const QStringList log = logLines(again.logPath);
    int told = 0;
    for (const QString &l : log)
      if (l.startsWith(u8("已验收|题名:") + k)) ++told;
    EXPECT_EQ(told, again.skipped);
    EXPECT_EQ(log.value(log.size() - 1), u8("跳过已验收的记录|%1条").arg(again.skipped));
  }
  // The first batch deleted: its records are taken again.
  ASSERT_EQ(int(acq::intDeleteAcceptBatch("KG1", {}).outcome),
            int(acq::BatchDeleteResult::Outcome::Done));
  ASSERT_EQ(count("SELECT count(*) FROM marc WHERE m_title LIKE 'K%'"), 1);  // K3, without copies
  req.saveMarc = false;
  req.options.batch = "KG3";
  const auto third = runLines({iso("C", cn("K1", {"$aK1$bK1$cK9"})),
                               iso("C", cn("K4", {"$aK4$bK4$cK7"}))});
  EXPECT_EQ(third.kept, 2);
  EXPECT_EQ(third.skipped, 0);
}

// The connection is cut at the third record's commit, after the server has
// committed or before it has; or the disk is full at the third record's
// save. Once connected again, the log says what became of the record, with
// the reason, and the counts agree with the database.
TEST_P(AcceptAtOnce, ACommitWhoseAnswerIsLostIsLoggedAsWhatItWas) {
  enum Fault { AfterCommit, BeforeCommit, DiskFull };
  struct Case {
    const char *name;
    Fault fault;
  };
  const bool pg = GetParam() == Backend::PostgreSQL;
  QList<Case> cases{{"the disk full at the save", DiskFull}};
  if (pg)
    cases << Case{"answer lost after the commit", AfterCommit}
          << Case{"cut before the commit", BeforeCommit};
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString tag = QStringLiteral("R%1-").arg(++round);
    QStringList lines;
    for (int i = 1; i <= 5; ++i)
      lines << iso("C", cn(tag + QString::number(i), {"$a" + tag + QString::number(i) + "$b" + tag +
                                                       QString::number(i) + "$c" + tag + "9"}));
    std::optional<orvelt::test::PgProxy> proxy;
    if (c.fault != DiskFull) {
      LIB_DB_Disconnect();
      proxy.emplace(orvelt::test::postgresConnInfo());
      ASSERT_TRUE(proxy->ok());
      g_strDbName = proxy->connInfo(db.dsn());
      ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    }
    const QString full = orvelt::test::strLackOfSpaceStatement(
        GetParam(), QStringLiteral("ORA-01653: unable to extend table LIB.MARC_DATA"));
    struct CutHost : Host {
      std::function<void(int)> beforeLine;
      void events() override { beforeLine(++lines); }
    } cut;
    cut.beforeLine = [&](int line) {
      if (line == 3 && c.fault == DiskFull) {
        if (!pg) {
          exec("CREATE TRIGGER accept_full BEFORE INSERT ON marc_data BEGIN " + full + " END");
        } else {
          exec("CREATE OR REPLACE FUNCTION accept_full() RETURNS trigger AS $$ BEGIN " + full +
               " RETURN NEW; END $$ LANGUAGE plpgsql");
          exec("CREATE TRIGGER accept_full BEFORE INSERT ON marc_data FOR EACH ROW EXECUTE "
               "FUNCTION accept_full()");
        }
      }
      if (line == 4 && c.fault == DiskFull)
        exec(QStringLiteral("DROP TRIGGER accept_full") + (pg ? " ON marc_data" : ""));
      if (line == 3 && proxy) proxy->cutAtCommit(c.fault == AfterCommit);
    };
    ScriptedPrompter::instance().clear();  // every question its default: connect again
    req.options.batch = tag + "B";
    writeFile(req.fileName, lines, false);
    const auto res = acq::intRunAcceptance(req, cut);
    if (proxy) {
      EXPECT_TRUE(proxy->cut());
      LIB_DB_Disconnect();
      proxy.reset();
      g_strDbName = db.dsn();
      ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    }

    const bool stored = c.fault == AfterCommit;
    const QString mine = "m_title LIKE '" + tag + "%'";
    EXPECT_EQ(res.read, 5);
    EXPECT_EQ(res.kept, stored ? 5 : 4);
    EXPECT_EQ(res.copies, stored ? 5 : 4);
    EXPECT_EQ(count("SELECT count(*) FROM marc WHERE " + mine), res.kept);
    EXPECT_EQ(count("SELECT count(*) FROM indi_acct WHERE chk_batch_no = '" + req.options.batch + "'"),
              res.copies);
    EXPECT_EQ(count("SELECT count(*) FROM marc WHERE m_title = '" + tag + u8("3.某人'")),
              stored ? 1 : 0);
    const QStringList log = logLines(res.logPath);
    QString third;
    for (const QString &l : log)
      if (l.contains(u8("题名:") + tag + "3.")) third = l;
    if (stored) {
      EXPECT_TRUE(third.startsWith(u8("提交后连接中断，记录已写入|题名:") + tag + "3."))
          << third.toStdString();
    } else {
      EXPECT_TRUE(third.startsWith(u8("MARC写入错误|题名:") + tag + "3.")) << third.toStdString();
      // It ends with the database's reason.
      EXPECT_GT(third.section(u'|', -1).trimmed().size(), 5) << third.toStdString();
    }
    for (const QString &l : log) {
      if (l.startsWith(u8("MARC写入错误"))) {
        EXPECT_TRUE(l.contains(u8("题名:") + tag + "3.")) << l.toStdString();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, AcceptAtOnce,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
}  // namespace accepttest
