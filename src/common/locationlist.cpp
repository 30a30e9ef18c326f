/*
 * Turns lists of location codes into text and back, and prepares what a location chooser offers,
 * shows and returns. A chooser first loads its four result sets, then builds its tree from them
 * for one grouping column, and finally turns the checked nodes back into a quoted list. That list
 * can be parsed again to check the same nodes next time. Rows are read by column position, so the
 * column order of the queries and the grouping constants must agree.
 */
#include "common/locationlist.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/session.h"

#include <QSet>

QString g_strSelLoca;
QString g_strSelLocaName;

namespace orvelt {

// A doubled quote flips the quote state twice, so a comma after it is still protected. The list
// 'A''1,B',C splits only at its second comma and gives A'1,B and C.
QStringList arrParseLocaList(const QString &list) {
  QStringList out;
  QString item;
  bool quote = false;
  auto flush = [&] {
    QString t = item.trimmed();
    item.clear();
    // A lone quote character both starts and ends with a quote; the length test keeps it as it is.
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\'')) {
      t = t.mid(1, t.size() - 2);
      t.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (!t.isEmpty()) out << t;
  };
  for (const QChar c : list) {
    if (c == u'\'') quote = !quote;
    if (c == u',' && !quote) {
      flush();
      continue;
    }
    item += c;
  }
  // No comma follows the last item, so it is flushed here.
  flush();
  return out;
}

QString strFormatLocaList(const QStringList &codes) {
  QStringList quoted;
  for (const QString &c : codes) quoted << strSqlQuote(c);
  return quoted.join(u',');
}

// Depends on g_arrLocation being loaded: with no records there, every code is dropped. Codes are
// compared exactly.
QStringList arrKnownLocations(const QStringList &codes) {
  QSet<QString> known;
  for (int r = 0; r < g_arrLocation.lngRecordCount; ++r) known.insert(g_arrLocation.text(0, r));
  QStringList out;
  QSet<QString> seen;
  for (const QString &c : codes)
    if (known.contains(c) && !seen.contains(c)) {
      seen.insert(c);
      out << c;
    }
  return out;
}

}  // namespace orvelt

// --- The location choosers ---------------------------------------------------

namespace orvelt {

namespace {

int businessNumber(const QString &operType) {
  bool ok = false;
  const int n = operType.trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

// The number decides whether a restriction applies at all. Business "7" lists every location
// without blnWkrLoca, but with it is still restricted to the location_sort rows of type 7. The
// loca_use filter is part of the restriction, so an unrestricted multiple chooser also lists
// locations not in use.
DbStatement chooserLocationQuery(const QString &operType, bool blnWkrLoca, bool multiple) {
  const int n = businessNumber(operType);
  enum { None, Worker, Business } restriction = None;
  if (blnWkrLoca)
    restriction = (n == 0 || n == 1) ? Worker : Business;
  else if (n >= 0 && n <= 4)
    restriction = Business;

  DbStatement st = DbStatement::sql(
      u"SELECT location, location_name, group_id, location_property, branch_id "
      u"FROM location_lst");
  if (restriction != None) {
    st.append(multiple ? u" WHERE loca_use = '1' AND location IN (" : u" WHERE location IN (");
    if (restriction == Worker) {
      st.append(u"SELECT location FROM location_sort_wkr WHERE oper_type = ").number(n);
      st.append(u" AND wkr_no = ").text(g_strWorkerNo);
    } else {
      st.append(u"SELECT location FROM location_sort WHERE oper_type = ").number(n);
    }
    st.append(u")");
  }
  // Equal names keep one order on every backend.
  st.append(u" ORDER BY location_name, location");
  return st;
}

int intLoadLocaChooserData(const QString &operType, bool blnWkrLoca, bool multiple,
                           LocaChooserData &data) {
  // Cleared first, so that a failure part way leaves no rows of an earlier load behind.
  data = LocaChooserData();
  const DbStatement steps[] = {
      chooserLocationQuery(operType, blnWkrLoca, multiple),
      DbStatement::sql(
          u"SELECT group_id, group_name FROM loca_group WHERE use_flag = '1' ORDER BY group_id"),
      DbStatement::sql(u"SELECT campus_code, campus_name FROM campus ORDER BY campus_code"),
      DbStatement::sql(
          u"SELECT branch_id, branch_name FROM branch WHERE use_flag = '1' ORDER BY branch_id"),
  };
  // Runs parallel to steps: the result at each index receives the query at the same index, so both
  // change together.
  typSelectResult *into[] = {&data.arrLoca, &data.arrLocaGroup, &data.arrCampus, &data.arrBranch};
  for (int i = 0; i < 4; ++i) {
    g_intDbRet = LIB_DB_Select(steps[i], *into[i]);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      return -1;
    }
  }
  return 0;
}

// Any column other than campus or branch falls back to the location groups. The reference points
// into data and is valid only as long as data is.
const typSelectResult &arrGroupingRows(const LocaChooserData &data, int intGroupCol) {
  if (intGroupCol == kGroupByCampus) return data.arrCampus;
  if (intGroupCol == kGroupByBranch) return data.arrBranch;
  return data.arrLocaGroup;
}

// Nodes are added in the order root, groupings, locations, because add refuses a node whose parent
// is not there yet. The grouping column selects both the grouping rows and the location column
// matched against them, so a code from one grouping is never looked up in another.
QVector<LocaTreeNode> arrLocaTree(const LocaChooserData &data, int intGroupCol, bool multiple,
                                  const QString &rootText, const QSet<QString> &checkedCodes) {
  QVector<LocaTreeNode> nodes;
  QSet<QString> keys;
  const auto add = [&](LocaTreeNode node) {
    // A taken key or a missing parent leaves the node out, as a failed
    // tree operation would; the build goes on.
    if (keys.contains(node.key)) return;
    if (!node.parent.isEmpty() && !keys.contains(node.parent)) return;
    keys.insert(node.key);
    nodes.push_back(std::move(node));
  };
  const QString root = QStringLiteral("R");
  add({root, rootText, QString(), QStringLiteral("head"), true, false});

  const typSelectResult &groups = arrGroupingRows(data, intGroupCol);
  QHash<QString, QString> groupKey;  // grouping code to its node's key, the first row's
  for (int g = 0; g < groups.lngRecordCount; ++g) {
    const QString code = groups.text(0, g);
    const QString key = QStringLiteral("T") + code;
    add({key, groups.text(1, g), root, QStringLiteral("virtual"), true, false});
    if (!groupKey.contains(code)) groupKey.insert(code, key);
  }
  const bool gifts = multiple && intGroupCol == kGroupByCampus;
  const QString giftKey = QString::fromLatin1(kGiftExchangeKey);
  // A campus with code "04" has already taken the key "T04". This node is then left out, and the
  // locations of property "04" hang under that campus instead.
  if (gifts)
    add({giftKey, QString::fromUtf8("赠送交换"), root, QStringLiteral("virtual"), false, false});

  const typSelectResult &loca = data.arrLoca;
  for (int r = 0; r < loca.lngRecordCount; ++r) {
    const QString code = loca.text(0, r);
    LocaTreeNode node{QStringLiteral("L") + code, loca.text(1, r), QString(),
                      QStringLiteral("real"), false, false};
    // Taken before the campus lookup, and it skips the line that sets checked, so these locations
    // start unchecked even when their code is in checkedCodes.
    if (gifts && loca.text(kGroupByCampus, r) == QLatin1String(kGiftExchangeProperty)) {
      node.parent = giftKey;
      add(std::move(node));
      continue;
    }
    const auto it = groupKey.constFind(loca.text(intGroupCol, r));
    if (it == groupKey.constEnd()) continue;
    node.parent = *it;
    node.checked = multiple && checkedCodes.contains(code);
    add(std::move(node));
  }
  return nodes;
}

QSet<QString> setLocaListCodes(const QString &strLocaList) {
  const QStringList codes = arrParseLocaList(strLocaList);
  return QSet<QString>(codes.begin(), codes.end());
}

// Walks the location rows rather than the hash, whose order is not defined. Codes and names are
// added in pairs, so the two lists stay in step.
LocaChoice collectCheckedLoca(const typSelectResult &arrLoca,
                              const QHash<QString, bool> &nodeChecks) {
  QStringList codes, names;
  for (int r = 0; r < arrLoca.lngRecordCount; ++r) {
    const QString code = arrLoca.text(0, r);
    if (!nodeChecks.value(code, false)) continue;
    codes << code;
    names << arrLoca.text(1, r);
  }
  return {strFormatLocaList(codes), names.join(u',')};
}

QString strLocaSearchText(const QString &typed, bool byInitials) {
  const QString t = typed.trimmed();
  return byInitials ? t.toLower() : t;
}

// The comparison is case-sensitive. Initials typed as " AB " become "ab" in strLocaSearchText and
// so match only cells that begin in lower case.
bool blnLocaCellShown(const QString &cell, const QString &searchText) {
  if (searchText.isEmpty()) return !cell.isEmpty();
  return cell.startsWith(searchText, Qt::CaseSensitive);
}

}  // namespace orvelt
