/*
 * Turns the stored location orders into lists a window can edit, and back. The loads fill a used
 * and an unused list, the moves and sorts change these in memory without touching the database,
 * and the saves write the codes back as numbered rows through saveOrder. An OrderList keeps
 * entries and selection flags in two vectors matched by position, with current as an index into
 * both, so whatever inserts or removes in one has to do the same in the other.
 */
#include "batches/core/locationorder.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

#include "common/codetables.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/rights.h"
#include "common/session.h"

namespace orvelt::batches {

namespace {

constexpr int kCodeWidth = 6;

bool restrictedToUserLocations() {
  return varGetSysPara(47).toString() == QLatin1String("1");
}

QStringList column0(const typSelectResult &rows) {
  QStringList out;
  out.reserve(rows.lngRecordCount);
  for (int r = 0; r < rows.lngRecordCount; ++r) out << rows.text(0, r);
  return out;
}

// On PostgreSQL two saves would each delete the rows the other had not yet
// written and then both insert: the one row of dual stands for every
// location order, so saves take turns. SQLite lets one writer in at a time.
int lockOrders() {
  const QString forUpdate = strSqlForUpdate();
  if (forUpdate.isEmpty()) return 0;
  typSelectResult ignored;
  // The row stays locked until the transaction ends, so this has to run inside saveOrder's
  // transaction and before its delete. The selected value itself is of no use.
  return LIB_DB_Select(DbStatement::sql(QString(QStringLiteral("SELECT dummy FROM dual") + forUpdate)),
                       ignored);
}

// The save of one order: delete, inserts, commit; reported after the
// rollback, so that no other workstation waits on the message box.
int saveOrder(const QString &table, int operType, const QStringList &codes, bool perWorker) {
  int ret = 0;
  {
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      return -1;
    }
    ret = lockOrders();
    if (ret == 0) {
      // The delete and the inserts share one transaction, so a failing insert brings the old order
      // back. Without the worker condition a worker's save would wipe the other workers' orders.
      // An empty code list leaves the order without rows.
      DbStatement del = DbStatement::sql(u"DELETE FROM ");
      del.append(table).append(u" WHERE oper_type = ").number(operType);
      if (perWorker) del.append(u" AND wkr_no = ").text(g_strWorkerNo);
      ret = LIB_DB_Run(del);
    }
    const QString insert =
        perWorker ? QStringLiteral("INSERT INTO location_sort_wkr (location, oper_type, sequence, "
                                   "wkr_no) VALUES (")
                  : QStringLiteral("INSERT INTO location_sort (location, oper_type, sequence) "
                                   "VALUES (");
    // The position in the list becomes the sequence: codes B, A are stored as B 0 and A 1, and a
    // load sorted by sequence gives B, A again. The first failing insert ends the loop through
    // ret.
    for (int i = 0; ret == 0 && i < codes.size(); ++i) {
      DbStatement st = DbStatement::sql(insert);
      st.text(codes[i]).append(u", ").number(operType).append(u", ").number(i);
      if (perWorker) st.append(u", ").text(g_strWorkerNo);
      st.append(u")");
      ret = LIB_DB_Run(st);
    }
    if (ret == 0 && locationOrderBeforeCommit()) locationOrderBeforeCommit()();
    if (ret == 0) ret = tx.commit();
    g_intDbRet = ret;
  }
  if (ret < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

}  // namespace

// Handed out by reference, so a caller sets the hook by assigning to the result. Both saves share
// it; while empty it tests false and saveOrder skips it.
std::function<void()> &locationOrderBeforeCommit() {
  static std::function<void()> hook;
  return hook;
}

// The position of a name is the business code stored in oper_type, so reordering the list would
// put the wrong name on saved rows.
QStringList businessTexts() {
  return {QString::fromUtf8("采访"), QString::fromUtf8("编目"), QString::fromUtf8("典藏"),
          QString::fromUtf8("流通"), QString::fromUtf8("期刊")};
}

// A three-character code gets three blanks before the name. A six-character code would get none
// from padding, so the other branch adds the one blank that keeps code and name apart.
LocaEntry locaEntry(const QString &code) {
  LocaEntry e;
  e.code = code;
  e.name = strLocationName(code);
  e.text = (code.size() < kCodeWidth ? code.leftJustified(kCodeWidth, u' ') : code + u' ') + e.name;
  return e;
}

int OrderList::selectedCount() const {
  return int(std::count(selected.begin(), selected.end(), true));
}

QStringList OrderList::codes() const {
  QStringList out;
  out.reserve(entries.size());
  for (const LocaEntry &e : entries) out << e.code;
  return out;
}

void OrderList::append(const LocaEntry &entry) {
  entries.push_back(entry);
  selected.push_back(false);
}

void OrderList::clear() {
  entries.clear();
  selected.clear();
  current = -1;
}

// The lists are cleared after the read has succeeded, which is what keeps the old contents on a
// failure. A used code that g_arrLocation lacks still stays in the used list, since that array is
// walked for the unused side.
int intLoadLocationSort(int operType, OrderLists &lists) {
  DbStatement st =
      DbStatement::sql(u"SELECT location FROM location_sort WHERE oper_type = ").number(operType);
  st.append(u" ORDER BY sequence, location");
  typSelectResult used;
  g_intDbRet = LIB_DB_Select(st, used);
  if (g_intDbRet < 0) return -1;
  lists.used.clear();
  lists.unused.clear();
  const QStringList codes = column0(used);
  for (const QString &c : codes) lists.used.append(locaEntry(c));
  const QSet<QString> taken(codes.begin(), codes.end());
  for (int r = 0; r < g_arrLocation.lngRecordCount; ++r) {
    const QString code = g_arrLocation.text(0, r);
    if (!taken.contains(code)) lists.unused.append(locaEntry(code));
  }
  return 0;
}

int intLoadLocationSortWkr(int operType, OrderLists &lists) {
  const bool restricted = restrictedToUserLocations();
  DbStatement st = DbStatement::sql(
      u"SELECT location FROM location_sort_wkr WHERE oper_type = ");
  st.number(operType).append(u" AND wkr_no = ").text(g_strWorkerNo);
  // Worker rows for a location the business has dropped stay in the table but are not loaded, so
  // the next save of the loaded list deletes them without inserting them again.
  st.append(u" AND location IN (SELECT location FROM location_sort WHERE oper_type = ")
      .number(operType)
      .append(u")");
  if (restricted)
    st.append(u" AND location IN (SELECT location FROM user_location WHERE wkr_no = ")
        .text(g_strWorkerNo)
        .append(u")");
  st.append(u" ORDER BY sequence, location");
  typSelectResult used;
  g_intDbRet = LIB_DB_Select(st, used);
  if (g_intDbRet < 0) return -1;
  lists.used.clear();
  lists.unused.clear();
  const QStringList codes = column0(used);
  for (const QString &c : codes) lists.used.append(locaEntry(c));

  DbStatement offered = DbStatement::sql(
      u"SELECT location_sort.location FROM location_sort, location_lst "
      u"WHERE location_sort.location = location_lst.location AND location_sort.oper_type = ");
  offered.number(operType);
  if (restricted)
    offered
        .append(
            u" AND location_sort.location IN (SELECT location FROM user_location WHERE wkr_no = ")
        .text(g_strWorkerNo)
        .append(u")");
  offered.append(u" ORDER BY location_sort.sequence, location_sort.location");
  typSelectResult rows;
  g_intDbRet = LIB_DB_Select(offered, rows);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -2;
  }
  const QSet<QString> taken(codes.begin(), codes.end());
  for (const QString &c : column0(rows))
    if (!taken.contains(c)) lists.unused.append(locaEntry(c));
  return 0;
}

bool blnMoveCurrent(OrderList &from, OrderList &to) {
  const int i = from.current;
  if (i < 0 || i >= from.count()) return false;
  to.append(from.entries[i]);
  from.entries.removeAt(i);
  from.selected.removeAt(i);
  from.current = -1;
  return true;
}

// With A and C selected in A, B, C: A leaves and B slides to position 0, B is passed over, then C
// leaves from position 1, which gives A, C in the target.
bool blnMoveSelected(OrderList &from, OrderList &to) {
  bool moved = false;
  // The walk stays at a position whose entry left, so the moved entries
  // keep their order.
  for (int i = 0; i < from.count();) {
    if (!from.selected[i]) {
      ++i;
      continue;
    }
    to.append(from.entries[i]);
    from.entries.removeAt(i);
    from.selected.removeAt(i);
    moved = true;
  }
  if (moved) from.current = -1;
  return moved;
}

namespace {

// Flags belong to positions, so swapping entries alone leaves the selection where it was;
// selectionFollows moves the flag by hand. The range check on to stops a move down from the last
// entry.
bool exchange(OrderList &list, int to, bool selectionFollows) {
  const int from = list.current;
  if (from < 0 || from >= list.count() || to < 0 || to >= list.count()) return false;
  std::swap(list.entries[from], list.entries[to]);
  if (selectionFollows) {
    list.selected[from] = false;
    list.selected[to] = true;
  }
  list.current = to;
  return true;
}

// The target is a position in the finished list. Moving the first of A, B, C to 2 takes A out,
// leaving B, C, and inserting at 2 appends it: B, C, A. An entry already in place counts as no
// change.
bool takeTo(OrderList &list, int to) {
  const int from = list.current;
  if (from < 0 || from >= list.count() || from == to) return false;
  const LocaEntry e = list.entries.takeAt(from);
  list.selected.removeAt(from);
  list.entries.insert(to, e);
  list.selected.insert(to, true);
  list.current = to;
  return true;
}

}  // namespace

bool blnMoveUp(OrderList &list, bool selectionFollows) {
  return list.current > 0 && exchange(list, list.current - 1, selectionFollows);
}

bool blnMoveDown(OrderList &list, bool selectionFollows) {
  return list.current >= 0 && exchange(list, list.current + 1, selectionFollows);
}

bool blnMoveFirst(OrderList &list) {
  return takeTo(list, 0);
}

bool blnMoveLast(OrderList &list) {
  return takeTo(list, list.count() - 1);
}

UsedButtons usedListButtons(const OrderList &used) {
  UsedButtons b;
  const int i = used.current;
  if (i < 0 || i >= used.count()) return b;
  b.del = true;
  const bool first = i == 0;
  const bool last = i == used.count() - 1;
  b.first = b.up = !first;
  b.down = b.last = first || !last;
  if (used.selectedCount() >= 2) b.first = b.up = b.down = b.last = false;
  return b;
}

// Codes compare as text, so "10" comes before "9". Descending swaps the arguments of less rather
// than reversing an ascending result, because reversing would also turn round entries with equal
// keys, which stable_sort keeps in order.
void subSortEntries(OrderList &list, SortKey key, bool ascending) {
  QCollator chinese{QLocale(QLocale::Chinese, QLocale::China)};
  const auto less = [&](const LocaEntry &a, const LocaEntry &b) {
    if (key == SortKey::Code) return a.code < b.code;
    return chinese.compare(a.name, b.name) < 0;
  };
  if (ascending)
    std::stable_sort(list.entries.begin(), list.entries.end(), less);
  else
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [&](const LocaEntry &a, const LocaEntry &b) { return less(b, a); });
  // The flags and current are positions from before the sort and would now point at other entries.
  list.selected.fill(false);
  list.current = -1;
}

SortButtonFace sortButtonFace(SortKey key, bool nextAscending) {
  const bool code = key == SortKey::Code;
  const QString what = QString::fromUtf8(code ? "代码" : "名称");
  return {nextAscending ? QStringLiteral("0") : QStringLiteral("1"),
          QStringLiteral("Sort") + QLatin1String(code ? "Code" : "Name") +
              QLatin1String(nextAscending ? "Asc" : "Desc"),
          QString::fromUtf8("按馆藏地") + what +
              QString::fromUtf8(nextAscending ? "升序排列" : "降序排列")};
}

// The right is checked before the transaction starts. A failed read afterwards gives 1 and not -1,
// because the rows are already committed by then.
int intSaveLocationSort(int operType, const QStringList &codes) {
  if (!blnCheckRight(QStringLiteral("1004"), 0, true)) return -2;
  if (saveOrder(QStringLiteral("location_sort"), operType, codes, false) < 0) return -1;
  // The worker's list as login reads it, whichever business was saved.
  return intLoadUserLocationWkr(1) < 0 ? 1 : 0;
}

int intSaveLocationSortWkr(int operType, const QStringList &codes) {
  if (saveOrder(QStringLiteral("location_sort_wkr"), operType, codes, true) < 0) return -1;
  return intLoadUserLocationWkr(operType) < 0 ? 1 : 0;
}

}  // namespace orvelt::batches
