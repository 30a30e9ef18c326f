#pragma once
// The rules of saving an edited record that need no window: the right each
// save asks, the cataloguing level, the status a save gives, the leader and
// field 100 it completes, whether it counts as the worker's work, and the
// workload and log it writes. The record window's save (editorsave.cpp)
// runs them in its steps.

#include <QChar>
#include <QString>

namespace orvelt::editor {

// The ordinary save (0) and the audit save (1).
enum : int { SaveOrdinary = 0, SaveAudit = 1 };

// Record status (marc_use_flag) values a save writes.
inline constexpr char16_t kStatusOrdered = u'1';     // 订购
inline constexpr char16_t kStatusCatalogued = u'3';  // 已编
inline constexpr char16_t kStatusAudited = u'4';     // 审校

// Authority type letters "c" and "u"; every other letter is bibliographic.
bool blnIsAuthorityType(const QString &marcType);
bool blnIsBiblioType(const QString &marcType);  // "C" or "U"

// The right a save needs: "2001"/"2004" ordinary, "2003"/"2006" audit, for
// bibliographic and authority records.
QString strSaveRight(const QString &marcType, int iMode);

// A worker may change the record unless the worker has no level or the
// worker's level sorts lower than the record's, as text ("10" < "2").
bool blnLevelAllows(const QString &workerLevel, const QString &recordLevel);
QString strLevelRefusal(const QString &workerLevel);

// A record of the copy-cataloguing pool (1), of a file (3) or of a remote
// source (4 and above) is stored as a new catalogue record.
bool blnIsTakenOver(int kind);

// The leader as a save completes it: "U" gets "a" at position 9 and ends
// with "4500", "C" ends with "450 ", authority leaders are kept. A short
// leader is first padded with blanks to 24 characters.
QString strCompleteLeader(const QString &leader, const QString &marcType);
// The data of a CNMARC field 100 with positions 26-29 of its $a set to
// "50  ", when it begins with the delimiter, "a" and exactly 36 positions
// of $a; any other data comes back unchanged.
QString strComplete100(const QString &data, QChar delimiter);

// The status an ordinary save gives a bibliographic record of status
// useFlag with that many copies: "1" stays while there are none, everything
// else becomes "3" ("4" is refused before).
QString strOrdinaryStatus(const QString &useFlag, int copies);

// A blank or empty document type: "01" for "C", "02" for the others.
QString strCompleteDocType(const QString &docType, const QString &marcType);

// False only when the status stays, and the record was last catalogued by
// this worker today (header as loaded, trimmed).
bool blnCountsAsWork(const QString &statusBefore, const QString &statusAfter,
                     const QString &cataOper, const QString &cataDate, const QString &workerNo,
                     const QString &today);

// The workload job and log type of a save; the log is written only with
// the count-as-work flag when logOnlyWhenCounted is set.
struct SaveJobLog {
  QString strJob;
  QString strLog;
  bool blnLogOnlyWhenCounted = false;
};
SaveJobLog saveJobLog(int iMode, bool takenOver, const QString &marcType);

// The creation stamp is written for a bibliographic record that was new
// or not yet catalogued (status before sorting lower than "3") or taken over.
bool blnStampsCreation(const QString &marcType, const QString &statusBefore, bool takenOver);

// What the publication year of a bibliographic record asks: display item 8
// as read from the record. "不" anywhere or a leading lower-case "n" is a
// year known to be missing (no prompt, no year); otherwise the year read
// from it, and ask when none can be read.
struct PubYearAnswer {
  QString strYear;
  bool blnAsk = false;
};
PubYearAnswer pubYearOf(const QString &displayYear);

}  // namespace orvelt::editor
