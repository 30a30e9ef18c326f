#pragma once
// The acquisition base data, loaded once at start-up before the login: the
// wanted-document vendor made sure of, the acquisition configuration file
// CFG/cf/cfCfg.ini, the acquisition code lists, the acquisition settings
// and the acquisition operation locations. Readers treat all of it as
// read-only.

#include <QString>
#include <QVector>

#include "common/dbresult.h"

// One entry of a list section of cfCfg.ini: the text before the first ":"
// and the rest (FIND_SAME splits the rest once more).
struct typAcqConfigEntry {
  QString strPart1;
  QString strPart2;
  QString strPart3;
};

// The lists of cfCfg.ini; each holds its own count (size()).
extern QVector<typAcqConfigEntry> g_arrIndexField;
extern short g_intMarcInfoNum;
extern QVector<typAcqConfigEntry> g_arrFundType;
extern QVector<typAcqConfigEntry> g_arrCollectLevel;
extern QVector<typAcqConfigEntry> g_arrFindSame;
extern QString g_strWantedPublCode;

// The code lists (select results).
extern typSelectResult g_arrPublisher;   // publ_code, publ_name, publ_email
extern typSelectResult g_arrVendor;      // publ_code, publ_name in acquisitions order
extern typSelectResult g_arrPayMode;     // pay_mode_code, pay_mode_name
extern typSelectResult g_arrFundSrcSel;  // fund sources less cfCfg.ini's fund types 2-4
extern typSelectResult g_arrFundSrc;     // fund_src_code, fund_src_name
extern typSelectResult g_arrMoneyType;   // money_code, money_name
extern typSelectResult g_arrClassType;   // class_type_code ... batch_serial_width

// The acquisition settings of section "Settings".
extern QString g_strOrdFileName;
extern QString g_str092b;
extern QString g_str010d;
extern QString g_str020c;
extern bool g_blnUseProxy;
extern QString g_strProxyIp;
extern QString g_strProxyPort;
extern short g_intAutoPropNo;
extern short g_intAutoBarcode;
extern QString g_strAutoPropNoString;
extern QString g_strAutoBarcodeString;

// Reads cfCfg.ini (the file of acqConfigFile()); always 0. A malformed file
// leaves lists short or empty.
short intLoadAcqConfig();
QString acqConfigFile();

// Every step in order; 0, or -1 at the first failure (the last-error record
// keeps a database failure; a refused vendor insert has been reported).
short intLoadAcqBaseData();

// The publisher and vendor lists read again (steps 3 and 4 of the load); 0,
// or -1 with the lists as they were and the last-error record set.
short intLoadVendorLists();

// A new vendor of acquisitions: its PUBLISH_BUSI row (a code that has one
// already keeps the name it has) and a PUBLISH_SORT row of operation type
// "0" after the last one, in one transaction; then the lists read again.
// 0 done; 1 the code is a vendor of acquisitions already (nothing written);
// -1 a database failure, rolled back, the last-error record set.
short intAddVendor(const QString &code, const QString &name);

// Empties every value above, for tests.
void resetAcqBaseData();
