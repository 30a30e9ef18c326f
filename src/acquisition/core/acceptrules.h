#pragma once
// What one vendor record of an acceptance batch writes: the head's language
// and country, the ISBN text of the log lines, the copies read from the
// record's holdings field, the call-number fields added to the record, its
// rows of call_no_lst, indi_acct and item, and the log line of each
// failure.
//
// Plain code over the window's state as values: the acceptance window and
// its run (acceptrun.h) hold an AcceptOptions and an AcceptRecord and call
// these in the run's order. No rule shows a message or rolls back: each
// failed statement is one log line with the statement and the database's
// error, and the rule goes on with the next item. Each statement runs in
// the caller's transaction, where the layer undoes a refusal alone on
// PostgreSQL too; or, where writes can wait (LIB_DB_DeferWrites), all of
// them are queued for the caller's commit (AcceptWrites::Queued).

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

#include "marc/marcrecord.h"

namespace orvelt::acquisition {

struct typAcceptCopy {
  QString strCopyPropNo;
  QString strCopyBarCode;
  double dblCopyPrice = 0;
  QString strCopyVolPeri;
  QString strCopyAttachment;
  QString strCopyRemark;
  QString strCopyLocation;
  QString strCopyCallNo;
  QString strCopyFinalCallNo;
};

struct typCallNoPair {
  QString strOrigCallNo;
  QString strNewCallNo;
};

// The boxes of txtSubField.
enum AcceptBox : int {
  BoxPropNo = 0,
  BoxBarCode,
  BoxCallNo,
  BoxLocation,
  BoxPrice,
  BoxVolPeri,
  BoxAttachment,
  BoxRemark,
  BoxFirstSubField,
  AcceptBoxCount
};

// cboStatus by position: 默认, 正常验收, 在编, 典藏处理, 可借, 阅览.
QStringList acceptStatusNames();

// The window's choices, as the run reads them when it starts.
struct AcceptOptions {
  QString propField = QStringLiteral("906");
  std::array<QString, AcceptBoxCount> subFields;  // trimmed codes, "" not read
  QString firstSubField;                          // as derived (strFirstSubField)
  int status = 0;                                 // the cboStatus position
  QString defaultLocation;                        // the cboLocation entry's code
  QString callNoSplit = QStringLiteral("-");
  QString batch;
  QString illMode = QStringLiteral("1");
};

// The record in hand and what the rules made of it.
struct AcceptRecord {
  typMarcRecord marc;
  QString title, author;
  double price = 0;
  QString asordNo;
  // The server's clock for the record, read once: its cataloguing date and
  // its copies' stamps. Empty: intInsertCopies reads it.
  QString checkTime;
  QVector<typAcceptCopy> copies;
  QVector<typCallNoPair> callNos;
  // Order matching only.
  qint64 orderSeq = 0;
  QString vendorCode;
};

// One line of the acceptance log (subWriteLogLine); empty: not logged.
using AcceptLogLine = std::function<void(const QString &)>;

// The copy-opening subfield: for the run box 8 when it is filled; else
// (and always for the preview) box 0's code, replaced by any lower-case
// code or digit of boxes 0 to 7 that sorts before it.
QString strFirstSubField(const std::array<QString, AcceptBoxCount> &boxes, bool forRun);

// The status written for a copy by the cboStatus position.
QString strAcceptCopyStatus(int position, const typAcceptCopy &copy);

void subSetRecordLangCountry(typMarcRecord &record);
// The first 010$a (CNMARC) or 020$a, as an index key of at most
// g_intIdxKeyLen bytes; for log lines only.
QString strGetRecordIsbn(typMarcRecord &record);

// flag 0 logs unknown locations, 1 (the preview) does not.
void subParseHoldingsField(AcceptRecord &rec, const AcceptOptions &opt, int flag,
                           const AcceptLogLine &log);

// The call-number list, every copy's final call number, and the 905/090
// and 910/920 fields.
void subSetCallNoFields(AcceptRecord &rec, const AcceptOptions &opt, const AcceptLogLine &log);

// The call number, or its first variant with the separator and a counter
// that call_no_lst does not hold and that is not in taken (the values given
// to the record's other entries, so that two never merge). A change is
// logged.
QString strNextFreeCallNo(const AcceptRecord &rec, const AcceptOptions &opt, const QString &callNo,
                          const QStringList &taken, const AcceptLogLine &log);

// How the rows of the two rules below are written. OneByOne: each
// statement by itself, a refusal logged and undone alone.
// Queued: each statement left waiting (LIB_DB_DeferWrites) to go with the
// caller's commit in one round trip; nothing is logged, and when one is
// refused there none of them stands and the caller writes them again one
// by one, to meet and log the refusal where it belongs.
enum class AcceptWrites { OneByOne, Queued };

// What claiming the record's call numbers came to.
enum class CallNoClaim {
  Claimed,  // every entry's row is the record's (or, queued, waits for the commit)
  Taken,    // another workstation holds one of them now: choose again
  Refused,  // a row was refused for another reason (logged)
};

// One call_no_lst row per entry, through insert_call_no_lst: the row is
// the call number's claim, so that no two records hold it. One by one, a
// refusal other than the number being taken is logged as the rules log
// it. Queued: Refused when a statement was refused at once (the caller
// goes one by one), else Claimed. What was not claimed is named in
// *refused: the call number, the statement and the error.
struct CallNoRefusal {
  QString callNo, sql, error;
};
CallNoClaim subInsertCallNo(const AcceptRecord &rec, const AcceptLogLine &log,
                            AcceptWrites writes = AcceptWrites::OneByOne,
                            CallNoRefusal *refused = nullptr);

// The indi_acct rows (and item rows for status 41 and 43); the number of
// indi_acct rows written (queued), or -1 when a queued statement was
// refused at once.
int intInsertCopies(const AcceptRecord &rec, const AcceptOptions &opt, const AcceptLogLine &log,
                    AcceptWrites writes = AcceptWrites::OneByOne);

// The catalogue record an earlier acceptance stored for a vendor record of
// this content (strMarcContentKey), or "" when there is none.
QString strAcceptedRecordNo(const QString &contentKey);
// Notes the record as accepted, under the content key of its vendor
// record: 0, or -1 when a queued statement was refused at once.
int intNoteAccepted(const AcceptRecord &rec, const QString &contentKey,
                    AcceptWrites writes = AcceptWrites::OneByOne);

// Order matching, which the run does not do.
QString strNewOrderCheckNo(AcceptRecord &rec, const QString &orderNo);
QString strOrderMarcSqlByIsbn(const AcceptRecord &rec, const QString &isbn, const QString &cata);

}  // namespace orvelt::acquisition
