#pragma once
// Search statements over the index tables, assembled from fixed text pieces:
// a select head, a table list that starts " FROM " and whose every table
// ends with a comma, and a condition list whose every condition ends with
// its own closing piece ending in "AND ". The statement drops the table
// list's last character and the condition list's last four.
//
// Callers describe what to look for in plain values; the builder writes
// every typed value as a literal of the connected database, so the text is
// also what the export and the record window run again.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

namespace orvelt::search {

// Record kinds of the searches (m_iMarcLibType).
inline constexpr int kKindCatalogue = 0;
inline constexpr int kKindStore = 1;
inline constexpr int kKindAuthority = 2;

// How a value becomes an SQL literal on the connected database.
struct SqlLiteralStyle {
  bool unicodeDb = false;

  // The style of the connection the database layer holds.
  static SqlLiteralStyle current();

  // strSqlQuote of the value; as a LIKE pattern when like is set, its
  // wildcards kept and a backslash matching itself on both backends
  // (common/dblike.h: then with its ESCAPE clause).
  QString quoted(const QString &value, bool like = false) const;
  // The same; in a Unicode database the unistr form for a text that cannot
  // travel as it stands (a NUL or half a surrogate pair).
  QString unicodeAware(const QString &value, bool like = false) const;
};

// The three texts of a statement.
struct SeekStatement {
  QString head;
  QString tables = QStringLiteral(" FROM ");
  QString conditions;

  QString text() const;
};

// One index-table condition: alias "idx" + row, the index group (an
// authority path may join several two-digit groups), the operator and the
// value patterns.
struct IndexTerm {
  int row = 0;
  QString group;
  int oper = 0;
  QString pattern;
  QString altPattern;         // another form that may match instead (ISBN), or ""
  bool plainLiteral = false;  // strSqlQuote even in a Unicode database
  QString opText;             // the comparison as written, "" for the operator's own
};

// A term of a prepared key and its optional other form: each gets the
// operator's pattern.
IndexTerm indexTerm(int row, const QString &group, int oper, const QString &key,
                    const QString &altKey = QString());

// Adds the term's index table and its condition. Kind 0 searches marc_idx,
// 1 asord_marc_idx, 2 au_marc_idx.
void addIndexTerm(SeekStatement &s, int kind, const IndexTerm &term, const SqlLiteralStyle &style);
// Joins each row's alias to the next one's on the record number.
void addIndexChain(SeekStatement &s, int kind, const QVector<int> &rows);
// The record-number column of the kind's index table.
QString strIndexRecNoColumn(int kind);

// The statement of index terms alone, for the catalogue (0) or the store
// (1): the select names the highest row, rows are chained in row order;
// empty without a term. The common search builds its local statements so.
QString strIndexTermsStatement(int kind, const QVector<IndexTerm> &terms,
                               const SqlLiteralStyle &style);

// --- The book search ---------------------------------------------------------

// One index row of tab "MARC索引".
struct SeekIndexRow {
  QString code;   // the path's code, "" when the row has no path
  int oper = -1;  // position in g_arrMatchOper, -1 when none is chosen
  QString text;   // the value cell as typed
  // Paths 94 and 95 of the catalogue: the chosen MARC type letter or
  // document-type code (the cell text only says that the row takes part).
  QString typeValue;
};

enum class LocationChoice { Any, One, Several };

// Tab "批次和区间".
struct SeekBatchRange {
  QString batch;
  int batchKind = 0;  // 0 送编批次, 1 工作区
  LocationChoice location = LocationChoice::Any;
  QString locationCode;       // LocationChoice::One
  QStringList locationCodes;  // LocationChoice::Several
  QString file;
  int fileKind = 0;  // 0 MARC号, 1 财产号, 2 条码号, 3 ISBN号, 4 索书号
  QString begin, end;
  int rangeKind = 0;  // 0 MARC号区间, 1 财产号区间, 2 条码号区间
};

inline constexpr int kFileIsbn = 3;

// The additional conditions of the catalogue search.
struct SeekAdditions {
  bool shown = false;   // only a shown panel takes part
  int useFlagCond = 0;  // 0 ">=", 1 "=", 2 "<="
  int useFlag = 0;      // 0 订购 .. 3 审校: marc_use_flag '1' .. '4'
  QString worker;       // "" for [不限]
  QString moveBatch;
  bool inDate = false;
  QDate inFrom, inTo;
  bool cataDate = false;
  QDate cataFrom, cataTo;
  int marcType = 0;                  // 0 全部, 1 CN MARC, 2 US MARC
  QString docType, langCode, clsId;  // "" for 全部
  QString yearFrom, yearTo;
};

struct BookSeekConditions {
  int kind = kKindCatalogue;
  int tab = 0;  // 0 "MARC索引", 1 "批次和区间"
  std::array<SeekIndexRow, 5> rows;
  SeekBatchRange batch;
  SeekAdditions more;
};

// The outcome of building: a statement, or the message that refuses it.
struct BookSeekStatement {
  QString sql;
  QString refusal;         // "EBM003", "I请选择馆藏地"; "" with a statement
  bool valueFile = false;  // the statement reads the value list
};

// The key of a typed value for the path's code: upper-cased and trimmed,
// normalised for a normalised index group ("" skips the row), blanks next
// to double-byte characters dropped unless the code begins with "9", cut to
// the index key length in GBK bytes, upper-cased again.
QString strBookSeekKey(const QString &text, const QString &code);

// A record number of a range in its ten-digit form: 123 gives 0000000123;
// an empty text and one that is no number stay as they are.
QString strTenDigitNumber(const QString &text);

// The texts of tab "批次和区间" and of the shown panel as the search uses
// them: trimmed, the range upper-cased and, for record numbers, ten digits.
// The dialog writes them back into its boxes.
void subTrimSeekTexts(BookSeekConditions &c);

// The statement of the conditions (their texts as subTrimSeekTexts leaves
// them). Nothing here touches the database.
BookSeekStatement buildBookSeekStatement(const BookSeekConditions &c, const SqlLiteralStyle &style);

}  // namespace orvelt::search
