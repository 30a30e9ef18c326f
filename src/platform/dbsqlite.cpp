// The SQLite backend: one database file, opened with foreign keys on,
// case-sensitive LIKE, WAL and a busy timeout, and the Oracle functions the
// callers' statements use registered on the connection.

#include "platform/dbbackends_p.h"
#include "platform/gbk.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace orvelt::db::detail {
namespace {

// --- SQL functions ---------------------------------------------------------

QString argText(sqlite3_value *v) {
  const auto *p = reinterpret_cast<const char16_t *>(sqlite3_value_text16(v));
  const int bytes = sqlite3_value_bytes16(v);
  return p ? QString(reinterpret_cast<const QChar *>(p), bytes / 2) : QString();
}

// The longest text a column of the suite holds (VARCHAR(4000)), in
// characters: the most the functions of our own make or take to grow.
constexpr qsizetype kLongestText = 4000;

void resultText(sqlite3_context *ctx, const QString &s) {
  sqlite3_result_text64(ctx, reinterpret_cast<const char *>(s.utf16()),
                        sqlite3_uint64(s.size()) * 2, SQLITE_TRANSIENT, SQLITE_UTF16);
}

// A function of ours as SQLite calls it: no C++ exception may cross SQLite,
// which would leave the statement and its locks half done.
template <void (*F)(sqlite3_context *, int, sqlite3_value **)>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  try {
    F(ctx, argc, argv);
  } catch (const std::bad_alloc &) {
    sqlite3_result_error_nomem(ctx);
  } catch (...) {
    sqlite3_result_error(ctx, "internal error in a function of the program", -1);
  }
}

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

constexpr char kUnistrError[] =
    "ORA-30186: '\\' must be followed by four hexadecimal characters or another '\\'";

// unistr('\4E2D\0041'): backslash and four hex digits per UTF-16 unit, "\\"
// for a backslash; anything else stands for itself, as in Oracle.
void fnUnistr(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const QString in = argText(argv[0]);
  QString out;
  out.reserve(in.size() / 5 + 1);
  for (int i = 0; i < in.size(); ++i) {
    if (in.at(i) != QLatin1Char('\\')) {
      out += in.at(i);
      continue;
    }
    if (i + 1 < in.size() && in.at(i + 1) == QLatin1Char('\\')) {
      out += QLatin1Char('\\');
      ++i;
      continue;
    }
    int unit = 0;
    bool ok = i + 4 < in.size();
    for (int k = 1; ok && k <= 4; ++k) {
      const int d = hexDigit(in.at(i + k));
      ok = d >= 0;
      unit = unit * 16 + d;
    }
    if (!ok) {
      sqlite3_result_error(ctx, kUnistrError, -1);
      return;
    }
    out += QChar(char16_t(unit));
    i += 4;
  }
  resultText(ctx, out);
}

// dump(x[, fmt]): Oracle's reply for UTF-16 storage, "Typ=1 Len=n: b,b,..."
// with each byte in lower-case hex (fmt 16) or decimal, unpadded; "NULL"
// for null and for the empty text, which Oracle stores as null.
void fnDump(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  const int base = argc > 1 && sqlite3_value_int(argv[1]) == 16 ? 16 : 10;
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return resultText(ctx, QStringLiteral("NULL"));
  if (sqlite3_value_bytes16(argv[0]) / 2 > kLongestText) return sqlite3_result_error_toobig(ctx);
  const QString in = argText(argv[0]);
  if (in.isEmpty()) return resultText(ctx, QStringLiteral("NULL"));
  QString out = QStringLiteral("Typ=1 Len=%1: ").arg(in.size() * 2);
  out.reserve(out.size() + in.size() * 6);
  for (int i = 0; i < in.size(); ++i) {
    const char16_t u = in.at(i).unicode();
    if (i) out += QLatin1Char(',');
    out += QString::number(u >> 8, base);
    out += QLatin1Char(',');
    out += QString::number(u & 0xff, base);
  }
  resultText(ctx, out);
}

void fnNvl(sqlite3_context *ctx, int, sqlite3_value **argv) {
  sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// lpad/rpad(text, n[, fill]) in characters, cutting when longer, as Oracle;
// n above the longest text a column holds is refused.
void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  if (n > kLongestText) return sqlite3_result_error_toobig(ctx);
  const QString in = argText(argv[0]);
  const QString fill = argc > 2 ? argText(argv[2]) : QStringLiteral(" ");
  if (n <= 0 || fill.isEmpty()) return sqlite3_result_null(ctx);
  if (in.size() >= n) return resultText(ctx, in.left(n));
  const qsizetype missing = n - in.size();
  QString padding = fill.repeated((missing + fill.size() - 1) / fill.size());
  padding.truncate(missing);
  resultText(ctx, left ? padding + in : in + padding);
}
void fnLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  pad(ctx, argc, argv, true);
}
void fnRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  pad(ctx, argc, argv, false);
}

// gbk_cut(text, n): the text cut to at most n GBK bytes on a character
// boundary, as the client cuts; null stays null.
void fnGbkCut(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, gbk::cut(argText(argv[0]), sqlite3_value_int(argv[1])));
}

// The functions of our own, each with its numbers of arguments.
struct OwnFunction {
  const char *name;
  int args;
  int encoding;
  void (*fn)(sqlite3_context *, int, sqlite3_value **);
};
const OwnFunction kOwnFunctions[] = {
    {"unistr", 1, SQLITE_UTF16, guarded<fnUnistr>}, {"dump", 1, SQLITE_UTF16, guarded<fnDump>},
    {"dump", 2, SQLITE_UTF16, guarded<fnDump>},     {"nvl", 2, SQLITE_UTF8, guarded<fnNvl>},
    {"lpad", 2, SQLITE_UTF16, guarded<fnLpad>},     {"lpad", 3, SQLITE_UTF16, guarded<fnLpad>},
    {"rpad", 2, SQLITE_UTF16, guarded<fnRpad>},     {"rpad", 3, SQLITE_UTF16, guarded<fnRpad>},
    {"gbk_cut", 2, SQLITE_UTF16, guarded<fnGbkCut>},
};

void registerFunctions(sqlite3 *db) {
  for (const OwnFunction &f : kOwnFunctions)
    sqlite3_create_function(db, f.name, f.args, f.encoding | SQLITE_DETERMINISTIC, nullptr, f.fn,
                            nullptr, nullptr);
}

// --- declared types --------------------------------------------------------

ColumnClass classOfDecl(const QString &decl) {
  const QString d = decl.toUpper();
  if (d.isEmpty()) return ColumnClass::Other;
  if (d.startsWith(QLatin1String("BIGINT"))) return ColumnClass::Long;
  if (d.contains(QLatin1String("INT"))) return ColumnClass::Integer;
  if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) ||
      d.contains(QLatin1String("CLOB")))
    return ColumnClass::Text;
  if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
      d.contains(QLatin1String("DOUB")) || d.startsWith(QLatin1String("NUMERIC")) ||
      d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("NUMBER")))
    return ColumnClass::Double;
  return ColumnClass::Other;  // DATE, TIMESTAMP, BLOB, ...
}

int sizeOfDecl(const QString &decl) {
  static const QRegularExpression re(QStringLiteral("CHAR[^(]*\\(\\s*(\\d+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(decl);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The log is SQLite's own. SQLite copies it back into the database file
// once it holds a thousand pages, passively: it copies what no reader
// still needs, never waits, and lets the next writer start the log afresh
// once all of it is copied. With two workstations writing all the while
// the log is never found free and grows without end (past 2 GB in a
// minute), and the two copies keep each other from finishing. So past
// kLogBound frames a committer no longer copies passively: it copies it
// all, waiting for the others (the busy time-out), and truncates it, and
// whoever finds another at that copy leaves it to them. While that copy
// waits for the writers, they could go on filling the log: a transaction
// that would begin with the log past kHoldBackAt waits for the copy first.
constexpr int kCopyAt = 1000;                     // SQLite's own default
constexpr int kLogBound = 4000;                   // frames of 4 KB: some 16 MB
constexpr qint64 kHoldBackAt = 20 * 1024 * 1024;  // bytes of the log's file

int boundLog(void *, sqlite3 *db, const char *schema, int frames) {
  if (frames >= kLogBound)
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  else if (frames >= kCopyAt)
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3 *db, const QString &user) : m_db(db) {
    m_owner = user.isEmpty() ? QStringLiteral("ORVELT") : user.toUpper();
    const char *file = sqlite3_db_filename(db, "main");
    if (file && *file) m_logFile = QByteArray(file) + "-wal";
    sqlite3_wal_hook(m_db, &boundLog, nullptr);
  }
  ~SqliteConnection() override {
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    for (sqlite3_stmt *s : std::as_const(m_cache)) sqlite3_finalize(s);
    for (sqlite3_stmt *s : std::as_const(m_commands)) sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
  }

  Backend backend() const override { return Backend::SQLite; }
  void *nativeHandle() const override { return m_db; }

  // UTF-8 that SQLite gives unchanged in UTF-16, so that Qt may convert it:
  // valid, with no leading byte-order mark (fromUtf8 drops it, SQLite keeps
  // it) and no U+FFFE or U+FFFF (SQLite makes them U+FFFD).
  static bool convertsAsStored(const char *u8, int bytes) {
    const auto *b = reinterpret_cast<const unsigned char *>(u8);
    if (!QByteArrayView(u8, bytes).isValidUtf8()) return false;
    if (bytes >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return false;
    for (int i = 0; i + 2 < bytes; ++i)
      if (b[i] == 0xEF && b[i + 1] == 0xBF && (b[i + 2] & 0xFE) == 0xBE) return false;
    return true;
  }

  // A cell's text. Plain ASCII, the most of a catalogue's cells, is read as
  // it is stored, and so is UTF-8 that converts as SQLite would convert it;
  // anything else as SQLite gives it in UTF-16, which also settles what
  // invalid bytes become. When the text is that of *same (the cell above),
  // *same is shared instead of made again.
  static bool isAscii(const char *u8, int bytes) {
    int i = 0;
    for (; i + 8 <= bytes; i += 8) {
      quint64 word;
      std::memcpy(&word, u8 + i, 8);
      if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < bytes; ++i)
      if (static_cast<unsigned char>(u8[i]) >= 0x80) return false;
    return true;
  }

  // With trim, the text's trailing blanks are left out.
  static QString columnText(sqlite3_value *v, const QString *same = nullptr, bool trim = false) {
    const auto *u8 = reinterpret_cast<const char *>(sqlite3_value_text(v));
    int bytes = sqlite3_value_bytes(v);
    // A blank byte in UTF-8 is a blank letter, never part of another.
    if (trim)
      while (bytes > 0 && u8[bytes - 1] == ' ') --bytes;
    const bool ascii = isAscii(u8, bytes);
    const bool compare = same && !same->isNull();
    // Texts that differ mostly differ in their last letter (numbers counted
    // up), which is looked at first.
    const auto lastMatches = [&] {
      const uchar last = static_cast<uchar>(u8[bytes - 1]);
      return last >= 0x80 || (!same->isEmpty() && same->back() == QLatin1Char(char(last)));
    };
    if (ascii && bytes > 0) {
      const QLatin1StringView text(u8, bytes);
      if (compare && same->size() == bytes && lastMatches() && *same == text) return *same;
      return QString(text);
    }
    if (bytes > 0 && convertsAsStored(u8, bytes)) {
      if (compare && lastMatches() && QAnyStringView::equal(QUtf8StringView(u8, bytes), *same))
        return *same;
      return QString::fromUtf8(u8, bytes);
    }
    const auto *p = reinterpret_cast<const QChar *>(sqlite3_value_text16(v));
    qsizetype n = sqlite3_value_bytes16(v) / 2;
    if (trim)
      while (n > 0 && p[n - 1] == u' ') --n;
    const QStringView text(p, n);
    if (compare && p && *same == text) return *same;
    return QString(p, n);
  }

  // A blob's bytes read as text, as query() gives them; no bytes are an
  // empty text.
  static QString blobText(sqlite3_value *v) {
    QString s =
        QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    if (s.isNull()) s = QString(QLatin1StringView(""));
    return s;
  }

  bool query(const QString &sql, Rows &out, const QVector<QVariant> &params) override {
    Rows rows;
    const bool ok = scan(
        sql, params, rows.columns,
        [&] { rows.rows.push_back(QVector<QVariant>(rows.columns.size())); },
        [&](int c, sqlite3_value *v, int type) {
          QVariant &cell = rows.rows.back()[c];
          if (type == SQLITE_BLOB)
            cell = QByteArray(static_cast<const char *>(sqlite3_value_blob(v)),
                              sqlite3_value_bytes(v));
          else
            cell = columnText(v);
        });
    if (!ok) return false;
    out = std::move(rows);
    return true;
  }

  bool queryTexts(const QString &sql, TextColumns &out, const QVector<QVariant> &params) override {
    TextColumns t;
    QVector<QString> *cols = nullptr;  // t.cells, made at the first row
    const bool ok = scan(
        sql, params, t.columns,
        [&] {
          if (!cols) {
            t.cells.resize(t.columns.size());
            cols = t.cells.data();
          }
          for (qsizetype c = 0; c < t.columns.size(); ++c) cols[c].emplace_back();
          ++t.rowCount;
        },
        [&](int c, sqlite3_value *v, int type) {
          QString *col = cols[c].data();
          QString &cell = col[t.rowCount - 1];
          if (type == SQLITE_BLOB) {
            cell = blobText(v);
          } else {
            cell = columnText(v, t.rowCount > 1 ? &col[t.rowCount - 2] : nullptr);
          }
        });
    if (!ok) return false;
    t.cells.resize(t.columns.size());
    out = std::move(t);
    return true;
  }

  bool queryRows(const QString &sql, const QVector<QVariant> &params, QVector<Column> &columns,
                 const std::function<void(const RowCells &)> &row) override {
    struct Cells final : RowCells {
      sqlite3_stmt *st = nullptr;
      int count = 0;
      QString text(int c, const QString *above, bool trimBlanks) const override {
        if (c < 0 || c >= count) return QString();
        sqlite3_value *v = sqlite3_column_value(st, c);
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_NULL) return QString();
        if (t != SQLITE_BLOB) return columnText(v, above, trimBlanks);
        QString s = blobText(v);
        if (trimBlanks) {
          qsizetype n = s.size();
          while (n > 0 && s.at(n - 1) == u' ') --n;
          s.truncate(n);
        }
        return s;
      }
    } cells;
    return scanRows(sql, params, columns, [&](sqlite3_stmt *st, int count) {
      cells.st = st;
      cells.count = count;
      row(cells);
    });
  }

  bool queryTextsReadOnly(const QString &sql, TextColumns &out) override {
    clearError();
    if (refuseWhileLost()) return false;
    if (!plain("PRAGMA query_only = ON")) return false;
    const bool ok = queryTexts(sql, out, {});
    const Error e = m_error;
    // The switch is the connection's: it goes back whatever the query did.
    const bool back = plain("PRAGMA query_only = OFF");
    if (!ok) m_error = e;
    return ok && back;
  }

  TypedEnd queryTyped(const QString &query, const TypedReadRules &rules, const TypedLimits &limits,
                      TextColumns &out) override;

  bool execute(const QString &sql, const QVector<QVariant> &params, qint64 *affected) override {
    clearError();
    if (refuseWhileLost()) return false;
    const QString kw = leadingKeyword(sql);
    if (kw == QLatin1String("CREATE") || kw == QLatin1String("ALTER") ||
        kw == QLatin1String("DROP"))
      m_uniqueNames.clear();
    if (params.isEmpty() && sql.count(QLatin1Char(';')) > 0) return executeScript(sql, affected);
    const Statement stmt = prepare(sql);
    sqlite3_stmt *st = stmt.st;
    if (!st) return false;
    const Unbind unbind(st, params);
    if (!bind(st, params)) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(sql, st);
    sqlite3_reset(st);
    if (affected) *affected = sqlite3_changes64(m_db);
    syncTransactionState();
    return true;
  }

  bool begin() override {
    if (refuseWhileLost()) return false;
    if (m_inTransaction) return true;
    holdBackWhileLogIsFull();
    if (!command("BEGIN IMMEDIATE")) return false;
    startTransaction();
    return true;
  }
  bool commit() override {
    if (m_lost) {
      clearTransactionTables();
      return endLost(true);
    }
    if (!m_inTransaction) return true;
    if (sqlite3_get_autocommit(m_db)) {
      loseTransaction();
      clearTransactionTables();
      return endLost(true);
    }
    m_inTransaction = false;
    // Emptied inside the transaction, so a commit that fails keeps the rows
    // its rollback then removes.
    if (!clearTransactionTables()) {
      const Error e = m_error;
      plain("ROLLBACK");
      m_error = e;
      return false;
    }
    if (command("COMMIT")) return true;
    // The commit's own failure is the one to report.
    const Error e = m_error;
    if (!sqlite3_get_autocommit(m_db)) plain("ROLLBACK");
    m_error = e;
    return false;
  }
  bool rollback() override {
    if (m_lost) {
      clearTransactionTables();
      return endLost(false);
    }
    if (!m_inTransaction) return true;
    m_inTransaction = false;
    if (sqlite3_get_autocommit(m_db)) return true;
    const bool ok = command("ROLLBACK");
    // Rows written outside any transaction go too.
    clearTransactionTables();
    return ok;
  }

  bool savepoint(const QByteArray &name) override {
    return command(QByteArray("SAVEPOINT " + name).constData());
  }
  bool releaseSavepoint(const QByteArray &name) override {
    const bool ok = command(QByteArray("RELEASE SAVEPOINT " + name).constData());
    syncTransactionState();
    return ok;
  }
  bool rollbackToSavepoint(const QByteArray &name) override {
    // SQLite may have undone the whole transaction by itself before.
    syncTransactionState();
    if (m_lost) return true;
    const bool ok = command(QByteArray("ROLLBACK TO SAVEPOINT " + name).constData()) &&
                    command(QByteArray("RELEASE SAVEPOINT " + name).constData());
    syncTransactionState();
    return ok;
  }

  bool createTransactionTable(const QString &name, const QString &columns) override {
    clearError();
    if (!plain(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(name, columns)))
      return false;
    m_uniqueNames.clear();
    const QByteArray clear = QStringLiteral("DELETE FROM temp.%1").arg(name).toUtf8();
    if (!m_clearTables.contains(clear)) m_clearTables << clear;
    return true;
  }

  bool atomic(const std::function<bool()> &body) override {
    if (refuseWhileLost()) return false;
    if (!m_inTransaction) {
      if (!begin()) return false;
      if (body()) {
        if (commit()) return true;
        return false;
      }
      const Error e = m_error;
      rollback();
      m_error = e;
      return false;
    }
    if (!command("SAVEPOINT orvelt_proc")) return false;
    if (body()) return command("RELEASE SAVEPOINT orvelt_proc");
    const Error e = m_error;
    if (!sqlite3_get_autocommit(m_db))
      plain("ROLLBACK TO SAVEPOINT orvelt_proc; RELEASE SAVEPOINT orvelt_proc");
    syncTransactionState();
    m_error = e;
    return false;
  }

  int declaredSize(const QString &table, const QString &column) override {
    Rows r;
    if (!query(QStringLiteral("SELECT type FROM pragma_table_info(?1) WHERE upper(name)=upper(?2)"),
               r, {table.toLower(), column}) ||
        r.rows.isEmpty())
      return -1;
    return sizeOfDecl(r.rows[0][0].toString());
  }

  bool tableExists(const QString &table) override {
    Rows r;
    return query(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') "
                                "AND lower(name)=lower(?1)"),
                 r, {table}) &&
           !r.rows.isEmpty();
  }

 private:
  // Runs a query: newRow() before each row, then cell(column, value, type)
  // for each of its cells that is not NULL. A column with no declared
  // type takes its class from its first value, Text when it has none.
  template <class NewRow, class Cell>
  bool scan(const QString &sql, const QVector<QVariant> &params, QVector<Column> &columns,
            NewRow &&newRow, Cell &&cell) {
    return scanWith(sql, params, columns, newRow, cell, nullptr);
  }
  // The same with row(statement, columns) after each row in place of the
  // cells, which it reads itself.
  template <class Row>
  bool scanRows(const QString &sql, const QVector<QVariant> &params, QVector<Column> &columns,
                Row &&row) {
    const auto none = [](auto &&...) {};
    return scanWith(sql, params, columns, none, none, row);
  }
  template <class NewRow, class Cell, class Row>
  bool scanWith(const QString &sql, const QVector<QVariant> &params, QVector<Column> &columns,
                NewRow &&newRow, Cell &&cell, Row &&row) {
    constexpr bool rowWise = !std::is_same_v<std::decay_t<Row>, std::nullptr_t>;
    clearError();
    if (refuseWhileLost()) return false;
    const Statement stmt = prepare(sql);
    sqlite3_stmt *st = stmt.st;
    if (!st) return false;
    const Unbind unbind(st, params);
    if (!bind(st, params)) return false;
    const int n = sqlite3_column_count(st);
    columns = QVector<Column>(n);
    QVector<bool> typed(n, false);
    for (int c = 0; c < n; ++c) {
      columns[c].name = QString::fromUtf8(sqlite3_column_name(st, c));
      const char *decl = sqlite3_column_decltype(st, c);
      if (decl) {
        const QString d = QString::fromUtf8(decl);
        columns[c].cls = classOfDecl(d);
        columns[c].declaredSize = sizeOfDecl(d);
        typed[c] = true;
      }
    }
    int rc;
    [[maybe_unused]] int untyped = int(std::count(typed.cbegin(), typed.cend(), false));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if constexpr (rowWise) {
        for (int c = 0; untyped > 0 && c < n; ++c) {
          if (typed[c]) continue;
          const int t = sqlite3_column_type(st, c);
          if (t == SQLITE_NULL) continue;
          columns[c].cls = classOfValue(t);
          typed[c] = true;
          --untyped;
        }
        row(st, n);
        continue;
      }
      newRow();
      for (int c = 0; c < n; ++c) {
        // Each cell is looked up once and read through its value: the
        // column functions would look it up again for each call, with the
        // locking a connection shared between threads needs, and this one
        // never is (it is opened without SQLite's mutex).
        sqlite3_value *v = sqlite3_column_value(st, c);
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_NULL) continue;
        if (!typed[c]) {
          columns[c].cls = classOfValue(t);
          typed[c] = true;
        }
        cell(c, v, t);
      }
    }
    if (rc != SQLITE_DONE) return fail(sql, st);
    for (int c = 0; c < n; ++c)
      if (!typed[c]) columns[c].cls = ColumnClass::Text;
    sqlite3_reset(st);
    return true;
  }

  static ColumnClass classOfValue(int type) {
    return type == SQLITE_INTEGER ? ColumnClass::Long
           : type == SQLITE_FLOAT ? ColumnClass::Double
           : type == SQLITE_TEXT  ? ColumnClass::Text
                                  : ColumnClass::Other;
  }

  // A prepared statement; one seen for the first time is not kept.
  struct Statement {
    sqlite3_stmt *st = nullptr;
    bool owned = false;
    Statement() = default;
    Statement(sqlite3_stmt *s, bool o) : st(s), owned(o) {}
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() {
      if (owned) sqlite3_finalize(st);
    }
  };

  // Statements with literals in them come once and would push the repeated
  // ones out of the cache: only a text seen before is kept.
  Statement prepare(const QString &sql) {
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
      sqlite3_reset(*it);
      return {*it, false};
    }
    const size_t key = qHash(sql);
    const bool keep = m_seen.contains(key);
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                           keep ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr) != SQLITE_OK) {
      fail(sql, nullptr);
      sqlite3_finalize(st);
      return {};
    }
    if (!st) {  // only blanks or comments
      m_error.oraNo = 900;
      m_error.text = oraText(900, QStringLiteral("invalid SQL statement"));
      return {};
    }
    if (!keep) {
      if (m_seen.size() >= 4096) m_seen.clear();
      m_seen.insert(key);
      return {st, true};
    }
    if (m_cache.size() >= 256) {
      for (sqlite3_stmt *s : std::as_const(m_cache)) sqlite3_finalize(s);
      m_cache.clear();
    }
    m_cache.insert(sql, st);
    return {st, false};
  }

  // Texts are bound in place from one buffer of the connection, which the
  // next bind may move. A statement reads them only while it steps, inside
  // the call that bound them; when that call ends it gives them up, so that
  // no kept statement points into the buffer afterwards.
  struct Unbind {
    Unbind(sqlite3_stmt *statement, const QVector<QVariant> &params)
        : st(statement), any(!params.isEmpty()) {}
    ~Unbind() {
      if (any) sqlite3_clear_bindings(st);
    }
    Unbind(const Unbind &) = delete;
    Unbind &operator=(const Unbind &) = delete;
    sqlite3_stmt *st;
    bool any;
  };

  // A kept statement holds no values from its last run (Unbind); those
  // not given are NULL.
  bool bind(sqlite3_stmt *st, const QVector<QVariant> &params) {
    qsizetype need = 0;
    for (const QVariant &v : params)
      if (v.typeId() == QMetaType::QString)
        need += 3 * static_cast<const QString *>(v.constData())->size();
    if (m_texts.size() < need) m_texts.resize(need);
    char *out = m_texts.data();
    for (int i = 0; i < params.size(); ++i) {
      const QVariant &v = params[i];
      int rc;
      // A text variant is never null: it is told apart first.
      if (v.typeId() == QMetaType::QString) {
        const QString &s = *static_cast<const QString *>(v.constData());
        // The database holds UTF-8. A lone surrogate goes as UTF-16 so
        // that it comes back as it went.
        if (char *end = appendUtf8(out, s)) {
          rc = sqlite3_bind_text(st, i + 1, out, int(end - out), SQLITE_STATIC);
          out = end;
        } else {
          rc = sqlite3_bind_text16(st, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
      } else if (v.isNull()) {
        rc = sqlite3_bind_null(st, i + 1);
      } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
      } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                 v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool) {
        rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
      } else if (v.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(st, i + 1, v.toDouble());
      } else {
        const QString s = v.toString();
        if (!QStringView(s).isValidUtf16()) {
          rc = sqlite3_bind_text16(st, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        } else {
          const QByteArray u = s.toUtf8();
          rc = sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
      }
      if (rc != SQLITE_OK) {
        m_error.oraNo = 1008;
        m_error.text = oraText(1008, QStringLiteral("not all variables bound"));
        return false;
      }
    }
    return true;
  }

  bool executeScript(const QString &sql, qint64 *affected) {
    m_uniqueNames.clear();  // a script may change the schema anywhere
    const QByteArray utf8 = sql.toUtf8();
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    qint64 total = 0;
    while (p < end) {
      sqlite3_stmt *st = nullptr;
      const char *tail = nullptr;
      if (sqlite3_prepare_v2(m_db, p, int(end - p), &st, &tail) != SQLITE_OK) {
        sqlite3_finalize(st);
        return fail(QString::fromUtf8(p, int(end - p)), nullptr);
      }
      p = tail;
      if (!st) continue;
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        const bool r = fail(sql, st);
        sqlite3_finalize(st);
        return r;
      }
      total += sqlite3_changes64(m_db);
      sqlite3_finalize(st);
    }
    if (affected) *affected = total;
    syncTransactionState();
    return true;
  }

  bool clearTransactionTables() {
    for (const QByteArray &sql : std::as_const(m_clearTables))
      if (!command(sql.constData())) return false;
    return true;
  }

  // A fixed command of one statement, prepared once for the connection: a
  // save begins and commits twice and empties the transaction tables.
  bool command(const char *sql) {
    const QByteArray key = QByteArray::fromRawData(sql, qsizetype(qstrlen(sql)));
    auto it = m_commands.find(key);
    if (it == m_commands.end()) {
      sqlite3_stmt *st = nullptr;
      if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK ||
          !st) {
        sqlite3_finalize(st);
        fail(QString::fromLatin1(sql), nullptr);
        return false;
      }
      it = m_commands.insert(QByteArray(sql), st);
    }
    sqlite3_stmt *st = *it;
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail(QString::fromLatin1(sql), st);
    sqlite3_reset(st);
    return true;
  }

  bool plain(const QString &sql) { return plain(sql.toUtf8().constData()); }
  bool plain(const char *sql) {
    char *msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    sqlite3_free(msg);
    fail(QString::fromLatin1(sql), nullptr);
    return false;
  }

  // Waits, at most as long as for a lock, until a log past kHoldBackAt is
  // copied back and started afresh (by this connection or another's).
  void holdBackWhileLogIsFull() {
    struct stat st {};
    if (m_logFile.isEmpty() || ::stat(m_logFile.constData(), &st) != 0 || st.st_size < kHoldBackAt)
      return;
    for (int waited = 0; waited < 10000; waited += 2) {
      if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
              SQLITE_OK ||
          ::stat(m_logFile.constData(), &st) != 0 || st.st_size < kHoldBackAt)
        return;
      sqlite3_sleep(2);
    }
  }

  // SQLite undoes a whole transaction by itself after some failures (full
  // disk, I/O, a lock it could not get); the callers' transaction is gone then.
  void syncTransactionState() {
    if (m_inTransaction && sqlite3_get_autocommit(m_db)) loseTransaction();
  }

  bool fail(const QString &sql, sqlite3_stmt *st) {
    const int ext = sqlite3_extended_errcode(m_db);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (st) sqlite3_reset(st);
    m_error = mapError(ext, msg, sql);
    syncTransactionState();
    return false;
  }

  Error mapError(int ext, const QString &msg, const QString &sql);
  QString uniqueConstraintName(const QString &msg);
  QString lookUpUniqueConstraint(const QString &msg);
  QString foreignKeyName(const QString &sql, bool *childFound);

  sqlite3 *m_db;
  QByteArray m_logFile;  // empty for a database in memory
  QHash<QString, sqlite3_stmt *> m_cache;
  QHash<QByteArray, sqlite3_stmt *> m_commands;  // see command()
  QByteArray m_texts;                            // the texts last bound
  QSet<size_t> m_seen;
  QHash<QString, QString> m_uniqueNames;
  // Deletes of the transaction tables, run as every transaction ends.
  QVector<QByteArray> m_clearTables;
};

// The constraint names SQLite leaves out of its texts come from the schema:
// "CONSTRAINT name PRIMARY KEY|UNIQUE (cols)" in the table's definition, or a
// unique index over the same columns.
QString SqliteConnection::uniqueConstraintName(const QString &msg) {
  // Refused duplicates are routine (index rows): the schema is read once
  // per message until the schema changes.
  const auto known = m_uniqueNames.constFind(msg);
  if (known != m_uniqueNames.cend()) return *known;
  const QString name = lookUpUniqueConstraint(msg);
  if (m_uniqueNames.size() >= 256) m_uniqueNames.clear();
  m_uniqueNames.insert(msg, name);
  return name;
}

QString SqliteConnection::lookUpUniqueConstraint(const QString &msg) {
  // "UNIQUE constraint failed: t.a, t.b"
  const int colon = msg.indexOf(QLatin1Char(':'));
  if (colon < 0) return {};
  QString table;
  QStringList cols;
  for (const QString &part : msg.mid(colon + 1).split(QLatin1Char(','))) {
    const QString p = part.trimmed();
    const int dot = p.indexOf(QLatin1Char('.'));
    if (dot < 0) continue;
    table = p.left(dot);
    cols << p.mid(dot + 1).toLower();
  }
  if (table.isEmpty()) return {};
  std::sort(cols.begin(), cols.end());
  const Error saved = m_error;
  Rows r;
  QString found;
  if (query(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='table' AND name=?1"), r,
            {table}) &&
      !r.rows.isEmpty()) {
    static const QRegularExpression re(
        QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+(?:PRIMARY\\s+KEY|UNIQUE)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = re.globalMatch(r.rows[0][0].toString());
    while (it.hasNext() && found.isEmpty()) {
      const auto m = it.next();
      QStringList c;
      for (const QString &x : m.captured(2).split(QLatin1Char(','))) c << x.trimmed().toLower();
      std::sort(c.begin(), c.end());
      if (c == cols) found = m.captured(1);
    }
  }
  if (found.isEmpty() &&
      query(QStringLiteral(
                "SELECT il.name, group_concat(lower(ii.name)) FROM pragma_index_list(?1) il, "
                "pragma_index_info(il.name) ii WHERE il.\"unique\"=1 GROUP BY il.name"),
            r, {table})) {
    for (const auto &row : r.rows) {
      QStringList c = row[1].toString().split(QLatin1Char(','));
      std::sort(c.begin(), c.end());
      if (c == cols) {
        found = row[0].toString();
        break;
      }
    }
  }
  m_error = saved;
  return found;
}

// SQLite names no foreign key either. A failing DELETE or UPDATE of a parent
// is "child record found" on the first constraint that still has children;
// a failing INSERT or UPDATE of a child is "parent key not found" on its
// table's first constraint.
QString SqliteConnection::foreignKeyName(const QString &sql, bool *childFound) {
  const QString kw = leadingKeyword(sql);
  static const QRegularExpression target(
      QStringLiteral("^\\s*(?:DELETE\\s+FROM|UPDATE|INSERT\\s+INTO|INSERT\\s+OR\\s+\\w+\\s+INTO)"
                     "\\s+\"?(\\w+)"),
      QRegularExpression::CaseInsensitiveOption);
  const QString table = target.match(sql).captured(1).toLower();
  *childFound = kw == QLatin1String("DELETE");
  if (table.isEmpty()) return {};
  const Error saved = m_error;
  static const QRegularExpression fk(
      QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)\\s*REFERENCES\\s+\"?("
                     "\\w+)\"?\\s*\\(([^)]*)\\)"),
      QRegularExpression::CaseInsensitiveOption);
  QString found;
  Rows r;
  if (kw == QLatin1String("DELETE") || kw == QLatin1String("UPDATE")) {
    if (query(QStringLiteral(
                  "SELECT name, sql FROM sqlite_schema WHERE type='table' AND sql IS NOT NULL"),
              r, {})) {
      for (const auto &row : r.rows) {
        auto it = fk.globalMatch(row[1].toString());
        while (it.hasNext() && found.isEmpty()) {
          const auto m = it.next();
          if (m.captured(3).toLower() != table) continue;
          const QStringList cc = m.captured(2).split(QLatin1Char(','));
          const QStringList pc = m.captured(4).split(QLatin1Char(','));
          QStringList on;
          for (int i = 0; i < cc.size() && i < pc.size(); ++i)
            on << QStringLiteral("c.%1=p.%2").arg(cc[i].trimmed(), pc[i].trimmed());
          Rows hit;
          if (query(QStringLiteral(
                        "SELECT 1 FROM %1 c WHERE EXISTS (SELECT 1 FROM %2 p WHERE %3) LIMIT 1")
                        .arg(row[0].toString(), table, on.join(QLatin1String(" AND "))),
                    hit, {}) &&
              !hit.rows.isEmpty()) {
            found = m.captured(1);
            *childFound = true;
          }
        }
        if (!found.isEmpty()) break;
      }
    }
  }
  if (found.isEmpty() && kw != QLatin1String("DELETE") &&
      query(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type='table' AND name=?1"), r,
            {table}) &&
      !r.rows.isEmpty()) {
    const auto m = fk.match(r.rows[0][0].toString());
    if (m.hasMatch()) {
      found = m.captured(1);
      *childFound = false;
    }
  }
  m_error = saved;
  return found;
}

Error SqliteConnection::mapError(int ext, const QString &msg, const QString &sql) {
  Error e;
  const QString native = QStringLiteral("\n(SQLite %1: %2)").arg(ext).arg(msg);
  auto set = [&](int no, const QString &text) {
    e.oraNo = no;
    e.text = text + native;
  };
  // Raised as Oracle's own error by unistr, a function of ours.
  if ((ext & 0xff) == SQLITE_ERROR && msg.startsWith(QLatin1String(kUnistrError))) {
    e.oraNo = 30186;
    e.text = msg;
    return e;
  }
  switch (ext) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE: {
      const QString name = uniqueConstraintName(msg);
      set(1, oraUnique(m_owner, name.isEmpty() ? QStringLiteral("SYS_UNIQUE") : name));
      return e;
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY: {
      bool child = false;
      const QString name = foreignKeyName(sql, &child);
      const QString n = name.isEmpty() ? QStringLiteral("SYS_FK") : name;
      set(child ? 2292 : 2291, child ? oraChildFound(m_owner, n) : oraParentMissing(m_owner, n));
      return e;
    }
    case SQLITE_CONSTRAINT_NOTNULL: {
      const QString col = msg.mid(msg.indexOf(QLatin1Char(':')) + 1).trimmed().toUpper();
      set(1400,
          oraText(1400, QStringLiteral("cannot insert NULL into (\"%1\".%2)").arg(m_owner, col)));
      return e;
    }
    case SQLITE_CONSTRAINT_CHECK: {
      const QString name = msg.mid(msg.indexOf(QLatin1Char(':')) + 1).trimmed().toUpper();
      set(2290,
          oraText(2290, QStringLiteral("check constraint (%1.%2) violated").arg(m_owner, name)));
      return e;
    }
    default:
      break;
  }
  switch (ext & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      set(54,
          oraText(54, QStringLiteral(
                          "resource busy and acquire with NOWAIT specified or timeout expired")));
      return e;
    case SQLITE_FULL:
      set(1653, oraTablespaceFull(QStringLiteral("table")));
      return e;
    case SQLITE_INTERRUPT:
      set(1013, oraText(1013, QStringLiteral("user requested cancel of current operation")));
      return e;
    case SQLITE_IOERR:
      if (ext == SQLITE_IOERR_WRITE || ext == SQLITE_IOERR_FSYNC) {
        set(1653, oraTablespaceFull(QStringLiteral("table")));
        return e;
      }
      set(27072, oraText(27072, QStringLiteral("File I/O error")));
      return e;
    case SQLITE_NOMEM:
      set(4030, oraText(4030, QStringLiteral("out of process memory")));
      return e;
    case SQLITE_AUTH:
      set(1031, oraText(1031, QStringLiteral("insufficient privileges")));
      return e;
    case SQLITE_TOOBIG:
      set(1489, oraText(1489, QStringLiteral("result of string concatenation is too long")));
      return e;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      set(1578, oraText(1578, QStringLiteral("ORACLE data block corrupted")));
      return e;
    case SQLITE_CANTOPEN:
      set(27041, oraText(27041, QStringLiteral("unable to open file")));
      return e;
    case SQLITE_PROTOCOL:
      set(54,
          oraText(54, QStringLiteral(
                          "resource busy and acquire with NOWAIT specified or timeout expired")));
      return e;
    case SQLITE_ERROR:
      // The authorizer's refusals come back from the prepare as plain errors.
      if (msg.startsWith(QLatin1String("not authorized")) ||
          (msg.startsWith(QLatin1String("access to ")) &&
           msg.endsWith(QLatin1String(" is prohibited")))) {
        set(1031, oraText(1031, QStringLiteral("insufficient privileges")));
        return e;
      }
      if (msg.startsWith(QLatin1String("no such table"))) {
        set(942, oraText(942, QStringLiteral("table or view does not exist")));
        return e;
      }
      if (msg.startsWith(QLatin1String("no such column")) ||
          msg.startsWith(QLatin1String("no such function"))) {
        set(904, oraText(904, QStringLiteral("invalid identifier")));
        return e;
      }
      if (msg.contains(QLatin1String("syntax error")) ||
          msg.startsWith(QLatin1String("incomplete input"))) {
        set(900, oraText(900, QStringLiteral("invalid SQL statement")));
        return e;
      }
      break;
    default:
      break;
  }
  e.oraNo = -1;
  e.text = QStringLiteral("SQLite error %1: %2").arg(ext).arg(msg);
  return e;
}

// --- a query a user typed ----------------------------------------------------

// Texts and blobs a typed query may make: a catalogue's rows are far
// shorter, and randomblob(1000000000) fails at once.
constexpr int kTypedLength = 16 * 1024 * 1024;
// Virtual-machine steps between two looks at the clock.
constexpr int kTypedSteps = 1000;
constexpr std::chrono::milliseconds kTypedPoll(50);

// The run of one typed query: what the authorizer allows, and the clock
// and the caller's Cancel that the progress handler looks at.
struct TypedRun {
  using Clock = std::chrono::steady_clock;
  const TypedReadRules *rules;
  const TypedLimits *limits;
  Clock::time_point deadline, nextPoll;
  TypedEnd stop = TypedEnd::Done;  // why the handler interrupted it

  static int authorize(void *self, int action, const char *a, const char *b, const char *db,
                       const char *) {
    const TypedReadRules &rules = *static_cast<TypedRun *>(self)->rules;
    switch (action) {
      case SQLITE_SELECT:
      case SQLITE_RECURSIVE:
        return SQLITE_OK;
      case SQLITE_READ: {
        // A count(*) reads its table with no database named; none but
        // "main" can be there, nothing being attached.
        if (!a || (db && std::strcmp(db, "main") != 0)) return SQLITE_DENY;
        const QString table = QString::fromUtf8(a).toLower();
        if (!rules.tables.contains(table)) return SQLITE_DENY;
        if (b && *b && rules.hiddenColumns.contains(table + u'.' + QString::fromUtf8(b).toLower()))
          return SQLITE_DENY;
        return SQLITE_OK;
      }
      case SQLITE_FUNCTION:
        return b && rules.functions.contains(QString::fromUtf8(b).toLower()) ? SQLITE_OK
                                                                             : SQLITE_DENY;
      default:
        return SQLITE_DENY;
    }
  }

  static int progress(void *self) {
    auto *run = static_cast<TypedRun *>(self);
    const Clock::time_point now = Clock::now();
    if (now >= run->deadline) {
      run->stop = TypedEnd::TimedOut;
      return 1;
    }
    if (now < run->nextPoll) return 0;
    run->nextPoll = now + kTypedPoll;
    if (run->limits->goOn && !run->limits->goOn()) {
      run->stop = TypedEnd::Cancelled;
      return 1;
    }
    return 0;
  }
};

TypedEnd SqliteConnection::queryTyped(const QString &query, const TypedReadRules &rules,
                                      const TypedLimits &limits, TextColumns &out) {
  clearError();
  out = {};
  if (refuseWhileLost()) return TypedEnd::Failed;
  TypedRun run{&rules, &limits, {}, {}};
  run.deadline = TypedRun::Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
  run.nextPoll = TypedRun::Clock::now() + kTypedPoll;
  const int length = sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kTypedLength);
  const int attached = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
  if (!plain("PRAGMA query_only = ON")) return TypedEnd::Failed;
  sqlite3_set_authorizer(m_db, &TypedRun::authorize, &run);
  sqlite3_progress_handler(m_db, kTypedSteps, &TypedRun::progress, &run);
  // Whatever the query did, the connection is given back as it was.
  struct Restore {
    SqliteConnection *c;
    int length, attached;
    ~Restore() {
      sqlite3_progress_handler(c->m_db, 0, nullptr, nullptr);
      sqlite3_set_authorizer(c->m_db, nullptr, nullptr);
      const Error e = c->m_error;
      c->plain("PRAGMA query_only = OFF");
      c->m_error = e;
      sqlite3_limit(c->m_db, SQLITE_LIMIT_LENGTH, length);
      sqlite3_limit(c->m_db, SQLITE_LIMIT_ATTACHED, attached);
    }
  } restore{this, length, attached};

  // Its own line ends keep a trailing comment of the query from taking the
  // closing parenthesis with it.
  const QString sql = QStringLiteral("SELECT * FROM (\n") + query + QStringLiteral("\n) ws_typed");
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt *st = nullptr;
  const char *tail = nullptr;
  if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), 0, &st, &tail) != SQLITE_OK ||
      !st) {
    sqlite3_finalize(st);
    if (run.stop != TypedEnd::Done) return run.stop;
    fail(sql, nullptr);
    if (m_error.oraNo == 0) m_error = {900, oraText(900, QStringLiteral("invalid SQL statement"))};
    return TypedEnd::Failed;
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> owned(st, sqlite3_finalize);
  if (tail && QByteArrayView(tail).trimmed().size() > 0) {
    m_error = {911, oraText(911, QStringLiteral("invalid character"))};
    return TypedEnd::Failed;
  }
  const int n = sqlite3_column_count(st);
  out.columns = QVector<Column>(n);
  for (int c = 0; c < n; ++c) {
    out.columns[c].name = QString::fromUtf8(sqlite3_column_name(st, c));
    if (const char *decl = sqlite3_column_decltype(st, c)) {
      out.columns[c].cls = classOfDecl(QString::fromUtf8(decl));
      out.columns[c].declaredSize = sizeOfDecl(QString::fromUtf8(decl));
    }
  }
  out.cells.resize(n);
  if (limits.columns > 0 && n != limits.columns) return TypedEnd::Done;
  // A step works out every column; only the wanted ones are copied.
  const bool one = limits.textsOf >= 0 && limits.textsOf < n;
  const int first = one ? limits.textsOf : 0, last = one ? first + 1 : n;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (out.rowCount == limits.maxRows) return TypedEnd::MoreRows;
    for (int c = first; c < last; ++c) {
      QVector<QString> &col = out.cells[c];
      sqlite3_value *v = sqlite3_column_value(st, c);
      switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
          col.emplace_back();
          break;
        case SQLITE_BLOB: {
          QString cell = QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(v)),
                                           sqlite3_value_bytes(v));
          col.push_back(cell.isNull() ? QString(QLatin1StringView("")) : cell);
          break;
        }
        default:
          col.push_back(columnText(v, out.rowCount > 0 ? &col.back() : nullptr));
      }
    }
    ++out.rowCount;
  }
  if (rc == SQLITE_DONE) return TypedEnd::Done;
  if (run.stop != TypedEnd::Done) {
    out = {};
    return run.stop;
  }
  fail(sql, st);
  out = {};
  return TypedEnd::Failed;
}

}  // namespace

std::unique_ptr<Connection> openSqlite(const QString &path, const QString &user, Error *error) {
  sqlite3 *db = nullptr;
  const int rc =
      sqlite3_open_v2(path.toUtf8().constData(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    error->oraNo = 12154;
    error->text = oraText(
        12154, QStringLiteral("cannot open database \"%1\": %2")
                   .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 10000);
  char *msg = nullptr;
  // Statement journals and sorts stay in memory: a file for each would cost
  // more than the statement. The cache holds the index pages a save touches.
  // The log's file is cut back to 16 MB whenever it starts afresh.
  if (sqlite3_exec(db,
                   "PRAGMA foreign_keys=ON; PRAGMA case_sensitive_like=ON; "
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY; "
                   "PRAGMA cache_size=-65536; PRAGMA journal_size_limit=16777216;",
                   nullptr, nullptr, &msg) != SQLITE_OK) {
    error->oraNo = 12154;
    error->text = oraText(12154, QStringLiteral("cannot open database \"%1\": %2")
                                     .arg(path, QString::fromUtf8(msg ? msg : "")));
    sqlite3_free(msg);
    sqlite3_close_v2(db);
    return nullptr;
  }
  registerFunctions(db);
  return std::make_unique<SqliteConnection>(db, user);
}

}  // namespace orvelt::db::detail
