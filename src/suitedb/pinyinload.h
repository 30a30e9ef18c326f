#pragma once
// Fills pytable from the Unicode Han database's readings when a database is
// created: one row per toneless reading of each character.

#include <QString>
#include <QVector>

#include "platform/dbconnection.h"

namespace orvelt::suitedb {

struct PinyinReading {
  QString hz;      // the character (two UTF-16 units outside the BMP)
  QString py;      // lower case, no tone marks, "v" for u-umlaut
  int counts = 0;  // 1 for the character's principal reading, else 0
};

// Where the readings come from: Debian's unicode-data package.
QString unihanReadingsPath();

// The readings of a Unihan_Readings.txt text: kMandarin first (its first
// reading is the principal one), then the further readings of
// kHanyuPinyin, each reading once per character.
QVector<PinyinReading> parseUnihanReadings(const QByteArray &text);

// Decompresses a .bz2 file; false with *error set when it cannot be read.
bool readBzip2File(const QString &path, QByteArray *out, QString *error);

// Inserts every reading of the file into pytable of an open connection.
// False with *error set (naming the file when it is missing or unreadable).
bool loadPinyinTable(db::Connection &conn, QString *error,
                     const QString &path = unihanReadingsPath());

// The creation step: loadPinyinTable on the standard file. The connection's
// error record cannot carry a missing file, so the reason also goes to the
// program's error output.
bool loadPinyinTableStep(db::Connection &conn);

// A reading as stored: tone marks dropped, u-umlaut as "v", lower case.
QString plainPinyin(const QString &reading);

}  // namespace orvelt::suitedb
