#pragma once
// dBase III and IV tables (.dbf), read whole: rows marked deleted are left
// out; character fields, numbers (N, F), dates (D, as "yyyy-mm-dd") and
// logicals (L, as "True" or "False") are read, blank values and memo or
// other field types are Null. The code page follows the language byte: 0,
// 0x4D and 0x7A GBK; 0x03 and 0x57 Windows-1252; 0x01 code page 437; any
// other GBK, with a note in the daily log.

#include <QByteArray>
#include <QString>

#include <optional>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles {

std::optional<Table> readDbfTable(const QString &path, const QString &tableName, QString *why);
// The same over bytes already read; note gets what the log would.
std::optional<Table> readDbfBytes(const QByteArray &bytes, const QString &tableName, QString *why,
                                  QString *note = nullptr);

}  // namespace orvelt::tablefiles
