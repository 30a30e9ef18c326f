#pragma once
// Fixed-field definitions: for each coded field of a format its editor
// window's title, its designators (subfields, or layouts of the same
// characters), and per designator the position groups with their lengths
// and allowed codes. Read from the fixed-field files of the base-parameter
// folder by the cataloguing-parameter loader.

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

inline constexpr int FixFieldMaxDefs = 21;         // definitions per format
inline constexpr int FixFieldMaxDesignators = 13;  // parts the editors can hold
inline constexpr int FixFieldMaxPositions = 23;    // position groups per designator
inline constexpr int FixFieldMaxCodes = 101;       // codes per value list

struct typFixValueList {
  QString strName;
  short intCount = 0;
  QStringList arrCode;  // "_" of the file stored as "#"
  QStringList arrText;
};

struct typFixFieldDef {
  QString strTag;  // three characters; "HDR" for the leader
  QString strWindowTitle;
  QString strSubFields;  // "$" replaced by the delimiter display character
  QStringList arrTitle;  // per designator
  QVector<short> arrPosCount;
  // Per designator g and position group p, at g * FixFieldMaxPositions + p.
  QStringList arrPosLabel;
  QVector<short> arrPosLength;
  QVector<typFixValueList> arrValueList;

  int designatorCount() const { return static_cast<int>(arrTitle.size()); }
  static int slot(int g, int p) { return g * FixFieldMaxPositions + p; }
  const QString &posLabel(int g, int p) const { return arrPosLabel[slot(g, p)]; }
  short posLength(int g, int p) const { return arrPosLength[slot(g, p)]; }
  const typFixValueList &valueList(int g, int p) const { return arrValueList[slot(g, p)]; }
};

extern std::array<QVector<typFixFieldDef>, 4> g_arrFixField;
extern std::array<short, 4> g_intFixFieldCount;

// Fixed-field file of a format; USMARC definitions from the fourth on come
// from strUs008FixFieldFileName().
QString strFixFieldFileName(int intFormat);
QString strUs008FixFieldFileName();

// Loads the definitions of one format from folder (ending in a separator).
// A missing file gives no definitions. -1 on a fault, with the path of the
// file being read in *failedFile.
int intLoadFixFieldDefs(int intFormat, const QString &folder, QString *failedFile);

namespace orvelt::cataparam {
// Empties the tables (the loader starts afresh; tests read them fresh).
void clearFixFields();
}  // namespace orvelt::cataparam
