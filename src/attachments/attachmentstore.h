#pragma once
// The attachment rows of a record and their statements, without widgets:
// what the attachment dialog and the attachment query window run. Every
// value is bound; an attachment is addressed by its six key columns, an
// empty one matching only an empty (or NULL) stored value.

#include <QString>
#include <QStringList>

#include "common/dbresult.h"

class DbStatement;

namespace orvelt::attachments {

// The columns of attachment_lst in the dialog's order (result columns 0
// to 11 of intLoadAttachments).
inline const QString kAttachmentColumns = QStringLiteral(
    "call_no, attach_name, attach_isbn, attach_count, location, carrier_code, remark, "
    "move_batch, marc_rec_no, in_date, upt_date, wkr_no");

// The key the dialog remembers of a shown row.
struct AttachmentKey {
  QString callNo, name, isbn, location, carrier, moveBatch;
};

// One row as the dialog writes it.
struct AttachmentRow {
  QString callNo, name, isbn;
  double count = 1;
  QString location, carrier, remark, moveBatch, marcRecNo;
  QString date;  // "yyyy-mm-dd hh:mm:ss": in_date (insert) and upt_date
  QString wkrNo;
};

// The record's call numbers (call_no_lst), as the database returns them.
int intLoadCallNos(const QString &marcRecNo, QStringList &callNos);
// The record's attachment rows, columns as kAttachmentColumns.
int intLoadAttachments(const QString &marcRecNo, typSelectResult &rows);

// The count as the dialog takes it: an optional sign, digits and one
// optional fraction ("2.5", "-1", "+3", ".5"); anything else (empty, "二",
// "1,000", "2e3", " 1") is refused.
bool blnStrictCount(const QString &text, double *value);

// " AND ..." conditions that address the row of the key; an empty column is
// tested as empty (NULL or ''), so that rows differing only there are left.
void appendKeyCondition(DbStatement &st, const AttachmentKey &key);

// Whether a stored row is the same as the new one: same call number, name,
// location and carrier (an empty one matching an empty stored value), and
// the ISBN and batch when given. 1 found, 0 none, -1 failed.
int intAttachmentExists(const AttachmentRow &row);
// Insert, and update or delete the row of a key; each is one statement,
// the caller holds the transaction. The update leaves location and carrier
// as stored when the row gives none. *affected gets the rows changed.
int intInsertAttachment(const AttachmentRow &row);
int intUpdateAttachment(const AttachmentKey &key, const AttachmentRow &row,
                        qint64 *affected = nullptr);
int intDeleteAttachment(const AttachmentKey &key, qint64 *affected = nullptr);

// --- The query window -------------------------------------------------------

// The distinct batches of attachment rows, ascending; with a cut-off date
// ("yyyy-mm-dd") only those of rows entered on that day or later.
DbStatement batchListStatement(const QString &cutOff);
// The cut-off of the recent batches: today minus LimitDay days.
QString strRecentCutOff(const QString &today, int limitDay);
// The locations that hold attachments: code, name.
DbStatement attachmentLocationsStatement();

struct AttachmentQuery {
  QStringList batches;  // checked batches; none adds no condition
  QString location;     // a location code; "" adds no condition
  int type = 0;         // 0 name prefix, 1 ISBN exactly
  QString text;         // trimmed here; blanks add no condition
};
// title, author, then the twelve columns but in the window's order:
// call_no .. wkr_no (result columns 0 to 13).
DbStatement attachmentQueryStatement(const AttachmentQuery &query);

// The records of the listed rows put into a work space, in one
// transaction: a number outside "0000000000".."9999999999" (compared as
// text) is skipped, a record listed twice is added twice. 0, or -1 with
// nothing added and the last-error record filled.
int intAddListedToWorkSpace(const QString &cataNo, const QStringList &listedNumbers);

// The leading number of a text ("2.5册" 2.5, "-1" -1, "" and "册" 0).
double dblLeadingNumber(const QString &text);
// A total without trailing zeros ("5", "2.5").
QString strTotalText(double total);

}  // namespace orvelt::attachments
