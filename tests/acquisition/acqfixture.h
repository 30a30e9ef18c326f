/*
 * Acquisition tests run against a real test database through the program's own connection, and
 * query results come back as plain numbers or strings that one EXPECT can compare. AcqDb::SetUp
 * has to succeed first, since it checks the database and fills the globals the program code reads.
 * A format goes from FRow rows through editedFormat into the program's own save, and storeFormat
 * then loads it back, so a test sees what was stored and not what it passed in. Prompts land in
 * one shared ScriptedPrompter, cleared before and after each test.
 */
#pragma once
// A suite database with a vendor, the currency list loaded, the index
// rules read, and helpers to store import formats and build source tables.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "acquisition/core/acqbasedata.h"
#include "acquisition/core/importformat.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/u8.h"
#include "marc/marcidxparam.h"
#include "platform/dbconnection.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "tablefiles/tabular.h"

namespace acqtest {

namespace acq = orvelt::acquisition;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

inline qint64 count(const QString &sql) {
  orvelt::db::Rows r;
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
  // -1 marks a result without rows, so it cannot be mistaken for a real count of 0.
  return r.rows.isEmpty() ? -1 : r.rows[0][0].toLongLong();
}

inline QStringList column(const QString &sql) {
  orvelt::db::Rows r;
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
  QStringList out;
  for (const auto &row : r.rows) {
    QStringList cells;
    // Null becomes "~" so that it differs from an empty text: the row (1, Null, '') reads "1|~|".
    for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("~") : v.toString());
    out << cells.join(u'|');
  }
  return out;
}

inline void exec(const QString &sql) {
  EXPECT_TRUE(LIB_DB_Connection()->execute(sql)) << sql.toStdString();
}

inline QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// One format row: field, tag+subfield ("" not converted), replacement.
struct FRow {
  FRow(QString f, QString s, QString c = {}, QString t = {})
      : field(std::move(f)), spec(std::move(s)), repCond(std::move(c)), repCont(std::move(t)) {}
  QString field, spec, repCond, repCont;
};

inline acq::EditedFormat editedFormat(const QString &publ, const QString &name,
                                      const QList<FRow> &rows, const QString &type = "C",
                                      int kind = 2) {
  acq::EditedFormat f;
  f.publCode = publ;
  f.name = name;
  f.kind = kind;
  f.marcType = type;
  for (const FRow &r : rows) {
    acq::EditorRow e;
    e.fieldCode = r.field;
    e.convert = !r.spec.isEmpty();
    // The spec is cut by position and not checked: "200a" gives tag "200" and code "a", but "20a"
    // gives tag "20a" and no code. The validation tests build their faulty rows this way.
    e.marcSeg = r.spec.left(3);
    e.marcSub = r.spec.mid(3, 1);
    e.repCond = r.repCond;
    e.repCont = r.repCont;
    if (kind == 0) e.fieldLen = "10";
    f.rows << e;
  }
  return f;
}

inline acq::ImportFormat storeFormat(const QString &publ, const QString &name,
                                     const QList<FRow> &rows, const QString &type = "C") {
  const auto res = acq::saveEditedFormat(editedFormat(publ, name, rows, type));
  EXPECT_EQ(int(res.outcome), int(acq::FormatSaveOutcome::Saved)) << res.message.toStdString();
  acq::ImportFormat f;
  EXPECT_EQ(acq::intLoadImportFormat(publ, name, f), 0);
  return f;
}

// A source table: the column names, then rows of cells; a cell "~" is Null.
inline orvelt::tablefiles::Recordset source(const QStringList &columns,
                                            const QList<QStringList> &rows) {
  orvelt::tablefiles::Table t(QStringLiteral("Sheet1"), columns);
  for (const QStringList &row : rows) {
    const int r = t.appendRow();
    for (int c = 0; c < columns.size(); ++c) {
      // A row shorter than the column list is filled up with "~", so its trailing cells are left
      // unset.
      const QString v = row.value(c, QStringLiteral("~"));
      if (v != u"~") t.setCell(r, c, v);
    }
  }
  return orvelt::tablefiles::Recordset(std::move(t));
}

inline QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AcqDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    // The program home's settings, but the test's database.
    const QString name = g_strDbName, user = g_strDbUser, password = g_strDbPassword;
    // This call can replace the three database globals, so they are copied before it and put back
    // right after, before any query runs.
    ASSERT_EQ(intReadEnvironment(), 0);
    g_strDbName = name;
    g_strDbUser = user;
    g_strDbPassword = password;
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    ScriptedPrompter::instance().clear();
    exec(u8("INSERT INTO publish_busi (publ_code, publ_name) VALUES ('V1', '新华书店'), ('V2', "
            "'外文书店')"));
    loadMoney();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  void loadMoney(const QString &where = {}) {
    // The condition goes into the statement as it stands, so a caller must pass the word WHERE
    // with it.
    g_arrMoneyType = typSelectResult();
    ASSERT_GE(LIB_DB_Select("SELECT money_code, money_name FROM money_type " + where +
                                " ORDER BY money_code",
                            g_arrMoneyType),
              0);
  }

  // Members are built in this order, so the home exists before the database is opened and outlives
  // it.
  orvelt::test::TempHome home;
  orvelt::test::TestDatabase db{GetParam()};
};

}  // namespace acqtest
