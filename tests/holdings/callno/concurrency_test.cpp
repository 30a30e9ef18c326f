// Several workstations drawing class serials at once: processes of this
// test binary, each a copy dialog's frame with its own database session.
//
// A child runs as the test "CallNoWorker.Run", registered only when
// ORVELT_CALLNO_WORKER describes its job (tab-separated: data source, user,
// job, class, count, lock limit in ms, result file, worker number). Jobs:
// "cycle" draws and confirms count numbers of the class; "one" draws once
// and writes the proposed text and the messages shown.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include "callnotest.h"
#include "common/dbdrawing.h"
#include "common/session.h"
#include "framehost.h"

using namespace orvelt::test;
using orvelt::callno::CallNumberFrameController;
using orvelt::callno::CopyDialog;

namespace {

// Key codes passed to the frame's key handler: F1 draws the next serial into the text, Enter
// confirms the number shown.
constexpr int Enter = 13, F1 = 112;
// spawn() sets this variable in the child's environment only, so its presence tells a worker
// process from an ordinary test run.
const char kWorkerVar[] = "ORVELT_CALLNO_WORKER";

// encode() and decode() must keep the same field order, since the fields travel by position alone.
// Nothing is escaped, so no field may contain a tab.
struct WorkerJob {
  QString dsn, user, job, cls;
  int count = 0, lockMs = 10000;
  QString resultFile, worker;

  QString encode() const {
    return QStringList{dsn,        user,  job, cls, QString::number(count), QString::number(lockMs),
                       resultFile, worker}
        .join(QLatin1Char('\t'));
  }
  // A missing field decodes to an empty string, and a missing or non-numeric count or lock limit
  // to 0, not to the member's default of 10000.
  static WorkerJob decode(const QString &s) {
    const QStringList p = s.split(QLatin1Char('\t'));
    WorkerJob j;
    j.dsn = p.value(0);
    j.user = p.value(1);
    j.job = p.value(2);
    j.cls = p.value(3);
    j.count = p.value(4).toInt();
    j.lockMs = p.value(5).toInt();
    j.resultFile = p.value(6);
    j.worker = p.value(7);
    return j;
  }
};

// The worker's rights: the confirmation needs "2007".
void grantConfirmRight(const QString &worker) {
  // Replaces the global rights result as a whole with one row of one column.
  g_strWorkerNo = worker;
  typSelectResult r;
  r.intFieldCount = 1;
  r.lngRecordCount = 1;
  r.arrCell = {{QStringLiteral("modu_code"), DbTypeText, QStringLiteral("2007")}};
  g_arrRights = r;
}

// Derives from testing::Test directly, not from the database fixture: the parent process has
// already prepared the database, and the worker only opens its own session to it.
class Worker : public testing::Test {
  void TestBody() override {
    const WorkerJob job = WorkerJob::decode(qEnvironmentVariable(kWorkerVar));
    ASSERT_EQ(intReadEnvironment(), 0);
    // Assigned after the environment is read and before connecting, so the job's data source and
    // user are the ones in place when the session opens.
    g_strDbName = job.dsn;
    g_strDbUser = job.user;
    g_strDbPassword.clear();
    setDbLockLimitMs(job.lockMs);
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    grantConfirmRight(job.worker);
    FrameHost host;
    CallNumberFrameController frame(CopyDialog::CreateItem, &host);
    frame.m_strDocType = QStringLiteral("11");
    frame.m_strMarcNo = QStringLiteral("0000000001");
    QFile out(job.resultFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ScriptedPrompter &prompter = ScriptedPrompter::instance();
    // The class with its separator but no serial, such as "I247.5-". F1 completes it, so a text
    // still equal to this means that nothing was drawn.
    const QString empty = job.cls + QLatin1Char('-');
    if (job.job == QLatin1String("one")) {
      host.text = empty;
      // Flushed before F1, because that call can block on another session's lock; the line is then
      // in the file however the drawing ends.
      out.write("ready\n");
      out.flush();
      frame.txtCallNoEdit_KeyDown(F1, 0);
      QStringList shown;
      for (const auto &a : prompter.asked) shown << a.request.text;
      // Without a message the last line is empty and result() drops it, so a successful drawing
      // reads back as "ready" and the number alone.
      out.write((host.text + QLatin1Char('\n') + shown.join(QLatin1Char('|')) + '\n').toUtf8());
      return;
    }
    int refused = 0, notDrawn = 0;
    // Only a confirmed number advances the count; refused and failed drawings are tried again
    // without a limit. The parent's wait in finish() is what bounds the run.
    for (int done = 0; done < job.count;) {
      prompter.clear();
      host.text = empty;
      frame.txtCallNoEdit_KeyDown(F1, 0);
      if (!frame.m_blnSerialDrawn || host.text == empty) {
        ++notDrawn;
        continue;
      }
      const QString number = host.text;
      // A confirmation that succeeds reloads the host, so an unchanged reload count after Enter
      // means that the number was refused.
      const int before = host.reloads;
      frame.txtCallNoEdit_KeyDown(Enter, 0);
      if (host.reloads == before) {
        // Another workstation confirmed this number first: drawn again.
        ++refused;
        frame.optMode_Click();
        continue;
      }
      out.write((number + QLatin1Char('\n')).toUtf8());
      ++done;
    }
    // The leading "#" lets runCycles() print this line instead of counting it as a number.
    out.write(QStringLiteral("#refused %1 undrawn %2\n").arg(refused).arg(notDrawn).toUtf8());
  }
};

// Initialised before main, so the test is registered by the time the tests run. The value itself
// does not matter; the registration is the purpose.
const bool kWorkerRegistered = [] {
  if (qEnvironmentVariableIsEmpty(kWorkerVar)) return false;
  testing::RegisterTest("CallNoWorker", "Run", nullptr, nullptr, __FILE__, __LINE__,
                        []() -> testing::Test * { return new Worker; });
  return true;
}();

class Concurrency : public CallNoDb {
 protected:
  void SetUp() override {
    CallNoDb::SetUp();
    setSeparators("-");
    g_strWorkerNo = QStringLiteral("ROOT");
    exec("INSERT INTO marc (marc_rec_no, doc_type_code) VALUES ('0000000001', '11')");
    // The class starts at a maximum of 0, so the first number drawn is I247.5-1. The expected
    // values in the tests below build on this.
    exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'I247.5', NULL, '0', NULL)");
  }
  void TearDown() override {
    // Children can still be running when an assertion ended the test before finish(). They are
    // stopped before the base class tears down, so that none still has a session open then.
    for (auto &p : procs) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    procs.clear();
    g_strWorkerNo.clear();
    CallNoDb::TearDown();
  }
  // The worker name also names the result file, so it must be unique within a test. The returned
  // pointer stays owned by procs and remains valid when the vector grows, because only the
  // unique_ptr moves.
  QProcess *spawn(const QString &job, int count, int lockMs, const QString &worker) {
    WorkerJob j{db->dsn(),
                g_strDbUser,
                job,
                QStringLiteral("I247.5"),
                count,
                lockMs,
                dir.filePath(worker + QStringLiteral(".txt")),
                worker};
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWorkerVar), j.encode());
    p->setProcessEnvironment(env);
    // Puts the child's error output into the log that finish() attaches to a failure.
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=CallNoWorker.Run")});
    EXPECT_TRUE(p->waitForStarted(10000));
    procs.push_back(std::move(p));
    return procs.back().get();
  }
  // A failed assertion in the worker makes its process exit with a non-zero code, which is how it
  // reaches the parent's test.
  void finish(QProcess *p) {
    EXPECT_TRUE(p->waitForFinished(120000));
    const QByteArray log = p->readAll();
    EXPECT_EQ(p->exitCode(), 0) << log.toStdString();
  }
  QStringList result(const QString &worker) const {
    QFile f(dir.filePath(worker + QStringLiteral(".txt")));
    // An unreadable file gives an empty list, so the caller's comparison fails instead.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Waits until a session of the database waits for a lock.
  bool someoneWaits() {
    // Polls every 20 ms for up to 20 seconds. pg_locks is a PostgreSQL view, so only tests on that
    // backend can call this.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
      if (rows(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")) !=
          QStringList{"0"})
        return true;
      QThread::msleep(20);
    }
    return false;
  }
  void runCycles(int workers, int each) {
    std::vector<QProcess *> ps;
    for (int w = 0; w < workers; ++w)
      ps.push_back(spawn("cycle", each, 10000, QStringLiteral("W%1").arg(w)));
    // Waited for only after all have been started; otherwise the workers would run one after
    // another and never compete.
    for (QProcess *p : ps) finish(p);
    QSet<QString> numbers;
    int total = 0;
    for (int w = 0; w < workers; ++w) {
      const QStringList lines = result(QStringLiteral("W%1").arg(w));
      for (const QString &l : lines) {
        if (l.startsWith(u'#')) {
          std::cout << "  worker " << w << ": " << l.toStdString() << "\n";
          continue;
        }
        numbers.insert(l);
        ++total;
      }
    }
    const int n = workers * each;
    // The total counts confirmed lines, the set distinct ones. With 4 workers of 125 numbers, one
    // number given out twice would leave the total at 500 but the set at 499.
    EXPECT_EQ(total, n);
    EXPECT_EQ(numbers.size(), n);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(DISTINCT call_no) FROM call_no_lst")),
              QStringList{QString::number(n)});
    EXPECT_EQ(rows(QStringLiteral("SELECT max_serial FROM max_class_serial")),
              QStringList{QString::number(n)});
    // Also rules out gaps: refused drawings must not use up a number, so exactly 1 to n appear.
    for (int i = 1; i <= n; ++i)
      EXPECT_TRUE(numbers.contains(QStringLiteral("I247.5-%1").arg(i))) << i;
  }

  QTemporaryDir dir;
  std::vector<std::unique_ptr<QProcess>> procs;
};

class ConcurrencyPg : public Concurrency {};

TEST_P(ConcurrencyPg, SecondDrawingWaitsThenProposesTheRaisedNumber) {
  FrameHost host;
  CallNumberFrameController frame(CopyDialog::CreateItem, &host);
  frame.m_strDocType = QStringLiteral("11");
  frame.m_strMarcNo = QStringLiteral("0000000001");
  host.text = QStringLiteral("I247.5-");
  frame.txtCallNoEdit_KeyDown(F1, 0);
  ASSERT_EQ(host.text, "I247.5-1");
  QProcess *p = spawn("one", 1, 20000, QStringLiteral("second"));
  // Enter must not come before the child is blocked. Otherwise the child could draw after the
  // confirmation and get number 2 without ever having waited.
  ASSERT_TRUE(someoneWaits());
  frame.txtCallNoEdit_KeyDown(Enter, 0);
  ASSERT_EQ(host.reloads, 1);
  finish(p);
  EXPECT_EQ(result(QStringLiteral("second")), (QStringList{"ready", "I247.5-2"}));
}

TEST_P(ConcurrencyPg, SecondDrawingTimesOutWithTheMessage) {
  FrameHost host;
  CallNumberFrameController frame(CopyDialog::CreateItem, &host);
  frame.m_strDocType = QStringLiteral("11");
  host.text = QStringLiteral("I247.5-");
  frame.txtCallNoEdit_KeyDown(F1, 0);
  ASSERT_TRUE(frame.blnDrawingHeld());
  // The parent neither confirms nor gives up its drawing, so the child's 300 ms limit runs out:
  // its text stays without a serial and the message is shown.
  QProcess *p = spawn("one", 1, 300, QStringLiteral("second"));
  finish(p);
  EXPECT_EQ(result(QStringLiteral("second")),
            (QStringList{"ready", "I247.5-", strGetMsgText(QStringLiteral("EBM751"))}));
  EXPECT_TRUE(frame.blnDrawingHeld());
}

TEST_P(ConcurrencyPg, FourWorkstationsFiveHundredNumbers) {
  runCycles(4, 125);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConcurrencyPg, testing::Values(Backend::PostgreSQL),
                         backendName);

// Here a drawing does not hold back another one, as the test below shows with two frames proposing
// the same number. Distinct numbers therefore rest on the confirmation refusing stale ones.
class ConcurrencySqlite : public Concurrency {};

TEST_P(ConcurrencySqlite, TwoWorkstationsDistinctNumbers) {
  runCycles(2, 100);
}

// Two frames drawing from one reading: the first confirmation wins, the
// second is refused whichever way it differs.
TEST_P(ConcurrencySqlite, StaleConfirmationsRefused) {
  FrameHost a, b;
  CallNumberFrameController first(CopyDialog::CreateItem, &a), second(CopyDialog::ItemEdit, &b);
  for (auto *f : {&first, &second}) {
    f->m_strDocType = QStringLiteral("11");
    f->m_strMarcNo = QStringLiteral("0000000001");
  }
  a.text = b.text = QStringLiteral("I247.5-");
  first.txtCallNoEdit_KeyDown(F1, 0);
  second.txtCallNoEdit_KeyDown(F1, 0);
  ASSERT_EQ(a.text, "I247.5-1");
  ASSERT_EQ(b.text, "I247.5-1");
  first.txtCallNoEdit_KeyDown(Enter, 0);
  EXPECT_EQ(a.reloads, 1);
  // I247.5-1 is now in the call number list, so the second frame is refused for the duplicate.
  second.txtCallNoEdit_KeyDown(Enter, 0);
  EXPECT_EQ(b.reloads, 0);
  EXPECT_EQ(shown(), QStringList{QString::fromUtf8("索书号重复!")});
  // Typed over to a free number: the maximum read has moved.
  ScriptedPrompter::instance().clear();
  // Number 2 is not a duplicate, but this frame drew when the maximum was 0 and the first
  // confirmation raised it to 1, so it is refused with a different message.
  b.text = QStringLiteral("I247.5-2");
  second.txtCallNoEdit_KeyDown(Enter, 0);
  EXPECT_EQ(b.reloads, 0);
  EXPECT_EQ(shown(), QStringList{strGetMsgText(QStringLiteral("EBM750"))});
  // Neither refusal left a trace: one call number is stored and the maximum stands at 1, not 2.
  EXPECT_EQ(rows(QStringLiteral("SELECT call_no FROM call_no_lst")), QStringList{"I247.5-1"});
  EXPECT_EQ(rows(QStringLiteral("SELECT max_serial FROM max_class_serial")), QStringList{"1"});
}

INSTANTIATE_TEST_SUITE_P(Backends, ConcurrencySqlite, testing::Values(Backend::SQLite),
                         backendName);

}  // namespace
