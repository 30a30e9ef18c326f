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

// The caption of the window by load mode and edit state (0 browsing, 1 or
// 2 editing): browseCaption is the counts caption, source what names the
// shown record's origin in load mode 1. Load modes 2, 3 and 5 keep the
// caption they have (current).
QString strSourceCaption(int loadMode, int editState, const QString &browseCaption,
                         const QString &source, const QString &current);

// The title of a window that edits a listed record on its own: "本地" for a
// catalogue or authority record, "OrVelt数据中心" in a data-centre window,
// else what names the record in its row's first column; then " MARC编辑".
QString strChildEditTitle(int kind, int loadMode, const QString &rowSource);

// The number in a record-number box as the old Val read it: its leading
// digits after blanks, 0 for none, at most the largest int.
int intPointerValue(const QString &text);
// The position Enter in a number box goes to: 1 for 0 (or nothing), the
// last for a number above it.
int intPointerTarget(const QString &text, int total);

// The automatic browse's pace in milliseconds for the setting in seconds,
// held to the options dialog's 1 to 99 seconds.
int intSlideIntervalMs(int slidDelaySeconds);

}  // namespace orvelt::recordwindow
