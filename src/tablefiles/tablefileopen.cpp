/*
 * Picks a reader by file extension, then a table from the opened file. openTableFile goes by
 * fileTitle alone, so path may carry any name; chooseAndReadTable works on any TableFile and asks
 * the chooser only when there are several tables.
 */
#include "tablefiles/tablefileopen.h"

#include "tablefiles/mdbfile.h"
#include "tablefiles/xlsxfile.h"

namespace orvelt::tablefiles {

std::unique_ptr<TableFile> openTableFile(const QString &path, const QString &fileTitle,
                                         QString *why) {
  // Only the last dot counts: "orders.old.xlsx" gives XLSX, and a name without a dot gives an
  // empty extension.
  const qsizetype dot = fileTitle.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : fileTitle.mid(dot + 1).toUpper();
  if (ext == QLatin1String("XLSX")) return openXlsx(path, why);
  if (ext == QLatin1String("XLS")) return openXls(path, why);
  if (ext == QLatin1String("MDB") || ext == QLatin1String("ACCDB")) return openMdb(path, why);
  *why = QStringLiteral("no table file kind for the extension \"%1\"").arg(ext);
  return nullptr;
}

TableChoice chooseAndReadTable(TableFile &file, const TableChooser &choose,
                               std::optional<Table> *table, QString *why) {
  const QStringList names = file.tableNames();
  if (names.isEmpty()) {
    *why = QStringLiteral("the file holds no table");
    return TableChoice::Failed;
  }
  int chosen = 0;
  if (names.size() > 1) {
    // Without a chooser the first table is taken. A negative answer returns before why or *table
    // is touched.
    chosen = choose ? choose(names) : 0;
    if (chosen < 0) return TableChoice::Cancelled;
    if (chosen >= names.size()) {
      *why = QStringLiteral("no table chosen");
      return TableChoice::Failed;
    }
  }
  *table = file.readTable(names[chosen], why);
  return *table ? TableChoice::Table : TableChoice::Failed;
}

}  // namespace orvelt::tablefiles
