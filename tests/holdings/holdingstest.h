#pragma once
// What the copy tests share: a suite database with the code tables,
// messages, parameters and the worker's locations loaded, records to hang
// copies on, queries of what is stored, and the messages shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "holdings/copysave.h"
#include "marc/holdings906.h"
#include "marc/marcfixture.h"
#include "platform/dbconnection.h"
#include "platform/settings.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

namespace orvelt::test {

class CopyDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    g_strWorkerNo = QStringLiteral("ROOT");
    ASSERT_EQ(intLoadUserLocation(1), 0);
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    ASSERT_TRUE(g_blnHasOpacFlagCol);
    orvelt::settings().set(QStringLiteral("MissCheckPoint"), 0);
    orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("MaxPropNo"), QString());
    orvelt::holdings::subSetMaxPropNo(QString());
    orvelt::holdings::subStoreMaxPropNo();
    for (const char *no : {"0000000001", "0000000002"})
      exec(QStringLiteral("INSERT INTO marc (marc_rec_no, doc_type_code, marc_type) VALUES ('%1', "
                          "'11', 'C')")
               .arg(QLatin1String(no)));
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
    g_arrUserLocation = {};
    g_strWorkerNo.clear();
    g_arrRights = {};
    g_blnHasOpacFlagCol = false;
  }

  // The switch that makes the suite database one without the copies' OPAC
  // column, as older suites are.
  void dropOpacColumn() {
    exec("ALTER TABLE indi_acct DROP COLUMN indi_opac_flag");
    g_blnHasOpacFlagCol = bHasOpacFlagColumn();
    ASSERT_FALSE(g_blnHasOpacFlagCol);
  }

  static void exec(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << g_strErrText.toStdString();
  }
  static void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
  // The rows of a query, each its cells joined by "|", a NULL as "~",
  // numbers written short (25, 12.5).
  static QStringList rows(const QString &sql) {
    db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(sql, r))
        << sql.toStdString() << LIB_DB_Connection()->lastError().text.toStdString();
    QStringList out;
    for (const auto &row : r.rows) {
      QStringList cells;
      for (const QVariant &v : row) {
        const QString s = v.toString();
        bool decimal = v.typeId() == QMetaType::Double;
        if (!decimal && s.contains(u'.')) {
          bool ok = false;
          s.toDouble(&ok);
          decimal = ok && !s.startsWith(u'.') && s.count(u'.') == 1;
        }
        cells << (v.isNull() ? QStringLiteral("~") : decimal ? QString::number(v.toDouble()) : s);
      }
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }
  static QStringList rows(const char *sql) { return rows(QString::fromUtf8(sql)); }
  static QStringList shown() {
    QStringList texts;
    for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }
  static void answer(PromptAnswer a) { ScriptedPrompter::instance().answer(a); }
  // The worker's module rights, as the login check loads them.
  static void grantRights(const QStringList &codes) {
    typSelectResult r;
    r.intFieldCount = 1;
    r.lngRecordCount = int(codes.size());
    r.arrCell = {{QStringLiteral("modu_code"), DbTypeText}};
    for (const QString &c : codes) r.arrCell[0] << c;
    g_arrRights = r;
  }

  // A copy row as another writer left it.
  void copy(const QString &marcNo, const QString &prop, const QString &columns = {},
            const QString &values = {}) {
    exec(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no%1) VALUES ('%2', '%3'%4)")
             .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns, marcNo, prop,
                  values.isEmpty() ? QString() : QStringLiteral(", ") + values));
  }

  TempHome home;
  std::unique_ptr<TestDatabase> db;
};

// The index of a code in a code table, as the lists show it.
inline int row(const typSelectResult &table, const char *code) {
  return intArrayIndex(table, QString::fromUtf8(code));
}

}  // namespace orvelt::test
