/*
 * Loads the worker's operation locations, answers whether a location or a record may be used, and
 * derives circulation types from class numbers. The loaders fill g_arrUserLocation, and the rights
 * checks look codes up in it. System parameter 47 gates those checks: unless it is "1" they allow
 * everything without a look at the list. When it is "1", a loader must have run first, since an
 * empty list matches no location. The circulation type uses only its own rule table and system
 * parameter 20.
 */
#include "common/locations.h"

#include <exception>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/strutil.h"
#include "platform/prompter.h"
#include "platform/settings.h"

typSelectResult g_arrUserLocation;

namespace {

// The code must stay first: userLocationCodes reads it as column 0. New columns belong at the end,
// so that the positions of the others do not move.
const QString kLocationColumns = QStringLiteral(
    "location_lst.location, location_lst.location_name, location_lst.location_property, "
    "location_lst.short_loca_name, location_lst.lend_location, location_lst.ret_location, "
    "location_lst.fine_location, location_lst.group_id");

bool restrictedToUserLocations() {
  return varGetSysPara(47).toString() == QLatin1String("1");
}

// sortTable is location_sort or location_sort_wkr; the worker's own order
// also names the worker.
int loadUserLocations(int operType, const QString &sortTable, bool perWorker) {
  try {
    DbStatement st;
    // Type -1 takes neither the sort table nor the worker's rights into account, so it lists every
    // location even when parameter 47 is "1".
    if (operType == -1) {
      st = DbStatement::sql(
          QStringLiteral("SELECT %1 FROM location_lst ORDER BY location_lst.location_name")
              .arg(kLocationColumns));
    } else {
      if (restrictedToUserLocations()) {
        st = DbStatement::sql(QStringLiteral("SELECT %1 FROM location_lst, user_location, %2 "
                                             "WHERE location_lst.location = user_location.location "
                                             "AND location_lst.location = %2.location AND "
                                             "user_location.wkr_no = ")
                                  .arg(kLocationColumns, sortTable));
        st.text(g_strWorkerNo).append(u" AND ");
      } else {
        st = DbStatement::sql(QStringLiteral("SELECT %1 FROM location_lst, %2 WHERE "
                                             "location_lst.location = %2.location AND ")
                                  .arg(kLocationColumns, sortTable));
      }
      st.append(sortTable).append(u".oper_type = ").text(QString::number(operType));
      // location_sort_wkr keeps an order for each worker. Without this condition the rows of other
      // workers would join in and repeat locations.
      if (perWorker)
        st.append(u" AND ").append(sortTable).append(u".wkr_no = ").text(g_strWorkerNo);
      st.append(u" ORDER BY ").append(sortTable).append(u".sequence");
    }
    typSelectResult result;
    // The query fills a local result, so a failure leaves the list loaded before in place.
    if (LIB_DB_Select(st, result) < 0) return -1;
    g_arrUserLocation = std::move(result);
    return 0;
  } catch (const std::exception &) {
    LIB_ReportError();
    return -1;
  }
}

bool isUserLocation(const QString &location) {
  return intUserLocationIndex(location) >= 0;
}

void warnNoLocationRight() {
  orvelt::PromptRequest req;
  req.type = u'W';
  req.icon = orvelt::PromptIcon::Warning;
  req.title = orvelt::programTitle();
  req.text = QString::fromUtf8(kNoLocationRightText);
  req.buttons = orvelt::PromptButtons::Ok;
  orvelt::prompter().ask(req);
}

// A numeric scheme column is compared by value, and a scheme text that isWholeNumber refuses then
// matches no row. Any other column type needs the exact text.
bool schemeMatches(const typSelectResult &a, int record, const QString &schemeId) {
  const int t = a.fieldType(0);
  if (t == DbTypeInteger || t == DbTypeLong || t == DbTypeDouble) {
    double id = 0;
    return orvelt::codes::isWholeNumber(schemeId, &id) && a.value(0, record).toDouble() == id;
  }
  return a.text(0, record) == schemeId;
}

// Carries no data: it only takes a malformed range in a rule to the catch block of
// strGetCircTypeByClass.
struct CircTypeFailure {};

}  // namespace

int intLoadUserLocation(int operType) {
  return loadUserLocations(operType, QStringLiteral("location_sort"), false);
}

int intLoadUserLocationWkr(int operType) {
  return loadUserLocations(operType, QStringLiteral("location_sort_wkr"), true);
}

int intUserLocationIndex(const QString &location) {
  return intArrayIndex(g_arrUserLocation, location);
}

int blnFitUserLocation(const QString &location, int quiet) {
  if (!restrictedToUserLocations() || isUserLocation(location)) return 1;
  if (quiet == 0) warnNoLocationRight();
  return 0;
}

// One copy in an operation location is enough here, whereas blnFitUserLocation_CopySet demands all
// of them. This check reads dis_location, the other location. It also overwrites the shared
// g_varResult and g_intDbRet, so a caller must not rely on their contents across the call.
int blnFitUserLocation_Marc(const QString &recordNo, int quiet, int kind) {
  if (!restrictedToUserLocations() || kind != 0) return 1;
  DbStatement st =
      DbStatement::sql(u"SELECT DISTINCT dis_location FROM indi_acct WHERE marc_rec_no = ");
  st.text(recordNo);
  g_intDbRet = LIB_DB_Select(st, g_varResult);
  if (g_intDbRet < 0) {
    // The scratch result may hold an earlier query's rows: never decide on
    // them. A quiet caller finds the failure in the last-error record.
    if (quiet == 0) LIB_ReportError();
    return 0;
  }
  // A record without copies belongs to no location yet, so nothing restricts it.
  if (g_varResult.lngRecordCount == 0) return 1;
  for (int r = 0; r < g_varResult.lngRecordCount; ++r)
    if (isUserLocation(g_varResult.text(0, r))) return 1;
  if (quiet == 0) warnNoLocationRight();
  return 0;
}

// recordSet must append a complete sub-query with a single column, as the bracket around it is
// opened and closed here. A set without copies yields no rows and is allowed.
int blnFitUserLocation_CopySet(const std::function<void(DbStatement &)> &recordSet) {
  if (!restrictedToUserLocations()) return 1;
  DbStatement st = DbStatement::sql(
      u"SELECT DISTINCT location FROM indi_acct WHERE marc_rec_no IN (");
  recordSet(st);
  st.append(u")");
  // A result of its own: a failure never leaves an earlier query's rows to
  // decide on.
  typSelectResult found;
  if (LIB_DB_Select(st, found) < 0) {
    LIB_ReportError();
    return 0;
  }
  for (int r = 0; r < found.lngRecordCount; ++r) {
    if (!isUserLocation(found.text(0, r))) {
      intShowMsg(QString::fromUtf8("E没有相关馆藏地的操作权限"));
      return 0;
    }
  }
  return 1;
}

// The callback holds cataNo by reference, which is sound because it runs before this call returns.
int blnFitUserLocation_Workspace(const QString &cataNo) {
  return blnFitUserLocation_CopySet([&](DbStatement &st) {
    st.append(u"SELECT marc_rec_no FROM workspace_detl WHERE cata_no = ").text(cataNo);
  });
}

bool blnInUserLocation(const QString &location) {
  return !restrictedToUserLocations() || isUserLocation(location);
}

bool blnLocationRightsApply() {
  return restrictedToUserLocations();
}

QStringList userLocationCodes() {
  QStringList codes;
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r) codes << g_arrUserLocation.text(0, r);
  return codes;
}

// Only the part of the call number before the separator is classified, and only the first
// character of parameter 20 counts as one. With "/" the call number I247.5/123 is reduced to
// I247.5. Without a separator the whole call number is used.
QString strGetCircTypeByClass(const QString &schemeId, const QString &callNo) {
  QString classNo = callNo;
  try {
    const QString separators = varGetSysPara(20).toString();
    if (!separators.isEmpty()) {
      const qsizetype at = callNo.indexOf(separators.at(0));
      if (at >= 0) classNo = callNo.left(at);
    }
    const double classValue = orvelt::codes::leadingNumber(classNo);
    const typSelectResult &rules = g_arrCircTypeSort;
    int bestRecord = -1;
    qsizetype bestLength = 0;
    // A range that fits returns at once, even if a prefix matched earlier, while prefixes compete
    // until all rules are read. For class TP311 the items T and TP3 both fit, and TP3 wins by
    // length.
    for (int r = 0; r < rules.lngRecordCount; ++r) {
      if (!schemeMatches(rules, r, schemeId)) continue;
      QString items = rules.text(2, r);
      // An empty item ends the list of this rule.
      for (QString item = strPopToken(items, QStringLiteral(",")); !item.isEmpty();
           item = strPopToken(items, QStringLiteral(","))) {
        // An item with a dash is read as a range and never tried as a prefix. Both ends of the
        // range are included.
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        if (dash >= 0) {
          const double low = orvelt::codes::leadingNumber(item.left(dash));
          double high = 0;
          // An upper bound that is not a whole number stops the whole search, so the result is
          // "00" even if a prefix has already matched.
          if (!orvelt::codes::isWholeNumber(item.mid(dash + 1), &high)) throw CircTypeFailure{};
          if (low <= classValue && classValue <= high) return rules.text(1, r);
        } else if (classNo.startsWith(item) && item.size() > bestLength) {
          // The length must be strictly greater, so of two equally long prefixes the earlier rule
          // keeps its place.
          bestRecord = r;
          bestLength = item.size();
        }
      }
    }
    return bestRecord >= 0 ? rules.text(1, bestRecord) : QStringLiteral("00");
  } catch (...) {
    LIB_ReportError();
    // A fixed opening keeps the class number from ever reading as a code.
    intShowMsg(QStringLiteral("E分类号“%1”的流通类型规则有误，流通类型取默认值00。").arg(classNo));
    return QStringLiteral("00");
  }
}
