#pragma once
// What the report tests on a database share: bibliographic records stored
// from fields written with "$" for the subfield mark, and a count query.

#include <gtest/gtest.h>

#include <QString>

#include <utility>
#include <vector>

#include "common/db.h"
#include "common/session.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marcrecord.h"
#include "marc/marcsave.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"

namespace reportsdb {

using Fields = std::vector<std::pair<QString, QString>>;  // tag, indicators and data

inline QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

// Readies the record save on the connected test database.
inline void prepareSaving() {
  ASSERT_EQ(intInitMarcIdxParam(), 0);
  g_strWorkerNo = "0007";
  g_strCatalogLevel = "2";
}

// A new bibliographic record of type "C" or "U"; its number, "" on failure.
inline QString storeRecord(const QString &type, const Fields &fields) {
  typMarcRecord r;
  r.strMarcType = type;
  r.strDocType = "01";
  r.strUseFlag = "1";
  r.strLeader = QStringLiteral("00026nam0 2200025   450 ");
  r.strData = QChar(MarcRecordEnd);
  for (const auto &[tag, data] : fields) intAppendField(r, NewFieldEntry(tag, QString(), sf(data)));
  if (intSaveMarc(r, 0) != 0) {
    ADD_FAILURE() << "the record was not saved: " << g_strErrText.toStdString();
    return {};
  }
  return r.strMarcNo;
}

inline qint64 count(const QString &statement) {
  orvelt::db::Rows r;
  if (!LIB_DB_Connection()->query(statement, r) || r.rows.isEmpty()) {
    ADD_FAILURE() << statement.toStdString() << ": "
                  << LIB_DB_Connection()->lastError().text.toStdString();
    return -1;
  }
  return r.rows[0][0].toLongLong();
}

inline QStringList texts(const QString &statement) {
  orvelt::db::Rows r;
  QStringList out;
  if (!LIB_DB_Connection()->query(statement, r)) {
    ADD_FAILURE() << statement.toStdString() << ": "
                  << LIB_DB_Connection()->lastError().text.toStdString();
    return out;
  }
  for (const auto &row : r.rows) out << row.value(0).toString();
  return out;
}

}  // namespace reportsdb
