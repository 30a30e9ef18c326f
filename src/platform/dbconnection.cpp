/*
 * Picks the backend for a data source name and keeps the transaction state that both backends
 * share: a serial, the number of open levels and whether the database undid the transaction. A
 * backend's begin() runs startTransaction(); beginLevel() then hands out depths, and the caller
 * ends each level with the same serial and depth. The virtual savepoint calls do the database
 * side. The detail functions build the Oracle-form messages and examine or encode statement text.
 */
#include "platform/dbconnection.h"

#include "platform/dbbackends_p.h"

#include <atomic>

namespace orvelt::db {

// The tests run from explicit to vague. "host = db1" counts as a conninfo string: the word ends at
// 4, the blank is skipped and '=' follows. "C:/data/a.db" has ':' after its word and falls through
// to SQLite. A file name such as "a=b.db" needs the "sqlite:" prefix to be taken as a path.
bool parseDsn(const QString &dsn, Backend *backend, QString *target) {
  const QString s = dsn.trimmed();
  if (s.isEmpty()) return false;
  if (s.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
    *backend = Backend::SQLite;
    *target = s.mid(7);
    return !target->isEmpty();
  }
  if (s.startsWith(QLatin1String("postgresql:"), Qt::CaseInsensitive) ||
      s.startsWith(QLatin1String("postgres:"), Qt::CaseInsensitive)) {
    *backend = Backend::PostgreSQL;
    *target = s;
    return true;
  }
  // A conninfo string is a list of keyword=value pairs.
  int i = 0;
  while (i < s.size() && (s.at(i).isLetter() || s.at(i) == QLatin1Char('_'))) ++i;
  const int word = i;
  while (i < s.size() && s.at(i).isSpace()) ++i;
  if (word > 0 && i < s.size() && s.at(i) == QLatin1Char('=')) {
    *backend = Backend::PostgreSQL;
    *target = s;
    return true;
  }
  *backend = Backend::SQLite;
  *target = s;
  return true;
}

std::unique_ptr<Connection> Connection::open(const QString &dsn, const QString &user,
                                             const QString &password, Error *error) {
  Backend backend;
  QString target;
  *error = {};
  if (!parseDsn(dsn, &backend, &target)) {
    error->oraNo = 12154;
    error->text = detail::oraText(
        12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    return nullptr;
  }
  if (backend == Backend::SQLite) return detail::openSqlite(target, user, error);
  return detail::openPostgres(target, user, password, error);
}

namespace {

// Counted up before use, so the first transaction gets 1 and 0 stays free to mean that none is
// open.
std::atomic<quint64> s_serials{0};

QByteArray levelName(int depth) {
  return "orvelt_lv" + QByteArray::number(depth);
}

}  // namespace

void Connection::startTransaction() {
  m_inTransaction = true;
  m_txSerial = ++s_serials;
  m_levels = 0;
}

// Three nested calls give 1, 2 and 3, the last two with savepoints orvelt_lv2 and orvelt_lv3.
// m_levels is set after begin(), because startTransaction() resets it to 0, and grows only once
// the savepoint call has succeeded.
int Connection::beginLevel() {
  clearError();
  if (refuseWhileLost()) return 0;
  if (!inTransaction()) {
    if (!begin()) return 0;
    m_levels = 1;
    return 1;
  }
  // A transaction begun by hand (a drawing's) is the guard's own.
  if (m_levels == 0) {
    m_levels = 1;
    return 1;
  }
  if (!savepoint(levelName(m_levels + 1))) return 0;
  return ++m_levels;
}

bool Connection::commitLevel(quint64 serial, int depth) {
  if (!levelOpen(serial, depth)) {
    m_error = {1086,
               detail::oraText(1086, QStringLiteral("savepoint '%1' never established in "
                                                    "this session or is invalid")
                                         .arg(QString::fromLatin1(levelName(depth)))),
               false};
    return false;
  }
  if (depth == 1) {
    m_levels = 0;
    return commit();
  }
  // Closes the deeper levels too: with 4 open, ending 2 leaves 1. It happens even when the commit
  // then fails, so a later rollbackLevel() for this level does nothing.
  m_levels = depth - 1;
  if (refuseWhileLost()) return false;
  if (releaseSavepoint(levelName(depth))) return true;
  // What was not kept is undone, the rest goes on.
  const Error e = m_error;
  // The rollback may put its own error in m_error; the caller is to see why the release failed.
  if (!m_lost) rollbackToSavepoint(levelName(depth));
  m_error = e;
  return false;
}

bool Connection::rollbackLevel(quint64 serial, int depth) {
  if (!levelOpen(serial, depth)) return true;
  if (depth == 1) {
    m_levels = 0;
    return rollback();
  }
  m_levels = depth - 1;
  if (m_lost) return true;
  return rollbackToSavepoint(levelName(depth));
}

int Connection::commitLevelDeferred(quint64 serial, int depth) {
  // commitLevel() fails on a closed level and sets ORA-01086, so this gives -1.
  if (!levelOpen(serial, depth)) return commitLevel(serial, depth) ? 1 : -1;
  if (depth == 1) {
    const int committed = commitDeferred();
    // On 0 the transaction is still open, and the level must stay open for the caller to run its
    // writes again.
    if (committed != 0) m_levels = 0;
    return committed;
  }
  // Sent before the level is closed, so that a failed write gives 0 with the level still open.
  if (!sendDeferred()) return 0;
  return commitLevel(serial, depth) ? 1 : -1;
}

// The failure must already be in m_error. The serial and levels stay as they are, and
// inTransaction() remains true through m_lost, so the open levels can still be ended in order.
void Connection::loseTransaction() {
  m_inTransaction = false;
  m_lost = true;
  m_lostBy = m_error;
}

bool Connection::refuseWhileLost() {
  if (!m_lost) return false;
  // A lost connection stays what it was, so that the reporter offers to
  // connect again.
  if (m_lostBy.connectionLost) {
    m_error = m_lostBy;
    return true;
  }
  m_error = {25402,
             detail::oraText(25402, QStringLiteral("transaction must roll back")) +
                 QStringLiteral("\n(the database undid it after: ") + m_lostBy.text + u')',
             m_lostBy.connectionLost};
  return true;
}

// Clears the lost state either way, so a new transaction can begin even after the failed commit.
bool Connection::endLost(bool committing) {
  m_lost = false;
  if (!committing) return true;
  m_error = {2091,
             detail::oraText(2091, QStringLiteral("transaction rolled back")) +
                 QStringLiteral("\n(the database undid it after: ") + m_lostBy.text + u')',
             m_lostBy.connectionLost};
  return false;
}

QString Connection::placeholder(int index) const {
  return (backend() == Backend::PostgreSQL ? QStringLiteral("$") : QStringLiteral("?")) +
         QString::number(index);
}

namespace detail {

// Pads the number to five digits: 942 gives "ORA-00942". The message goes in last, so a "%1"
// inside it is left alone.
QString oraText(int number, const QString &message) {
  return QStringLiteral("ORA-%1: %2").arg(number, 5, 10, QLatin1Char('0')).arg(message);
}

QString oraUnique(const QString &owner, const QString &constraint) {
  return oraText(
      1, QStringLiteral("unique constraint (%1.%2) violated").arg(owner, constraint.toUpper()));
}

QString oraChildFound(const QString &owner, const QString &constraint) {
  return oraText(2292, QStringLiteral("integrity constraint (%1.%2) violated - child record found")
                           .arg(owner, constraint.toUpper()));
}

QString oraParentMissing(const QString &owner, const QString &constraint) {
  return oraText(2291,
                 QStringLiteral("integrity constraint (%1.%2) violated - parent key not found")
                     .arg(owner, constraint.toUpper()));
}

QString oraLostConnection() {
  return oraText(3113, QStringLiteral("end-of-file on communication channel"));
}

QString oraTablespaceFull(const QString &object) {
  return oraText(1653,
                 QStringLiteral("unable to extend %1 by 128 in tablespace USERS").arg(object));
}

// No NUL is added. A surrogate pair makes four bytes from two units, within the six reserved.
// After a null return, out may already hold part of the text, so the caller must start again from
// its own pointer.
char *appendUtf8(char *out, QStringView text) {
  const char16_t *p = text.utf16();
  const char16_t *const end = p + text.size();
  auto *o = reinterpret_cast<unsigned char *>(out);
  while (p < end) {
    const char16_t c = *p++;
    if (c < 0x80) {
      *o++ = static_cast<unsigned char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c > 0xDFFF) {
      *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
      *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    } else if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
      const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
      *o++ = static_cast<unsigned char>(0xF0 | (u >> 18));
      *o++ = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      return nullptr;
    }
  }
  return reinterpret_cast<char *>(o);
}

QString leadingKeyword(const QString &sql) {
  int i = 0;
  const int n = sql.size();
  const QStringView v(sql);
  for (;;) {
    while (i < n && v[i].isSpace()) ++i;
    if (v.mid(i, 2) == QLatin1String("--")) {
      while (i < n && v[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    if (v.mid(i, 2) == QLatin1String("/*")) {
      const int end = int(v.indexOf(QLatin1String("*/"), i + 2));
      i = end < 0 ? n : end + 2;
      continue;
    }
    break;
  }
  int j = i;
  while (j < n && v[j].isLetter()) ++j;
  return v.mid(i, j - i).toString().toUpper();
}

}  // namespace detail
}  // namespace orvelt::db
