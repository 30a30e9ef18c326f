#pragma once
// What the files of stored procedures share: the registry's entry type,
// the argument helpers, and each file's table of procedures, which the
// registry of procedures.cpp merges.

#include "platform/dbconnection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

namespace orvelt::suitedb::detail {

using Procedure = bool (*)(db::Connection &, QVector<QVariant> &);

// A procedure that changes one row in one statement is atomic by itself and
// needs no savepoint of its own; one that changes several gets one.
struct Entry {
  Procedure run;
  bool severalChanges = false;
};

// Names in lower case.
using ProcedureTable = QHash<QString, Entry>;

// Oracle stores the empty text as NULL.
inline QVariant text(const QVariant &v) {
  if (v.isNull()) return {};
  const QString s = v.toString();
  return s.isEmpty() ? QVariant() : QVariant(s);
}

inline bool requireArgs(db::Connection &c, const QString &name, const QVector<QVariant> &args,
                        int n) {
  if (args.size() == n) return true;
  c.setError(6550,
             QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of "
                            "arguments in call to '%1'")
                 .arg(name.toUpper()));
  return false;
}

// An UPDATE that must change a row, its count in *changed for the caller
// to refuse none. Among writes that wait (PostgreSQL), where no count comes
// back, it goes as a statement that fails by itself when it changed no row
// (a division by zero), which fails the writes that wait: their caller
// runs them again as they come and meets the failure with its count.
// *changed is 1 while it waits.
bool updateChangingRow(db::Connection &c, const QString &update, const QVector<QVariant> &values,
                       qint64 *changed);

// The class-serial and call-number procedures (procedures_callno.cpp).
ProcedureTable callNoProcedures();
// The copy procedures (procedures_copies.cpp).
ProcedureTable copyProcedures();

// The authority-link procedures (procedures_marcau.cpp), and the removal of
// a record's links that the whole-record deletes run: the links of a
// bibliographic record, or with authority set those of an authority record.
ProcedureTable marcAuProcedures();
bool deleteRecordLinks(db::Connection &c, const QVariant &recordNo, bool authority);

// The whole-record procedures of the pool and the authority file and the
// uniting of two catalogue records (procedures_records.cpp), and the
// refusal to remove a catalogue record that still has copies (in the form
// of their foreign key FK_ITEM_RE_MARC) or is named by an order, an
// acceptance, a serials order or an exchange list (a key of that table's
// name); the error text names the table.
ProcedureTable recordProcedures();
bool refuseWhileHeld(db::Connection &c, const QVariant &recordNo);
// The numbers among recordNos (texts, at most a few hundred) that
// refuseWhileHeld would refuse, added to held, in one query.
bool heldRecords(db::Connection &c, const QVector<QVariant> &recordNos, QSet<QString> *held);

// The publisher procedures (procedures_press.cpp).
ProcedureTable pressProcedures();

// The import-batch procedures of the acquisition pool
// (procedures_importbatch.cpp).
ProcedureTable importBatchProcedures();

// The acquisition procedures: vendors, order catalogues, import formats,
// the pool record's tie to its batch or catalogue, hand-over documents
// (procedures_acquisition.cpp).
ProcedureTable acquisitionProcedures();

// The history-report procedures (procedures_reports.cpp), and those of them
// that also write many calls' rows at once (insertIndexRows hands them the
// rows): false, nothing written and the connection's error set, when any
// row fails.
ProcedureTable reportProcedures();
using RowsProcedure = bool (*)(db::Connection &, const QVector<QVector<QVariant>> &);
QHash<QString, RowsProcedure> reportRowsProcedures();

}  // namespace orvelt::suitedb::detail
