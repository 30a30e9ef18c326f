#pragma once
// The changes the work-space window makes to every record of a work space:
// the head columns of all members in one statement, the record edits its
// per-record jobs run (batchjob.h), and the withdrawal ("下架") in one
// transaction of set-based statements. None shows a message: the window
// does.

#include <QList>
#include <QString>
#include <QStringList>

#include "marc/marcrecord.h"
#include "marc/withdrawal.h"

namespace orvelt::workspace {

// The change of the head columns as the dialog hands it over: five
// characters, a blank (two for the document type) where the column keeps
// each record's own value; "" cancelled.
struct MarcInfoChange {
  QString marcType;  // "C", "U", "c", "u" or ""
  QString docType;   // a document-type code or ""
  QString useFlag;   // "3" 已编, "4" 审校 or ""
  QString opacFlag;  // "1", "0" or ""
  bool isEmpty() const {
    return marcType.isEmpty() && docType.isEmpty() && useFlag.isEmpty() && opacFlag.isEmpty();
  }
};
QString strMarcInfoChangeText(const MarcInfoChange &change);
// Positions 1, 2-3, 4 and 5, each trimmed; a text of another length or all
// blanks gives an empty change.
MarcInfoChange marcInfoChangeOf(const QString &text);

// One statement over the members (the MARC type assigned to itself when it
// is kept) and log 20020 ("工作区", the name), in one transaction. 0 done
// (also when the work space has no members); 1 nothing to change, nothing
// run; -1 failed, nothing changed, the last-error record says why.
int intChangeWorkSpaceMarcInfo(const QString &cataNo, const MarcInfoChange &change);

// The members' record numbers in record-number order. 0, or -1 with the
// last-error record filled.
int intWorkSpaceMemberNos(const QString &cataNo, QStringList &nos);

// The log row of a record-by-record edit of a work space (a field or a
// subfield deleted, a subfield replaced): type 20020 as the MARC
// information change writes it, data 3 what was done and how many records
// were saved. 0, or -1 with the last-error record set.
int intLogBatchEdit(const QString &cataNo, const QString &what, int saved);

// Every field of the tag gone; true when one was there.
bool blnDeleteFieldsOf(typMarcRecord &record, const QString &tag);
// In every field of the tag (the first three characters), the first
// subfield of the code (the last character) gone; true when one was there.
// "200" is subfield 0 of field 200; a text shorter than three characters
// matches nothing.
bool blnDeleteSubFieldsOf(typMarcRecord &record, const QString &spec);

// The replacement window's inputs, blanks at both ends removed.
struct SubFieldReplacement {
  QString spec;    // tag and code, "200a"
  QString source;  // what to look for (not used for the whole value)
  QString target;  // what it becomes, may be empty
  bool whole = false;
};
// Why the inputs are refused, in the window's order: "子字段，原内容不能为空。",
// "子字段内容不正确。", or "" when they are accepted.
QString strReplacementProblem(const SubFieldReplacement &inputs);
// Each occurrence of the code in each field of the tag, in order, until an
// occurrence with an empty value ends the field: the whole value made the
// target, or every non-overlapping, case-sensitive occurrence of the
// source replaced from left to right. The number of subfields changed;
// -1 when the record could not be edited.
int intReplaceSubFieldIn(typMarcRecord &record, const SubFieldReplacement &inputs);

// The withdrawal of every member, in one transaction, as the settings say:
// the copies' location and status, the ISBN into the copies' remarks, the
// data made the empty record (index rows and other data rows gone, the
// summary columns cleared where the table has them), the records hidden
// from the public catalogue and stamped, and one log 20005 row per member.
// date and time are the server's. *actions gets the action list logged.
// With location rights (system parameter 47), copies in a location that is
// not one of the worker's (a copy's location is its indi_acct row's, else
// its item row's) are left exactly as they are, and *leftAlone lists them
// by copy number; the records themselves are withdrawn all the same.
// 0 done; -1 failed and nothing changed, the last-error record says why.
struct WithdrawnCopyLeft {
  QString propNo;
  QString location;
  bool operator==(const WithdrawnCopyLeft &) const = default;
};
int intWithdrawWorkSpace(const QString &cataNo, const WithdrawSettings &settings,
                         const QString &date, const QString &time, QString *actions = nullptr,
                         QList<WithdrawnCopyLeft> *leftAlone = nullptr);

}  // namespace orvelt::workspace
