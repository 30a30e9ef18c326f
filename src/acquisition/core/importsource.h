#pragma once
// A vendor's order file opened as the import's source table: text of the
// import format's description (with its Schema.ini written beside it), or
// a table of a dBase file, a workbook or an Access database; and the
// format editor's reader of a table's column names.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "common/dbresult.h"
#include "tablefiles/tabular.h"
#include "tablefiles/textfile.h"

namespace orvelt::acquisition {

// The open source of the import window: the file of several tables (a
// workbook, an Access database) when there is one, and the chosen table.
struct ExtSource {
  std::unique_ptr<tablefiles::TableFile> dbExt;
  std::optional<tablefiles::Recordset> rstAsord;
  void close() {
    rstAsord.reset();
    dbExt.reset();
  }
};

// The table chooser: the names of a file's tables, the first preselected;
// the index chosen, or -1 when the choice was cancelled. The windows
// install frmCataMarcTableList; without them the first table is taken.
using TableChooser = std::function<int(const QStringList &names)>;
TableChooser &tableChooser();

inline constexpr int kMaxSourceRows = 20000;
inline const char *const kOpenFailedText = "打开文件出错,请确认是否选择了正确的转换格式!";
inline const char *const kTooManyRowsText = "文件中的记录数超过20000,数量过大";
inline const char *const kEditorOpenFailedText = "E打开文件出错,请检查文件！";

// The folder of a file: the full name less its title, less the "/" before
// it but for the root ("/x.txt" is in "/").
QString strExtFolder(const QString &fileName, const QString &fileTitle);
// The description file of a folder.
QString getFullSchemaName(const QString &strPath);

// The text description of an import format's rows (field_code, field_len
// and delimited in columns 0, 2 and 3; the delimiter of the first row).
// colNameHeader: the file's first line names its columns (no row).
tablefiles::TextFormat textFormatOf(int kind, const typSelectResult &transDetail,
                                    bool colNameHeader = false);

// Writes Schema.ini for the format into the folder; 0, or -1 after
// showing the failure with the file's name (the reason in the daily log).
int intWriteSchema(const QString &strPath, const QString &strFileTitle, int kind,
                   const typSelectResult &transDetail, bool colNameHeader = false);

// Opens the file as the source (kind 0 fixed-width text, 1 delimited text,
// 2 a table file by its extension: DBF, XLS, XLSX, MDB, ACCDB). 0 with a
// table open in source.rstAsord; -1 silently for an empty or missing name
// and a cancelled choice; -1 after the open message for any other failure
// (the reason in the daily log), or after the Schema.ini failure. Above
// 20,000 rows the row-limit message is shown and the source stays open.
// colNameHeader (text kinds only): the first line names the columns. A
// text file beyond its bound is refused with a message of its own.
int openExtDB(const QString &strFileName, const QString &strFileTitle, int kind,
              const typSelectResult &transDetail, ExtSource &source, bool colNameHeader = false);

inline const char *const kTextTooLargeText = "E文件大小超过%1MB，不能转入";

// The format editor's opener: the column names of a table file's table
// (the table chosen as the import chooses it). 0, or -1 silently for a
// cancelled choice, or -1 after "打开文件出错,请检查文件！".
int intReadTableColumns(const QString &strFileName, const QString &strFileTitle,
                        QStringList *columns);

}  // namespace orvelt::acquisition
