/*
 * Translates between what the log and workload windows list and the codes in the database, and
 * builds their SQL statements. The list helpers pad a code and a name into one row text and take
 * the code out again; the search and count statements use them to turn the chosen rows into
 * conditions. Row 0 of a list, or a blank box, adds no condition. Each statement is assembled in
 * order from fixed SQL pieces and values added through text(), so the WHERE part has to come
 * before the pieces starting with AND.
 */
#include "statistics/logquery.h"

#include "common/strutil.h"
#include "common/u8.h"

namespace orvelt::statistics {
namespace {

// List row to first digit of the log type; "统计" and "系统" are not in
// digit order.
constexpr const char *kBusinessDigits[] = {"", "1", "2", "3", "4", "5", "7", "6"};

}  // namespace

const QStringList &businessNames() {
  static const QStringList names{u8("[不限]"), u8("采访"), u8("编目"), u8("典藏"),
                                 u8("流通"),   u8("期刊"), u8("统计"), u8("系统")};
  return names;
}

// The search starts at 1, so the unrestricted entry and unknown names both give "0". "统计" stands
// in row 6 and gives "7".
QString strBusinessCode(const QString &businessName) {
  const QStringList &names = businessNames();
  for (int i = 1; i < names.size(); ++i)
    if (names[i] == businessName) return QString::fromLatin1(kBusinessDigits[i]);
  return QStringLiteral("0");
}

// Only the first character of the type counts: a type starting with 6 gives "系统", in row 7. An
// empty type or an unlisted digit gives an empty name.
QString strBusinessName(const QString &logType) {
  const QString first = logType.left(1);
  if (first.isEmpty()) return {};
  for (int i = 1; i < businessNames().size(); ++i)
    if (first == QLatin1String(kBusinessDigits[i])) return businessNames()[i];
  return {};
}

int intBusinessRowOfHead(const QString &logHead) {
  if (logHead.trimmed().isEmpty()) return 0;
  // The first character is taken untrimmed, so a head with a leading space gives row 0, like one
  // that does not start with 0 to 7.
  const QChar c = logHead.at(0);
  if (c < u'0' || c > u'7') return 0;
  const int d = c.digitValue();
  // Rows 6 and 7 are swapped against the digits, matching kBusinessDigits; 0 to 5 are their own
  // row. A change to that table has to be made here too.
  return d == 6 ? 7 : d == 7 ? 6 : d;
}

// The number of channels is part of the return type, so adding one also changes the declaration.
const std::array<Channel, 11> &channels() {
  static const std::array<Channel, 11> c{{{"ACS", "自助借还接口"},
                                          {"API", "标准接口"},
                                          {"APP", "应用服务"},
                                          {"IVR", "语音自助"},
                                          {"MAPP", "移动APP"},
                                          {"MAPI", "移动接口"},
                                          {"MWEI", "微信服务"},
                                          {"MWEB", "移动OPAC"},
                                          {"OPAC", "OPAC"},
                                          {"SELF", "自助服务"},
                                          {"SMS", "短信服务"}}};
  return c;
}

// Worker "12" becomes "12", two spaces of padding, four more spaces and the name. Longer numbers
// are not cut. strRowCode relies on the spaces to find the end of the code, so a code must not
// contain one.
QString strWorkerRow(const QString &workerNo, const QString &name, bool trimName) {
  return workerNo.trimmed().leftJustified(4) + QStringLiteral("    ") +
         (trimName ? name.trimmed() : name);
}

QStringList channelRows() {
  QStringList out;
  for (const Channel &c : channels())
    out << strWorkerRow(QString::fromLatin1(c.code), QString::fromUtf8(c.name));
  return out;
}

// Reads back what strWorkerRow put in front: "0012    Name" gives "0012".
QString strRowCode(const QString &rowText) {
  QString s = rowText;
  return strPopToken(s, QStringLiteral(" ")).trimmed();
}

// logHead acts only as a switch: when it is not empty, the list shrinks to the one worker given.
// Its text does not enter the statement.
DbStatement stWorkerList(const QString &logHead, const QString &workerNo) {
  DbStatement st = DbStatement::sql(u" SELECT distinct wkr_no, wkr_name  FROM lib_worker ");
  if (!logHead.isEmpty()) st.append(u" WHERE wkr_no = ").text(workerNo);
  st.append(u" ORDER BY wkr_no ");
  return st;
}

DbStatement stComputerList() {
  return DbStatement::sql(u" SELECT distinct comp_name   FROM loca_comp_lst   ORDER BY comp_name ");
}

// An empty digit lists the types of every business; otherwise only those starting with it.
DbStatement stLogTypes(const QString &businessDigit) {
  if (businessDigit.isEmpty())
    return DbStatement::sql(
        u" SELECT distinct log_type,log_name   FROM log_type   ORDER BY log_type ");
  DbStatement st = DbStatement::sql(
      u" SELECT distinct log_type,log_name    FROM log_type    WHERE substr(log_type,1,1) = ");
  st.text(businessDigit).append(u"   ORDER BY log_type ");
  return st;
}

DbStatement stDataNames(const QString &logType) {
  DbStatement st = DbStatement::sql(
      u" SELECT distinct data_name1,data_name2,data_name3    FROM log_type    WHERE log_type = ");
  st.text(logType);
  return st;
}

namespace {

// Opens the WHERE clause, so it has to be called before anything that appends AND. Both ends of
// the period are included. The join with LOG_TYPE leaves out entries whose type is not listed
// there.
void dateRange(DbStatement &st, const LogChoice &c) {
  st.append(u"  WHERE a.LOG_DATE >= ").text(c.fromDate);
  st.append(u"  AND   a.LOG_DATE <= ").text(c.toDate);
  st.append(u"  AND   a.LOG_TYPE = b.LOG_TYPE ");
}

// Takes the worker's number out of the row text, while the computer's name is used whole.
void workerAndComputer(DbStatement &st, const LogChoice &c) {
  if (c.workerRow > 0) st.append(u" AND a.WKR_NO = ").text(strRowCode(c.workerText));
  if (c.computerRow > 0) st.append(u" AND a.COMPUTER = ").text(c.computer);
}

}  // namespace

DbStatement stLogSearch(const LogChoice &c) {
  DbStatement st = DbStatement::sql(
      u" SELECT a.LOG_DATE || ' ' || a.LOG_TIME,b.LOG_NAME,a.LOG_TYPE,a.WKR_NO,a.COMPUTER,"
      u"        a.LOCATION_NAME,a.MARC_REC_NO,a.PROP_NO,a.CERT_ID, "
      u"        a.DATA1,a.DATA2,a.DATA3 "
      u"  FROM  LOG_DETL a , LOG_TYPE b");
  dateRange(st, c);
  // Business and type are independent here: with both chosen, an entry has to meet both
  // conditions.
  if (c.businessRow > 0)
    st.append(u" AND SUBSTR(a.LOG_TYPE,1,1) = ").text(strBusinessCode(c.businessName));
  if (c.typeRow > 0) st.append(u" AND b.LOG_TYPE = ").text(strRowCode(c.typeText));
  workerAndComputer(st, c);
  // A record number counts only with exactly 10 characters after trimming; any other length adds
  // no condition, so the search is then not narrowed by it.
  if (c.marcNo.trimmed().size() == 10) st.append(u" AND a.MARC_REC_NO = ").text(c.marcNo.trimmed());
  if (!c.propNo.trimmed().isEmpty()) st.append(u" AND a.PROP_NO = ").text(c.propNo.trimmed());
  if (!c.certId.trimmed().isEmpty()) st.append(u" AND a.CERT_ID = ").text(c.certId.trimmed());
  // Box i belongs to column DATA(i + 1), so the first one searches DATA1.
  for (int i = 0; i < 3; ++i)
    if (!c.data[i].trimmed().isEmpty())
      st.append(QStringLiteral(" AND a.DATA%1 = ").arg(i + 1)).text(c.data[i].trimmed());
  st.append(u" ORDER BY a.LOG_DATE,a.LOG_TIME ");
  return st;
}

DbStatement stLogCount(const LogChoice &c) {
  DbStatement st = DbStatement::sql(
      u" SELECT a.LOG_TYPE,b.LOG_NAME,a.WKR_NO,COUNT(*)  FROM  LOG_DETL a , LOG_TYPE b");
  dateRange(st, c);
  // A chosen type already fixes the business, so the business condition is used only without one.
  // stLogSearch applies both.
  if (c.typeRow > 0)
    st.append(u" AND b.LOG_TYPE = ").text(strRowCode(c.typeText));
  else if (c.businessRow > 0)
    st.append(u" AND SUBSTR(a.LOG_TYPE,1,1) = ").text(strBusinessCode(c.businessName));
  workerAndComputer(st, c);
  // One row per type and worker, so a type used by three workers gives three counts.
  st.append(u" GROUP BY a.LOG_TYPE,b.LOG_NAME,a.WKR_NO ");
  st.append(u" ORDER BY a.LOG_TYPE");
  return st;
}

const std::array<QString, 3> &defaultDataCaptions() {
  static const std::array<QString, 3> c{u8("事务内容一"), u8("事务内容二"), u8("事务内容三")};
  return c;
}

DataBoxes dataBoxesForAll() {
  DataBoxes b;
  b.captions = defaultDataCaptions();
  b.open = {true, true, true};
  return b;
}

// A box opens only for a non-empty name, which also replaces its default caption. A null pointer
// gives the default captions and opens none, unlike dataBoxesForAll; a list shorter than three
// leaves the remaining boxes as they were.
DataBoxes dataBoxesFor(const QStringList *names) {
  DataBoxes b;
  b.captions = defaultDataCaptions();
  if (!names) return b;
  for (int i = 0; i < 3 && i < names->size(); ++i)
    if (!names->at(i).isEmpty()) {
      b.captions[i] = names->at(i);
      b.open[i] = true;
    }
  return b;
}

RowDetails rowDetails(const QString &marcNo, const QString &propNo, const QString &certId) {
  RowDetails d;
  // The copy number wins when an entry has both, since the copy leads to its record as well. With
  // neither, kind and key keep their initial values; the certificate is handed on in every case.
  if (!propNo.isEmpty()) {
    d.kind = RowDetails::Copy;
    d.key = propNo;
  } else if (!marcNo.isEmpty()) {
    d.kind = RowDetails::Record;
    d.key = marcNo;
  }
  d.certId = certId;
  return d;
}

// Returns the same seven fields in the same order as stRecordDetails, except that the call number
// is the copy's own. A change to one column list should be made in both. A copy whose record is
// not in MARC gives no row.
DbStatement stCopyDetails(const QString &propNo) {
  DbStatement st = DbStatement::sql(
      u" SELECT  a.CALL_NO,b.M_TITLE,b.M_AUTHOR,          b.M_ISBN,b.M_PUBLISHER,  "
      u"        b.M_PUB_YEAR,b.DOC_TYPE_CODE  FROM    INDI_ACCT a ,MARC b  WHERE   a.PROP_NO = ");
  st.text(propNo).append(u" AND     a.MARC_REC_NO = b.MARC_REC_NO ");
  return st;
}

DbStatement stRecordDetails(const QString &marcNo) {
  DbStatement st = DbStatement::sql(
      u" SELECT  M_CALL_NO,M_TITLE,M_AUTHOR,          M_ISBN,M_PUBLISHER,  "
      u"        M_PUB_YEAR,DOC_TYPE_CODE  FROM    MARC  WHERE MARC.MARC_REC_NO = ");
  st.text(marcNo);
  return st;
}

// A reader with several certificates gives several rows, ordered by cert_flag and then by the
// latest oper_date, so the first row is the preferred one. A reader without a certificate gives
// none.
DbStatement stReaderDetails(const QString &certId) {
  DbStatement st = DbStatement::sql(
      u" SELECT reader.name,        reader.cert_id,        reader_cert.redr_cert_id , "
      u"       reader.redr_type_code,        reader.dept,        reader.code01, "
      u"       reader.r_dep_id    FROM reader,reader_cert   WHERE reader.cert_id = ");
  st.text(certId).append(
      u"    AND reader.cert_id = reader_cert.cert_id "
      u"  ORDER BY reader_cert.cert_flag,reader_cert.oper_date DESC");
  return st;
}

// The pattern goes to LIKE as it is, so the caller supplies the wildcards; without one it matches
// only that very type.
DbStatement stJobTypes(const QString &pattern) {
  DbStatement st = DbStatement::sql(u"SELECT job_type,job_name FROM job_type WHERE job_type LIKE ");
  st.text(pattern).append(u" ORDER BY job_type");
  return st;
}

// frmStatJob reads the columns by position: type, two sums and the amount in cents, so their order
// has to stay.
DbStatement stWorkload(const QString &workerNo, JobPeriod period, const QString &day,
                       const QString &firstDay, const QString &lastDay) {
  DbStatement st = DbStatement::sql(
      // The amounts summed in whole cents: a sum of binary fractions (SQLite
      // keeps 0.1 so) would show its rounding.
      u" SELECT job_type, SUM(kind),SUM(volume),SUM(CAST(ROUND(amount*100) AS BIGINT)) "
      u"FROM wkr_job_qty WHERE wkr_no_f=");
  st.text(workerNo);
  switch (period) {
    case JobPeriod::Year:
      // The day is expected as yyyy-mm-dd and cut to the period: 2024-03-15 gives "2024%" for the
      // year and "2024-03%" for the month.
      st.append(u" AND oper_date LIKE ").text(day.left(4) + u'%');
      break;
    case JobPeriod::Month:
      st.append(u" AND oper_date LIKE ").text(day.left(7) + u'%');
      break;
    case JobPeriod::Day:
      st.append(u" AND oper_date LIKE ").text(day + u'%');
      break;
    case JobPeriod::Range:
      // The dates are compared as text, which follows the calendar only as long as both have the
      // form yyyy-mm-dd. A first day after the last one finds nothing.
      st.append(u" AND oper_date >= ").text(firstDay);
      st.append(u" AND oper_date<=").text(lastDay);
      break;
  }
  st.append(u" GROUP BY job_type ORDER BY job_type");
  return st;
}

}  // namespace orvelt::statistics
