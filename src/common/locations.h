#pragma once
// The worker's operation locations, the location rights that system
// parameter 47 switches on, and a copy's circulation type from its class
// number.

#include <QString>
#include <QStringList>

#include "common/dbresult.h"
#include "common/dbstatement.h"

#include <functional>

// location, location_name, location_property, short_loca_name,
// lend_location, ret_location, fine_location, group_id; one row per
// location in the order of its loader.
extern typSelectResult g_arrUserLocation;

// Operation type 1 is cataloguing; -1 asks for every location. Both load
// g_arrUserLocation; the first in the library-wide order, the second in the
// worker's own. 0, or -1 with the failure left in the last-error record.
int intLoadUserLocation(int operType);
int intLoadUserLocationWkr(int operType);

// The record index of a location in g_arrUserLocation, -1 when absent.
int intUserLocationIndex(const QString &location);

// 1 when the worker may use the location, 0 (with a warning unless quiet)
// when not.
int blnFitUserLocation(const QString &location, int quiet);
// 1 when the worker may change the record: it has no copies, or one in an
// operation location; only bibliographic records (kind 0) are examined.
// A failed copy query refuses.
int blnFitUserLocation_Marc(const QString &recordNo, int quiet, int kind);
// 1 when the worker may act on every location the copies of a set of
// records are in (indi_acct.location), the set given as a sub-query that
// recordSet appends (SELECT marc_rec_no ...); 0 after the message
// "E没有相关馆藏地的操作权限", or after the failure of the query is reported.
// Only with system parameter 47 "1" is anything asked.
int blnFitUserLocation_CopySet(const std::function<void(DbStatement &)> &recordSet);
// The copies of the members of a work space.
int blnFitUserLocation_Workspace(const QString &cataNo);
// The same question as blnFitUserLocation, never showing anything.
bool blnInUserLocation(const QString &location);
// True when system parameter 47 keeps the worker to the operation locations.
bool blnLocationRightsApply();
// The codes of the worker's operation locations, in g_arrUserLocation's order.
QStringList userLocationCodes();

// The circulation type of a call number under a classification scheme by
// the rules of g_arrCircTypeSort: the first matching range wins, else the
// longest prefix; "00" when no rule applies.
QString strGetCircTypeByClass(const QString &schemeId, const QString &callNo);

// The warning of a refused location right.
inline constexpr const char *kNoLocationRightText =
    "没有该馆藏地的操作权限或者该馆藏地不在自选的业务馆藏地中。";
