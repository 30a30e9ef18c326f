// A save that reports success has stored the record, and a save that fails
// has changed nothing: under I/O faults of the SQLite file (every kind of
// call, the Nth of them failing once or from then on), and on PostgreSQL
// with the connection dropped at each statement.

#include "marc/marcload.h"
#include "marc/marcsave.h"

#include "cataparam_fixture.h"
#include "common/db.h"
#include "common/session.h"
#include "marc/marcidxparam.h"
#include "marcfixture.h"
#include "platform/dbconnection.h"
#include "support/faultvfs.h"
#include "support/pgproxy.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

#include <QFile>

#include <array>

using namespace orvelt::test;
using namespace marctest;

namespace {

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

typMarcRecord sample(const QString &title) {
  typMarcRecord r = record({{"010", "  $a7-5004-0001-5$dCNY12.00"},
                            {"101", "0 $achi"},
                            {"200", "1 $a" + title + u8("$f国家图书馆编")},
                            {"300", "  $a" + QString(1940, u'x') + QString(30, u' ') + "end"},
                            {"330", "  $a" + u8("摘").repeated(1500)},
                            {"606", u8("0 $a图书馆学$x目录")},
                            {"701", u8(" 0$a张明$4著")}});
  r.strDocType = "01";
  r.strUseFlag = "1";
  return r;
}

// Every row of the record stores, in an order of their own: two databases
// that give the same text hold the same records.
QString contents(const QString &dsn) {
  orvelt::db::Error e;
  auto c = orvelt::db::Connection::open(dsn, {}, {}, &e);
  if (!c) return "cannot open: " + e.text;
  QString out;
  orvelt::db::Rows r;
  if (c->backend() == orvelt::db::Backend::SQLite &&
      (!c->query("PRAGMA integrity_check", r) || r.rows.value(0).value(0).toString() != "ok"))
    out += "integrity check failed\n";
  for (const char *table : {"marc", "marc_data", "marc_idx", "lc_class"}) {
    if (!c->query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)), r))
      return "cannot read " + QString::fromLatin1(table);
    QStringList rows;
    for (const auto &row : r.rows) {
      QStringList cells;
      for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
      rows << cells.join(u'|');
    }
    rows.sort();
    out += QString::fromLatin1(table) + ":\n" + rows.join(u'\n') + u'\n';
  }
  return out;
}

// Where two contents differ: the first line that does, cut short.
testing::AssertionResult sameContents(const QString &got, const QString &want) {
  if (got == want) return testing::AssertionSuccess();
  const QStringList a = got.split(u'\n'), b = want.split(u'\n');
  qsizetype i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return testing::AssertionFailure()
         << "line " << i << ": got \"" << a.value(i).left(120).toStdString() << "\", want \""
         << b.value(i).left(120).toStdString() << '"';
}

class SaveUnderIoFaults : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    ScriptedPrompter::instance().clear();
    kept = sample(u8("中国图书馆分类法"));
    ASSERT_EQ(intSaveMarc(kept, 0), 0);
    file = db.dsn().mid(QStringLiteral("sqlite:").size());
    pristine = file + ".pristine";
    // Closing the last connection copies the log back into the file.
    LIB_DB_Disconnect();
    ASSERT_TRUE(QFile::copy(file, pristine));
    before = contents(db.dsn());
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  // The database as the set-up left it, the layer connected to it anew (so
  // that nothing is in its cache).
  void restore() {
    LIB_DB_Disconnect();
    for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(file + suffix);
    ASSERT_TRUE(QFile::copy(pristine, file));
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  }

  // A new record, or the stored one rewritten with a field more.
  int save(bool rewrite) {
    typMarcRecord r = rewrite ? kept : sample(u8("新书"));
    if (rewrite) intAppendField(r, NewFieldEntry("690", "  ", sf("$aTP311")));
    return intSaveMarc(r, 0);
  }

  // Runs the save under every fault of kind until the Nth call is past
  // the save's last one; each outcome must be the clean save or nothing.
  void sweep(bool rewrite, IoKind kind, bool persistent, const QString &after) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message()
                   << ioKindName(kind) << (persistent ? " from " : " at ") << "call " << nth);
      restore();
      faults.arm(kind, nth, persistent);
      const int result = save(rewrite);
      const bool fired = faults.fired();
      faults.disarm();
      LIB_DB_Disconnect();
      LIB_DB_ClearError();
      ScriptedPrompter::instance().clear();
      if (!fired) {
        EXPECT_EQ(result, 0);
        callsOf[int(kind)] = nth - 1;
        return;
      }
      const QString now = contents(db.dsn());
      if (result == 0)
        EXPECT_TRUE(sameContents(now, after)) << "reported as saved";
      else
        EXPECT_TRUE(sameContents(now, before)) << "failed, yet changed";
      if (testing::Test::HasFailure() || nth > 400) return;
    }
  }

  void sweepAll(bool rewrite) {
    restore();
    ASSERT_EQ(save(rewrite), 0) << g_strErrText.toStdString();
    LIB_DB_Disconnect();
    const QString after = contents(db.dsn());
    ASSERT_NE(after, before);
    for (int k = 0; k < kIoKinds; ++k)
      for (bool persistent : {false, true}) sweep(rewrite, IoKind(k), persistent, after);
    // The save went through the layer: it read, wrote, synced and used the
    // shared memory of the log.
    for (IoKind k : {IoKind::Read, IoKind::Write, IoKind::Sync, IoKind::Shm})
      EXPECT_GT(callsOf[int(k)], 0) << ioKindName(k);
  }

  CataParamHome home;
  FaultVfs faults;  // before the database: its connections go through it
  TestDatabase db{Backend::SQLite, true};
  typMarcRecord kept;
  QString file, pristine, before;
  std::array<int, kIoKinds> callsOf{};
};

TEST_F(SaveUnderIoFaults, ANewRecordIsStoredWholeOrNotAtAll) {
  sweepAll(false);
}

TEST_F(SaveUnderIoFaults, ARewriteIsStoredWholeOrTheOldRecordStays) {
  sweepAll(true);
}

// The connection is closed under the save before each of its statements
// in turn: the save fails and the server holds the old version; once no
// statement is left to drop, the save is stored whole.
class SaveOverDroppedConnections : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(proxy.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    ScriptedPrompter::instance().clear();
    kept = sample(u8("中国图书馆分类法"));
    ASSERT_EQ(intSaveMarc(kept, 0), 0);
    before = contents(db.dsn());
    LIB_DB_Disconnect();
    g_strDbName = proxy.connInfo(db.dsn());
    ASSERT_EQ(LIB_DB_Connect(), 0) << g_strErrText.toStdString();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  void sweep(bool rewrite) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "statement " << nth);
      typMarcRecord r = rewrite ? kept : sample(u8("新书"));
      if (rewrite) intAppendField(r, NewFieldEntry("690", "  ", sf("$aTP311")));
      proxy.cutAt(nth);
      const int result = intSaveMarc(r, 0);
      const bool cut = proxy.cut();
      proxy.disarm();
      ScriptedPrompter::instance().clear();
      if (!cut) {
        ASSERT_EQ(result, 0) << g_strErrText.toStdString();
        EXPECT_GT(nth, 5);  // the save's statements were all dropped in turn
        int loaded = -1;
        const typMarcRecord back = GetMarcFromDB(r.strMarcNo, &loaded);
        EXPECT_EQ(loaded, 0);
        expectSameFields(back, r);
        typSelectResult rows;
        ASSERT_EQ(
            LIB_DB_Select("select count(*) from marc_idx where marc_rec_no = '" + r.strMarcNo + "'",
                          rows),
            0);
        EXPECT_GE(rows.value(0, 0).toInt(), 5);
        return;
      }
      EXPECT_EQ(result, -1);
      EXPECT_TRUE(sameContents(contents(db.dsn()), before)) << "failed, yet changed";
      // The reporter has connected again, through the proxy.
      ASSERT_NE(LIB_DB_Connection(), nullptr);
      if (testing::Test::HasFailure() || nth > 100) return;
    }
  }

  CataParamHome home;
  TestDatabase db{Backend::PostgreSQL, true};
  PgProxy proxy{postgresConnInfo()};
  typMarcRecord kept;
  QString before;
};

TEST_F(SaveOverDroppedConnections, ANewRecord) {
  sweep(false);
}

TEST_F(SaveOverDroppedConnections, ARewrite) {
  sweep(true);
}

}  // namespace
