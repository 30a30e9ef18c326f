/*
 * Decides from type letters, status digits and plain texts what a save may do and which values it
 * stores. Each answer is computed from the arguments alone, with no state kept between calls, so
 * the functions can be called in any order. Statuses and levels are compared as text, not as
 * numbers. The case of a type letter carries meaning: lower-case letters are the authority types,
 * upper-case ones the bibliographic.
 */
#include "recordwindow/editor/saverules.h"

#include "common/strutil.h"
#include "marc/displayitem.h"
#include "marc/marcrecord.h"

namespace orvelt::editor {

bool blnIsAuthorityType(const QString &marcType) {
  return marcType == u"c" || marcType == u"u";
}

bool blnIsBiblioType(const QString &marcType) {
  return marcType == u"C" || marcType == u"U";
}

// Any mode other than SaveAudit asks for the ordinary right, and any letter that is no authority
// type asks for the bibliographic one.
QString strSaveRight(const QString &marcType, int iMode) {
  const bool authority = blnIsAuthorityType(marcType);
  if (iMode == SaveAudit) return authority ? QStringLiteral("2006") : QStringLiteral("2003");
  return authority ? QStringLiteral("2004") : QStringLiteral("2001");
}

// A record without a level is open to every worker who has one, since any text sorts at or after
// the empty one.
bool blnLevelAllows(const QString &workerLevel, const QString &recordLevel) {
  return !workerLevel.isEmpty() && workerLevel.compare(recordLevel) >= 0;
}

QString strLevelRefusal(const QString &workerLevel) {
  return QString::fromUtf8("E您的编目级别为") + workerLevel +
         QString::fromUtf8("级，低于MARC的编目级别，不能修改该MARC");
}

bool blnIsTakenOver(int kind) {
  return kind == MarcKindAcqPool || kind >= MarcKindFile;
}

// Both results are 24 characters long: 9 + 1 + 10 + 4 for "U" and 20 + 4 for "C", so anything
// beyond is cut off. Other types get the leader as passed in, not the padded copy.
QString strCompleteLeader(const QString &leader, const QString &marcType) {
  const QString l = leader.size() < 24 ? strFixedText(leader, 24) : leader;
  if (marcType == u"U") return l.left(9) + u'a' + l.mid(10, 10) + QStringLiteral("4500");
  if (marcType == u"C") return l.left(20) + QStringLiteral("450 ");
  return leader;
}

// The delimiter and the code take indexes 0 and 1, so a position of $a sits two further on:
// positions 26-29 are indexes 28-31, and the 36 positions end at index 37.
QString strComplete100(const QString &data, QChar delimiter) {
  if (data.size() < 38 || data[0] != delimiter || data[1] != u'a') return data;
  // $a ends with the data or at the next delimiter.
  if (data.size() > 38 && data[38] != delimiter) return data;
  // A delimiter among the 36 positions means that $a ends early and the fixed offsets would hit
  // another subfield.
  if (QStringView(data).mid(2, 36).contains(delimiter)) return data;
  return data.left(28) + QStringLiteral("50  ") + data.mid(32);
}

QString strOrdinaryStatus(const QString &useFlag, int copies) {
  if (useFlag == QString(kStatusOrdered) && copies == 0) return useFlag;
  return QString(kStatusCatalogued);
}

// Only the first character is tested: a blank sorts before "0" and an empty text before
// everything, so both take the default, while "05" is kept.
QString strCompleteDocType(const QString &docType, const QString &marcType) {
  if (docType.left(1).compare(u"0") >= 0) return docType;
  return marcType == u"C" ? QStringLiteral("01") : QStringLiteral("02");
}

bool blnCountsAsWork(const QString &statusBefore, const QString &statusAfter,
                     const QString &cataOper, const QString &cataDate, const QString &workerNo,
                     const QString &today) {
  return !(statusBefore == statusAfter && cataOper.trimmed() == workerNo &&
           cataDate.trimmed() == today);
}

// The audit is tested first, so auditing a taken-over record logs as an audit and not as a
// take-over.
SaveJobLog saveJobLog(int iMode, bool takenOver, const QString &marcType) {
  const bool authority = blnIsAuthorityType(marcType);
  if (iMode == SaveAudit)
    return authority ? SaveJobLog{QStringLiteral("202"), QStringLiteral("20002"), false}
                     : SaveJobLog{QStringLiteral("201"), QStringLiteral("20001"), false};
  if (takenOver)
    return authority ? SaveJobLog{QStringLiteral("204"), QStringLiteral("20004"), true}
                     : SaveJobLog{QStringLiteral("203"), QStringLiteral("20003"), true};
  return {QStringLiteral("205"), QStringLiteral("20005"), false};
}

// An empty status sorts before "3", so a record that has none yet is stamped too.
bool blnStampsCreation(const QString &marcType, const QString &statusBefore, bool takenOver) {
  return blnIsBiblioType(marcType) && (takenOver || statusBefore.compare(u"3") < 0);
}

// The early return gives the default answer, no year and no question: "n.d." ends there.
PubYearAnswer pubYearOf(const QString &displayYear) {
  if (displayYear.contains(QString::fromUtf8("不")) || displayYear.startsWith(u'n')) return {};
  PubYearAnswer a;
  a.strYear = strExtractPubYear(displayYear);
  a.blnAsk = a.strYear.isEmpty();
  return a;
}

}  // namespace orvelt::editor
