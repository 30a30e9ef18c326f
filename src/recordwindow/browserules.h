#pragma once
// The record window's rules that need no widgets: the caption with its
// counts, the button states by record kind, when a new window opens the
// editor at once, and the sizes read from the settings store.

#include <QString>
#include <QVector>

namespace orvelt::recordwindow {

// "【MARC】书目数据(记录数 - 25)"; load mode 1 "title(12 = 5 + 0 + 7)" with the
// count of each Z39.50 target; load mode 3 the title alone.
QString strCaptionCount(const QString &title, int loadMode, int total, int localCount,
                        int storeCount, const QVector<int> &targetCounts);

// The browse buttons and the holdings panel for the shown entry's kind.
struct KindButtonStates {
  bool holdingsKept = false;  // the holdings panel may stay; else it is hidden
  bool project = false;       // "Project" on both toolbars
  bool off = false;
  bool callNoCheck = false;
  bool del = false;  // "Delete"
  bool getFullMarcVisible = false;
};
// dataCentre: the entry is a data-centre hit (kind 5 of a load-mode-4
// window), which has no full record to fetch from a Z39.50 target.
KindButtonStates statesForKind(int kind, bool deleted, bool dataCentre);

// A new window with exactly one record opens the editor at once: load mode
// 2 under "【MARC】新编", load mode 0 under neither "【MARC】套录" nor
// "【MARC】查重".
bool blnOpensEditorAtOnce(int loadMode, const QString &title, int total);

// The widest a list column may be, in characters.
inline constexpr double kListWidthMax = 120;
// A list width setting as stored ("13.5"): its number, the default when it
// is not one, at most kListWidthMax.
double listWidthSetting(const QString &stored, double defaultWidth);
// A window size setting in whole twips, the default when it is not a
// number, at least least.
int windowSizeSetting(const QString &stored, int defaultTwips, int least);

}  // namespace orvelt::recordwindow
