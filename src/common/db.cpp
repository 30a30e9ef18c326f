#include "common/db.h"
#include "common/dbstatement.h"

#include "common/dbdrawing.h"
#include "common/dbrecords.h"
#include "common/messages.h"
#include "platform/dbconnection.h"
#include "suitedb/creation.h"
#include "suitedb/procedures.h"
#include "suitedb/session.h"
#include "suitedb/typedreader.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

QString g_strSQL;
int g_intDbRet = 0;
typSelectResult g_varResult;

int g_intErrKind = 0;
int g_lngErrNo = 0;
QString g_strErrText;
QString g_strErrRoutine;

QString g_strDbName;
QString g_strDbUser;
QString g_strDbPassword;

bool g_blnUnicodeDb = false;
bool g_blnMarcSummaryCols = false;
int g_intIdxKeyLen = 60;
bool g_blnClsSerialByGroup = true;

namespace {

using orvelt::db::Connection;

std::unique_ptr<Connection> s_conn;
QString s_lastServerErrText;
int s_lastServerErrNo = 0;
QHash<QString, QVariant> s_params;  // keys upper-cased

const QVariant &emptyCell() {
  static const QVariant empty;
  return empty;
}

void setError(int kind, int no, const QString &text, const QString &routine) {
  g_intErrKind = kind;
  g_lngErrNo = no;
  g_strErrText = text;
  g_strErrRoutine = routine;
}

// The server's last error: its text and the number the backend gave with
// it (-1 for none), never read back out of the text.
void setServerError(const QString &text, int no) {
  s_lastServerErrText = text;
  s_lastServerErrNo = no == 0 && !text.isEmpty() ? -1 : no;
}

// Records a failure of the connection's last call.
int failWith(int kind, const QString &routine) {
  LIB_Beep();
  if (s_conn)
    setServerError(s_conn->lastError().text, s_conn->lastError().oraNo);
  else
    setServerError({}, 0);
  setError(kind, LIB_ORA_GetErrorNo(), s_lastServerErrText, routine);
  return -1;
}

int failText(int kind, int no, const QString &text, const QString &routine) {
  LIB_Beep();
  setServerError(text, no);
  setError(kind, LIB_ORA_GetErrorNo(), text, routine);
  return -1;
}

int notConnected(int kind, const QString &routine) {
  return failText(kind, 3114, QStringLiteral("ORA-03114: not connected to ORACLE"), routine);
}

int typeCode(orvelt::db::ColumnClass c) {
  switch (c) {
    case orvelt::db::ColumnClass::Text:
      return DbTypeText;
    case orvelt::db::ColumnClass::Integer:
    case orvelt::db::ColumnClass::Long:
      return DbTypeInteger;
    case orvelt::db::ColumnClass::Double:
      return DbTypeDouble;
    default:
      return DbTypeOther;
  }
}

// What a select's cells read as, the one rule behind typSelectResult and
// typSelectTexts: a text loses its trailing blanks unless its column keeps
// them; a number is read as a double, NULL as 0; any other type (a date, a
// blob column) reads as nothing.
void settleTexts(QVector<QString> &texts, bool keepBlanks) {
  if (keepBlanks) return;
  for (QString &s : texts) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    if (n < s.size()) s.truncate(n);
  }
}

QVariant numberCell(const QString &text) {
  return text.isNull() ? QVariant(0) : QVariant(text.toDouble());
}

// A number cell as text. Qt writes the shortest form, which for round
// numbers is the exponent one ("1e+06"), and a count or drawn number read
// back with toInt() would then be 0; whole numbers below 10^15 are written
// in their digits.
QString numberText(const QVariant &cell) {
  if (cell.typeId() != QMetaType::Double) return cell.toString();
  const double d = cell.toDouble();
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
    return QString::number(qint64(d));
  return cell.toString();
}

bool keepsBlanks(const QVector<bool> &keepBlanks, int field) {
  return field < keepBlanks.size() && keepBlanks[field];
}

// Moves the texts into the result: a text cell is taken over, not copied.
void toSelectResult(orvelt::db::TextColumns &&t, typSelectResult &out,
                    const QVector<bool> &keepBlanks = {}) {
  typSelectResult r;
  r.intFieldCount = int(t.columns.size());
  r.lngRecordCount = t.rowCount;
  r.arrCell.resize(r.intFieldCount);
  for (int f = 0; f < r.intFieldCount; ++f) {
    QVector<QVariant> &col = r.arrCell[f];
    col.resize(r.lngRecordCount + 2);
    const int code = typeCode(t.columns[f].cls);
    col[0] = t.columns[f].name;
    col[1] = code;
    QVector<QString> &texts = t.cells[f];
    if (code == DbTypeText) {
      settleTexts(texts, keepsBlanks(keepBlanks, f));
      for (int i = 0; i < r.lngRecordCount; ++i) col[i + 2] = std::move(texts[i]);
    } else if (code == DbTypeInteger || code == DbTypeDouble) {
      for (int i = 0; i < r.lngRecordCount; ++i) col[i + 2] = numberCell(texts[i]);
    }
  }
  out = std::move(r);
}

void toSelectTexts(orvelt::db::TextColumns &&t, typSelectTexts &out,
                   const QVector<bool> &keepBlanks) {
  typSelectTexts r;
  r.intFieldCount = int(t.columns.size());
  r.lngRecordCount = t.rowCount;
  r.arrFieldName.resize(r.intFieldCount);
  r.arrFieldType.resize(r.intFieldCount);
  r.arrText.resize(r.intFieldCount);
  for (int f = 0; f < r.intFieldCount; ++f) {
    const int code = typeCode(t.columns[f].cls);
    r.arrFieldName[f] = t.columns[f].name;
    r.arrFieldType[f] = code;
    QVector<QString> &texts = t.cells[f];
    if (code == DbTypeText) {
      settleTexts(texts, keepsBlanks(keepBlanks, f));
      r.arrText[f] = std::move(texts);
    } else if (code == DbTypeInteger || code == DbTypeDouble) {
      for (QString &s : texts) s = numberText(numberCell(s));
      r.arrText[f] = std::move(texts);
    } else {
      r.arrText[f] = QVector<QString>(r.lngRecordCount);
    }
  }
  out = std::move(r);
}

// The first word of a call, when it is a procedure's name.
bool isProcedureName(QStringView name) {
  if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_') || name[0].unicode() > 127)
    return false;
  for (const QChar c : name)
    if (c.unicode() > 127 ||
        !(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'.'))
      return false;
  return true;
}

// Runs a call through the procedures of the suite database. Returns false
// with the connection's error set.
bool runCall(DbStatement &st) {
  QVector<DbValue> &args = st.values();
  QVector<QVariant> values(args.size());
  QVector<int> exprIndex;
  QStringList exprs;
  for (int i = 0; i < args.size(); ++i) {
    const DbValue &a = args[i];
    switch (a.kind) {
      case DbValue::Param:
        if (!s_params.contains(a.value.toString())) {
          s_conn->setError(1008, QStringLiteral("ORA-01008: not all variables bound"));
          return false;
        }
        values[i] = s_params.value(a.value.toString());
        break;
      case DbValue::Expression:
        exprIndex << i;
        exprs << a.value.toString();
        break;
      case DbValue::Null:
        break;
      default:
        values[i] = a.value;
        break;
    }
  }
  if (!orvelt::suitedb::procedureExists(st.procedure()))
    return orvelt::suitedb::callProcedure(*s_conn, st.procedure(), values);  // PLS-00201
  if (!exprs.isEmpty()) {
    // The server evaluates the arguments: literals, NULL and unistr(...).
    orvelt::db::Rows r;
    if (!s_conn->query(QStringLiteral("SELECT ") + exprs.join(QLatin1Char(',')), r) ||
        r.rows.size() != 1)
      return false;
    for (int k = 0; k < exprIndex.size(); ++k) values[exprIndex[k]] = r.rows[0][k];
  }
  if (!orvelt::suitedb::callProcedure(*s_conn, st.procedure(), values)) return false;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i].kind == DbValue::Param) s_params[args[i].value.toString()] = values[i];
    args[i].value = values[i];
  }
  return true;
}

QVector<QVariant> boundValues(const DbStatement &st) {
  QVector<QVariant> out;
  out.reserve(st.count());
  for (const DbValue &v : st.values()) out << (v.kind == DbValue::Null ? QVariant() : v.value);
  return out;
}

// Runs a statement on the connection; false with its error set.
bool runStatement(DbStatement &st, qint64 *affected = nullptr) {
  if (st.isCall()) return runCall(st);
  return s_conn->execute(st.boundText(*s_conn), boundValues(st), affected);
}

// The statement a text stands for. A block that calls a procedure is read
// once: the same few (the server's date, a number drawn) come on every save.
DbStatement parsedText(const QString &sql) {
  thread_local QHash<QString, DbStatement> calls;
  const auto known = calls.constFind(sql);
  if (known != calls.cend()) return *known;
  DbStatement st = DbStatement::fromText(sql);
  if (st.isCall()) {
    if (calls.size() >= 64) calls.clear();
    calls.insert(sql, st);
  }
  return st;
}

// A statement text holding a NUL or half of a surrogate pair is refused: SQLite would
// read it only up to a NUL, and PostgreSQL refuses it with a message of its
// own.
bool refuseUnstorableText(const QString &statement, int kind, const QString &routine) {
  const QString cause = strUnstorableText(statement);
  if (cause.isEmpty()) return false;
  failText(kind, 29275,
           QStringLiteral("ORA-29275: partial multibyte character\n(the statement holds %1)")
               .arg(cause),
           routine);
  return true;
}

int executeStatement(const QString &statement, int quoteMode, const QString &routine) {
  LIB_DB_ClearError();
  if (!s_conn) return notConnected(ErrExecute, routine);
  if (refuseUnstorableText(statement, ErrExecute, routine)) return -1;
  QString sql = statement.trimmed();
  if (quoteMode == 1) sql = strBlankEmptyLiterals(sql);
  DbStatement st = parsedText(sql);
  if (!runStatement(st)) return failWith(ErrExecute, routine);
  return 0;
}

bool probeUnicode(Connection &c) {
  orvelt::db::Rows r;
  if (!c.query(QStringLiteral("select marc03 from marc_data LIMIT 1"), r) || r.columns.isEmpty())
    return false;
  g_blnUnicodeDb = r.columns[0].declaredSize > 2000;
  return true;
}

bool probeSummary(Connection &c) {
  orvelt::db::Rows r;
  if (!c.query(QStringLiteral("select * from marc LIMIT 1"), r)) return false;
  g_blnMarcSummaryCols = r.columns.size() > 10;
  return true;
}

}  // namespace

QString typSelectResult::text(int field, int record) const {
  return numberText(value(field, record));
}

const QVariant &typSelectResult::cell(int field, int row) const {
  if (field < 0 || field >= arrCell.size() || row < 0 || row >= arrCell[field].size())
    return emptyCell();
  return arrCell[field][row];
}

int LIB_DB_Connect() {
  orvelt::db::Error error;
  auto conn = Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &error);
  if (conn && !orvelt::suitedb::ensureDatabase(*conn, &error)) conn.reset();
  if (conn && !orvelt::suitedb::prepareSession(*conn)) {
    error = conn->lastError();
    conn.reset();
  }
  if (conn && !blnApplyLockLimit(*conn)) {
    error = conn->lastError();
    conn.reset();
  }
  if (conn && (!probeUnicode(*conn) || !probeSummary(*conn))) {
    error = conn->lastError();
    conn.reset();
  }
  if (!conn) {
    LIB_Beep();
    setServerError(error.text, error.oraNo);
    setError(ErrConnect, error.oraNo, error.text, QStringLiteral("LIB_DB_Connect"));
    return -1;
  }
  // A caller's transaction on the connection replaced is gone: what it
  // still runs must not be stored outside it on this one.
  if (s_conn && s_conn->inTransaction()) {
    conn->takeOverLostTransaction(
        *s_conn, {3113, QStringLiteral("ORA-03113: end-of-file on communication channel"), true});
    conn->clearError();
  }
  s_conn = std::move(conn);
  g_intIdxKeyLen = intGetIdxKeyLen();
  g_blnClsSerialByGroup = true;
  return 0;
}

int LIB_DB_Close() {
  return 0;
}

void LIB_DB_CloseAndEnd() {
  LIB_DB_Close();
  std::_Exit(0);
}

void LIB_DB_Disconnect() {
  LIB_DB_CloseDrawingConnection();
  s_conn.reset();
  s_params.clear();
}

std::unique_ptr<Connection> LIB_DB_ExchangeConnection(std::unique_ptr<Connection> connection) {
  std::swap(s_conn, connection);
  return connection;
}

Connection *LIB_DB_Connection() {
  return s_conn.get();
}

// A transaction that cannot be begun (another workstation holds the write
// lock past the busy time-out) is a failure: the statements meant for it
// would each be stored at once.
int LIB_DB_BeginTrans() {
  const QString routine = QStringLiteral("LIB_DB_BeginTrans");
  if (!s_conn) return notConnected(ErrExecute, routine);
  if (!s_conn->begin()) return failWith(ErrExecute, routine);
  return 0;
}

// A commit that fails (a deferred constraint, a lost connection) has undone
// the transaction: it is reported as a failure, never as a save.
int LIB_DB_CommitTrans() {
  if (s_conn && !s_conn->commit())
    return failWith(ErrExecute, QStringLiteral("LIB_DB_CommitTrans"));
  return 0;
}

int LIB_DB_Rollback() {
  if (s_conn) s_conn->rollback();
  return 0;
}

DbLevel LIB_DB_BeginLevel() {
  const QString routine = QStringLiteral("LIB_DB_BeginTrans");
  LIB_DB_ClearError();
  if (!s_conn) {
    notConnected(ErrExecute, routine);
    return {};
  }
  const int depth = s_conn->beginLevel();
  if (depth == 0) {
    failWith(ErrExecute, routine);
    return {};
  }
  return {s_conn->transactionSerial(), depth};
}

int LIB_DB_CommitLevel(const DbLevel &level) {
  const QString routine = QStringLiteral("LIB_DB_CommitTrans");
  if (!s_conn) return notConnected(ErrExecute, routine);
  if (!s_conn->commitLevel(level.serial, level.depth)) return failWith(ErrExecute, routine);
  return 0;
}

void LIB_DB_RollbackLevel(const DbLevel &level) {
  if (s_conn) s_conn->rollbackLevel(level.serial, level.depth);
}

int LIB_DB_CommitLevelDeferred(const DbLevel &level) {
  if (!s_conn) return notConnected(ErrExecute, QStringLiteral("LIB_DB_CommitTrans"));
  const int committed = s_conn->commitLevelDeferred(level.serial, level.depth);
  if (committed < 0) return failWith(ErrExecute, QStringLiteral("LIB_DB_CommitTrans"));
  // A connection lost on the way stays in the last-error record: the
  // commit may have reached the server, which the caller must find out.
  if (committed == 0 && s_conn->lastError().connectionLost)
    failWith(ErrExecute, QStringLiteral("LIB_DB_CommitTrans"));
  else if (committed == 0)
    LIB_DB_ClearError();
  return committed;
}

int LIB_DB_CallProc(const QString &statement, int quoteMode) {
  const QString routine = QStringLiteral("LIB_DB_CallProc");
  LIB_DB_ClearError();
  QString s = statement.trimmed();
  const int blank = s.indexOf(QLatin1Char(' '));
  if (blank < 0)
    return failText(
        ErrExecute, 6550,
        QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00103: no argument list in \"%1\"")
            .arg(s),
        routine);
  // The usual call goes straight to its procedure; anything else is run as
  // the block it stands for.
  if (isProcedureName(QStringView(s).left(blank))) {
    if (!s_conn) return notConnected(ErrExecute, routine);
    DbStatement st = DbStatement::fromCallText(quoteMode == 1 ? strBlankEmptyLiterals(s) : s);
    if (runCall(st)) return 0;
    return failWith(ErrExecute, routine);
  }
  s = QStringLiteral("Begin ") + s.left(blank) + QLatin1Char('(') + s.mid(blank + 1).trimmed() +
      QStringLiteral("); end;");
  return executeStatement(s, quoteMode, routine);
}

namespace {
// The outcome of rows written in one statement: 0 written; otherwise made
// one by one the rows give the failure they meet, and after a lost
// transaction or connection nothing more can be written.
int rowsWritten(bool written) {
  if (written) return 0;
  if (s_conn->transactionLost() || s_conn->lastError().connectionLost)
    return failWith(ErrExecute, QStringLiteral("LIB_DB_CallProc"));
  LIB_DB_ClearError();
  return 1;
}
}  // namespace

int LIB_DB_CallProcRows(const QString &procedure, const QVector<QVector<QVariant>> &rows) {
  LIB_DB_ClearError();
  if (!s_conn || rows.isEmpty()) return 1;
  // A value no column holds as it is: the calls one by one refuse it.
  for (const auto &row : rows)
    for (const QVariant &v : row)
      if (v.typeId() == QMetaType::QString && !blnLiteralIsText(v.toString())) return 1;
  return rowsWritten(orvelt::suitedb::insertIndexRows(*s_conn, procedure, rows));
}

int LIB_DB_CallProcRows(const QString &procedure, const QVector<QVariant> &values, int width) {
  LIB_DB_ClearError();
  if (!s_conn || values.isEmpty()) return 1;
  for (const QVariant &v : values)
    if (v.typeId() == QMetaType::QString &&
        !strUnstorableText(*static_cast<const QString *>(v.constData())).isEmpty())
      return 1;
  return rowsWritten(orvelt::suitedb::insertIndexRows(*s_conn, procedure, values, width));
}

bool LIB_DB_DeferWrites() {
  return s_conn && s_conn->deferWrites();
}

bool LIB_DB_SendDeferred() {
  const bool sent = !s_conn || s_conn->sendDeferred();
  LIB_DB_ClearError();
  return sent;
}

int LIB_DB_CommitDeferred() {
  if (!s_conn) return 0;
  const int committed = s_conn->commitDeferred();
  if (committed < 0) return failWith(ErrExecute, QStringLiteral("LIB_DB_CommitTrans"));
  if (committed == 0) LIB_DB_ClearError();
  return committed;
}

void LIB_DB_DropDeferred() {
  if (s_conn) s_conn->dropDeferred();
  LIB_DB_ClearError();
}

bool blnLiteralIsText(const QString &text) {
  return strUnstorableText(text).isEmpty();
}

bool blnDbFailureIsRefusal() {
  if (!s_conn || s_conn->transactionLost() || s_conn->lastError().connectionLost) return false;
  switch (g_lngErrNo) {
    case 54:     // a lock not got
    case 60:     // a deadlock
    case 1013:   // cancelled
    case 1578:   // a damaged file
    case 1653:   // no space
    case 2091:   // the transaction undone at its commit
    case 3113:   // the connection lost
    case 3114:   //
    case 4030:   // no memory
    case 25402:  // the transaction undone before
    case 27041:  // a file that cannot be opened
    case 27072:  // an I/O error
      return false;
    default:
      return true;
  }
}

namespace {

// A value no column holds as it is (NUL, half of a surrogate pair) would be
// cut or changed on its way: the statement is refused before it runs.
bool refuseUnstorable(const DbStatement &statement, int kind, const QString &routine) {
  qsizetype which = -1;
  const QString cause = statement.unstorableText(&which);
  if (cause.isEmpty()) return false;
  failText(kind, 29275,
           QStringLiteral("ORA-29275: partial multibyte character\n(value %1 holds %2)")
               .arg(which + 1)
               .arg(cause),
           routine);
  return true;
}

}  // namespace

int LIB_DB_Run(DbStatement &statement, qint64 *affected) {
  const QString routine =
      statement.isCall() ? QStringLiteral("LIB_DB_CallProc") : QStringLiteral("LIB_DB_Execute");
  LIB_DB_ClearError();
  if (affected) *affected = 0;
  if (refuseUnstorable(statement, ErrExecute, routine)) {
    g_strSQL = statement.literalText();
    return -1;
  }
  if (s_conn && runStatement(statement, affected)) return 0;
  if (s_conn)
    failWith(ErrExecute, routine);
  else
    notConnected(ErrExecute, routine);
  g_strSQL = statement.literalText();
  return -1;
}

namespace {

// A statement's query read as texts; false with the last-error record
// filled and g_strSQL set to its literal text.
// The start of a select: the last error cleared; true, with the error
// filled and g_strSQL set, for a statement that cannot be sent.
bool selectRefused(const DbStatement &statement, const QString &routine) {
  LIB_DB_ClearError();
  if (!refuseUnstorable(statement, ErrSelect, routine)) return false;
  g_strSQL = statement.literalText();
  return true;
}

// A select that could not be sent or failed: the error filled, g_strSQL set.
void selectFailed(const DbStatement &statement, const QString &routine) {
  if (!s_conn)
    notConnected(ErrSelect, routine);
  else if (statement.isCall())
    failText(ErrSelect, 900, QStringLiteral("ORA-00900: invalid SQL statement"), routine);
  else
    failWith(ErrSelect, routine);
  g_strSQL = statement.literalText();
}

bool queryStatement(const DbStatement &statement, orvelt::db::TextColumns &texts) {
  const QString routine = QStringLiteral("LIB_DB_Select");
  if (selectRefused(statement, routine)) return false;
  if (s_conn && !statement.isCall() &&
      s_conn->queryTexts(statement.boundText(*s_conn), texts, boundValues(statement)))
    return true;
  selectFailed(statement, routine);
  return false;
}

}  // namespace

int LIB_DB_Select(const DbStatement &statement, typSelectResult &result) {
  return LIB_DB_SelectKeepingBlanks(statement, result, {});
}

int LIB_DB_SelectKeepingBlanks(const DbStatement &statement, typSelectResult &result,
                               const QVector<bool> &keepBlanks) {
  orvelt::db::TextColumns texts;
  if (!queryStatement(statement, texts)) return -1;
  toSelectResult(std::move(texts), result, keepBlanks);
  return 0;
}

int LIB_DB_SelectTexts(const DbStatement &statement, typSelectTexts &result,
                       const QVector<bool> &keepBlanks) {
  orvelt::db::TextColumns texts;
  if (!queryStatement(statement, texts)) return -1;
  toSelectTexts(std::move(texts), result, keepBlanks);
  return 0;
}

int DbRecordTexts::fieldCount() const {
  return int(m_columns->size());
}

// Each cell settles by the rule of settleTexts and numberText as it is
// read.
QString DbRecordTexts::text(int field, const QString *above) const {
  if (field < 0 || field >= m_columns->size()) return QString();
  switch (typeCode((*m_columns)[field].cls)) {
    case DbTypeText:
      return m_cells->text(field, above, !keepsBlanks(*m_keepBlanks, field));
    case DbTypeInteger:
    case DbTypeDouble:
      return numberText(numberCell(m_cells->text(field, nullptr, false)));
    default:
      return QString();
  }
}

int LIB_DB_SelectRecords(const DbStatement &statement, const QVector<bool> &keepBlanks,
                         const std::function<void(const DbRecordTexts &)> &take) {
  const QString routine = QStringLiteral("LIB_DB_Select");
  if (selectRefused(statement, routine)) return -1;
  QVector<orvelt::db::Column> columns;
  DbRecordTexts record;
  record.m_columns = &columns;
  record.m_keepBlanks = &keepBlanks;
  if (s_conn && !statement.isCall() &&
      s_conn->queryRows(statement.boundText(*s_conn), boundValues(statement), columns,
                        [&](const orvelt::db::RowCells &cells) {
                          record.m_cells = &cells;
                          take(record);
                        }))
    return 0;
  selectFailed(statement, routine);
  return -1;
}

int LIB_DB_SelectBytes(const DbStatement &statement, QByteArray &bytes, bool *found) {
  const QString routine = QStringLiteral("LIB_DB_Select");
  if (found) *found = false;
  bytes.clear();
  if (selectRefused(statement, routine)) return -1;
  orvelt::db::Rows rows;
  if (s_conn && !statement.isCall() &&
      s_conn->query(statement.boundText(*s_conn), rows, boundValues(statement))) {
    if (!rows.rows.isEmpty() && !rows.rows[0].isEmpty() && !rows.rows[0][0].isNull()) {
      const QVariant &v = rows.rows[0][0];
      // A text column (a picture stored by hand) reads as its UTF-8 bytes.
      bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
      if (found) *found = true;
    }
    return 0;
  }
  selectFailed(statement, routine);
  return -1;
}

int LIB_DB_Execute(const QString &statement, int quoteMode) {
  return executeStatement(statement, quoteMode, QStringLiteral("LIB_DB_Execute"));
}

int LIB_DB_Select(const QString &statement, typSelectResult &result) {
  return LIB_DB_SelectKeepingBlanks(statement, result, {});
}

int LIB_DB_SelectAtMost(const QString &statement, typSelectResult &result, int maxRecords) {
  QString inner = statement.trimmed();
  while (inner.endsWith(QLatin1Char(';'))) inner = inner.chopped(1).trimmed();
  // Joined, not arg()-chained: a "%1" in the statement's own literals is
  // the searched text, never a place for the limit.
  return LIB_DB_Select(QStringLiteral("SELECT * FROM (") + inner +
                           QStringLiteral(") first_rows LIMIT ") +
                           QString::number(std::max(0, maxRecords)),
                       result);
}

int LIB_DB_SelectKeepingBlanks(const QString &statement, typSelectResult &result,
                               const QVector<bool> &keepBlanks) {
  LIB_DB_ClearError();
  const QString routine = QStringLiteral("LIB_DB_Select");
  if (!s_conn) return notConnected(ErrSelect, routine);
  if (refuseUnstorableText(statement, ErrSelect, routine)) return -1;
  orvelt::db::TextColumns texts;
  if (!s_conn->queryTexts(statement, texts)) return failWith(ErrSelect, routine);
  toSelectResult(std::move(texts), result, keepBlanks);
  return 0;
}

int LIB_DB_SelectTexts(const QString &statement, typSelectTexts &result,
                       const QVector<bool> &keepBlanks) {
  LIB_DB_ClearError();
  const QString routine = QStringLiteral("LIB_DB_Select");
  if (!s_conn) return notConnected(ErrSelect, routine);
  if (refuseUnstorableText(statement, ErrSelect, routine)) return -1;
  orvelt::db::TextColumns texts;
  if (!s_conn->queryTexts(statement, texts)) return failWith(ErrSelect, routine);
  toSelectTexts(std::move(texts), result, keepBlanks);
  return 0;
}

int LIB_DB_SelectTextsReadOnly(const QString &statement, typSelectTexts &result) {
  LIB_DB_ClearError();
  const QString routine = QStringLiteral("LIB_DB_Select");
  if (!s_conn) return notConnected(ErrSelect, routine);
  if (refuseUnstorableText(statement, ErrSelect, routine)) return -1;
  orvelt::db::TextColumns texts;
  if (!s_conn->queryTextsReadOnly(statement, texts)) return failWith(ErrSelect, routine);
  toSelectTexts(std::move(texts), result, {});
  return 0;
}

TypedSelectEnd LIB_DB_SelectTyped(const QString &query, const typTypedSelect &how,
                                  typSelectTexts &result, QString *refusal) {
  LIB_DB_ClearError();
  result = {};
  refusal->clear();
  const QString routine = QStringLiteral("LIB_DB_Select");
  g_strSQL = query;
  if (!s_conn) {
    notConnected(ErrSelect, routine);
    return TypedSelectEnd::Failed;
  }
  orvelt::db::TypedReadRules rules;
  const int ready = orvelt::suitedb::intTypedReadRules(*s_conn, &rules, refusal);
  if (ready < 0) {
    failWith(ErrSelect, routine);
    return TypedSelectEnd::Failed;
  }
  if (ready > 0) return TypedSelectEnd::Refused;
  orvelt::db::Error error;
  auto reader = Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &error);
  if (!reader) {
    failText(ErrSelect, error.oraNo, error.text, routine);
    return TypedSelectEnd::Failed;
  }
  orvelt::db::TypedLimits limits;
  limits.timeoutMs = std::max(1, how.intTimeoutSeconds) * 1000;
  limits.maxRows = std::max(0, how.lngMaxRecords);
  limits.columns = how.intFieldCount;
  limits.textsOf = how.intTextField;
  limits.goOn = how.goOn;
  orvelt::db::TextColumns texts;
  switch (reader->queryTyped(query, rules, limits, texts)) {
    case orvelt::db::TypedEnd::Done:
      toSelectTexts(std::move(texts), result, {});
      return TypedSelectEnd::Done;
    case orvelt::db::TypedEnd::MoreRows:
      toSelectTexts(std::move(texts), result, {});
      return TypedSelectEnd::MoreRecords;
    case orvelt::db::TypedEnd::TimedOut:
      return TypedSelectEnd::TimedOut;
    case orvelt::db::TypedEnd::Cancelled:
      return TypedSelectEnd::Cancelled;
    case orvelt::db::TypedEnd::Failed:
      break;
  }
  const orvelt::db::Error e = reader->lastError();
  failText(ErrSelect, e.oraNo, e.text, routine);
  return TypedSelectEnd::Failed;
}

void LIB_DB_ClearError() {
  if (s_conn) s_conn->clearError();
  setServerError({}, 0);
  setError(ErrNone, 0, QString(), QString());
}

int LIB_ORA_GetErrorNo() {
  return s_lastServerErrNo == 0 ? -1 : s_lastServerErrNo;
}

void LIB_ORA_AddParam(const QString &name, const QVariant &value) {
  s_params[name.toUpper()] = value;
}

QVariant LIB_ORA_GetParamValue(const QString &name) {
  return s_params.value(name.toUpper());
}

void LIB_ORA_RemoveParam(const QString &name) {
  s_params.remove(name.toUpper());
}

int LIB_ORA_AlterParamValue(const QString &name, const QVariant &value) {
  const QString key = name.toUpper();
  if (!s_params.contains(key))
    return failText(ErrExecute, 1008,
                    QStringLiteral("ORA-01008: not all variables bound (%1)").arg(name),
                    QStringLiteral("LIB_ORA_AlterParamValue"));
  s_params[key] = value;
  return 0;
}

QString strSqlQuote(const QVariant &value) {
  if (value.isNull()) return QStringLiteral("''");
  QString s = value.toString();
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString strBlankEmptyLiterals(const QString &statement) {
  QString out;
  out.reserve(statement.size() + 8);
  const int n = statement.size();
  for (int i = 0; i < n; ++i) {
    if (statement.at(i) != QLatin1Char('\'')) {
      out += statement.at(i);
      continue;
    }
    // A literal runs to the first apostrophe that is not doubled.
    int j = i + 1;
    while (j < n) {
      if (statement.at(j) == QLatin1Char('\'')) {
        if (j + 1 < n && statement.at(j + 1) == QLatin1Char('\'')) {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    if (j == i + 1)
      out += QLatin1String("' '");
    else
      out += QStringView(statement).mid(i, qMin(j, n - 1) - i + 1);
    i = j;
  }
  return out;
}

bool blnIsUnicodeDb() {
  g_strSQL = QStringLiteral("select marc03 from marc_data LIMIT 1");
  return s_conn && probeUnicode(*s_conn) && g_blnUnicodeDb;
}

bool blnHasMarcSummaryCols() {
  g_strSQL = QStringLiteral("select * from marc LIMIT 1");
  return s_conn && probeSummary(*s_conn) && g_blnMarcSummaryCols;
}

int intGetIdxKeyLen() {
  return 60;
}

QString strSqlServerNow() {
  if (s_conn && s_conn->backend() == orvelt::db::Backend::PostgreSQL)
    return QStringLiteral("to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')");
  return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
}

QString strSqlForUpdate() {
  return s_conn && s_conn->backend() == orvelt::db::Backend::PostgreSQL
             ? QStringLiteral(" FOR UPDATE")
             : QString();
}

DbSharedState saveDbSharedState() {
  DbSharedState s;
  s.strSQL = g_strSQL;
  s.intDbRet = g_intDbRet;
  s.intErrKind = g_intErrKind;
  s.lngErrNo = g_lngErrNo;
  s.strErrText = g_strErrText;
  s.strErrRoutine = g_strErrRoutine;
  return s;
}

void restoreDbSharedState(const DbSharedState &s) {
  g_strSQL = s.strSQL;
  g_intDbRet = s.intDbRet;
  g_intErrKind = s.intErrKind;
  g_lngErrNo = s.lngErrNo;
  g_strErrText = s.strErrText;
  g_strErrRoutine = s.strErrRoutine;
  setServerError(s.strErrText, s.lngErrNo);
}
