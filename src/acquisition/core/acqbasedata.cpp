/*
 * Loads the acquisition base data into the globals below and adds vendors to the database.
 * intLoadAcqBaseData reads the configuration file first, because the wanted-vendor code and the
 * fund types found there steer the vendor insert and the fund query that follow; the code lists,
 * the settings and the user locations come after. Selects go through one helper that replaces its
 * target only on success. A fault in the configuration file is logged and leaves lists empty while
 * the load goes on, whereas a database failure ends the load with -1.
 */
#include "acquisition/core/acqbasedata.h"

#include <QRegularExpression>

#include <cmath>
#include <exception>

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/profile.h"
#include "common/settingsregistry.h"

QVector<typAcqConfigEntry> g_arrIndexField;
// Stays 0 when the key is missing, does not begin with a number, or comes after the point where
// reading ended.
short g_intMarcInfoNum = 0;
QVector<typAcqConfigEntry> g_arrFundType;
QVector<typAcqConfigEntry> g_arrCollectLevel;
QVector<typAcqConfigEntry> g_arrFindSame;
QString g_strWantedPublCode;

typSelectResult g_arrPublisher;
typSelectResult g_arrVendor;
typSelectResult g_arrPayMode;
typSelectResult g_arrFundSrcSel;
typSelectResult g_arrFundSrc;
typSelectResult g_arrMoneyType;
typSelectResult g_arrClassType;

QString g_strOrdFileName;
QString g_str092b;
QString g_str010d;
QString g_str020c;
bool g_blnUseProxy = false;
QString g_strProxyIp;
QString g_strProxyPort;
short g_intAutoPropNo = 0;
short g_intAutoBarcode = 0;
QString g_strAutoPropNoString;
QString g_strAutoBarcodeString;

namespace {

// The profile reader's buffer: a value keeps at most 255 GBK bytes.
constexpr int kProfileBuffer = 256;
// Keys "001" to "011" are looked at; an entry under "012" would not be read.
constexpr int kListKeys = 11;

// The reading of the file ended early (an entry without its colon, a
// number out of range): nothing after it is read.
struct ConfigEnded {};

// The default is empty, so a missing key and a key without a value look the same to the callers;
// readList takes either as the end of its section.
QString readKey(const QString &file, const QString &section, const QString &key) {
  return orvelt::getProfileString(file, section, key, QString(), kProfileBuffer);
}

// A list section key by key from "001" until the first missing or empty
// key; each entry split at its first colon (and, with three parts, the rest
// at its first colon).
QVector<typAcqConfigEntry> readList(const QString &file, const char *section, int parts) {
  // Filled locally and handed over by the return. When a later entry throws, the entries gathered
  // so far go with it and the caller's global stays empty, as intLoadAcqConfig cleared it.
  QVector<typAcqConfigEntry> out;
  for (int k = 1; k <= kListKeys; ++k) {
    const QString value = readKey(file, QLatin1String(section),
                                  QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')));
    if (value.isEmpty()) break;
    // With two parts, "a:b:c" gives "a" and "b:c"; with three it gives "a", "b" and "c". A leading
    // colon is accepted and leaves strPart1 empty, which loadLists has to allow for.
    const qsizetype colon = value.indexOf(u':');
    if (colon < 0) throw ConfigEnded{};
    typAcqConfigEntry e;
    e.strPart1 = value.left(colon);
    e.strPart2 = value.mid(colon + 1);
    if (parts == 3) {
      const qsizetype second = e.strPart2.indexOf(u':');
      if (second < 0) throw ConfigEnded{};
      // The third part is cut out before strPart2 is shortened; the other way round its text would
      // already be gone.
      e.strPart3 = e.strPart2.mid(second + 1);
      e.strPart2 = e.strPart2.left(second);
    }
    out << e;
  }
  return out;
}

// The leading number of a text as a 16-bit whole number, rounded half to
// even; 0 when the text does not begin with a number; out of range ends
// the file.
short leadingNumber16(const QString &text) {
  // Anchored at the start only, so trailing text is ignored: "12abc" gives 12, " -3.5x" gives -3.5
  // before rounding, and "abc" does not match.
  static const QRegularExpression number(
      QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
  const QRegularExpressionMatch m = number.match(text);
  if (!m.hasMatch()) return 0;
  const double d = m.captured(0).trimmed().toDouble();
  const double r = std::nearbyint(d);
  // Tested after rounding and before the cast, since converting a double that does not fit a short
  // is undefined. 32767.4 rounds to 32767 and passes; 32767.5 rounds to 32768 and ends the file.
  if (!std::isfinite(r) || r < -32768 || r > 32767) throw ConfigEnded{};
  return short(r);
}

// Reads into a local result and moves it over only on success, so a failed query leaves the
// caller's list as it was. The status also stays in g_intDbRet.
int select(DbStatement &st, typSelectResult &into) {
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  if (g_intDbRet < 0) return -1;
  into = std::move(r);
  return 0;
}

// Step 2: the wanted-document vendor gets its row once. An empty code is
// no vendor at all (it would be tried again at every start).
int ensureWantedVendor() {
  if (g_strWantedPublCode.isEmpty()) return 0;
  DbStatement count = DbStatement::sql(u" SELECT count(*)   FROM publish_busi  WHERE publ_code=");
  count.text(g_strWantedPublCode);
  typSelectResult r;
  if (select(count, r) < 0) return -1;
  // The count makes the step repeatable: once the row exists, later starts leave here without
  // opening a transaction.
  if (r.lngRecordCount > 0 && r.value(0, 0).toLongLong() > 0) return 0;
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  DbStatement call = DbStatement::call(QStringLiteral("insert_publish_busi"));
  call.text(g_strWantedPublCode).text(QStringLiteral("求购文档"));
  // The procedure takes its arguments by position: the code, the name, then eleven more that are
  // left null here. intAddVendor makes the same call and has to change with it.
  for (int i = 0; i < 11; ++i) call.null();
  if (LIB_DB_Run(call) < 0) {
    tx.rollback();
    LIB_ReportError();
    return -1;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

// Reads one stored setting. A non-empty fellBack means the stored value could not be converted;
// that is logged and the default is returned, so a bad setting does not stop the load.
QVariant setting(const char *key) {
  QString fellBack;
  QVariant v = orvelt::storedSettingValue(QLatin1String(key), &fellBack);
  if (!fellBack.isEmpty())
    LIB_WriteLogFile(QStringLiteral("intLoadAcqBaseData"),
                     QStringLiteral("设置值无法转换，已使用默认值：") + fellBack);
  return v;
}

// Step 10.
void loadAcqSettings() {
  g_strOrdFileName = setting("ORDFILENAME").toString();
  g_str092b = setting("092b").toString();
  g_str010d = setting("010d").toString();
  g_str020c = setting("020c").toString();
  // Only the number 1 switches the proxy on; 0, 2 or a text that is no number leaves it off.
  g_blnUseProxy = setting("UseProxy").toInt() == 1;
  // Held only: the page fetch reads ProxyAddress and ProxyPort from the
  // settings itself.
  g_strProxyIp = setting("ProxyIp").toString();
  g_strProxyPort = setting("ProxyPort").toString();
  g_intAutoPropNo = short(setting("AutoPropNo").toInt());
  g_intAutoBarcode = short(setting("AutoBarcode").toInt());
  g_strAutoPropNoString = setting("AutoPropNoString").toString();
  g_strAutoBarcodeString = setting("AutoBarcodeString").toString();
}

// Steps 3 and 4; both lists or neither.
int loadVendors() {
  typSelectResult publishers, vendors;
  DbStatement p = DbStatement::sql(u" SELECT publ_code,publ_name,publ_email   FROM publish_busi");
  if (select(p, publishers) < 0) return -1;

  // The join keeps publishers that have a publish_sort row of operation type "0". A publisher
  // without one shows up in g_arrPublisher but not in g_arrVendor.
  DbStatement v = DbStatement::sql(
      u" SELECT publish_busi.publ_code,publish_busi.publ_name   FROM publish_busi,publish_sort  "
      u"WHERE publish_busi.publ_code=publish_sort.publ_code    AND publish_sort.oper_type=");
  v.text(QStringLiteral("0")).append(u"  ORDER BY publish_sort.sequence");
  if (select(v, vendors) < 0) return -1;
  g_arrPublisher = std::move(publishers);
  g_arrVendor = std::move(vendors);
  return 0;
}

// Apart from the two vendor lists, each list goes into its global as soon as it is read. A failure
// halfway therefore leaves the earlier lists new and the later ones as they were. The fund types
// must have been loaded before this runs.
int loadLists() {
  if (loadVendors() < 0) return -1;

  DbStatement payModes = DbStatement::sql(
      u" SELECT pay_mode_code,pay_mode_name   FROM pay_mode_code  WHERE code_use_flag=");
  payModes.text(QStringLiteral("1"));
  if (select(payModes, g_arrPayMode) < 0) return -1;

  // Fund types 2, 3 and 4 of cfCfg.ini are left out of the choice; a fund
  // type the file does not have excludes nothing.
  DbStatement fundSel = DbStatement::sql(
      u" SELECT fund_src_code,fund_src_name   FROM fund_src_code  WHERE code_use_flag=");
  fundSel.text(QStringLiteral("1"));
  for (int i = 1; i <= 3; ++i) {
    // Indexes 1 to 3 are the second to fourth entries. With two entries in the file only index 1
    // adds a condition; an empty code is skipped as well.
    if (i >= g_arrFundType.size() || g_arrFundType[i].strPart1.isEmpty()) continue;
    fundSel.append(u" AND fund_src_code<>").text(g_arrFundType[i].strPart1);
  }
  if (select(fundSel, g_arrFundSrcSel) < 0) return -1;

  // The same query without the exclusions, so that fund sources kept out of the choice above are
  // still found in g_arrFundSrc.
  DbStatement funds = DbStatement::sql(
      u" SELECT fund_src_code,fund_src_name   FROM fund_src_code  WHERE code_use_flag=");
  funds.text(QStringLiteral("1"));
  if (select(funds, g_arrFundSrc) < 0) return -1;

  // In code order, so that the import's first currency is always the same.
  DbStatement money =
      DbStatement::sql(u" SELECT money_code,money_name   FROM money_type  ORDER BY money_code");
  if (select(money, g_arrMoneyType) < 0) return -1;

  DbStatement classes = DbStatement::sql(
      u" SELECT class_type_code,class_type_name,prop_prefix,check_batch_prefix,"
      u"batch_serial_width   FROM max_number  ORDER BY class_type_code");
  if (select(classes, g_arrClassType) < 0) return -1;
  for (int r = 0; r < g_arrClassType.lngRecordCount; ++r) {
    // Column 2 is prop_prefix. The raw cell array holds record r at index r + 2, so record 0 is at
    // 2. The trimmed text is written back in place, and readers get the prefix without padding.
    QVariant &cell = g_arrClassType.arrCell[2][r + 2];
    cell = cell.toString().trimmed();
  }
  return 0;
}

}  // namespace

// No separator is put in between, so the system value has to end with its own slash.
QString acqConfigFile() {
  return varGetSysValue(14).toString() + QStringLiteral("cf/cfCfg.ini");
}

// Everything is cleared first, then the sections are read in a fixed order. If FUND_TYPE is
// malformed, the index fields and the MARC number stay loaded, while the fund types and all that
// follows stay empty. The wanted-vendor code is read last, so it is empty after any such fault and
// ensureWantedVendor then does nothing.
short intLoadAcqConfig() {
  g_arrIndexField.clear();
  g_intMarcInfoNum = 0;
  g_arrFundType.clear();
  g_arrCollectLevel.clear();
  g_arrFindSame.clear();
  g_strWantedPublCode.clear();
  const QString file = acqConfigFile();
  try {
    g_arrIndexField = readList(file, "INDEX FIELD", 2);
    g_intMarcInfoNum = leadingNumber16(readKey(file, QStringLiteral("MARCINFO_NUM"),
                                               QStringLiteral("001")));
    g_arrFundType = readList(file, "FUND_TYPE", 2);
    g_arrCollectLevel = readList(file, "COLLECT_LEVEL", 2);
    g_arrFindSame = readList(file, "FIND_SAME", 3);
    g_strWantedPublCode = readKey(file, QStringLiteral("QIUGOU"), QStringLiteral("001"));
  } catch (const ConfigEnded &) {
    LIB_WriteLogFile(QStringLiteral("intLoadAcqConfig"),
                     QStringLiteral("采访配置文件格式错误，其后的内容未读：") + file);
  }
  return 0;
}

short intLoadVendorLists() {
  return short(loadVendors());
}

// Looks first for the code among the acquisition vendors, then for its publisher row, and writes
// only what is lacking. Failures are returned without LIB_ReportError, unlike in
// ensureWantedVendor.
short intAddVendor(const QString &code, const QString &name) {
  DbStatement known = DbStatement::sql(u" SELECT count(*) FROM publish_sort WHERE publ_code=");
  known.text(code).append(u" AND oper_type=").text(QStringLiteral("0"));
  typSelectResult r;
  if (select(known, r) < 0) return -1;
  if (r.value(0, 0).toLongLong() > 0) return 1;
  DbStatement has = DbStatement::sql(u" SELECT count(*) FROM publish_busi WHERE publ_code=");
  has.text(code);
  if (select(has, r) < 0) return -1;
  const bool hasRow = r.value(0, 0).toLongLong() > 0;

  DbTransaction tx;
  if (!tx.begun()) return -1;
  if (!hasRow) {
    DbStatement call = DbStatement::call(QStringLiteral("insert_publish_busi"));
    call.text(code).text(name);
    for (int i = 0; i < 11; ++i) call.null();
    if (LIB_DB_Run(call) < 0) {
      tx.rollback();
      return -1;
    }
  }
  // After the vendors there are; a number, so that 10 comes after 9.
  DbStatement sort =
      DbStatement::sql(u"INSERT INTO publish_sort (publ_code, oper_type, sequence) SELECT ");
  sort.text(code).append(u", ").text(QStringLiteral("0"));
  // MAX without GROUP BY yields one row even when nothing matches, so the first vendor is inserted
  // too: COALESCE turns the null into 0 and the sequence becomes 1. With 9 as the highest it
  // becomes 10.
  sort.append(u", COALESCE(MAX(sequence), 0) + 1 FROM publish_sort WHERE oper_type=")
      .text(QStringLiteral("0"));
  if (LIB_DB_Run(sort) < 0) {
    tx.rollback();
    return -1;
  }
  if (tx.commit() < 0) return -1;
  // Read again only after the commit, so that the new vendor is in both lists.
  return short(loadVendors());
}

short intLoadAcqBaseData() {
  // A std::exception from any step is logged and becomes -1. Globals filled by the steps before it
  // keep their new values.
  try {
    intLoadAcqConfig();
    if (ensureWantedVendor() < 0) return -1;
    if (loadLists() < 0) return -1;
    loadAcqSettings();
    if (intLoadUserLocation(0) < 0) return -1;
    return 0;
  } catch (const std::exception &e) {
    LIB_WriteLogFile(QStringLiteral("intLoadAcqBaseData"), QString::fromUtf8(e.what()));
    return -1;
  }
}

// A global added to this file has to be reset here too, or its value carries over from one test to
// the next.
void resetAcqBaseData() {
  g_arrIndexField.clear();
  g_intMarcInfoNum = 0;
  g_arrFundType.clear();
  g_arrCollectLevel.clear();
  g_arrFindSame.clear();
  g_strWantedPublCode.clear();
  for (typSelectResult *r : {&g_arrPublisher, &g_arrVendor, &g_arrPayMode, &g_arrFundSrcSel,
                             &g_arrFundSrc, &g_arrMoneyType, &g_arrClassType})
    *r = typSelectResult{};
  g_strOrdFileName.clear();
  g_str092b.clear();
  g_str010d.clear();
  g_str020c.clear();
  g_blnUseProxy = false;
  g_strProxyIp.clear();
  g_strProxyPort.clear();
  g_intAutoPropNo = 0;
  g_intAutoBarcode = 0;
  g_strAutoPropNoString.clear();
  g_strAutoBarcodeString.clear();
}
