// A process saving records is killed (SIGKILL) at random moments, again and
// again: every record it reported saved loads back byte for byte, and no
// half record is left. ORVELT_CRASH_KILLS sets the number of kills (a few
// dozen by default; the README notes a long run).

#include "marc/marcload.h"
#include "marc/marcsave.h"

#include "cataparam_fixture.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/session.h"
#include "marc/marcidxparam.h"
#include "marcfixture.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"

#include <QCryptographicHash>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <random>

using namespace orvelt::test;
using namespace marctest;

namespace {

// Record i of the run: its length and text vary with i.
typMarcRecord recordFor(int i) {
  const QString n = QString::number(i);
  typMarcRecord r = record({{"010", "  $a7-5004-" + n + "-5"},
                            {"101", "0 $achi"},
                            {"200", QString::fromUtf8("1 $a记录%1$f编者").arg(n)},
                            {"330", "  $a" + QString::fromUtf8("摘要").repeated(50 + i % 1500)},
                            {"606", QString::fromUtf8("0 $a主题%1").arg(i % 97)},
                            {"701", QString::fromUtf8(" 0$a作者%1").arg(i % 31)}});
  r.strDocType = "01";
  r.strUseFlag = "1";
  return r;
}

QByteArray digest(typMarcRecord r) {
  return QCryptographicHash::hash(strMarcStoreText(r).toUtf8(), QCryptographicHash::Sha1).toHex();
}

// Saves records from first on and reports "number digest" for each that
// the save reported stored; never returns. With outer, each save runs
// inside a caller's transaction that also marks the record in a table of
// its own (as a batch writes its member row), reported once that commits.
[[noreturn]] void saveUntilKilled(int first, int reportFd, bool outer) {
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0) _exit(1);
  for (int i = first;; ++i) {
    typMarcRecord r = recordFor(i);
    if (outer) {
      DbTransaction tx;
      if (!tx.begun() || intSaveMarc(r, 0) != 0) continue;
      if (LIB_DB_Execute("INSERT INTO crash_mark (marc_rec_no) VALUES ('" + r.strMarcNo + "')") !=
              0 ||
          tx.commit() != 0)
        continue;
    } else if (intSaveMarc(r, 0) != 0) {
      continue;
    }
    const QByteArray line = r.strMarcNo.toLatin1() + ' ' + digest(r) + '\n';
    if (write(reportFd, line.constData(), size_t(line.size())) != line.size()) _exit(2);
  }
}

int kills() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("ORVELT_CRASH_KILLS", &ok);
  return ok && n > 0 ? n : 25;
}

class SaveKilled : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    ASSERT_EQ(LIB_DB_Execute("CREATE TABLE crash_mark (marc_rec_no VARCHAR(10))"), 0);
    LIB_DB_Disconnect();
  }

  // Checks what a killed run left: the records it reported, the heads and
  // rows of all; with every, each stored record is loaded too. With outer,
  // a record is stored with its mark or not at all.
  void check(const std::map<QString, QByteArray> &reported, bool every, bool outer) {
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
    orvelt::db::Connection *c = LIB_DB_Connection();
    orvelt::db::Rows r;
    if (GetParam() == Backend::SQLite) {
      ASSERT_TRUE(c->query("PRAGMA integrity_check", r));
      EXPECT_EQ(r.rows.value(0).value(0).toString(), "ok");
    }
    for (const auto &[no, want] : reported) {
      int result = -1;
      const typMarcRecord back = GetMarcFromDB(no, &result);
      ASSERT_EQ(result, 0) << "reported record " << no.toStdString() << " does not load";
      EXPECT_EQ(digest(back), want) << "reported record " << no.toStdString();
    }
    // Every stored head has its data and index rows, and no row is
    // without its head.
    ASSERT_TRUE(c->query(
        "SELECT m.marc_rec_no, (SELECT count(*) FROM marc_data d WHERE d.marc_rec_no = "
        "m.marc_rec_no), (SELECT count(*) FROM marc_idx x WHERE x.marc_rec_no = m.marc_rec_no) "
        "FROM marc m",
        r));
    for (const auto &row : r.rows) {
      const QString no = row[0].toString();
      EXPECT_GT(row[1].toInt(), 0) << "head without data rows: " << no.toStdString();
      EXPECT_GT(row[2].toInt(), 0) << "head without index rows: " << no.toStdString();
      if (!every) continue;
      int result = -1;
      GetMarcFromDB(no, &result);
      EXPECT_EQ(result, 0) << "stored record " << no.toStdString() << " does not load";
    }
    for (const char *t : {"marc_data", "marc_idx"}) {
      ASSERT_TRUE(c->query(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no NOT IN "
                                          "(SELECT marc_rec_no FROM marc)")
                               .arg(QLatin1String(t)),
                           r));
      EXPECT_EQ(r.rows[0][0].toInt(), 0) << t;
    }
    if (outer) {
      ASSERT_TRUE(
          c->query("SELECT (SELECT count(*) FROM marc WHERE marc_rec_no NOT IN (SELECT "
                   "marc_rec_no FROM crash_mark)), (SELECT count(*) FROM crash_mark WHERE "
                   "marc_rec_no NOT IN (SELECT marc_rec_no FROM marc))",
                   r));
      EXPECT_EQ(r.rows[0][0].toInt(), 0) << "records stored without their mark";
      EXPECT_EQ(r.rows[0][1].toInt(), 0) << "marks stored without their record";
    }
    LIB_DB_Disconnect();
  }

  void run(bool outer);

  CataParamHome home;
  TestDatabase db{GetParam(), true};
};

void SaveKilled::run(bool outer) {
  std::mt19937 random(20260315);
  std::uniform_int_distribution<int> delay(10, 250);  // milliseconds
  std::map<QString, QByteArray> reported;
  int next = 0;
  const int n = kills();
  for (int k = 0; k < n && !HasFailure(); ++k) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      saveUntilKilled(next, fds[1], outer);
    }
    close(fds[1]);
    // The kill waits for the first reported save: on a loaded machine the
    // child's connecting alone can outlast any fixed delay, and a run killed
    // before it saved anything tests nothing.
    QByteArray lines;
    char buffer[4096];
    pollfd first{fds[0], POLLIN, 0};
    while (!lines.contains('\n') && poll(&first, 1, 120000) > 0) {
      const ssize_t got = read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      lines.append(buffer, got);
    }
    usleep(useconds_t(delay(random)) * 1000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
    ASSERT_TRUE(lines.contains('\n')) << "the saving process reported no save";
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, got);
    close(fds[0]);
    std::map<QString, QByteArray> saved;
    for (const QByteArray &line : lines.split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() == 2) saved[QString::fromLatin1(parts[0])] = parts[1];
    }
    next += 2000;  // records of the next run differ from this one's
    check(saved, false, outer);
    reported.insert(saved.begin(), saved.end());
  }
  check(reported, true, outer);
  RecordProperty("kills", n);
  RecordProperty("records", int(reported.size()));
  EXPECT_GE(reported.size(), size_t(n));  // every run saved
}

TEST_P(SaveKilled, EveryReportedRecordLoadsAndNoHalfRecordIsLeft) {
  run(false);
}

TEST_P(SaveKilled, AlsoWithTheSaveInsideAnOuterTransaction) {
  run(true);
}

INSTANTIATE_TEST_SUITE_P(Backends, SaveKilled,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
