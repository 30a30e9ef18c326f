#pragma once
// Vendors' text order files: fixed-width or delimited, their columns the
// rows of an import format in order; a first line of column names is
// passed over when the format says the file has one. One in-memory
// description serves both the reader and the Schema.ini written beside the
// file, so what is read is what the description says.
//
// The file is GBK; widths count GBK bytes and each field is decoded on its
// own. A file that begins with a UTF-8 byte-order mark is read as UTF-8
// (widths still in GBK bytes of its characters); UTF-16 is refused. Values
// are trimmed of blanks and tabs, a blank value is Null; a short line gives
// Null for the fields it lacks, fields past the description are ignored;
// '"' quotes a delimited field ("" inside is one '"') whatever the
// delimiter, and a quoted field holds line breaks as it holds delimiters
// (a quote still open at the end of the file marks its field bad); an
// empty line is no row. A file larger than kMaxTextFileBytes is refused.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles {

struct TextColumn {
  QString name;       // the column's name; "F" + n when empty
  QString widthText;  // fixed width as the format holds it ("10")
  int width = 0;      // whole GBK bytes (rounded down; 0 when no number)
};

// The bound of a text order file, that of a workbook's part.
inline constexpr qint64 kMaxTextFileBytes = 256LL * 1024 * 1024;

struct TextFormat {
  int kind = 1;           // 0 fixed width, 1 delimited
  QString delimiterCode;  // "," comma, "^" tab, else the delimiter itself
  QVector<TextColumn> columns;
  bool colNameHeader = false;  // the first line names the columns: no row

  // The delimiter character: ',' for "," (and for no code), tab for "^",
  // else the code's first character.
  QChar delimiter() const;
};

// The description file of a folder: folder + "/" + "Schema.ini" ("/" not
// doubled for the root).
QString fullSchemaName(const QString &folder);

// Schema.ini's lines for the file title, each ended by CR LF, in GBK.
QByteArray schemaIniBytes(const TextFormat &format, const QString &fileTitle);

// Writes Schema.ini into the folder whole (or not at all), replacing any
// file of that name. False with why (naming the file) on failure.
bool writeSchemaIni(const QString &folder, const QString &fileTitle, const TextFormat &format,
                    QString *why);

// The file as one table named tableName. nullopt with why set when it
// cannot be read (missing, unreadable, UTF-16).
std::optional<Table> readTextTable(const QString &path, const QString &tableName,
                                   const TextFormat &format, QString *why);
// The same over bytes already read.
std::optional<Table> readTextBytes(const QByteArray &bytes, const QString &tableName,
                                   const TextFormat &format, QString *why);

}  // namespace orvelt::tablefiles
