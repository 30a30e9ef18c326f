// A save that reports success has stored the record, and a save that fails
// has changed nothing: under I/O faults of the SQLite file (every kind of
// call, the Nth of them failing once or from then on), on PostgreSQL with
// the connection dropped at each statement, and for texts that no column
// can hold as they are.

#include "marc/marcload.h"
#include "marc/marcsave.h"

#include "cataparam_fixture.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/session.h"
#include "common/u8.h"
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

  // A new record, or the stored one rewritten with a field more; with
  // outer, inside a caller's transaction that commits after it.
  int save(bool rewrite) {
    typMarcRecord r = rewrite ? kept : sample(u8("新书"));
    if (rewrite) intAppendField(r, NewFieldEntry("690", "  ", sf("$aTP311")));
    if (!outer) return intSaveMarc(r, 0);
    DbTransaction tx;
    if (!tx.begun() || intSaveMarc(r, 0) != 0) return -1;
    return tx.commit();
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
  bool outer = false;
};

TEST_F(SaveUnderIoFaults, ANewRecordIsStoredWholeOrNotAtAll) {
  sweepAll(false);
}

TEST_F(SaveUnderIoFaults, ARewriteIsStoredWholeOrTheOldRecordStays) {
  sweepAll(true);
}

TEST_F(SaveUnderIoFaults, InsideAnOuterTransactionAlso) {
  outer = true;
  sweepAll(false);
  sweepAll(true);
}

// A save inside a caller's transaction is the caller's to keep: when the
// caller fails after it (its own statement refused and the transaction
// rolled back, an early return, the connection lost before its commit),
// nothing of the record is stored and a rewrite's old record stays.
class SaveInsideAnOuterTransaction : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    ScriptedPrompter::instance().clear();
    kept = sample(u8("中国图书馆分类法"));
    ASSERT_EQ(intSaveMarc(kept, 0), 0);
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  CataParamHome home;
  TestDatabase db{GetParam(), true};
  typMarcRecord kept;
};

TEST_P(SaveInsideAnOuterTransaction, AFaultAfterTheSaveStoresNothing) {
  enum Fault { Rollback, EarlyReturn, RefusedThenRollback, ConnectionLost };
  for (const Fault fault : {Rollback, EarlyReturn, RefusedThenRollback, ConnectionLost}) {
    if (fault == ConnectionLost && GetParam() != Backend::PostgreSQL) continue;
    for (const bool rewrite : {false, true}) {
      SCOPED_TRACE(testing::Message() << "fault " << int(fault) << (rewrite ? ", rewrite" : ""));
      if (fault == ConnectionLost && !LIB_DB_Connection()) {
        ASSERT_EQ(LIB_DB_Connect(), 0);
      }
      const QString before = contents(db.dsn());
      typMarcRecord r = rewrite ? kept : sample(u8("新书"));
      if (rewrite) intAppendField(r, NewFieldEntry("690", "  ", sf("$aTP311")));
      {
        DbTransaction outer;
        ASSERT_TRUE(outer.begun());
        ASSERT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
        EXPECT_TRUE(LIB_DB_Connection()->inTransaction()) << "the save ended its caller's";
        if (fault == Rollback) outer.rollback();
        if (fault == RefusedThenRollback) {
          EXPECT_EQ(LIB_DB_Execute("INSERT INTO no_such_table VALUES (1)"), -1);
          outer.rollback();
        }
        if (fault == ConnectionLost) {
          typSelectResult pid;
          ASSERT_EQ(LIB_DB_Select("SELECT pg_backend_pid()", pid), 0);
          orvelt::db::Error e;
          auto admin = orvelt::db::Connection::open(db.dsn(), {}, {}, &e);
          ASSERT_TRUE(admin) << e.text.toStdString();
          ASSERT_TRUE(admin->execute("SELECT pg_terminate_backend(" + pid.text(0, 0) + ")"));
          EXPECT_EQ(outer.commit(), -1);
          LIB_DB_Disconnect();
        }
      }
      EXPECT_TRUE(sameContents(contents(db.dsn()), before)) << "the caller failed, yet stored";
      LIB_DB_ClearError();
    }
  }
  // Kept once the caller commits.
  if (!LIB_DB_Connection()) {
    ASSERT_EQ(LIB_DB_Connect(), 0);
  }
  typMarcRecord r = sample(u8("新书"));
  DbTransaction outer;
  ASSERT_EQ(intSaveMarc(r, 0), 0);
  ASSERT_EQ(outer.commit(), 0) << g_strErrText.toStdString();
  int loaded = -1;
  expectSameFields(GetMarcFromDB(r.strMarcNo, &loaded), r);
  EXPECT_EQ(loaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SaveInsideAnOuterTransaction,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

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

// Another workstation holds the write lock past the busy time-out: the
// save fails before anything is written and says the record is locked;
// once the lock is free the same save is stored.
TEST(SaveWhileLocked, FailsWithTheLockMessageAndWritesNothing) {
  CataParamHome home;
  TestDatabase db(Backend::SQLite, true);
  ASSERT_TRUE(db.ok());
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  g_strWorkerNo = "0007";
  g_strCatalogLevel = "2";
  ScriptedPrompter::instance().clear();
  typMarcRecord kept = sample(u8("中国图书馆分类法"));
  ASSERT_EQ(intSaveMarc(kept, 0), 0);
  const QString before = contents(db.dsn());
  orvelt::db::Error e;
  auto other = orvelt::db::Connection::open(db.dsn(), {}, {}, &e);
  ASSERT_TRUE(other) << e.text.toStdString();
  ASSERT_EQ(LIB_DB_Execute("PRAGMA busy_timeout=100"), 0);
  ASSERT_TRUE(other->begin());

  for (bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "rewrite" : "new record");
    ScriptedPrompter::instance().clear();
    typMarcRecord r = rewrite ? kept : sample(u8("新书"));
    if (rewrite) intAppendField(r, NewFieldEntry("690", "  ", sf("$aTP311")));
    EXPECT_EQ(intSaveMarc(r, 0), -1);
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains(u8("已经被锁定")))
        << ScriptedPrompter::instance().asked[0].request.text.toStdString();
    EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
    EXPECT_TRUE(sameContents(contents(db.dsn()), before));
  }

  ASSERT_TRUE(other->rollback());
  ScriptedPrompter::instance().clear();
  typMarcRecord r = sample(u8("新书"));
  EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
  intAppendField(kept, NewFieldEntry("690", "  ", sf("$aTP311")));
  EXPECT_EQ(intSaveMarc(kept, 0), 0) << g_strErrText.toStdString();
  int result = -1;
  expectSameFields(GetMarcFromDB(kept.strMarcNo, &result), kept);
  EXPECT_EQ(result, 0);
  ScriptedPrompter::instance().clear();
}

struct StoreParam {
  Backend backend;
  bool unicode;
};

std::string storeName(const testing::TestParamInfo<StoreParam> &info) {
  return std::string(info.param.backend == Backend::SQLite ? "SQLite" : "PostgreSQL") +
         (info.param.unicode ? "Unicode" : "Gbk");
}

// What a column cannot hold as it is is refused by name before anything is
// written; what it can hold, outside GBK too, comes back as it went.
class SaveOfUnusualTexts : public testing::TestWithParam<StoreParam> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  // Rows of every record table and the numbers drawn.
  QString counts() {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select("select (select count(*) from marc), (select count(*) from "
                            "marc_data), (select count(*) from marc_idx), (select last_no from "
                            "number_drawer where drawer = 'marc')",
                            r),
              0);
    QStringList out;
    for (int f = 0; f < r.intFieldCount; ++f) out << r.text(f, 0);
    return out.join(u',');
  }
  CataParamHome home;
  TestDatabase db{GetParam().backend, GetParam().unicode};
};

TEST_P(SaveOfUnusualTexts, WhatCannotBeStoredIsRefusedByName) {
  const QString nul(QChar(0));
  const QString high(QChar(0xD840)), low(QChar(0xDC00));
  struct Case {
    const char *name;
    Fields fields;
    const char *field, *cause;
  };
  const Case cases[] = {
      {"NUL in a field", {{"300", "  $aab" + nul + "cd"}}, "300", "NUL"},
      {"NUL in the title", {{"200", "1 $aT" + nul}}, "200", "NUL"},
      {"a lone high half", {{"606", "0 $a" + high + u8("学")}}, "606", "代理"},
      {"a lone low half", {{"330", "  $a" + low}}, "330", "代理"},
      {"a pair reversed", {{"701", " 0$a" + low + high}}, "701", "代理"},
      {"CR in a field", {{"200", "1 $aA\rB"}}, "200", "换行符"},
      {"LF in a field", {{"606", u8("0 $a图书馆\n学")}}, "606", "换行符"},
      {"CR LF in a long field",
       {{"330", "  $a" + QString(1995, u'x') + "\r\n" + u8("摘要")}},
       "330",
       "换行符"},
  };
  typMarcRecord kept = sample(u8("书"));
  ASSERT_EQ(intSaveMarc(kept, 0), 0);
  const QString before = counts();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (bool rewrite : {false, true}) {
      SCOPED_TRACE(rewrite ? "rewrite" : "new record");
      ScriptedPrompter::instance().clear();
      typMarcRecord r = record(c.fields);
      if (rewrite) {
        r = kept;
        for (const auto &[tag, data] : c.fields)
          intAppendField(r, NewFieldEntry(tag, {}, sf(data)));
      }
      EXPECT_EQ(intSaveMarc(r, 0), -1);
      EXPECT_EQ(counts(), before);
      ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
      const QString shown = ScriptedPrompter::instance().asked[0].request.text;
      EXPECT_TRUE(shown.contains(QString::fromUtf8(c.field))) << shown.toStdString();
      EXPECT_TRUE(shown.contains(QString::fromUtf8(c.cause))) << shown.toStdString();
    }
  }
  int result = -1;
  expectSameFields(GetMarcFromDB(kept.strMarcNo, &result), kept);
  EXPECT_EQ(result, 0);
}

TEST_P(SaveOfUnusualTexts, TextOutsideGbkAndUtf16UnitsComeBackAsTheyWent) {
  const QString emoji = QString::fromUcs4(U"\U0001F4DA");
  const QString extB = QString::fromUcs4(U"\U00020000");
  struct Case {
    const char *name;
    Fields fields;
    int unicode;
  };
  const Case cases[] = {
      {"Hangul, emoji and extension B",
       {{"200", "1 $a" + emoji + u8("한국어 ") + extB + "$f" + extB + u8("编")},
        {"606", "0 $a" + extB.repeated(40)},
        // Cut to the 60-byte key length between the halves of a pair.
        {"606", "0 $aa" + extB.repeated(70)},
        {"701", " 0$a" + emoji + "ab " + extB + "cd " + emoji},
        {"701", " 0$a" + emoji + " " + extB}},
       0},
      // Offsets in UTF-16 bytes, as a record read from a UTF-16 file.
      {"a record counted in UTF-16 units",
       {{"200", u8("1 $a书名") + extB}, {"330", "  $a" + u8("摘").repeated(1200)}},
       -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    typMarcRecord r = record(c.fields, c.unicode);
    r.strDocType = "01";
    const int saved = intSaveMarc(r, 0);
    QStringList shown;
    for (const auto &a : ScriptedPrompter::instance().asked) shown << a.request.text;
    ASSERT_EQ(saved, 0) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    int result = -1;
    const typMarcRecord back = GetMarcFromDB(r.strMarcNo, &result);
    ASSERT_EQ(result, 0);
    // Numbered and counted in the store's units, the record is what was saved.
    EXPECT_EQ(r.intUnicode, 0);
    expectSameFields(back, r);
    EXPECT_TRUE(consistent(back));
    subResetFieldCursor();
    for (const auto &[tag, data] : c.fields)
      EXPECT_EQ(strGetNextField(back, tag), sf(data)) << tag.toStdString();
    // The summary and the keys hold whole characters.
    typSelectResult s;
    ASSERT_EQ(
        LIB_DB_Select("select m_title from marc where marc_rec_no = '" + r.strMarcNo + "'", s), 0);
    EXPECT_TRUE(QStringView(s.text(0, 0)).isValidUtf16());
    EXPECT_TRUE(s.text(0, 0).startsWith(c.unicode ? u8("书名") : emoji))
        << s.text(0, 0).toStdString();
    ASSERT_EQ(
        LIB_DB_Select(
            "select marc_idx_cont from marc_idx where marc_rec_no = '" + r.strMarcNo + "'", s),
        0);
    EXPECT_GT(s.lngRecordCount, 1);
    for (int i = 0; i < s.lngRecordCount; ++i)
      EXPECT_TRUE(QStringView(s.text(0, i)).isValidUtf16()) << i;
  }
}

// A line break in a field is refused by the save (above), since the
// loaders make each CR and LF of the stored text a blank. Rows stored
// before with line breaks in them still load: as blanks, every offset
// where it was.
TEST_P(SaveOfUnusualTexts, LineBreaksStoredBeforeLoadAsBlanks) {
  const Fields fields = {{"200", "1 $aA\rB\nC\r\nD$f" + u8("张\n明")},
                         {"330", "  $a" + QString(1995, u'x') + "\r\n\r\n" + u8("摘要")},
                         {"606", u8("0 $a图书馆\r学")},
                         {"701", " 0$a" + u8("李\r\n华")}};
  typMarcRecord r = record(fields);
  r.strDocType = "01";
  // Saved with blanks in place of the breaks, then its data rows written
  // with the breaks, as an earlier build stored them.
  typMarcRecord plain = r;
  plain.strData.replace(u'\r', u' ').replace(u'\n', u' ');
  ASSERT_EQ(intSaveMarc(plain, 0), 0) << g_strErrText.toStdString();
  r = plain;
  QString withBreaks = plain.strData;
  for (const auto &[tag, data] : fields) {
    const QString blanked = QString(sf(data)).replace(u'\r', u' ').replace(u'\n', u' ');
    withBreaks.replace(blanked, sf(data));
  }
  ASSERT_NE(withBreaks, plain.strData);
  r.strData = withBreaks;
  const QStringList pieces = arrCutMarcPieces(strMarcStoreText(r));
  orvelt::db::Connection *c = LIB_DB_Connection();
  ASSERT_TRUE(
      c->execute("DELETE FROM marc_data WHERE marc_rec_no = " + c->placeholder(1), {r.strMarcNo}));
  for (qsizetype i = 0; i < pieces.size(); i += 3) {
    QVector<QVariant> row{r.strMarcNo, int(i / 3)};
    for (qsizetype k = i; k < i + 3; ++k)
      row << (k < pieces.size() ? QVariant(pieces[k]) : QVariant());
    ASSERT_TRUE(
        c->execute("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, "
                   "marc03) VALUES (" +
                       c->placeholder(1) + "," + c->placeholder(2) + "," + c->placeholder(3) + "," +
                       c->placeholder(4) + "," + c->placeholder(5) + ")",
                   row))
        << c->lastError().text.toStdString();
  }

  int result = -1;
  const typMarcRecord back = GetMarcFromDB(r.strMarcNo, &result);
  ASSERT_EQ(result, 0);
  EXPECT_TRUE(consistent(back));
  ASSERT_EQ(back.intFieldCount, plain.intFieldCount);
  EXPECT_EQ(back.strData, plain.strData);
  for (int i = 0; i < plain.intFieldCount; ++i) {
    EXPECT_EQ(back.arrDir[i].lngStart, plain.arrDir[i].lngStart) << i;
    EXPECT_EQ(back.arrDir[i].lngLength, plain.arrDir[i].lngLength) << i;
  }
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(back, "200a"), "A B C  D");
  // What was loaded saves again, unchanged.
  typMarcRecord again = back;
  EXPECT_EQ(intSaveMarc(again, 0), 0) << g_strErrText.toStdString();
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, SaveOfUnusualTexts,
                         testing::Values(StoreParam{Backend::SQLite, false},
                                         StoreParam{Backend::SQLite, true},
                                         StoreParam{Backend::PostgreSQL, false},
                                         StoreParam{Backend::PostgreSQL, true}),
                         storeName);

}  // namespace
