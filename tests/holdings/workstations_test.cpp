// Two workstations saving copies at once: this process and a process of
// this test binary, each with its own database session (on SQLite two
// processes over one file in WAL mode, as two workstations would be).
//
// The second workstation runs as the test "CopyWorkstation.Run", registered
// only when ORVELT_COPY_WORKSTATION describes its job (tab-separated: data
// source, user, job, worker, result file, accession number, barcode, count,
// start file).
// Jobs: "hold" saves one copy and holds its transaction open just before the
// commit until the other workstation waits for it; "race" saves count copies
// of its own and the shared numbers S001 to S020 in turn, writing what each
// shared save answered; "propose", once the start file exists, adds count
// copies as the copy dialog does with its numbers proposed (the accession
// number after the setting MaxPropNo, which the accession number given
// stands for, then after each copy saved; the barcode the same), taking
// the next number after a refusal, and writes "saved refused".

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "holdings/copysave.h"
#include "holdingstest.h"

using namespace orvelt::test;
using orvelt::holdings::CopySaveContext;
using orvelt::holdings::CopySaveForm;
using orvelt::holdings::intSaveCopyForm;

namespace {

const char kJobVar[] = "ORVELT_COPY_WORKSTATION";
constexpr int kShared = 20;

struct Job {
  QString dsn, user, job, worker, resultFile, prop, bar;
  int count = 0;
  QString start;
  QString encode() const {
    return QStringList{dsn, user, job, worker, resultFile, prop, bar, QString::number(count), start}
        .join(QLatin1Char('\t'));
  }
  static Job decode(const QString &s) {
    const QStringList p = s.split(QLatin1Char('\t'));
    return {p.value(0), p.value(1), p.value(2), p.value(3),        p.value(4),
            p.value(5), p.value(6), p.value(7).toInt(), p.value(8)};
  }
};

CopySaveForm newCopy(const QString &prop, const QString &bar) {
  CopySaveForm f;
  f.propNo = prop;
  f.barCode = bar;
  f.price = QStringLiteral("10");
  f.callNoIndex = 0;
  f.callNo = QStringLiteral("TP3/1");
  f.locationIndex = 0;
  f.statusIndex = 0;
  f.carrierIndex = 0;
  f.getModeIndex = 0;
  f.batch = QStringLiteral("B-") + g_strWorkerNo;
  return f;
}

int saveNew(CopySaveForm &f) {
  static const typSelectResult noBatches;
  CopySaveContext c;
  c.mode = 0;
  c.marcNo = QStringLiteral("0000000001");
  c.moveBatches = &noBatches;
  return intSaveCopyForm(c, f);
}

QString lastShown() {
  const auto &asked = ScriptedPrompter::instance().asked;
  return asked.isEmpty() ? QStringLiteral("ok") : asked.back().request.text;
}

// Waits until a session of the database waits for a lock (PostgreSQL), or
// gives the other workstation a moment to reach the write lock (SQLite).
void untilSomeoneWaits() {
  if (LIB_DB_Connection()->backend() != orvelt::db::Backend::PostgreSQL) {
    QThread::msleep(1000);
    return;
  }
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    typSelectResult r;
    // Asked on a connection of its own: this one is inside the save.
    orvelt::db::Rows rows;
    orvelt::db::Error e;
    auto probe = orvelt::db::Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &e);
    if (probe &&
        probe->query(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted"), rows) &&
        !rows.rows.isEmpty() && rows.rows[0][0].toInt() > 0)
      return;
    QThread::msleep(20);
  }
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
    g_strWorkerNo = job.worker;
    ASSERT_EQ(intLoadUserLocation(1), 0);
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    QFile out(job.resultFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    ScriptedPrompter &prompter = ScriptedPrompter::instance();
    if (job.job == QLatin1String("hold")) {
      orvelt::holdings::copySaveBeforeCommit() = [&out] {
        out.write("ready\n");
        untilSomeoneWaits();
      };
      CopySaveForm f = newCopy(job.prop, job.bar);
      const int result = saveNew(f);
      out.write((QString::number(result) + u' ' + lastShown() + u'\n').toUtf8());
      return;
    }
    if (job.job == QLatin1String("propose")) {
      QElapsedTimer waited;
      waited.start();
      while (!QFile::exists(job.start) && waited.elapsed() < 60000) QThread::msleep(2);
      using orvelt::holdings::CopyNumberKind;
      // The dialog's set-up proposes the number after MaxPropNo.
      QString next = orvelt::holdings::proposeCopyNumber(CopyNumberKind::PropNo, job.prop).number;
      int saved = 0, refused = 0;
      while (saved < job.count && refused < 10 * job.count) {
        prompter.clear();
        CopySaveForm f = newCopy(next, next);
        f.proposeNext = true;
        if (saveNew(f) == 0) {
          ++saved;
          next = f.nextPropNo.number;
        } else {
          // Taken meanwhile: the cataloguer types the next number.
          ++refused;
          next = orvelt::holdings::proposeCopyNumber(CopyNumberKind::PropNo, next).number;
        }
      }
      out.write(QStringLiteral("%1 %2").arg(saved).arg(refused).toUtf8());
      return;
    }
    for (int i = 1; i <= job.count; ++i) {
      prompter.clear();
      CopySaveForm own = newCopy(job.prop + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                                 job.bar + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
      const int result = saveNew(own);
      if (result != 0) out.write(("own " + own.propNo + ' ' + lastShown() + '\n').toUtf8());
      if (i <= kShared) {
        prompter.clear();
        CopySaveForm shared = newCopy(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')),
                                      job.worker + QStringLiteral("-S%1").arg(i));
        const int r = saveNew(shared);
        out.write((shared.propNo + u' ' + (r == 0 ? QStringLiteral("ok") : lastShown()) + u'\n')
                      .toUtf8());
      }
    }
  }
};

const bool kWorkstationRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kJobVar)) return false;
  testing::RegisterTest("CopyWorkstation", "Run", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test * { return new Workstation; });
  return true;
}();

class TwoWorkstations : public CopyDb {
 protected:
  void TearDown() override {
    for (auto &p : procs) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    procs.clear();
    CopyDb::TearDown();
  }
  QProcess *spawn(const QString &job, const QString &worker, const QString &prop,
                  const QString &bar, int count = 0) {
    Job j{db->dsn(), g_strDbUser, job,  worker, dir.filePath(worker + QStringLiteral(".txt")),
          prop,      bar,         count, dir.filePath(QStringLiteral("start"))};
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kJobVar), j.encode());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=CopyWorkstation.Run")});
    EXPECT_TRUE(p->waitForStarted(10000));
    procs.push_back(std::move(p));
    return procs.back().get();
  }
  void finish(QProcess *p) {
    EXPECT_TRUE(p->waitForFinished(300000));
    const QByteArray log = p->readAll();
    EXPECT_EQ(p->exitCode(), 0) << log.toStdString();
  }
  QStringList result(const QString &worker) const {
    QFile f(dir.filePath(worker + QStringLiteral(".txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  bool waitForReady(const QString &worker) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      if (result(worker).contains(QStringLiteral("ready"))) return true;
      QThread::msleep(10);
    }
    return false;
  }
  // The other workstation saves its copy and holds just before its
  // commit; this one saves then and must wait for it.
  void secondSaveOfOneCopy(const char *prop, const char *bar, const char *message) {
    QProcess *p = spawn(QStringLiteral("hold"), QStringLiteral("W1"), QStringLiteral("P0001"),
                        QStringLiteral("B0001"));
    ASSERT_TRUE(waitForReady(QStringLiteral("W1")));
    CopySaveForm f = newCopy(u8(prop), u8(bar));
    f.batch = QStringLiteral("MINE");
    EXPECT_EQ(saveNew(f), -1);
    finish(p);
    EXPECT_EQ(result(QStringLiteral("W1")), (QStringList{"ready", "0 ok"}));
    EXPECT_EQ(shown(), QStringList{u8(message)});
    // Only the first workstation's copy and rows are there.
    EXPECT_EQ(rows("SELECT prop_no, bar_code, resp_wkr FROM indi_acct"),
              QStringList{"P0001|B0001|W1"});
    EXPECT_EQ(rows("SELECT prop_no, bar_code FROM item"), QStringList{"P0001|B0001"});
    EXPECT_EQ(rows("SELECT move_batch FROM move_batch_lst"), QStringList{"B-W1"});
    EXPECT_EQ(rows("SELECT log_type, wkr_no FROM log_detl"), QStringList{"20007|W1"});
    EXPECT_EQ(rows("SELECT job_type, wkr_no_f FROM wkr_job_qty"), QStringList{"207|W1"});
    // The boxes keep what was typed.
    EXPECT_EQ(f.barCode, u8(bar));
  }

  QTemporaryDir dir;
  std::vector<std::unique_ptr<QProcess>> procs;
};

TEST_P(TwoWorkstations, OneAccessionNumberIsSavedOnce) {
  secondSaveOfOneCopy("P0001", "B0002", "财产号重复!");
}

TEST_P(TwoWorkstations, OneBarcodeIsSavedOnce) {
  secondSaveOfOneCopy("P0002", "B0001", "条码号重复!");
}

TEST_P(TwoWorkstations, TwoHundredCopiesEachAndTheSharedNumbersOnce) {
  QProcess *p = spawn(QStringLiteral("race"), QStringLiteral("W1"), QStringLiteral("X"),
                      QStringLiteral("XB"), 200);
  QStringList mine;
  for (int i = 1; i <= 200; ++i) {
    ScriptedPrompter::instance().clear();
    CopySaveForm own = newCopy(QStringLiteral("Y%1").arg(i, 4, 10, QLatin1Char('0')),
                               QStringLiteral("YB%1").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(saveNew(own), 0) << own.propNo.toStdString() << lastShown().toStdString();
    if (i <= kShared) {
      ScriptedPrompter::instance().clear();
      CopySaveForm shared = newCopy(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')),
                                    QStringLiteral("ROOT-S%1").arg(i));
      const int r = saveNew(shared);
      mine << shared.propNo + u' ' + (r == 0 ? QStringLiteral("ok") : lastShown());
    }
  }
  finish(p);
  const QStringList theirs = result(QStringLiteral("W1"));
  ASSERT_EQ(theirs.size(), kShared) << theirs.join('\n').toStdString();
  for (int i = 0; i < kShared; ++i) {
    const QString a = mine.value(i).section(u' ', 1), b = theirs.value(i).section(u' ', 1);
    SCOPED_TRACE(mine.value(i).toStdString() + " / " + theirs.value(i).toStdString());
    // Exactly one of the two saves of a shared number is stored; the other
    // is told the number is taken.
    EXPECT_TRUE((a == "ok" && b == u8("财产号重复!")) || (b == "ok" && a == u8("财产号重复!")));
  }
  EXPECT_EQ(rows("SELECT count(*) FROM indi_acct WHERE prop_no LIKE 'X%'"), QStringList{"200"});
  EXPECT_EQ(rows("SELECT count(*) FROM indi_acct WHERE prop_no LIKE 'Y%'"), QStringList{"200"});
  EXPECT_EQ(rows("SELECT count(*) FROM item"), QStringList{"420"});
  EXPECT_EQ(rows("SELECT count(*) FROM indi_acct WHERE prop_no LIKE 'S%'"), QStringList{"20"});
  // Every stored copy has its one log row, by the worker who stored it.
  EXPECT_EQ(rows("SELECT count(*) FROM log_detl l, indi_acct a WHERE l.prop_no = a.prop_no AND "
                 "l.wkr_no = a.resp_wkr"),
            QStringList{"420"});
  EXPECT_EQ(rows("SELECT count(*) FROM log_detl"), QStringList{"420"});
  EXPECT_EQ(rows("SELECT sum(volume) FROM wkr_job_qty"), QStringList{"420"});
}

// Four workstations add copies with the numbers the dialog proposes, all
// starting from the same last number: each is offered numbers no other is
// offered, so that hardly a save is refused and no number is stored twice.
TEST_P(TwoWorkstations, FourWorkstationsAddingCopiesAreOfferedNumbersOfTheirOwn) {
  constexpr int each = 20;
  const QStringList workers{"W1", "W2", "W3", "W4"};
  std::vector<QProcess *> started;
  for (const QString &w : workers)
    started.push_back(spawn(QStringLiteral("propose"), w, QStringLiteral("TS000000"), {}, each));
  QFile start(dir.filePath(QStringLiteral("start")));
  ASSERT_TRUE(start.open(QIODevice::WriteOnly));
  start.close();
  int saved = 0, refused = 0;
  for (int i = 0; i < workers.size(); ++i) {
    finish(started[size_t(i)]);
    const QStringList r = result(workers[i]).value(0).split(u' ');
    ASSERT_EQ(r.size(), 2) << result(workers[i]).join('\n').toStdString();
    EXPECT_EQ(r[0].toInt(), each) << workers[i].toStdString();
    saved += r[0].toInt();
    refused += r[1].toInt();
  }
  EXPECT_LT(refused * 100, saved) << refused << " refused of " << saved;
  EXPECT_EQ(rows("SELECT count(*) FROM indi_acct WHERE prop_no LIKE 'TS%'"),
            QStringList{QString::number(4 * each)});
  EXPECT_EQ(rows("SELECT count(DISTINCT bar_code) FROM indi_acct WHERE prop_no LIKE 'TS%'"),
            QStringList{QString::number(4 * each)});
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoWorkstations,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
