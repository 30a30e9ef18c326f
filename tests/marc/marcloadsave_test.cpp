// Saving records into the three record stores and loading them back, on both
// backends and both storage modes, with faults injected into the database.

#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "marc/marcsummary.h"

#include "cataparam_fixture.h"
#include "common/db.h"
#include "common/dbunicode.h"
#include "common/session.h"
#include "common/u8.h"
#include "marc/marcidxparam.h"
#include "marcfixture.h"
#include "platform/dbconnection.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QSet>

#include <set>

using namespace orvelt::test;
using namespace marctest;

namespace {

// Pieces must give the text back, fit the width and never cut a character.
void expectPiecesOf(const QString &text, const QStringList &pieces) {
  EXPECT_EQ(pieces.join(QString()), text);
  for (const QString &p : pieces) {
    EXPECT_FALSE(p.isEmpty());
    // The limit is in GBK bytes, not characters: a Chinese character counts two.
    EXPECT_LE(gbk::width(p), MarcPieceBytes);
    EXPECT_FALSE(p.back().isHighSurrogate());
  }
}

TEST(MarcPieces, CutsAtTheWidthAndBeforeBlankRuns) {
  const QString han = u8("书");
  struct Case {
    const char *name;
    QString text;
    std::vector<int> widths;  // GBK width of each piece
  };
  // When the mark falls inside a run of blanks, the cut moves back to where the run starts: 1995
  // letters stand alone, and the ten blanks go with "bcd" into a piece of 13. A run longer than a
  // piece is itself cut at 2000. With "a" in front, the two-byte characters sit on odd offsets, so
  // the first piece stops at 1999.
  const Case cases[] = {
      {"exactly three pieces", QString(6000, u'a'), {2000, 2000, 2000}},
      {"one more character", QString(6001, u'a'), {2000, 2000, 2000, 1}},
      {"blank run across the mark", QString(1995, u'a') + QString(10, u' ') + "bcd", {1995, 13}},
      {"run of 2500 blanks", "a" + QString(2500, u' ') + "b", {1, 2000, 501}},
      {"all blanks", QString(4001, u' '), {2000, 2000, 1}},
      {"double-byte character over the mark", "a" + han.repeated(1200), {1999, 402}},
      {"double-byte characters fill it", han.repeated(1000) + "x", {2000, 1}},
      {"short text with its blanks", "ab  ", {4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList pieces = arrCutMarcPieces(c.text);
    expectPiecesOf(c.text, pieces);
    std::vector<int> widths;
    for (const QString &p : pieces) widths.push_back(gbk::width(p));
    EXPECT_EQ(widths, c.widths);
  }
  // A character outside the BMP stays whole at the mark.
  const QString pair = QString::fromUcs4(U"\U00020000");
  // The first pair starts one byte before the mark, so a cut by plain count could fall between its
  // two surrogates.
  const QString text = QString(1999, u'a') + pair + pair;
  expectPiecesOf(text, arrCutMarcPieces(text));
}

TEST(MarcLangCountry, FromTheFieldsOrTheFormatDefaults) {
  struct Case {
    const char *type;
    Fields fields;
    const char *lang, *country;
  };
  // Builds a 40-character 008 with the place code at offset 15 and the language at 35: 15
  // characters, 3 of place, 17 blanks, 3 of language and 2 more.
  auto us008 = [&](const char *place, const char *lang) {
    return QString("850101s1984    ") + place + QString(17, u' ') + lang + " d";
  };
  // A blank $a counts as missing and gives the default. In these 008 cases, place codes ending in
  // u, c and k give US, CA and UK, and the others give their first two letters in upper case. The
  // lower-case types c and u take the defaults even where a 101 is present.
  const Case cases[] = {
      {"C", {{"101", "0 $afre"}, {"102", "  $aFR"}}, "fre", "FR"},
      {"C", {{"200", "1 $aX"}}, "chi", "CN"},
      {"C", {{"101", "0 $a   "}}, "chi", "CN"},
      {"U", {{"008", us008("nyu", "ger")}}, "ger", "US"},
      {"U", {{"008", us008("onc", "fre")}}, "fre", "CA"},
      {"U", {{"008", us008("enk", "eng")}}, "eng", "UK"},
      {"U", {{"008", us008("xx ", "   ")}}, "eng", "XX"},
      {"U", {{"008", us008("frx", "fre")}}, "fre", "FR"},
      {"U", {{"245", "10$aX"}}, "eng", "US"},
      {"c", {{"101", "0 $afre"}}, "chi", "CN"},
      {"u", {}, "eng", "US"},
  };
  for (const Case &c : cases) {
    typMarcRecord r = record(c.fields, 0, c.type);
    subFillLangCountry(r);
    EXPECT_EQ(r.strLangCode, c.lang) << c.type;
    EXPECT_EQ(r.strCountryCode, c.country) << c.type;
  }
  typMarcRecord other = record({{"101", "0 $afre"}}, 0, "X");
  subFillLangCountry(other);
  // A type that is none of the four gets no default: the language stays three blanks although the
  // record has a 101.
  EXPECT_EQ(other.strLangCode, "   ");
}

// --- against a database ----------------------------------------------------

struct StoreParam {
  Backend backend;
  bool unicode;
};

// GoogleTest needs these suffixes to be unique and free of punctuation, so backend and storage
// mode are simply run together, as in SQLiteGbk.
std::string storeName(const testing::TestParamInfo<StoreParam> &info) {
  return std::string(info.param.backend == Backend::SQLite ? "SQLite" : "PostgreSQL") +
         (info.param.unicode ? "Unicode" : "Gbk");
}

// Indexed by the record's kind. The data and index tables carry the same name with _data or _idx
// added.
const char *kHead[] = {"marc", "asord_marc", "au_marc"};

// The order of the cases must match kHead, since the tests save by kind, load here and count rows
// there.
typMarcRecord loadKind(int kind, const QString &no, int *result = nullptr) {
  switch (kind) {
    case 0:
      return GetMarcFromDB(no, result);
    case 1:
      return GetAsordMarcFromDB(no, result);
    default:
      return GetAuMarcFromDB(no, result);
  }
}

// A record of the kind with Chinese text, a blank run across the first
// 2000-byte mark and double-byte characters over a later one.
typMarcRecord sample(int kind) {
  // Authority records use the lower-case type, which also decides how language and country are
  // filled in.
  const bool au = kind == 2;
  Fields f{{"010", "  $a7-5004-0001-5$dCNY12.00"},
           {"101", "0 $achi"},
           {"102", "  $aCN"},
           {"200", u8("1 $a中国图书馆分类法$f国家图书馆编")},
           {"300", "  $a" + QString(1940, u'x') + QString(30, u' ') + "end"},
           {"330", "  $a" + u8("摘").repeated(2500)},
           {"606", u8("0 $a图书馆学$x目录")}};
  typMarcRecord r = record(f, 0, au ? "c" : "C");
  // The save takes no kind of its own, so this field decides which of the three stores receives
  // the record.
  r.intKind = kind;
  r.strDocType = "01";
  r.strUseFlag = "1";
  return r;
}

class MarcRecordStore : public testing::TestWithParam<StoreParam> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    // The load test expects these two session values back from the head row of a saved record.
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    // The prompter is shared by the whole process, so it is emptied before and after each test to
    // keep one test's questions out of the next.
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  void sql(const QString &statement) {
    ASSERT_TRUE(LIB_DB_Connection()->execute(statement))
        << LIB_DB_Connection()->lastError().text.toStdString();
  }
  // Gives the first cell of the first row, or -1 when there is no row. A NULL cell reads as 0.
  qint64 count(const QString &statement) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(statement, r));
    return r.rows.isEmpty() ? -1 : r.rows[0][0].toLongLong();
  }
  // Rows of the kind's head, data and index tables.
  std::vector<qint64> rows(int kind) {
    // The counts come in the order head, data, index, so a test can compare the state of a store
    // as one value.
    std::vector<qint64> n;
    for (const char *suffix : {"", "_data", "_idx"})
      n.push_back(count(QStringLiteral("select count(*) from %1%2").arg(kHead[kind], suffix)));
    return n;
  }
  // A trigger that fails the statement it fires on: with the database's
  // lack of space, which the index step treats as fatal too, or refused
  // with the text given.
  void fault(const QString &event, const QString &table, const QString &when,
             const QString &refusal = {}) {
    const bool sqlite = GetParam().backend == Backend::SQLite;
    const QString full =
        !refusal.isEmpty()
            ? (sqlite ? "SELECT RAISE(ABORT, '" + refusal + "');"
                      : "RAISE EXCEPTION '" + refusal + "';")
            : orvelt::test::strLackOfSpaceStatement(
                  GetParam().backend, QStringLiteral("ORA-01653: unable to extend table "
                                                     "LIB.INJECTED by 128 in tablespace USERS"));
    // SQLite takes the failing statement in the trigger body, while PostgreSQL needs a function
    // for the trigger to call. The trigger has a fixed name, so one fault must be cleared before
    // the next is set on the same table, and in SQLite before any other.
    if (GetParam().backend == Backend::SQLite) {
      sql(QStringLiteral("CREATE TRIGGER fault BEFORE %1 ON %2 %3 BEGIN %4 END")
              .arg(event, table, when.isEmpty() ? QString() : "WHEN " + when, full));
    } else {
      sql("CREATE OR REPLACE FUNCTION fault_fn() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN " +
          full + " END$$");
      sql(QStringLiteral("CREATE TRIGGER fault BEFORE %1 ON %2 FOR EACH ROW %3 EXECUTE FUNCTION "
                         "fault_fn()")
              .arg(event, table, when.isEmpty() ? QString() : "WHEN (" + when + ")"));
    }
  }
  // PostgreSQL names a trigger together with its table, so the table given must be the one the
  // fault was set on. The function stays behind, and the next fault replaces it.
  void clearFault(const QString &table) {
    sql(GetParam().backend == Backend::SQLite ? QStringLiteral("DROP TRIGGER fault")
                                              : "DROP TRIGGER fault ON " + table);
  }

  void expectSame(const typMarcRecord &saved, const typMarcRecord &loaded) {
    EXPECT_EQ(loaded.intKind, saved.intKind);
    EXPECT_EQ(loaded.strMarcNo, saved.strMarcNo);
    expectSameFields(loaded, saved);
    // The ASSERT inside expectSameFields ends that helper alone, so the comparison has to be
    // stopped here as well.
    if (loaded.intFieldCount != saved.intFieldCount) return;
    EXPECT_EQ(loaded.strMarcType, saved.strMarcType);
    EXPECT_EQ(loaded.strDocType, saved.strDocType);
    EXPECT_EQ(loaded.strLangCode, saved.strLangCode.toUpper());  // stored upper-cased
    EXPECT_EQ(loaded.strCountryCode, saved.strCountryCode.toUpper());
    EXPECT_TRUE(consistent(loaded));
  }

  // The home is declared first so that it exists before the database is opened and outlives it.
  CataParamHome home;
  TestDatabase db{GetParam().backend, GetParam().unicode};
};

TEST_P(MarcRecordStore, SavedRecordsOfEveryKindLoadBackExactly) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    typMarcRecord r = sample(kind);
    ASSERT_EQ(intSaveMarc(r, 0), 0) << g_strSQL.left(200).toStdString();
    // The save writes the drawn number back into the caller's record. Each kind has its own
    // counter, so every pass of the loop starts at 1.
    EXPECT_EQ(r.strMarcNo, "0000000001");
    EXPECT_EQ(tags(r).front(), "001");
    const auto t = tags(r);
    EXPECT_EQ(std::count(t.begin(), t.end(), QString("001")), 1);
    // strGetNextField goes on from a cursor kept outside the record, so an earlier search would
    // otherwise decide where this one starts.
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(r, "001"), r.strMarcNo);
    EXPECT_TRUE(consistent(r));
    // Three pieces fill the first row; the rest needs a second.
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1_data").arg(kHead[kind])), 2);

    // Starting at -1 makes a loader that never sets the result fail the check.
    int result = -1;
    const typMarcRecord back = loadKind(kind, r.strMarcNo, &result);
    EXPECT_EQ(result, 0);
    expectSame(r, back);
    if (kind == 0) {
      // sample() does not set this flag, so the value comes from the save.
      EXPECT_EQ(back.strOpacFlag, "1");
      EXPECT_EQ(back.strCatalogLevel, "2");
      EXPECT_EQ(back.strCataOper, "0007");
    }
    EXPECT_GT(count(QStringLiteral("select count(*) from %1_idx").arg(kHead[kind])), 0);
  }
}

TEST_P(MarcRecordStore, ResaveRewritesTheRecordCompletely) {
  typMarcRecord r = sample(0);
  r.strOpacFlag = "0";
  ASSERT_EQ(intSaveMarc(r, 0), 0);
  const QString no = r.strMarcNo;
  typMarcRecord shorter = record({{"001", no}, {"200", u8("1 $a短")}});
  // The number makes this a rewrite of the stored record. Without it, mode 0 would draw a new one
  // and the counts below would be 2.
  shorter.strMarcNo = no;
  shorter.strOpacFlag = "0";
  ASSERT_EQ(intSaveMarc(shorter, 0), 0);
  EXPECT_EQ(count("select count(*) from marc"), 1);
  EXPECT_EQ(count("select count(*) from marc_data"), 1);
  // A minimum over no rows is NULL and would also read as 0; the count just above rules that out.
  EXPECT_EQ(count("select min(data_serial) from marc_data"), 0);
  const typMarcRecord back = GetMarcFromDB(no);
  expectSame(shorter, back);
  EXPECT_EQ(back.strOpacFlag, "0");
}

// A rewrite writes the summary columns with its head row: the row is the
// one the summary update leaves, for every kind, and a year the rewrite
// does not give keeps the stored one.
TEST_P(MarcRecordStore, ARewriteStoresTheSummaryTheUpdateWrites) {
  const char *key[] = {"marc_rec_no", "asord_marc_rec_no", "au_marc_rec_no"};
  // Joins the cells of the head row with bars and spells out NULL, so that a NULL and an empty
  // text do not compare equal.
  auto head = [&](int kind, const QString &no) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(
        QStringLiteral("select * from %1 where %2 = '%3'").arg(kHead[kind], key[kind], no), r));
    QStringList cells;
    for (const auto &row : r.rows)
      for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    return cells.join(u'|');
  };
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    typMarcRecord r = sample(kind);
    ASSERT_EQ(intSaveMarc(r, 0, 0, "1998"), 0);
    // Copied after the save, so it carries the number and the 001 field that the rewrite needs.
    typMarcRecord changed = r;
    intDeleteField(changed, "200");
    intAppendField(changed, NewFieldEntry("200", "1 ", sf(u8("$a新题名$f另一作者"))));
    ASSERT_EQ(intSaveMarc(changed, 0, 1, ""), 0) << g_strErrText.toStdString();
    const QString rewritten = head(kind, r.strMarcNo);
    // The authority head row is not required to show the new title.
    EXPECT_TRUE(rewritten.contains(u8("新题名")) || kind == 2) << rewritten.toStdString();
    if (kind == 0) {
      // The rewrite passed an empty year, so this is the one from the first save. The bars make
      // sure it is a cell of its own and not part of a longer text.
      EXPECT_TRUE(rewritten.contains("|1998|")) << rewritten.toStdString();
    }
    ASSERT_EQ(intUpdateMarcSummary(changed, 1, ""), 0);
    EXPECT_EQ(head(kind, r.strMarcNo), rewritten);
  }
}

// An empty condition lets the trigger fire on any row the event touches.
struct Fault {
  const char *step;
  const char *event, *table, *when;
};

TEST_P(MarcRecordStore, AFailedModeZeroSaveLeavesTheDatabaseAsItWas) {
  // The faults strike at different depths of one save. The conditions on data_serial matter: the
  // second data row is refused after row 0 was let through, so there is already something to undo.
  const Fault faults[] = {
      {"head", "INSERT", "marc", ""},
      {"first data row", "INSERT", "marc_data", "NEW.data_serial = 0"},
      {"second data row", "INSERT", "marc_data", "NEW.data_serial = 1"},
      {"index row", "INSERT", "marc_idx", ""},
      {"summary", "UPDATE", "marc", ""},
  };
  // A record that is stored before the faults shows that a rollback takes away the failed save and
  // nothing else.
  typMarcRecord kept = sample(0);
  ASSERT_EQ(intSaveMarc(kept, 0), 0);
  const auto before = rows(0);
  for (const Fault &f : faults) {
    SCOPED_TRACE(f.step);
    fault(f.event, f.table, f.when);
    typMarcRecord r = sample(0);
    EXPECT_EQ(intSaveMarc(r, 0), -1);
    EXPECT_EQ(rows(0), before);
    EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
    // The caller's record keeps its new number and 001.
    EXPECT_EQ(r.strMarcNo.size(), 10);
    EXPECT_EQ(tags(r).front(), "001");
    clearFault(f.table);
    // Saving it again must not store data rows without a head row.
    EXPECT_EQ(intSaveMarc(r, 0), -1);
    EXPECT_EQ(rows(0), before);
  }
  // A failed rewrite keeps the stored record.
  fault("INSERT", "marc_data", "NEW.data_serial = 1");
  // The copy keeps the stored number, so this save replaces the record, and its old rows must come
  // back when the second data row is refused.
  typMarcRecord changed = kept;
  intAppendField(changed, NewFieldEntry("690", "  ", sf("$aTP311")));
  EXPECT_EQ(intSaveMarc(changed, 0), -1);
  clearFault("marc_data");
  EXPECT_EQ(rows(0), before);
  expectSame(kept, GetMarcFromDB(kept.strMarcNo));
}

// The index rows go to the database together; one refused row must still
// cost only itself, as it would alone.
TEST_P(MarcRecordStore, ARefusedIndexRowIsSkippedAndTheOthersStay) {
  typMarcRecord r = sample(0);
  ASSERT_EQ(intSaveMarc(r, 0), 0);
  const QString where = "from marc_idx where marc_rec_no = '" + r.strMarcNo + "'";
  const qint64 all = count("select count(*) " + where);
  ASSERT_GT(all, 3);
  orvelt::db::Rows first;
  ASSERT_TRUE(LIB_DB_Connection()->query(
      "select marc_idx_cont " + where + " order by marc_idx_grp, marc_idx_cont", first));
  const QString key = first.rows[0][0].toString();
  const QString literal = strSqlQuote(key);
  // The same key may stand under several index groups, so the number of refused rows is counted
  // and not taken to be one.
  const qint64 refused = count("select count(*) " + where + " and marc_idx_cont = " + literal);
  // A refusal text is given because the default fault, lack of space, is fatal to the whole save.
  fault("INSERT", "marc_idx", "NEW.marc_idx_cont = " + literal, "refused");
  // Saving the same record again inserts its index rows anew, which is what makes the trigger
  // fire.
  EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
  clearFault("marc_idx");
  EXPECT_EQ(count("select count(*) " + where), all - refused);
  EXPECT_EQ(count("select count(*) " + where + " and marc_idx_cont = " + literal), 0);
  // A skipped row must not leave its error behind for the caller to find after a save that
  // returned 0.
  EXPECT_EQ(g_intErrKind, ErrNone);
}

TEST_P(MarcRecordStore, AFailedNumberDrawStoresNothing) {
  // Without its row in number_drawer, this kind has no counter to draw from.
  sql("DELETE FROM number_drawer WHERE drawer = 'au_marc'");
  typMarcRecord r = sample(2);
  EXPECT_EQ(GetNewMarcNo(2), "");
  EXPECT_EQ(intSaveMarc(r, 0), -1);
  EXPECT_TRUE(r.strMarcNo.isEmpty());
  EXPECT_EQ(rows(2), (std::vector<qint64>{0, 0, 0}));
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
}

TEST_P(MarcRecordStore, ModesOneAndTwoLeaveTheTransactionToTheCaller) {
  // Drawn before the transaction opens and padded to ten digits, so the same number can serve
  // again after the rollback.
  const QString no = QStringLiteral("%1").arg(GetNewMarcNo(1), 10, QChar(u'0'));
  typMarcRecord r = sample(1);
  r.strMarcNo = no;
  LIB_DB_BeginTrans();
  ASSERT_EQ(intSaveMarc(r, 1), 0);
  EXPECT_TRUE(LIB_DB_Connection()->inTransaction());
  LIB_DB_Rollback();
  // The rollback empties all three tables, which shows that mode 1 had committed nothing by
  // itself.
  EXPECT_EQ(rows(1), (std::vector<qint64>{0, 0, 0}));

  LIB_DB_BeginTrans();
  ASSERT_EQ(intSaveMarc(r, 1), 0);
  LIB_DB_CommitTrans();
  expectSame(r, GetAsordMarcFromDB(no));

  // A failed update in mode 2 leaves the caller's transaction open.
  fault("INSERT", "asord_marc_data", "");
  LIB_DB_BeginTrans();
  EXPECT_EQ(intSaveMarc(r, 2), -1);
  EXPECT_TRUE(LIB_DB_Connection()->inTransaction());
  LIB_DB_Rollback();
  clearFault("asord_marc_data");
  // The caller's rollback restores the record committed before the failed update.
  expectSame(r, GetAsordMarcFromDB(no));

  // Without a number, modes 1 and 2 refuse rather than store one without.
  typMarcRecord none = sample(1);
  LIB_DB_BeginTrans();
  EXPECT_EQ(intSaveMarc(none, 2), -1);
  EXPECT_EQ(intSaveMarc(none, 1), -1);
  LIB_DB_Rollback();
  EXPECT_EQ(rows(1)[0], 1);
}

TEST_P(MarcRecordStore, OversizedFieldsAndRecordsAreRefused) {
  typMarcRecord longField = record({{"200", "1 $a" + QString(9995, u'a')}});
  // 9995 letters, two indicators, a two-character subfield mark and the terminator make 10000, one
  // more than the four length digits of a directory entry can show.
  ASSERT_EQ(longField.arrDir[0].lngLength, 10000);
  EXPECT_EQ(intSaveMarc(longField, 0), -1);
  // The editors stop below the limit; a record read from elsewhere may not.
  typMarcRecord longRecord = record({});
  // Each field is 9000 long and fits its directory entry, but twelve of them make 108000, more
  // than the five length digits of the leader can hold.
  const QString field = sf("  $a" + QString(8995, u'a') + "#");
  // Removes the record end left by the empty record, so that it can be put back behind the last
  // field.
  longRecord.strData.clear();
  longRecord.intFieldCount = 12;
  longRecord.arrDir.resize(13);
  for (int i = 0; i < 12; ++i) {
    longRecord.arrDir[i] = {"300", qint32(i * field.size()), qint32(field.size())};
    longRecord.strData += field;
  }
  longRecord.strData += QChar(MarcRecordEnd);
  EXPECT_EQ(intSaveMarc(longRecord, 0), -1);
  EXPECT_EQ(rows(0), (std::vector<qint64>{0, 0, 0}));
  // The counter still at 0 shows that both records were refused before a number was drawn.
  EXPECT_EQ(count("select last_no from number_drawer where drawer = 'marc'"), 0);
  EXPECT_FALSE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_P(MarcRecordStore, FailedLoadsAreToldApartFromEmptyRecords) {
  int result = 0;
  for (int kind = 0; kind < 3; ++kind) {
    const typMarcRecord r = loadKind(kind, "0000000099", &result);
    EXPECT_EQ(result, -1) << kind;
    EXPECT_EQ(r.intFieldCount, 0) << kind;
  }
  // An acquisition-pool number without a head row: kind 1, blank leader.
  const typMarcRecord pool = GetAsordMarcFromDB("0000000099");
  EXPECT_EQ(pool.intKind, 1);
  EXPECT_EQ(pool.strLeader, QString(24, u' '));
  EXPECT_TRUE(pool.strMarcNo.isEmpty());

  // A stored record without fields loads as one.
  typMarcRecord empty = record({});
  empty.strMarcNo = "0000000005";
  ASSERT_EQ(intSaveMarc(empty, 1), 0);
  const typMarcRecord back = GetMarcFromDB("0000000005", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(back.intFieldCount, 0);
  // 26 is the 24 characters of the leader, the end of the directory and the end of the record.
  EXPECT_EQ(back.strLeader.left(5), "00026");

  // Stored text without a final 0x1D, with a line break in a field, a
  // stale length and a NULL middle piece; then an unreadable leader.
  auto store = [&](const QString &no, const QString &p1, const QString &p3) {
    sql(QStringLiteral("INSERT INTO marc (marc_rec_no) VALUES ('%1')").arg(no));
    sql(QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) "
                       "VALUES ('%1', 0, %2, NULL, %3)")
            .arg(no, strUnistrLiteral(p1), p3.isEmpty() ? "NULL" : strUnistrLiteral(p3)));
  };
  QString broken = isoText({{"200", "1 $aAB"}}, false).chopped(1);
  // One character replaces one, so the length in the directory still holds and the load has the
  // break alone to deal with.
  broken.replace("AB", "A\n");
  broken.replace(0, 5, "99999");
  // Character 30 lies inside the one directory entry, six characters behind the leader, so the
  // pieces must be joined before the directory can be read.
  store("0000000010", broken.left(30), broken.mid(30));
  const typMarcRecord fixed = GetMarcFromDB("0000000010", &result);
  EXPECT_EQ(result, 0);
  // The line break comes back as a blank and the missing record end is added.
  EXPECT_EQ(fixed.strData, sf("1 $aA #") + QChar(MarcRecordEnd));
  EXPECT_TRUE(consistent(fixed));

  // Offsets 12 to 16 of the leader, where the start of the data belongs, read 000xx and are not a
  // number.
  store("0000000011", "00040nam0 22000xx   450 ", QString());
  EXPECT_EQ(GetMarcFromDB("0000000011", &result).intFieldCount, 0);
  EXPECT_EQ(result, -1);
}

TEST_P(MarcRecordStore, ABatchLoadGivesWhatSingleLoadsGiveAndLeavesTheRestOut) {
  QStringList nos;
  for (int i = 0; i < 3; ++i) {
    typMarcRecord r = sample(0);
    // Different document types make it show if the batch load puts one record's head with
    // another's data.
    r.strDocType = QStringLiteral("0%1").arg(i + 1);
    ASSERT_EQ(intSaveMarc(r, 0), 0) << g_strSQL.left(200).toStdString();
    nos << r.strMarcNo;
  }
  typMarcRecord empty = record({});
  empty.strMarcNo = "0000000005";
  ASSERT_EQ(intSaveMarc(empty, 1), 0);
  sql("INSERT INTO marc (marc_rec_no) VALUES ('0000000011')");
  sql("INSERT INTO marc_data (marc_rec_no, data_serial, marc01, marc02, marc03) "
      "VALUES ('0000000011', 0, '00040nam0 22000xx   450 ', NULL, NULL)");
  sql("INSERT INTO marc (marc_rec_no) VALUES ('0000000012')");  // a head without data

  QHash<QString, typMarcRecord> batch;
  // Numbers that give no record do not make the batch fail. The last one contains quotes and must
  // be taken as plain text that matches nothing.
  ASSERT_EQ(intGetMarcsFromDB(nos + QStringList{"0000000099", "0000000005", "0000000011",
                                                "0000000012", "x' OR '1'='1"},
                              batch),
            0);
  EXPECT_EQ(QSet<QString>(batch.keyBegin(), batch.keyEnd()),
            QSet<QString>(nos.begin(), nos.end()) + QSet<QString>{"0000000005"});
  for (const QString &no : nos + QStringList{"0000000005"}) {
    SCOPED_TRACE(no.toStdString());
    int result = -1;
    const typMarcRecord alone = GetMarcFromDB(no, &result);
    ASSERT_EQ(result, 0);
    // The index operator adds an empty record for a missing key, so the set of keys has to be
    // compared before this loop.
    const typMarcRecord &b = batch[no];
    EXPECT_EQ(b.strMarcNo, alone.strMarcNo);
    EXPECT_EQ(b.strLeader, alone.strLeader);
    EXPECT_EQ(b.strData, alone.strData);
    EXPECT_EQ(b.strDocType, alone.strDocType);
    EXPECT_EQ(b.strCataOper, alone.strCataOper);
    EXPECT_EQ(b.intKind, alone.intKind);
    expectSameFields(b, alone);
  }

  // A failed statement is told.
  sql("DROP TABLE marc_data");
  QHash<QString, typMarcRecord> none;
  EXPECT_EQ(intGetMarcsFromDB(nos, none), -1);
  EXPECT_TRUE(none.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, MarcRecordStore,
                         testing::Values(StoreParam{Backend::SQLite, false},
                                         StoreParam{Backend::SQLite, true},
                                         StoreParam{Backend::PostgreSQL, false},
                                         StoreParam{Backend::PostgreSQL, true}),
                         storeName);

// Two workstations saving new records at once: each process has its own
// connection, and each save either waits for the other's or is stored.
void saveFromTwoProcesses(Backend backend, int perProcess) {
  CataParamHome home;
  TestDatabase db(backend, true);
  ASSERT_TRUE(db.ok());
  const int kPerProcess = perProcess;
  // An open connection must not be carried across fork, or parent and children would share one
  // socket or file handle. Each process connects for itself.
  LIB_DB_Disconnect();
  pid_t children[2];
  for (pid_t &child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A child that cannot connect or load the parameters starts at 100, so its exit status is
      // non-zero even if no save fails.
      int failures = LIB_DB_Connect() == 0 && intInitMarcIdxParam() == 0 ? 0 : 100;
      for (int i = 0; i < kPerProcess; ++i) {
        typMarcRecord r = sample(0);
        if (intSaveMarc(r, 0) == 0) continue;
        if (!failures++)
          fprintf(stderr, "save failed: %s\n", qPrintable(g_strErrText + g_strSQL.left(100)));
      }
      LIB_DB_Disconnect();
      // _exit skips the destructors, so a child does not remove the home and database that the
      // parent still uses. The cap is needed because an exit status keeps eight bits, and 256
      // failures would read as 0.
      _exit(qMin(failures, 255));
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False for a child killed by a signal, whose exit status would mean nothing.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  ASSERT_EQ(LIB_DB_Connect(), 0);
  typSelectResult numbers;
  ASSERT_EQ(LIB_DB_Select("select marc_rec_no from marc", numbers), 0);
  ASSERT_EQ(numbers.lngRecordCount, 2 * kPerProcess);
  std::set<QString> distinct;
  for (int i = 0; i < numbers.lngRecordCount; ++i) {
    const QString no = numbers.text(0, i);
    distinct.insert(no);
    int result = -1;
    const typMarcRecord r = GetMarcFromDB(no, &result);
    EXPECT_EQ(result, 0) << no.toStdString();
    subResetFieldCursor();
    // The 001 field must name the record it was loaded under, so no head row has ended up with the
    // other process's data.
    EXPECT_EQ(strGetNextField(r, "001"), no);
  }
  EXPECT_EQ(distinct.size(), size_t(2 * kPerProcess));
}

TEST(MarcRecordStoreConcurrency, TwoPostgreSqlConnectionsDrawDistinctNumbers) {
  saveFromTwoProcesses(Backend::PostgreSQL, 25);
}

// On one SQLite file the second writer waits for the lock instead of
// failing with "database is locked".
TEST(MarcRecordStoreConcurrency, TwoSqliteProcessesQueueOnOneFile) {
  // 500 saves in each process keep both writing long enough to meet at the lock many times, and
  // leave 1000 records to check.
  saveFromTwoProcesses(Backend::SQLite, 500);
}

}  // namespace
