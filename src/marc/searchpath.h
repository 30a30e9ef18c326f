#pragma once
// Search paths, duplicate-check strategies, automatic-field rules and the
// fields under authority control, read by the cataloguing-parameter loader
// from BM_MarcIDX.ini, BM_AutoField.ini and BM_AU_Control.ini.

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

struct typSearchPath {
  QString strCode;  // an index-group code, or one the search dialog handles itself
  QString strName;
  short intWidth = 0;  // search paths: the comparison preselected, from 0
};

extern QVector<typSearchPath> g_arrSearchPath;
extern short g_intSearchPathCount;
extern QVector<typSearchPath> g_arrAuSearchPath;
extern short g_intAuSearchPathCount;
extern QVector<typSearchPath> g_arrDupStrategy;
extern short g_intDupStrategyCount;
// Elements 0 .. the strategy count, filled by the duplicate check.
extern QStringList g_arrDupStrategyUse;

struct typAutoFieldRule {
  QString strSource;  // tag and subfield code the rule starts from
  QString strKind;    // one character; ">" first deletes the target fields
  QString strTarget;
  short intChosen = 0;  // set by the automatic-field dialog
};
// Per format, rows 0 .. MaxNum; key 001 fills row 0.
extern std::array<QVector<typAutoFieldRule>, 4> g_arrAutoField;

struct typAuControl {
  QString strCtlFields;  // every field under authority control
  QString strAuFields;   // the specifications the authority-link window offers
};
// 0 CNMARC, 1 USMARC.
extern std::array<typAuControl, 2> g_arrAuControl;

// Each returns 0, or -1 when a value breaks the file's format. A missing
// file or section leaves its table empty. Mode 1 leaves out the authority
// search paths and the authority rules.
int intLoadSearchPaths(const QString &strPath, int intMode);
int intLoadAutoFields(const QString &strPath, int intMode);
int intLoadAuControl(const QString &strPath);

namespace orvelt::cataparam {
// Empties the tables (the loader starts afresh; tests read them fresh).
void clearSearchPaths();
}  // namespace orvelt::cataparam
