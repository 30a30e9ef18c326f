// The PostgreSQL backend. Inside an open transaction every statement runs
// under a savepoint, so that a failed one undoes only itself, as callers
// written for Oracle expect; outside one each statement commits by itself.
//
// A round trip costs more than most of the statements: BEGIN and the
// savepoint commands wait and go in one pipeline with the next statement,
// writes deferred by the caller go together in one pipeline, and a
// statement is prepared only when its text comes a second time.

#include "platform/dbbackends_p.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <poll.h>

#include <cstring>
#include <utility>

#include <libpq-fe.h>

namespace orvelt::db::detail {
namespace {

// Type OIDs of pg_type.h.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kUnknown = 705, kBpchar = 1042, kVarchar = 1043, kNumeric = 1700,
              kChar = 18, kName = 19, kBytea = 17;

ColumnClass classOf(Oid t) {
  switch (t) {
    case kInt2:
    case kInt4:
    case kOid:
      return ColumnClass::Integer;
    case kInt8:
      return ColumnClass::Long;
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return ColumnClass::Double;
    case kText:
    case kVarchar:
    case kBpchar:
    case kUnknown:
    case kChar:
    case kName:
      return ColumnClass::Text;
    default:
      return ColumnClass::Other;
  }
}

QVector<Column> columnsOf(const PGresult *res) {
  QVector<Column> columns(PQnfields(res));
  for (int c = 0; c < columns.size(); ++c) {
    Column &col = columns[c];
    col.name = QString::fromUtf8(PQfname(res, c));
    const Oid t = PQftype(res, c);
    col.cls = classOf(t);
    const int mod = PQfmod(res, c);
    if ((t == kVarchar || t == kBpchar) && mod >= 4) col.declaredSize = mod - 4;
  }
  return columns;
}

QByteArray bytesOf(const PGresult *res, int r, int c) {
  size_t n = 0;
  unsigned char *b =
      PQunescapeBytea(reinterpret_cast<const unsigned char *>(PQgetvalue(res, r, c)), &n);
  QByteArray out(reinterpret_cast<const char *>(b), qsizetype(n));
  PQfreemem(b);
  return out;
}

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn *c) : m_conn(c) { m_owner = QString::fromUtf8(PQuser(c)).toUpper(); }
  ~PgConnection() override { PQfinish(m_conn); }

  Backend backend() const override { return Backend::PostgreSQL; }
  void *nativeHandle() const override { return m_conn; }

  bool query(const QString &sql, Rows &out, const QVector<QVariant> &params) override {
    if (m_deferring && !sendQueue()) return false;
    PGresult *res = run(sql, params);
    if (!res) return false;
    Rows rows;
    rows.columns = columnsOf(res);
    const int nf = PQnfields(res), nt = PQntuples(res);
    rows.rows.resize(nt);
    for (int r = 0; r < nt; ++r) {
      QVector<QVariant> &row = rows.rows[r];
      row.resize(nf);
      for (int c = 0; c < nf; ++c) {
        if (PQgetisnull(res, r, c)) continue;
        if (PQftype(res, c) == kBytea)
          row[c] = bytesOf(res, r, c);
        else
          row[c] = QString::fromUtf8(PQgetvalue(res, r, c), PQgetlength(res, r, c));
      }
    }
    PQclear(res);
    out = std::move(rows);
    return true;
  }

  bool queryTexts(const QString &sql, TextColumns &out, const QVector<QVariant> &params) override {
    if (m_deferring && !sendQueue()) return false;
    PGresult *res = run(sql, params);
    if (!res) return false;
    TextColumns t;
    t.columns = columnsOf(res);
    const int nf = PQnfields(res), nt = PQntuples(res);
    t.rowCount = nt;
    t.cells.resize(nf);
    for (int c = 0; c < nf; ++c) {
      QVector<QString> &col = t.cells[c];
      col.resize(nt);
      const bool bytea = PQftype(res, c) == kBytea;
      for (int r = 0; r < nt; ++r) {
        if (PQgetisnull(res, r, c)) continue;
        if (bytea) {
          // As query()'s bytes read as text; no bytes are an empty text.
          col[r] = QString::fromUtf8(bytesOf(res, r, c));
          if (col[r].isNull()) col[r] = QString(QLatin1StringView(""));
          continue;
        }
        const char *v = PQgetvalue(res, r, c);
        const int n = PQgetlength(res, r, c);
        if (r > 0 && !col[r - 1].isNull() && PQgetlength(res, r - 1, c) == n &&
            std::memcmp(PQgetvalue(res, r - 1, c), v, size_t(n)) == 0)
          col[r] = col[r - 1];
        else
          col[r] = QString::fromUtf8(v, n);
      }
    }
    PQclear(res);
    out = std::move(t);
    return true;
  }

  bool queryRows(const QString &sql, const QVector<QVariant> &params, QVector<Column> &columns,
                 const std::function<void(const RowCells &)> &row) override {
    if (m_deferring && !sendQueue()) return false;
    PGresult *res = run(sql, params);
    if (!res) return false;
    struct Cells final : RowCells {
      const PGresult *res = nullptr;
      int r = 0, count = 0;
      // The cell's length less its trailing blanks when trimmed.
      int length(int t, int c, bool trim) const {
        const char *v = PQgetvalue(res, t, c);
        int n = PQgetlength(res, t, c);
        if (trim)
          while (n > 0 && v[n - 1] == ' ') --n;
        return n;
      }
      QString text(int c, const QString *above, bool trimBlanks) const override {
        if (c < 0 || c >= count || PQgetisnull(res, r, c)) return QString();
        if (PQftype(res, c) == kBytea) {
          QString s = QString::fromUtf8(bytesOf(res, r, c));
          if (s.isNull()) s = QString(QLatin1StringView(""));
          qsizetype n = s.size();
          while (trimBlanks && n > 0 && s.at(n - 1) == u' ') --n;
          s.truncate(n);
          return s;
        }
        const char *v = PQgetvalue(res, r, c);
        const int n = length(r, c, trimBlanks);
        // The row before gave *above from its own bytes.
        if (above && !above->isNull() && r > 0 && !PQgetisnull(res, r - 1, c) &&
            length(r - 1, c, trimBlanks) == n &&
            std::memcmp(PQgetvalue(res, r - 1, c), v, size_t(n)) == 0)
          return *above;
        return n == 0 ? QString(QLatin1StringView("")) : QString::fromUtf8(v, n);
      }
    } cells;
    columns = columnsOf(res);
    cells.res = res;
    cells.count = PQnfields(res);
    const int nt = PQntuples(res);
    for (cells.r = 0; cells.r < nt; ++cells.r) row(cells);
    PQclear(res);
    return true;
  }

  bool execute(const QString &sql, const QVector<QVariant> &params, qint64 *affected) override {
    if (m_deferring) {
      if (!affected && m_inTransaction && !m_lost && preparable(sql)) {
        clearError();
        // After a failure of the queue the rest are run again anyway.
        if (!m_queueFailed) m_queue.push_back({sql, params});
        return true;
      }
      if (!sendQueue()) return false;
    }
    PGresult *res = run(sql, params);
    if (!res) return false;
    if (affected) *affected = QByteArray(PQcmdTuples(res)).toLongLong();
    PQclear(res);
    return true;
  }

  bool queryTextsReadOnly(const QString &sql, TextColumns &out) override {
    if (m_deferring && !sendQueue()) return false;
    clearError();
    if (refuseWhileLost()) return false;
    const bool own = !m_inTransaction;
    if (own && !begin()) return false;
    // The mode set in the savepoint itself, not in a statement's savepoint
    // of its own (which would take it back when released); the query's
    // statement savepoint inherits it and cannot switch it off.
    releaseStatementSavepoint();
    m_pending << QByteArrayLiteral("SAVEPOINT orvelt_read_only")
              << QByteArrayLiteral("SET LOCAL transaction_read_only = on");
    const bool ok = queryTexts(sql, out, {});
    const Error e = m_error;
    if (m_inTransaction && !m_lost) {
      releaseStatementSavepoint();
      m_pending << QByteArrayLiteral("ROLLBACK TO SAVEPOINT orvelt_read_only")
                << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_read_only");
    }
    if (own) rollback();
    m_error = e;
    return ok;
  }

  TypedEnd queryTyped(const QString &query, const TypedReadRules &rules, const TypedLimits &limits,
                      TextColumns &out) override;

  bool begin() override {
    clearError();
    if (refuseWhileLost()) return false;
    if (m_inTransaction) return true;
    m_pending << QByteArrayLiteral("BEGIN");
    startTransaction();
    m_savepointOpen = false;
    return true;
  }
  bool commit() override {
    // Writes that did not stand must not be committed without.
    if (m_deferring && !sendDeferred()) {
      const Error e = m_error;
      rollback();
      m_error = e;
      return false;
    }
    if (m_lost) return endLost(true);
    if (!m_inTransaction) return true;
    m_inTransaction = false;
    m_savepointOpen = false;
    if (beginStillPending()) {  // nothing ran
      m_pending.clear();
      return true;
    }
    return plain(takePending("COMMIT"));
  }
  bool rollback() override {
    stopDeferring();
    if (m_lost) return endLost(false);
    if (!m_inTransaction) return true;
    m_inTransaction = false;
    m_savepointOpen = false;
    if (beginStillPending()) {
      m_pending.clear();
      return true;
    }
    m_pending.clear();
    return plain("ROLLBACK");
  }

  // A level's savepoint commands wait and go with the next statement, as
  // BEGIN does: a level costs no round trip of its own. A deferral is
  // ended first, so that its own savepoint stays inside the level.
  bool savepoint(const QByteArray &name) override {
    if (m_deferring && !sendDeferred()) return false;
    releaseStatementSavepoint();
    m_pending << "SAVEPOINT " + name;
    return true;
  }
  bool releaseSavepoint(const QByteArray &name) override {
    if (m_deferring && !sendDeferred()) return false;
    releaseStatementSavepoint();
    m_pending << "RELEASE SAVEPOINT " + name;
    return true;
  }
  bool rollbackToSavepoint(const QByteArray &name) override {
    stopDeferring();
    m_savepointOpen = false;
    m_pending << "ROLLBACK TO SAVEPOINT " + name << "RELEASE SAVEPOINT " + name;
    return true;
  }

  bool createTransactionTable(const QString &name, const QString &columns) override {
    return execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2) ON COMMIT DELETE ROWS")
                       .arg(name, columns),
                   {}, nullptr);
  }

  bool atomic(const std::function<bool()> &body) override {
    if (m_deferring) {
      // Its body's statements run as they come, inside the deferred ones.
      if (!sendQueue()) return false;
      m_deferring = false;
      const bool ok = atomic(body);
      m_deferring = true;
      return ok;
    }
    clearError();
    if (refuseWhileLost()) return false;
    if (!m_inTransaction) {
      if (!begin()) return false;
      if (body()) return commit();
      const Error e = m_error;
      rollback();
      m_error = e;
      return false;
    }
    // The statement savepoints inside nest under this one; an open one
    // from before is released first, as it would be by the next statement.
    clearError();
    if (m_savepointOpen) m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_stmt");
    m_pending << QByteArrayLiteral("SAVEPOINT orvelt_proc");
    m_savepointOpen = false;
    const bool ok = body();
    if (!m_inTransaction) return false;  // the transaction was lost
    if (ok) {
      if (m_savepointOpen) m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_stmt");
      m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_proc");
      m_savepointOpen = false;
      return true;
    }
    m_savepointOpen = false;
    const Error e = m_error;
    plain(takePending("ROLLBACK TO SAVEPOINT orvelt_proc; RELEASE SAVEPOINT orvelt_proc"));
    m_error = e;
    return false;
  }

  bool deferWrites() override {
    if (!m_inTransaction || m_lost || m_deferring) return false;
    if (m_savepointOpen) m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_stmt");
    m_savepointOpen = false;
    m_pending << QByteArrayLiteral("SAVEPOINT orvelt_batch");
    m_deferring = true;
    m_queueFailed = false;
    return true;
  }
  bool sendDeferred() override {
    if (!m_deferring) return true;
    const bool ok = !m_queueFailed && m_inTransaction && !m_lost && sendQueue();
    endDeferring(ok);
    return ok;
  }
  bool deferring() const override { return m_deferring; }
  void dropDeferred() override {
    if (!m_deferring) return;
    m_queue.clear();
    endDeferring(false);
  }
  int commitDeferred() override {
    if (!m_deferring) return commit() ? 1 : -1;
    if (m_queueFailed || !m_inTransaction || m_lost) {
      endDeferring(false);
      return 0;
    }
    int failedAfter = -1;
    const bool ok = sendQueue(
        {QByteArrayLiteral("RELEASE SAVEPOINT orvelt_batch"), QByteArrayLiteral("COMMIT")},
        &failedAfter);
    if (ok || failedAfter >= 0) {
      // Committed, or the commit failed and the transaction is undone.
      stopDeferring();
      m_inTransaction = false;
      m_savepointOpen = false;
      return ok ? 1 : -1;
    }
    endDeferring(false);
    return 0;
  }

  int declaredSize(const QString &table, const QString &column) override {
    Rows r;
    if (!query(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                              "WHERE table_schema=current_schema() AND table_name=lower($1) "
                              "AND column_name=lower($2)"),
               r, {table, column}) ||
        r.rows.isEmpty() || r.rows[0][0].isNull())
      return -1;
    return r.rows[0][0].toInt();
  }

  bool tableExists(const QString &table) override {
    Rows r;
    return query(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                "table_schema=current_schema() AND table_name=lower($1)"),
                 r, {table}) &&
           !r.rows.isEmpty();
  }

 private:
  // The values as libpq takes them: texts in UTF-8 and bytes, each ended
  // by a NUL, one after another in one buffer.
  struct Params {
    QByteArray buffer;
    QVector<const char *> ptrs;
    QVector<int> lengths, formats;
  };
  static Params paramsOf(const QVector<QVariant> &params) {
    Params p;
    const qsizetype n = params.size();
    p.ptrs.resize(n);
    p.lengths.resize(n);
    p.formats.resize(n);
    if (n == 0) return p;
    // Values that are neither texts nor bytes, as texts.
    QVarLengthArray<QByteArray, 4> other;
    qsizetype need = 0;
    // A text variant is never null: it is told apart first.
    for (const QVariant &v : params) {
      if (v.typeId() == QMetaType::QString)
        need += 3 * static_cast<const QString *>(v.constData())->size() + 1;
      else if (v.isNull())
        continue;
      else if (v.typeId() == QMetaType::QByteArray)
        need += static_cast<const QByteArray *>(v.constData())->size() + 1;
      else if (v.typeId() == QMetaType::Bool)
        need += 2;
      else
        need += (other.emplace_back(v.toString().toUtf8())).size() + 1;
    }
    p.buffer.resize(need);
    char *const base = p.buffer.data();
    char *out = base;
    QVarLengthArray<qsizetype, 64> at(n);
    qsizetype others = 0;
    for (qsizetype i = 0; i < n; ++i) {
      const QVariant &v = params[i];
      const bool isText = v.typeId() == QMetaType::QString;
      at[i] = -1;
      if (!isText && v.isNull()) continue;
      at[i] = out - base;
      auto put = [&](const QByteArray &b) {
        std::memcpy(out, b.constData(), size_t(b.size()));
        out += b.size();
      };
      if (isText) {
        const QString &t = *static_cast<const QString *>(v.constData());
        // A lone half of a pair goes as toUtf8 writes it.
        if (char *end = appendUtf8(out, t))
          out = end;
        else
          put(t.toUtf8());
      } else if (v.typeId() == QMetaType::QByteArray) {
        put(*static_cast<const QByteArray *>(v.constData()));
        p.formats[i] = 1;
      } else if (v.typeId() == QMetaType::Bool) {
        *out++ = v.toBool() ? '1' : '0';
      } else {
        put(other[others++]);
      }
      p.lengths[i] = int(out - base - at[i]);
      *out++ = '\0';
    }
    for (qsizetype i = 0; i < n; ++i) p.ptrs[i] = at[i] < 0 ? nullptr : base + at[i];
    return p;
  }

  static bool preparable(const QString &sql) {
    const QString kw = leadingKeyword(sql);
    return kw == QLatin1String("SELECT") || kw == QLatin1String("INSERT") ||
           kw == QLatin1String("UPDATE") || kw == QLatin1String("DELETE") ||
           kw == QLatin1String("WITH") || kw == QLatin1String("VALUES");
  }

  // The name a text runs under: its prepared statement's, or empty to run
  // it unprepared; *prepare when it is to be prepared first (the second
  // time it comes).
  QByteArray nameFor(const QString &sql, bool *prepare) {
    *prepare = false;
    QByteArray name = m_prepared.value(sql);
    if (!name.isEmpty()) return name;
    const size_t key = qHash(sql);
    if (!m_seen.contains(key)) {
      if (m_seen.size() >= 4096) m_seen.clear();
      m_seen.insert(key);
      return {};
    }
    if (m_prepared.size() >= 256) {
      m_pending << QByteArrayLiteral("DEALLOCATE ALL");
      m_prepared.clear();
    }
    *prepare = true;
    return "orvelt_" + QByteArray::number(++m_nextPrepared);
  }

  // Sends the queued writes, with the waiting commands before them and the
  // commands of after behind them, in one pipeline. When a write fails, the
  // transaction goes back to the savepoint of deferWrites() and every later
  // call fails until the deferral ends; when one of after fails (the
  // writes stood), *failedAfter gets its index and the transaction is
  // ended, undone.
  bool sendQueue(const QList<QByteArray> &after = {}, int *failedAfter = nullptr) {
    if (m_queueFailed) {
      m_error = m_queueError;
      return false;
    }
    if (m_queue.isEmpty() && after.isEmpty()) return true;
    const QVector<Queued> queue = std::exchange(m_queue, {});
    if (PQstatus(m_conn) != CONNECTION_OK) {
      lost();
      return queueFailed();
    }
    // Names first: a DEALLOCATE ALL they need goes before everything.
    if (m_prepared.size() + queue.size() >= 256) {
      m_pending << QByteArrayLiteral("DEALLOCATE ALL");
      m_prepared.clear();
    }
    struct Send {
      QByteArray text, name;
      bool prepare = false;
      Params params;
    };
    QVector<Send> sends(queue.size());
    QHash<QString, QByteArray> named;  // prepared in this pipeline
    for (qsizetype i = 0; i < queue.size(); ++i) {
      Send &out = sends[i];
      out.text = queue[i].sql.toUtf8();
      out.params = paramsOf(queue[i].params);
      const auto again = named.constFind(queue[i].sql);
      if (again != named.cend()) {
        out.name = *again;
        continue;
      }
      out.name = nameFor(queue[i].sql, &out.prepare);
      if (out.prepare) named.insert(queue[i].sql, out.name);
    }
    const QList<QByteArray> pending = std::exchange(m_pending, {});
    if (PQenterPipelineMode(m_conn) != 1) {
      m_error.text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
      lost();
      return queueFailed();
    }
    for (const QByteArray &c : pending)
      PQsendQueryParams(m_conn, c.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    int commands = int(pending.size());
    for (const Send &q : sends) {
      const int n = int(q.params.ptrs.size());
      if (q.prepare) {
        PQsendPrepare(m_conn, q.name.constData(), q.text.constData(), n, nullptr);
        ++commands;
      }
      if (q.name.isEmpty())
        PQsendQueryParams(m_conn, q.text.constData(), n, nullptr, q.params.ptrs.constData(),
                          q.params.lengths.constData(), q.params.formats.constData(), 0);
      else
        PQsendQueryPrepared(m_conn, q.name.constData(), n, q.params.ptrs.constData(),
                            q.params.lengths.constData(), q.params.formats.constData(), 0);
      ++commands;
    }
    const int afterAt = commands;
    for (const QByteArray &c : after)
      PQsendQueryParams(m_conn, c.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    commands += int(after.size());
    if (PQpipelineSync(m_conn) != 1) {
      PQexitPipelineMode(m_conn);
      lost();
      return queueFailed();
    }
    // Each command's result in the order sent; a prepare that went through
    // is kept even when a later statement fails.
    QVector<bool> ok(commands, false);
    PGresult *error = nullptr;
    int errorAt = -1;
    int got = 0;
    for (; got < commands; ++got) {
      PGresult *r = PQgetResult(m_conn);
      if (!r) break;
      while (PGresult *extra = PQgetResult(m_conn)) PQclear(extra);
      const ExecStatusType st = PQresultStatus(r);
      ok[got] = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
      if (!ok[got] && st != PGRES_PIPELINE_ABORTED && !error) {
        error = r;
        errorAt = got;
      } else {
        PQclear(r);
      }
    }
    endPipeline();
    int at = int(pending.size());
    for (const Send &q : sends) {
      if (q.prepare) {
        if (ok[at]) m_prepared.insert(QString::fromUtf8(q.text), q.name);
        ++at;
      }
      ++at;
    }
    if (!error && got == commands) return true;
    if (!error) {
      lost();
      return queueFailed();
    }
    m_error = mapError(error);
    PQclear(error);
    if (PQstatus(m_conn) != CONNECTION_OK) {
      lost();
      return queueFailed();
    }
    m_savepointOpen = false;
    if (errorAt >= afterAt) {
      if (failedAfter) *failedAfter = errorAt - afterAt;
      if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) PQclear(PQexec(m_conn, "ROLLBACK"));
      return queueFailed();
    }
    // Back to where the deferral began; without that savepoint (a command
    // before it failed) the transaction cannot go on.
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
      PGresult *back = PQexec(m_conn, "ROLLBACK TO SAVEPOINT orvelt_batch");
      const bool back_ok = PQresultStatus(back) == PGRES_COMMAND_OK;
      PQclear(back);
      if (!back_ok) {
        PQclear(PQexec(m_conn, "ROLLBACK"));
        if (m_inTransaction) loseTransaction();
      }
    }
    return queueFailed();
  }
  bool queueFailed() {
    m_queueFailed = true;
    m_queueError = m_error;
    return false;
  }

  // Ends the deferral: the savepoint released, with what was done since it
  // (kept) or after going back to it.
  void endDeferring(bool kept) {
    const bool failed = m_queueFailed;
    stopDeferring();
    if (!m_inTransaction || m_lost) return;
    if (!m_pending.isEmpty() && m_pending.back() == "SAVEPOINT orvelt_batch") {
      m_pending.removeLast();  // nothing was sent
      return;
    }
    if (!kept && !failed) m_pending << QByteArrayLiteral("ROLLBACK TO SAVEPOINT orvelt_batch");
    m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_batch");
    m_savepointOpen = false;
  }
  void stopDeferring() {
    m_deferring = false;
    m_queueFailed = false;
    m_queue.clear();
  }

  // Runs one statement (with a statement savepoint inside a transaction);
  // returns the result, or null with the error set.
  PGresult *run(const QString &sql, const QVector<QVariant> &params) {
    clearError();
    if (refuseWhileLost()) return nullptr;
    if (PQstatus(m_conn) != CONNECTION_OK) {
      lost();
      return nullptr;
    }
    if (m_inTransaction) {
      if (m_savepointOpen) m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_stmt");
      m_pending << QByteArrayLiteral("SAVEPOINT orvelt_stmt");
      m_savepointOpen = true;
    }
    const QByteArray text = sql.toUtf8();
    const Params p = paramsOf(params);
    const auto &ptrs = p.ptrs;
    const auto &lengths = p.lengths;
    const auto &formats = p.formats;
    if (!preparable(sql)) {
      // Scripts and commands go by the simple protocol, which takes several
      // statements but no pipeline.
      if (!m_pending.isEmpty() && !plain(takePending())) return nullptr;
      PGresult *res = params.isEmpty() ? PQexec(m_conn, text.constData())
                                       : PQexecParams(m_conn, text.constData(), int(params.size()),
                                                      nullptr, ptrs.constData(),
                                                      lengths.constData(), formats.constData(), 0);
      return checked(res);
    }
    bool prepare = false;
    const QByteArray name = nameFor(sql, &prepare);
    const int n = int(params.size());
    if (m_pending.isEmpty()) {
      if (prepare) {
        PGresult *p = PQprepare(m_conn, name.constData(), text.constData(), n, nullptr);
        if (PQresultStatus(p) != PGRES_COMMAND_OK) return failed(p);
        PQclear(p);
        m_prepared.insert(sql, name);
      }
      return checked(name.isEmpty()
                         ? PQexecParams(m_conn, text.constData(), n, nullptr, ptrs.constData(),
                                        lengths.constData(), formats.constData(), 0)
                         : PQexecPrepared(m_conn, name.constData(), n, ptrs.constData(),
                                          lengths.constData(), formats.constData(), 0));
    }
    // The waiting commands, the statement and a sync in one round trip.
    const QList<QByteArray> pending = std::exchange(m_pending, {});
    if (PQenterPipelineMode(m_conn) != 1) {
      m_error.text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
      lost();
      return nullptr;
    }
    for (const QByteArray &c : pending)
      PQsendQueryParams(m_conn, c.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (prepare) PQsendPrepare(m_conn, name.constData(), text.constData(), n, nullptr);
    if (name.isEmpty())
      PQsendQueryParams(m_conn, text.constData(), n, nullptr, ptrs.constData(), lengths.constData(),
                        formats.constData(), 0);
    else
      PQsendQueryPrepared(m_conn, name.constData(), n, ptrs.constData(), lengths.constData(),
                          formats.constData(), 0);
    if (PQpipelineSync(m_conn) != 1) {
      lost();
      return nullptr;
    }
    const int commands = int(pending.size()) + (prepare ? 1 : 0) + 1;
    PGresult *error = nullptr;
    PGresult *result = nullptr;
    bool prepared = false;
    for (int i = 0; i < commands; ++i) {
      PGresult *r = PQgetResult(m_conn);
      if (!r) break;
      while (PGresult *extra = PQgetResult(m_conn)) PQclear(extra);  // up to the command's end
      const ExecStatusType st = PQresultStatus(r);
      const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
      if (prepare && i == commands - 2) prepared = ok;
      if (i == commands - 1 && ok) {
        result = r;
      } else if (!ok && st != PGRES_PIPELINE_ABORTED && !error) {
        error = r;
      } else {
        PQclear(r);
      }
    }
    endPipeline();
    if (prepared) m_prepared.insert(sql, name);
    if (result) {
      if (error) PQclear(error);
      return result;
    }
    if (!error) {
      lost();
      return nullptr;
    }
    return failed(error);
  }

  PGresult *checked(PGresult *res) {
    const ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) return failed(res);
    return res;
  }

  // The waiting commands as one text, then the given one.
  QByteArray takePending(const char *last = nullptr) {
    QByteArray text = m_pending.join("; ");
    m_pending.clear();
    if (last) text += text.isEmpty() ? QByteArray(last) : "; " + QByteArray(last);
    return text;
  }

  void releaseStatementSavepoint() {
    if (m_savepointOpen) m_pending << QByteArrayLiteral("RELEASE SAVEPOINT orvelt_stmt");
    m_savepointOpen = false;
  }

  bool beginStillPending() const { return !m_pending.isEmpty() && m_pending.front() == "BEGIN"; }

  PGresult *failed(PGresult *res) {
    m_error = mapError(res);
    PQclear(res);
    if (PQstatus(m_conn) != CONNECTION_OK) {
      lost();
      return nullptr;
    }
    if (m_inTransaction && m_savepointOpen && PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
      PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT orvelt_stmt"));
    }
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
      // A transaction that cannot go on is undone; the caller's is gone.
      PQclear(PQexec(m_conn, "ROLLBACK"));
      m_savepointOpen = false;
      if (m_inTransaction) loseTransaction();
    }
    return nullptr;
  }

  // Reads what is left up to the sync's own result, which ends the
  // pipeline, and leaves pipeline mode.
  void endPipeline() {
    while (PGresult *r = PQgetResult(m_conn)) {
      const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
    PQexitPipelineMode(m_conn);
  }

  void lost() {
    m_error.oraNo = 3113;
    m_error.text = oraLostConnection() + QStringLiteral("\n(") +
                   QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() + QLatin1Char(')');
    m_error.connectionLost = true;
    if (m_inTransaction) loseTransaction();
    m_savepointOpen = false;
    m_pending.clear();
    m_prepared.clear();
    m_queue.clear();
  }

  bool plain(const QByteArray &sql) {
    PGresult *res = PQexec(m_conn, sql.constData());
    const ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      PQclear(res);
      return true;
    }
    m_error = mapError(res);
    PQclear(res);
    if (PQstatus(m_conn) != CONNECTION_OK) lost();
    return false;
  }

  Error mapError(const PGresult *res);

  PGconn *m_conn;
  bool m_savepointOpen = false;
  QHash<QString, QByteArray> m_prepared;
  QSet<size_t> m_seen;          // texts run once, unprepared
  QList<QByteArray> m_pending;  // commands that go with the next statement
  int m_nextPrepared = 0;
  // Writes deferred by the caller (deferWrites), waiting to be sent.
  struct Queued {
    QString sql;
    QVector<QVariant> params;
  };
  bool m_deferring = false;
  bool m_queueFailed = false;
  Error m_queueError;
  QVector<Queued> m_queue;
};

// The grace past the statement's own time-out after which the client asks
// for the cancel itself (a server that no longer answers).
constexpr int kTypedGraceMs = 2000;
constexpr int kTypedPollMs = 50;

QByteArray quotedIdentifier(PGconn *c, const QString &name) {
  const QByteArray raw = name.toUtf8();
  char *q = PQescapeIdentifier(c, raw.constData(), size_t(raw.size()));
  if (!q) return {};
  QByteArray out(q);
  PQfreemem(q);
  return out;
}

TypedEnd PgConnection::queryTyped(const QString &query, const TypedReadRules &rules,
                                  const TypedLimits &limits, TextColumns &out) {
  clearError();
  out = {};
  if (refuseWhileLost()) return TypedEnd::Failed;
  if (m_inTransaction || PQstatus(m_conn) != CONNECTION_OK || rules.role.isEmpty() ||
      rules.runner.isEmpty()) {
    m_error = {1031, oraText(1031, QStringLiteral("insufficient privileges"))};
    return TypedEnd::Failed;
  }
  // A transaction of its own that cannot write, as the role, bounded in
  // time and in the locks it may wait for; rolled back whatever happens.
  const QByteArray ms = QByteArray::number(qMax(1, limits.timeoutMs));
  if (!plain("BEGIN READ ONLY; SET LOCAL ROLE " + quotedIdentifier(m_conn, rules.role) +
             "; SET LOCAL statement_timeout = " + ms + "; SET LOCAL lock_timeout = " + ms))
    return TypedEnd::Failed;
  struct End {
    PGconn *c;
    ~End() {
      if (PQtransactionStatus(c) != PQTRANS_IDLE) PQclear(PQexec(c, "ROLLBACK"));
    }
  } end{m_conn};

  // Its columns first, described and not run: the runner is told how many
  // there are, and a query of another width runs not at all.
  const QByteArray text = query.toUtf8();
  const QByteArray wrapped = "SELECT * FROM (\n" + text + "\n) ws_typed";
  PGresult *prepared = PQprepare(m_conn, "", wrapped.constData(), 0, nullptr);
  if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
    failed(prepared);
    return TypedEnd::Failed;
  }
  PQclear(prepared);
  PGresult *described = PQdescribePrepared(m_conn, "");
  if (PQresultStatus(described) != PGRES_COMMAND_OK) {
    failed(described);
    return TypedEnd::Failed;
  }
  out.columns = columnsOf(described);
  PQclear(described);
  const int n = int(out.columns.size());
  out.cells.resize(n);
  if (n == 0 || (limits.columns > 0 && n != limits.columns)) return TypedEnd::Done;

  // The runner sends the one column wanted, or all of them; the rows of
  // a million-row result are stored by it before the first is sent, so
  // what is not read is not stored or sent either.
  const bool one = limits.textsOf >= 0 && limits.textsOf < n;
  const int first = one ? limits.textsOf : 0, sent = one ? 1 : n;
  QByteArray call = "SELECT * FROM " + rules.runner.toUtf8() + "($1, $2, $3, $4) AS ws_rows(";
  for (int c = 1; c <= sent; ++c) call += (c > 1 ? ", c" : "c") + QByteArray::number(c) + " text";
  call += ")";
  const QByteArray columns = QByteArray::number(n);
  const QByteArray wanted = QByteArray::number(one ? first + 1 : 0);
  const QByteArray rows = QByteArray::number(qint64(limits.maxRows) + 1);
  const char *values[] = {text.constData(), columns.constData(), wanted.constData(),
                          rows.constData()};
  if (PQsendQueryParams(m_conn, call.constData(), 4, nullptr, values, nullptr, nullptr, 0) != 1) {
    lost();
    return TypedEnd::Failed;
  }
  // The message loop runs while the server works; Cancel, or a server past
  // its time-out, sends the cancel request.
  QElapsedTimer clock;
  clock.start();
  TypedEnd stop = TypedEnd::Done;
  const int socket = PQsocket(m_conn);
  for (;;) {
    if (PQconsumeInput(m_conn) != 1) {
      lost();
      return TypedEnd::Failed;
    }
    if (!PQisBusy(m_conn)) break;
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, kTypedPollMs);
    if (stop != TypedEnd::Done) continue;
    if (limits.goOn && !limits.goOn())
      stop = TypedEnd::Cancelled;
    else if (clock.elapsed() > qint64(limits.timeoutMs) + kTypedGraceMs)
      stop = TypedEnd::TimedOut;
    if (stop != TypedEnd::Done) {
      char why[256];
      if (PGcancel *cancel = PQgetCancel(m_conn)) {
        PQcancel(cancel, why, int(sizeof why));
        PQfreeCancel(cancel);
      }
    }
  }
  PGresult *res = PQgetResult(m_conn);
  while (PGresult *extra = PQgetResult(m_conn)) PQclear(extra);
  if (PQresultStatus(res) != PGRES_TUPLES_OK) {
    const QByteArray state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    if (state == "57014") {  // the statement's time-out, or our cancel
      PQclear(res);
      out = {};
      return stop == TypedEnd::Done ? TypedEnd::TimedOut : stop;
    }
    failed(res);
    out = {};
    return TypedEnd::Failed;
  }
  if (stop != TypedEnd::Done) {  // asked to stop as the rows came
    PQclear(res);
    out = {};
    return stop;
  }
  const int got = PQntuples(res);
  const int kept = qMin(got, limits.maxRows);
  out.rowCount = kept;
  for (int c = 0; c < sent; ++c) {
    QVector<QString> &col = out.cells[first + c];
    col.resize(kept);
    for (int r = 0; r < kept; ++r) {
      if (PQgetisnull(res, r, c)) continue;
      const char *v = PQgetvalue(res, r, c);
      const int len = PQgetlength(res, r, c);
      if (r > 0 && !col[r - 1].isNull() && PQgetlength(res, r - 1, c) == len &&
          std::memcmp(PQgetvalue(res, r - 1, c), v, size_t(len)) == 0)
        col[r] = col[r - 1];
      else
        col[r] = QString::fromUtf8(v, len);
    }
  }
  PQclear(res);
  return got > limits.maxRows ? TypedEnd::MoreRows : TypedEnd::Done;
}

Error PgConnection::mapError(const PGresult *res) {
  Error e;
  const QString state =
      QString::fromLatin1(res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr);
  const QString constraint =
      QString::fromUtf8(res ? PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME) : nullptr);
  QString message =
      QString::fromUtf8(res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
  if (message.isEmpty()) message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
  const QString native = QStringLiteral("\n(PostgreSQL %1: %2)").arg(state, message);
  auto set = [&](int no, const QString &text) {
    e.oraNo = no;
    e.text = text + native;
  };
  if (state == QLatin1String("23505")) {
    set(1, oraUnique(m_owner, constraint));
  } else if (state == QLatin1String("23503")) {
    if (message.startsWith(QLatin1String("update or delete")))
      set(2292, oraChildFound(m_owner, constraint));
    else
      set(2291, oraParentMissing(m_owner, constraint));
  } else if (state == QLatin1String("23502")) {
    const QString table = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_TABLE_NAME)).toUpper();
    const QString column =
        QString::fromUtf8(PQresultErrorField(res, PG_DIAG_COLUMN_NAME)).toUpper();
    set(1400, oraText(1400, QStringLiteral("cannot insert NULL into (\"%1\".\"%2\".\"%3\")")
                                .arg(m_owner, table, column)));
  } else if (state == QLatin1String("23514")) {
    set(2290, oraText(2290, QStringLiteral("check constraint (%1.%2) violated")
                                .arg(m_owner, constraint.toUpper())));
  } else if (state == QLatin1String("55P03")) {
    set(54, oraText(54, QStringLiteral(
                            "resource busy and acquire with NOWAIT specified or timeout expired")));
  } else if (state == QLatin1String("40P01")) {
    set(60, oraText(60, QStringLiteral("deadlock detected while waiting for resource")));
  } else if (state.startsWith(QLatin1String("53"))) {
    set(1653, oraTablespaceFull(QStringLiteral("table")));
  } else if (state.startsWith(QLatin1String("58"))) {
    set(27072, oraText(27072, QStringLiteral("File I/O error")));
  } else if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
    set(3113, oraLostConnection());
    e.connectionLost = true;
  } else if (state == QLatin1String("42P01")) {
    set(942, oraText(942, QStringLiteral("table or view does not exist")));
  } else if (state == QLatin1String("42703") || state == QLatin1String("42883")) {
    set(904, oraText(904, QStringLiteral("invalid identifier")));
  } else if (state == QLatin1String("42601")) {
    set(900, oraText(900, QStringLiteral("invalid SQL statement")));
  } else if (state == QLatin1String("22001")) {
    set(12899, oraText(12899, QStringLiteral("value too large for column")));
  } else if (state == QLatin1String("22P02") || state == QLatin1String("22003")) {
    set(1722, oraText(1722, QStringLiteral("invalid number")));
  } else if (state == QLatin1String("22025")) {
    set(30186, oraText(30186, QStringLiteral("'\\' must be followed by four hexadecimal "
                                             "characters or another '\\'")));
  } else if (state == QLatin1String("42501")) {
    set(1031, oraText(1031, QStringLiteral("insufficient privileges")));
  } else if (state == QLatin1String("57014")) {
    set(1013, oraText(1013, QStringLiteral("user requested cancel of current operation")));
  } else {
    e.oraNo = -1;
    e.text = QStringLiteral("PostgreSQL error %1: %2").arg(state, message);
  }
  return e;
}

}  // namespace

std::unique_ptr<Connection> openPostgres(const QString &conninfo, const QString &user,
                                         const QString &password, Error *error) {
  const QByteArray info = conninfo.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
  QVector<const char *> keys{"dbname", "client_encoding", "application_name"};
  QVector<const char *> vals{info.constData(), "UTF8", "orvelt"};
  if (!user.isEmpty()) {
    keys << "user";
    vals << u.constData();
  }
  if (!password.isEmpty()) {
    keys << "password";
    vals << p.constData();
  }
  keys << nullptr;
  vals << nullptr;
  PGconn *c = PQconnectdbParams(keys.constData(), vals.constData(), 1);
  if (PQstatus(c) != CONNECTION_OK) {
    error->oraNo = 12154;
    // libpq's message names the host and user, never the password.
    error->text = oraText(12154, QStringLiteral("could not connect: ") +
                                     QString::fromUtf8(PQerrorMessage(c)).trimmed());
    PQfinish(c);
    return nullptr;
  }
  PGresult *r = PQexec(c, "SET standard_conforming_strings=on; SET datestyle='ISO, YMD'");
  PQclear(r);
  return std::make_unique<PgConnection>(c);
}

}  // namespace orvelt::db::detail
