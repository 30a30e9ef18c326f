/*
 * Opens a vendor's order file as a table in memory. Text files, kinds 0 and 1, are read by a
 * layout built from the format's rows; table files, kind 2, are opened according to their
 * extension. openExtDB hands the table over in an ExtSource for the import, while
 * intReadTableColumns takes just the column names for the editor. A failed opening is logged and
 * shown, but a cancelled table choice ends with -1 and no message.
 */
#include "acquisition/core/importsource.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "common/errorreport.h"
#include "common/messages.h"
#include "tablefiles/dbffile.h"
#include "tablefiles/tablefileopen.h"

namespace orvelt::acquisition {
namespace {

using tablefiles::Recordset;
using tablefiles::Table;
using tablefiles::TableFile;

// Upper case, so "orders.dbf" and "ORDERS.DBF" both give "DBF"; a title without a dot gives an
// empty text.
QString extensionOf(const QString &fileTitle) {
  const qsizetype dot = fileTitle.lastIndexOf(u'.');
  return dot < 0 ? QString() : fileTitle.mid(dot + 1).toUpper();
}

void logFailure(const char *routine, const QString &fileName, const QString &why) {
  LIB_WriteLogFile(QLatin1String(routine),
                   QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + why);
}

using Opened = tablefiles::TableChoice;

// A table file of kind 2 by its extension: its table, or why not.
Opened openTableFile(const QString &fileName, const QString &fileTitle,
                     std::unique_ptr<TableFile> *keep, std::optional<Table> *table, QString *why) {
  // A DBF file is itself one table, named after the title without its four-character ".DBF", so
  // there is nothing to choose and keep is left alone. Other files may hold several tables and go
  // through the chooser.
  if (extensionOf(fileTitle) == QLatin1String("DBF")) {
    *table = tablefiles::readDbfTable(fileName, fileTitle.chopped(4), why);
    return *table ? Opened::Table : Opened::Failed;
  }
  std::unique_ptr<TableFile> file = tablefiles::openTableFile(fileName, fileTitle, why);
  if (!file) return Opened::Failed;
  const Opened o = tablefiles::chooseAndReadTable(*file, tableChooser(), table, why);
  *keep = std::move(file);
  return o;
}

}  // namespace

TableChooser &tableChooser() {
  // One chooser shared by the whole program, taking the first table until a caller assigns another
  // through the returned reference.
  static TableChooser chooser = [](const QStringList &) { return 0; };
  return chooser;
}

// "/in/a.txt" with the title "a.txt" gives "/in/" and then "/in". The root "/" keeps its slash
// because of the length test.
QString strExtFolder(const QString &fileName, const QString &fileTitle) {
  QString folder = fileName.endsWith(fileTitle) ? fileName.chopped(fileTitle.size())
                                                : QFileInfo(fileName).path() + u'/';
  if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  // A name without a folder is in the working folder, not in the root.
  if (folder.isEmpty()) folder = QFileInfo(fileName).absolutePath();
  return folder;
}

QString getFullSchemaName(const QString &strPath) {
  return tablefiles::fullSchemaName(strPath);
}

// Columns are taken by position from the row query: 0 the name, 2 the width, 3 the separator, the
// last from the first row only. The field counts are tested so that a narrower result can be
// passed as well.
tablefiles::TextFormat textFormatOf(int kind, const typSelectResult &rows, bool colNameHeader) {
  tablefiles::TextFormat f;
  f.kind = kind == 0 ? 0 : 1;
  f.colNameHeader = colNameHeader;
  if (rows.lngRecordCount > 0 && rows.intFieldCount > 3) f.delimiterCode = rows.text(3, 0);
  for (int r = 0; r < rows.lngRecordCount; ++r) {
    tablefiles::TextColumn c;
    c.name = rows.text(0, r);
    if (rows.intFieldCount > 2) {
      c.widthText = rows.text(2, r);
      const double w = rows.value(2, r).toDouble();
      // 12.7 becomes 12; a null, zero, negative or non-finite width, or one from 1000000 up,
      // becomes 0. The bound also keeps the conversion to int in range.
      c.width = std::isfinite(w) && w > 0 && w < 1e6 ? int(std::floor(w)) : 0;
    }
    f.columns << c;
  }
  return f;
}

int intWriteSchema(const QString &strPath, const QString &strFileTitle, int kind,
                   const typSelectResult &transDetail, bool colNameHeader) {
  QString why;
  if (tablefiles::writeSchemaIni(strPath, strFileTitle,
                                 textFormatOf(kind, transDetail, colNameHeader), &why))
    return 0;
  LIB_WriteLogFile(QStringLiteral("intWriteSchema"), why);
  intShowMsg(QStringLiteral("E写入文件出错：") +
             QDir::toNativeSeparators(getFullSchemaName(strPath)));
  return -1;
}

int openExtDB(const QString &strFileName, const QString &strFileTitle, int kind,
              const typSelectResult &transDetail, ExtSource &source, bool colNameHeader) {
  if (strFileName.isEmpty()) return -1;
  const QFileInfo info(strFileName);
  if (!info.exists() || !info.isFile()) return -1;
  // The checks above leave an open source as it is; from here on the previous one is gone, even if
  // the new file fails to open.
  source.close();
  const QString folder = strExtFolder(strFileName, strFileTitle);

  std::optional<Table> table;
  QString why;
  Opened opened = Opened::Failed;
  if (kind == 0 || kind == 1) {
    // Checked before the schema is written, so a file that is too large leaves nothing in its
    // folder. The shift by 20 turns bytes into megabytes for the message.
    if (info.size() > tablefiles::kMaxTextFileBytes) {
      logFailure("openExtDB", strFileName, QStringLiteral("%1 bytes").arg(info.size()));
      intShowMsg(QString::fromUtf8(kTextTooLargeText).arg(tablefiles::kMaxTextFileBytes >> 20));
      return -1;
    }
    // intWriteSchema has already shown its own message, so this returns without a second one.
    if (intWriteSchema(folder, strFileTitle, kind, transDetail, colNameHeader) < 0) return -1;
    table = tablefiles::readTextTable(strFileName, strFileTitle,
                                      textFormatOf(kind, transDetail, colNameHeader), &why);
    opened = table ? Opened::Table : Opened::Failed;
  } else if (kind == 2) {
    opened = openTableFile(strFileName, strFileTitle, &source.dbExt, &table, &why);
  } else {
    // A format without rows has kind -1 and ends here: opened is still Failed, so the reason is
    // logged and the general message shown.
    why = QStringLiteral("no source kind %1").arg(kind);
  }
  if (opened == Opened::Cancelled) return -1;
  if (opened == Opened::Failed) {
    logFailure("openExtDB", strFileName, why);
    source.close();
    intShowMsg(QString::fromUtf8(kOpenFailedText));
    return -1;
  }
  source.rstAsord.emplace(std::move(*table));
  // Too many rows only bring a message; the source stays open and the result is 0.
  if (source.rstAsord->RecordCount() > kMaxSourceRows)
    intShowMsg(QString::fromUtf8(kTooManyRowsText));
  return 0;
}

int intReadTableColumns(const QString &strFileName, const QString &strFileTitle,
                        QStringList *columns) {
  // The file is held just for this call and closes on return. On failure or cancel *columns is not
  // touched.
  std::unique_ptr<TableFile> file;
  std::optional<Table> table;
  QString why;
  const Opened opened = openTableFile(strFileName, strFileTitle, &file, &table, &why);
  if (opened == Opened::Cancelled) return -1;
  if (opened == Opened::Failed) {
    logFailure("frmNewDataType.openExtDB", strFileName, why);
    intShowMsg(QString::fromUtf8(kEditorOpenFailedText));
    return -1;
  }
  *columns = table->columns();
  return 0;
}

}  // namespace orvelt::acquisition
