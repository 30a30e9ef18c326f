#pragma once
// Import formats of vendors' order files, kept in MARC_TRANSFORM one row per
// external field: the format-name and row queries, the format as the
// order-import window holds it, the list and editor grid layouts, the two
// default mapping lists, and the whole-format save and delete.
//
// A format is rewritten whole in one transaction: the old rows deleted, all
// rows inserted again numbered from "01". A new format, or a rename, to a
// name the vendor already uses is refused before anything is written, so
// two formats never merge under one name; the table's key refuses a second
// workstation saving the same name at once.

#include <QString>
#include <QStringList>
#include <QVector>

#include "common/dbresult.h"

namespace orvelt::acquisition {

// The row query's fields, in order.
enum TransField : int {
  TfFieldCode = 0,
  TfFieldName,
  TfFieldLen,
  TfDelimited,
  TfMarcSeg,
  TfMarcSub,
  TfDataFormat,
  TfMarcType,
  TfTransFlag,
  TfRepCond,
  TfRepCont,
  TransFieldCount
};

// The distinct format names of the vendor (peri_book_flag "0"), ascending:
// 0, or -1 (the last-error record says why).
int intQueryDataTypes(const QString &publCode, typSelectResult &result);
// The rows of a format in serial order, the 11 fields above: 0 or -1.
int intQueryTransDetail(const QString &publCode, const QString &dataType,
                        typSelectResult &result);

// The chosen format as the order-import window holds it.
struct ImportFormat {
  typSelectResult m_varTransDetail;
  int m_intExtDataType = -1;  // 0 fixed-width text, 1 delimited text, 2 table file
  QString m_strMarcType;      // "C" or "U"
  int rowCount() const { return m_varTransDetail.lngRecordCount; }
  QString field(int row, int f) const { return m_varTransDetail.text(f, row); }
};
// Reads the format: 0, or -1 (the last-error record says why).
int intLoadImportFormat(const QString &publCode, const QString &dataType, ImportFormat &format);

// "定长文本", "非定长文本", "DBF/Access/Excel"; "" for any other kind.
QString strExtKindText(int kind);

// The list grid: nine columns, column 5 (index 4) a check box.
QStringList listGridTitles(bool listWindow);
struct ListGridRow {
  QStringList cells;  // nine texts; index 4 unused
  // The box: 1 ticked, 0 unticked, -1 as a new row has it.
  int checked = -1;
};
QVector<ListGridRow> listGridRows(const typSelectResult &transDetail);

// The editor grid's rows as edited.
struct EditorRow {
  QString fieldCode, fieldName, fieldLen;
  bool convert = true;  // column 4's box
  QString marcSeg, marcSub, repCond, repCont;
};
QStringList editorGridTitles();
QVector<EditorRow> editorRows(const typSelectResult &transDetail);

// The default mapping list of the target, 23 entries ("ISBN : 010a" ...).
const QStringList &defaultMappingList(bool usmarc);
// The tag and the subfield code of an entry: its last four characters.
QString strMappingTag(const QString &entry);
QString strMappingSub(const QString &entry);

// A whole format as the editor saves it.
struct EditedFormat {
  QString publCode;
  QString oldName;  // the name it was loaded as; "" for a new format
  QString name;
  int kind = 2;            // 0 fixed, 1 delimited, 2 table file
  int delimiterOption = 0; // 0 TAB, 1 comma, 2 the custom character
  QString customDelimiter;
  QString marcType = QStringLiteral("C");
  QVector<EditorRow> rows;
};

// The first faulty row's message in the editor's words and the row (0-based)
// in *row; "" when every row is sound.
QString strCheckEditedFormat(const EditedFormat &format, int *row = nullptr);
// The stored separator: "^", "," or the custom character; "" unless delimited.
QString strStoredDelimiter(const EditedFormat &format);

inline const char *const kDuplicateFormatText = "E该书商已有同名的转换格式!";

enum class FormatSaveOutcome { Saved, Invalid, Duplicate, Failed };
struct FormatSaveResult {
  FormatSaveOutcome outcome = FormatSaveOutcome::Saved;
  QString message;  // Invalid and Duplicate: the message to show
  int row = -1;     // Invalid: the faulty row
};
// Checks, refuses a name in use, then deletes (modify) and inserts every row
// in one transaction. A failed write is rolled back and reported.
FormatSaveResult saveEditedFormat(const EditedFormat &format);

// Deletes every row of the format in one transaction: 0, or -1 (reported,
// rolled back).
int intDeleteImportFormat(const QString &publCode, const QString &dataType);

}  // namespace orvelt::acquisition
