/*
 * Reads the server's clock through a bound parameter, and carries one reading forward locally for
 * up to ten seconds on the same connection, so that a run of dates needs few round trips.
 */
#include "common/serverdate.h"

#include "common/db.h"
#include "common/errorreport.h"

#include <QDateTime>
#include <QElapsedTimer>

QString LIB_ORA_GetServerDate() {
  LIB_ORA_AddParam(QStringLiteral("SVRDATE"), QString());
  if (LIB_DB_Execute(QStringLiteral("Begin SYS_GetServerDate(:SVRDATE); end;")) < 0) {
    LIB_ORA_RemoveParam(QStringLiteral("SVRDATE"));
    LIB_ReportError();
    return QString();
  }
  const QString value = LIB_ORA_GetParamValue(QStringLiteral("SVRDATE")).toString();
  LIB_ORA_RemoveParam(QStringLiteral("SVRDATE"));
  return value;
}

QString strServerDateSteady() {
  struct Read {
    const void *connection = nullptr;
    QDateTime at;
    QElapsedTimer since;
  };
  static Read last;
  constexpr qint64 kStandsMs = 10000;
  const void *connection = LIB_DB_Connection();
  // A reading of 2024-03-05 23:59:58 gives 2024-03-06 three seconds later without a new read.
  if (last.connection && last.connection == connection && last.since.isValid() &&
      last.since.elapsed() < kStandsMs)
    return last.at.addMSecs(last.since.elapsed()).toString(QStringLiteral("yyyy-MM-dd"));
  // Dropped before the read, so that a failed or unparsable answer leaves nothing to reuse and the
  // next call asks again.
  last.connection = nullptr;
  const QString t = LIB_ORA_GetServerDate();  // reported when it fails
  // Ten characters of date and eight of time, with no separator.
  if (t.size() < 18) return QString();
  // Taken as a zone without summer time: only the steady clock moves it.
  const QDateTime at(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")),
                     QTime::fromString(t.mid(10, 8), QStringLiteral("HH:mm:ss")), Qt::UTC);
  if (at.isValid()) {
    last.connection = connection;
    last.at = at;
    last.since.start();
  }
  return t.left(10);
}
