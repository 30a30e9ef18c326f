#pragma once
// A file of several tables opened by the extension of its name, and the
// table of it that a caller's chooser picks, read whole.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles {

// A workbook (.xlsx, .xls) or an Access database (.mdb, .accdb) by the
// extension of fileTitle (the name shown; case ignored): nullptr with why
// when it has none of them or the file cannot be read as one.
std::unique_ptr<TableFile> openTableFile(const QString &path, const QString &fileTitle,
                                         QString *why);

// The names of a file's tables, the first preselected; the index chosen,
// or -1 when the choice was cancelled.
using TableChooser = std::function<int(const QStringList &names)>;

enum class TableChoice { Table, Cancelled, Failed };

// The file's only table, or the one the chooser picks when it has more,
// read whole into *table; Failed with why when it holds none or the
// table cannot be read.
TableChoice chooseAndReadTable(TableFile &file, const TableChooser &choose,
                               std::optional<Table> *table, QString *why);

}  // namespace orvelt::tablefiles
