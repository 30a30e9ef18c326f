#pragma once
// What the tests of the whole-record commands (delete, work spaces,
// withdrawal, merge) share: rights by hand, plain statements and counts,
// a snapshot of the tables those commands write, and faults injected into
// any statement by a trigger.

#include "recordwindowtest.h"

#include "common/rights.h"
#include "platform/dbconnection.h"

namespace rwtest {

class RecordCommandsTest : public WindowDbTest {
 public:
  static qint64 count(const QString &statement) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(statement, r)) << statement.toStdString();
    return r.rows.isEmpty() ? -1 : r.rows[0][0].toLongLong();
  }

 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    g_strWsWorker.clear();
    g_strWsCataNo.clear();
    g_blnDlgOK = false;
  }
  void TearDown() override {
    g_arrRights = {};
    g_strWsWorker.clear();
    g_strWsCataNo.clear();
    g_blnDlgOK = false;
    WindowDbTest::TearDown();
  }

  // The worker's rights are exactly these codes.
  static void grant(std::initializer_list<const char *> codes) {
    typSelectResult r;
    r.intFieldCount = 1;
    r.lngRecordCount = int(codes.size());
    r.arrCell.append({QStringLiteral("modu_code"), DbTypeText});
    for (const char *c : codes) r.arrCell[0].append(QString::fromLatin1(c));
    g_arrRights = r;
  }

  bool pg() const { return GetParam() == Backend::PostgreSQL; }
  static void sql(const QString &statement) {
    ASSERT_TRUE(LIB_DB_Connection()->execute(statement))
        << statement.toStdString() << ": " << LIB_DB_Connection()->lastError().text.toStdString();
  }
  // The cells of a query's rows, "~" for NULL, one text per row.
  static QStringList cells(const QString &statement) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(statement, r)) << statement.toStdString();
    QStringList out;
    for (const auto &row : r.rows) {
      QStringList c;
      for (const QVariant &v : row) c << (v.isNull() ? QStringLiteral("~") : v.toString());
      out << c.join(u'|');
    }
    return out;
  }
  // Every row of the tables the commands write, in a fixed order.
  static QStringList snapshot() {
    QStringList out;
    for (const char *q :
         {"SELECT * FROM marc ORDER BY marc_rec_no",
          "SELECT * FROM marc_data ORDER BY marc_rec_no, data_serial",
          "SELECT * FROM marc_idx ORDER BY marc_rec_no, marc_idx_grp, marc_data_code, "
          "marc_idx_cont",
          "SELECT * FROM asord_marc ORDER BY asord_marc_rec_no",
          "SELECT count(*) FROM asord_marc_idx", "SELECT * FROM au_marc ORDER BY au_marc_rec_no",
          "SELECT count(*) FROM au_marc_idx", "SELECT * FROM indi_acct ORDER BY prop_no",
          "SELECT * FROM item ORDER BY prop_no", "SELECT * FROM call_no_lst ORDER BY call_no",
          "SELECT * FROM workspace_detl ORDER BY cata_no, marc_rec_no",
          "SELECT log_type, marc_rec_no, data1, data3 FROM log_detl ORDER BY log_type, marc_rec_no",
          "SELECT job_type, kind FROM wkr_job_qty ORDER BY job_type"}) {
      out << QString::fromLatin1(q);
      out << cells(QString::fromLatin1(q));
    }
    return out;
  }
  // Log rows of a type: record|data1|data3 ("~" NULL), in record order.
  static QStringList logRows(const char *type) {
    return cells(QStringLiteral("SELECT marc_rec_no, data1, data3 FROM log_detl WHERE log_type = "
                                "'%1' ORDER BY marc_rec_no, data1")
                     .arg(QLatin1String(type)));
  }
  // The titles counted for a job today.
  static qint64 jobTitles(const char *type) {
    return count(
        QStringLiteral("SELECT coalesce(sum(kind), 0) FROM wkr_job_qty WHERE job_type = '%1'")
            .arg(QLatin1String(type)));
  }
  // A copy of a record, with its circulation copy.
  static void copy(const QString &marcNo, const QString &propNo, const QString &status = "41",
                   const QString &location = "01001", const QString &remark = QString()) {
    const QString r = remark.isNull() ? QStringLiteral("NULL") : strSqlQuote(remark);
    sql(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, book_stat_code, "
                       "dis_location, location, remark) VALUES ('%1', '%2', '%3', '%4', '%4', %5)")
            .arg(marcNo, propNo, status, location, r));
    sql(QStringLiteral("INSERT INTO item (prop_no, marc_rec_no, book_stat_code, location) "
                       "VALUES ('%1', '%2', '%3', '%4')")
            .arg(propNo, marcNo, status, location));
  }

  // A trigger that fails the statement it fires on (when holds for the row;
  // "" for every row).
  void fault(const QString &event, const QString &table, const QString &when = QString()) {
    const QString message = QStringLiteral("ORA-01653: unable to extend table LIB.INJECTED");
    if (!pg()) {
      sql(QStringLiteral(
              "CREATE TRIGGER fault BEFORE %1 ON %2 %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
              .arg(event, table, when.isEmpty() ? QString() : "WHEN " + when, message));
    } else {
      sql("CREATE OR REPLACE FUNCTION fault_fn() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN RAISE EXCEPTION '" +
          message + "'; END$$");
      sql(QStringLiteral(
              "CREATE TRIGGER fault BEFORE %1 ON %2 FOR EACH ROW %3 EXECUTE FUNCTION fault_fn()")
              .arg(event, table, when.isEmpty() ? QString() : "WHEN (" + when + ")"));
    }
    m_faultTable = table;
  }
  void clearFault() {
    if (m_faultTable.isEmpty()) return;
    sql(pg() ? "DROP TRIGGER fault ON " + m_faultTable : QStringLiteral("DROP TRIGGER fault"));
    m_faultTable.clear();
  }

  // Answers the next message boxes, in order.
  static void answer(std::initializer_list<orvelt::PromptAnswer> answers) {
    for (auto a : answers) ScriptedPrompter::instance().answer(a);
  }
  static QString msg(const char *code) { return strGetMsgText(QString::fromLatin1(code)); }

  // A window over stored catalogue records, their summary rows loaded.
  frmMarcBrowse *openCatalogue(const QStringList &numbers) {
    loadHitList(numbers);
    QVector<typMarcRecord> e;
    for (const QString &n : numbers) e << numberOnly(MarcKindBiblio, n);
    return open(e);
  }

  QString m_faultTable;
};

}  // namespace rwtest
