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

// Reads every parameter file of the base-parameter folder. Mode 1 leaves
// out the authority formats. 0 on success; on a fault of a file -1, after
// two daily-log lines naming the file.
int intInitCataParam(int intMode);

// Reads one field-information file into the table of its format, as the
// loader does (also after the field-rule window has saved the file).
// 0 on success, -1 when the file is missing or breaks the format; the rows
// read before the fault stay.
int intReadFieldInfoFile(int intFormat, const QString &strPath);

// The file names of the base-parameter folder, by format.
QString strFieldInfoFileName(int intFormat);

// Row of a tag in the field-information table of a format, or -1.
int intFindFieldInfo(int intFormat, const QString &strTag);
