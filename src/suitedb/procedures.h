#pragma once
// The suite's stored procedures, written once for both backends. The
// database layer runs them by name on its connection, inside the caller's
// transaction; a failing procedure undoes only its own work.

#include "platform/dbconnection.h"

#include <QVariant>
#include <QVector>

namespace orvelt::suitedb {

// The error UPDATE01_max_class_serial fails with when the class maximum is
// no longer the one its caller read (a serial taken meanwhile): a number of
// the range a server procedure raises its own errors in.
constexpr int kOraClassSerialMoved = 20001;

// args are the evaluated arguments in order (null for NULL and for an
// output parameter); a procedure writes its outputs back into args at their
// positions. Names compare without case. An unknown name fails as Oracle's
// PLS-00201 does. On failure the connection's lastError() says why.
bool callProcedure(db::Connection &connection, const QString &name, QVector<QVariant> &args);

bool procedureExists(const QString &name);

// Many calls of one index-row procedure (INSERT_MARC_IDX and its two kin) in
// one statement, each row its four arguments. A row repeated in the list is
// left out, as the procedure's refusal of the repeat would leave it. False,
// with nothing written and the connection's error set, when any row fails
// (a stored row with the same key among them) or the procedure is not an
// index-row one: the caller then makes the calls one by one. The history
// report's detail rows (insert_stat_result_detl) go the same way, a repeated
// row failing there as its key refuses it. BM_DeleteWholeMarc's rows (one
// record number each) remove many records at once; a record still held
// stays, as its refusal undone alone would leave it.
bool insertIndexRows(db::Connection &connection, const QString &name,
                     const QVector<QVector<QVariant>> &rows);
// The same with the rows' values one after another, width a row.
bool insertIndexRows(db::Connection &connection, const QString &name,
                     const QVector<QVariant> &values, int width);

// The server's local date and time, "yyyy-mm-ddhh:mm:ss".
bool serverDateTime(db::Connection &connection, QString *value);

}  // namespace orvelt::suitedb
