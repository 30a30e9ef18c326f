#include "common/serverdate.h"

#include "common/db.h"
#include "common/errorreport.h"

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
