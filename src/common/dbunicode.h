#pragma once
// Text transfer for a Unicode-storage database: values go out as unistr
// literals and come back through dump(..., 16) replies.

#include "common/db.h"

#include <QString>

QString strUnistrEscape(const QString &text);
QString strUnistrLiteral(const QString &text);
QString strParseOraDump(const QString &reply);
int LIB_DB_SelectDump(const QString &statement, typSelectResult &result);
int LIB_DB_SelectDumpCols(QString &statement, typSelectResult &result);
// LIB_DB_SelectDumpCols into texts (common/db.h), for the long lists.
int LIB_DB_SelectDumpColsTexts(QString &statement, typSelectTexts &result);
QString strUtf8HexViaDb(const QString &text);
