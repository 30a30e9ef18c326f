#pragma once
// The cataloguing parameters loaded once after login: the field rules of the
// four MARC formats, the simple-cataloguing lists and the built-in word and
// fold tables. The fixed-field definitions (fixfield.h), the search paths and
// automatic fields (searchpath.h) and the journal-article map
// (paperfieldmap.h) are loaded by the same loader.
//
// Formats are numbered as intMarcFormat numbers them: 0 CNMARC
// bibliographic, 1 USMARC bibliographic, 2 CNMARC authority, 3 USMARC
// authority.

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

#include "marc/baseparam.h"

struct typSubFieldInfo {
  QString strCode;        // one character
  QString strMandatory;   // "1" mandatory
  QString strRepeatable;  // "1" repeatable
  QString strName;
};

struct typFieldInfo {
  QString strTag;  // three characters
  QString strName;
  QString strName2;
  QString strMandatory;   // "1" or "0"
  QString strRepeatable;  // "1" or "0"
  QString strInd1;        // first character the default indicator, "_" a blank; the whole the hint
  QString strInd2;
  short intSubFieldCount = 0;
  QVector<typSubFieldInfo> arrSubField;
};

inline constexpr int FieldInfoRows = 301;  // rows per format
inline constexpr int SimpleMarcItems = 61;

// Rows 0 .. FieldInfoRows - 1 per format, in file order; rows past the
// count are empty.
extern std::array<QVector<typFieldInfo>, 4> g_arrFieldInfo;
extern std::array<short, 4> g_intFieldInfoCount;

// Words of responsibility, longer words before the shorter words they end with.
extern QStringList g_arrRespWord;

struct typFoldChar {
  QString strBase;   // upper-case text the characters fold to
  QString strChars;  // the characters folded
};
// Slots 0 .. 14; slot 0 stays empty.
extern std::array<typFoldChar, 15> g_arrFoldChar;

struct typSimpleMarcItem {
  QString strPrompt;
  QString strSpec;  // tag and subfield code, four characters
};
// [family 0 CNMARC / 1 USMARC][kind 0 books / 1 serials][item 0 .. 60]
extern typSimpleMarcItem g_arrSimpleMarc[2][2][SimpleMarcItems];
// Items per list, indexed kind * 2 + family.
extern std::array<short, 4> g_intSimpleMarcCount;

// The four lists by list number (kind * 2 + family): CN books, US books, CN
// serials, US serials.
using SimpleMarcLists = std::array<QVector<typSimpleMarcItem>, 4>;
// The lists as g_arrSimpleMarc holds them now.
SimpleMarcLists currentSimpleMarcLists();
// The section name of a list ("CN图书简编目"), without its brackets.
QString strSimpleMarcSection(int intList);
// BM_SimpleMarc.ini in the base-parameter folder.
QString strSimpleMarcPath();

// Reads a simple-cataloguing file into g_arrSimpleMarc and
// g_intSimpleMarcCount, replacing them only once the whole file was read;
// a missing file gives four empty lists. 0, or -1 with the lists as they
// were and why naming the section and the entry (a 62nd entry, or a value
// without a colon).
int intReadSimpleMarcFile(const QString &strPath, QString *why = nullptr);

// The file text of the four lists as its reader reads them back: the four
// section lines in order, each followed by its entries
// "FieldNN=prompt:subfield" and, after the first three, an empty line; GBK,
// CR LF. Prompts are trimmed as the reader trims them. Nothing, with fault naming the list, the row
// (from 1) and the column of its grid, when
// a list has a 62nd entry, a prompt is empty or holds a colon, a line break
// or a character outside GBK, a subfield is not four characters, or a value
// would pass the reader's 255 bytes.
std::optional<QByteArray> simpleMarcFileBytes(const SimpleMarcLists &lists,
                                              orvelt::cataparam::ParamFault *fault);

// Replaces BM_SimpleMarc.ini with the lists and reads the shared lists back
// from it. 0, or -1 with fault saying why and the file and the lists as they
// were.
int intWriteSimpleMarcFile(const SimpleMarcLists &lists, orvelt::cataparam::ParamFault *fault);

// Reads every parameter file of the base-parameter folder. Mode 1 leaves
// out the authority formats. 0 on success; on a fault of a file -1, after
// two daily-log lines naming the file.
int intInitCataParam(int intMode);

// Reads one field-information file into the table of its format, as the
// loader does (also after the field-rule window has saved the file).
// 0 on success, -1 when the file is missing or breaks the format; the
// format's rows are replaced only after the whole file was read, so a
// failure leaves them as they were.
int intReadFieldInfoFile(int intFormat, const QString &strPath);

// The subfield rules of a field in their file form: per rule the code, the
// mandatory and repeatable flags ("1" or "0") and the description, each
// rule ended by a comma.
QString strSubFieldItems(const QVector<typSubFieldInfo> &arrSubField);

// The file text of a field-information table, as its reader reads it back:
// per row whose tag is not blank one line (tag, name, description, the two
// flags, the two indicator rules, each ended by a comma, then the subfield
// rules), GBK, each line ended by CR LF. Nothing, with fault naming the row
// (rows counted from 1, blank ones included) and the column, when a text
// holds a comma, a line break or a character outside GBK, a tag is not three
// characters, a subfield code not one, or a 302nd row would be written.
std::optional<QByteArray> fieldInfoFileBytes(const QVector<typFieldInfo> &rows,
                                             orvelt::cataparam::ParamFault *fault);

// Replaces the format's file in the base-parameter folder with the rows
// (writeParamFile) and reads the format's table back from it. 0, or -1 with
// fault saying why (the file names itself in a failed write) and the file
// and the table as they were.
int intWriteFieldInfoFile(int intFormat, const QVector<typFieldInfo> &rows,
                          orvelt::cataparam::ParamFault *fault);

// The file names of the base-parameter folder, by format.
QString strFieldInfoFileName(int intFormat);

// Row of a tag in the field-information table of a format, or -1.
int intFindFieldInfo(int intFormat, const QString &strTag);
