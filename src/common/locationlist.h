#pragma once
// A choice of several locations as the settings store and the export hold
// it: a comma list of quoted location codes ("'A01','B02'"), and the half
// of the location choosers that needs no widgets: what they offer, the tree
// they show it in, the choice they hand back and the search of their list.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "common/dbresult.h"

class DbStatement;

namespace orvelt {

// The codes of the list: items split at commas outside quotes, trimmed,
// their quotes removed; empty items dropped.
QStringList arrParseLocaList(const QString &list);
// The codes written back in the quoted form, each through strSqlQuote.
QString strFormatLocaList(const QStringList &codes);
// The codes that the location table holds, in their order, each once.
QStringList arrKnownLocations(const QStringList &codes);

// --- The location choosers -------------------------------------------------

// The locations a chooser offers, for a business (0 acquisition .. 4
// serials, given as text): with blnWkrLoca, businesses 0 and 1 take the
// worker's own order (location_sort_wkr), the others the business's
// (location_sort); without it businesses 0 .. 4 take the business's order
// and any other number every location. The multiple chooser offers only
// locations in use (loca_use '1') of a restricted list. Columns location,
// location_name, group_id, location_property, branch_id, by location_name.
// A text that is no number counts as business 0.
DbStatement chooserLocationQuery(const QString &operType, bool blnWkrLoca, bool multiple);

// What a chooser reads once when it loads.
struct LocaChooserData {
  typSelectResult arrLoca;       // chooserLocationQuery
  typSelectResult arrLocaGroup;  // group_id, group_name of the groups in use
  typSelectResult arrCampus;     // campus_code, campus_name
  typSelectResult arrBranch;     // branch_id, branch_name of the branches in use
};
// Reads the four in turn, each only when the one before succeeded; the
// first failure is reported (LIB_ReportError) and leaves that result and
// the later ones empty. 0, or -1.
int intLoadLocaChooserData(const QString &operType, bool blnWkrLoca, bool multiple,
                           LocaChooserData &data);

// The groupings: the column of arrLoca compared with the grouping code.
inline constexpr int kGroupByGroup = 2;   // 虚拟分组: group_id
inline constexpr int kGroupByCampus = 3;  // 校区: location_property
inline constexpr int kGroupByBranch = 4;  // 分馆: branch_id
// The grouping rows of a column (arrLocaGroup, arrCampus, arrBranch).
const typSelectResult &arrGroupingRows(const LocaChooserData &data, int intGroupCol);

// One node of a chooser's tree. Keys: "R" the root, "T" + code a grouping,
// "L" + code a location.
struct LocaTreeNode {
  QString key;
  QString text;
  QString parent;  // "" for the root
  QString image;   // "head", "virtual", "real"
  bool expanded = false;
  bool checked = false;
};
inline constexpr const char *kGiftExchangeKey = "T04";
inline constexpr const char *kGiftExchangeProperty = "04";

// The tree for a grouping, parents before children: the root (rootText),
// each grouping row's node in order, then each location of arrLoca (by
// name) under the grouping whose code equals its column intGroupCol; a
// location that matches none has no node. The multiple chooser's campus
// grouping adds "赠送交换" after the campuses, holding the locations of
// property "04", never checked. Location nodes whose code is in checkedCodes
// start checked (the multiple chooser). A node whose key is taken or whose
// parent is missing is left out.
QVector<LocaTreeNode> arrLocaTree(const LocaChooserData &data, int intGroupCol, bool multiple,
                                  const QString &rootText, const QSet<QString> &checkedCodes = {});

// The codes a multiple chooser starts with checked: the exact codes of its
// list.
QSet<QString> setLocaListCodes(const QString &strLocaList);

// A multiple chooser's choice: the quoted codes (strFormatLocaList) and the
// names joined by ",", in arrLoca's order, of the locations whose node is
// checked (nodeChecks: code to check state; a location without a node is
// left out).
struct LocaChoice {
  QString strLocaList;
  QString strLocaListName;
};
LocaChoice collectCheckedLoca(const typSelectResult &arrLoca, const QHash<QString, bool> &nodeChecks);

// The search of the single chooser's list: a cell shows when it begins with
// the search text (compared by character code); an empty search text shows
// every cell that is not empty. By name the text is trimmed; by initials
// trimmed and in lower case.
QString strLocaSearchText(const QString &typed, bool byInitials);
bool blnLocaCellShown(const QString &cell, const QString &searchText);

}  // namespace orvelt

// What the location choosers leave: the chosen location (code and name), or
// several, as quoted codes and their names joined by commas.
extern QString g_strSelLoca;
extern QString g_strSelLocaName;
