#pragma once
// Which locations a business uses, in which order (location_sort), and which
// of them each worker uses, in the worker's order (location_sort_wkr): the
// lists of the two order windows, their moves, sorts and button states, and
// the save, without widgets. After login the worker's operation locations
// (g_arrUserLocation) follow the worker's order of business 1; a save
// refills them at once.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace orvelt::batches {

// The businesses by code (0 .. 4): "采访", "编目", "典藏", "流通", "期刊".
QStringList businessTexts();

// One list entry. The code is what is stored; the text only shows it: the
// code, blanks to six characters (one blank after a longer code), then the
// name the location table gives it (the code itself when it lacks it).
struct LocaEntry {
  QString code;
  QString name;
  QString text;
};
LocaEntry locaEntry(const QString &code);

// A list as a window shows it: its entries, which are selected, and the
// current one (-1 for none).
struct OrderList {
  QVector<LocaEntry> entries;
  QVector<bool> selected;
  int current = -1;

  int count() const { return int(entries.size()); }
  int selectedCount() const;
  QStringList codes() const;
  void append(const LocaEntry &entry);
  void clear();
};

struct OrderLists {
  OrderList used;
  OrderList unused;
};

// The all-workers window's lists for business operType: the business's
// locations in sequence, and every other location of the location table in
// its order. 0; -1 when the read failed: the lists are left as they were
// and nothing is shown.
int intLoadLocationSort(int operType, OrderLists &lists);
// The worker's window: the worker's locations of the business that the
// business still uses (and, with parameter 47 "1", that the worker may
// use), in the worker's sequence; beside them the business's other
// locations the location table holds (the same parameter rule), in the
// business's sequence. 0; -1 when the used list could not be read (lists
// left, nothing shown); -2 when the other locations could not be read: the
// failure is reported, the used list filled and the other one empty.
int intLoadLocationSortWkr(int operType, OrderLists &lists);

// The moves. Each answers whether it changed anything.
// The current entry of from to the end of to (the all-workers window).
bool blnMoveCurrent(OrderList &from, OrderList &to);
// Every selected entry of from, in order, to the end of to (the worker's
// window).
bool blnMoveSelected(OrderList &from, OrderList &to);
// The current entry one up or down, first or last; the selection follows
// it when selectionFollows (the worker's window; first and last always).
bool blnMoveUp(OrderList &list, bool selectionFollows);
bool blnMoveDown(OrderList &list, bool selectionFollows);
bool blnMoveFirst(OrderList &list);
bool blnMoveLast(OrderList &list);

// The used list's buttons after a click in it (the worker's window): Remove,
// First and Up, Down and Last by the current entry; First, Up, Down and
// Last off while two or more entries are selected.
struct UsedButtons {
  bool del = false;
  bool first = false;
  bool up = false;
  bool down = false;
  bool last = false;
  bool operator==(const UsedButtons &) const = default;
};
UsedButtons usedListButtons(const OrderList &used);

// The sorts of the used list: by code (code points) or by name (the Chinese
// collation), ascending or descending; entries with equal keys keep their
// order. The selection is cleared.
enum class SortKey { Code, Name };
void subSortEntries(OrderList &list, SortKey key, bool ascending);
// A sort button's Tag, picture and tool tip: "0", "SortCodeAsc",
// "按馆藏地代码升序排列" before an ascending sort (at opening, after a
// descending one); "1", "SortCodeDesc", "按馆藏地代码降序排列" after it.
struct SortButtonFace {
  QString tag;
  QString picture;
  QString toolTip;
};
SortButtonFace sortButtonFace(SortKey key, bool nextAscending);

// The saves: the business's (worker's) rows replaced by the codes in
// order, sequence 0, 1, 2 ..., in one transaction; two saves of one order
// at once take turns. Then the worker's operation locations are read
// again as at login. 0 saved and read again; 1 saved but not read again
// (nothing shown); -1 the save failed: nothing of it stands and the
// failure was reported; -2 (all workers) right "1004" refused, shown,
// nothing written.
int intSaveLocationSort(int operType, const QStringList &codes);
int intSaveLocationSortWkr(int operType, const QStringList &codes);
// Runs inside a save just before its commit, when set (tests hold a save
// open there).
std::function<void()> &locationOrderBeforeCommit();

}  // namespace orvelt::batches
