#pragma once
// What the call-number browser (frmClsManAuthorModal) computes without its
// widgets: its search statements, the next value of a strategy's value
// list, and the texts of its copy rows.

#include <QString>
#include <QStringList>

#include "common/dbresult.h"

namespace orvelt::callno {

// A search: the list statement (call_no, marc_rec_no ordered by call_no)
// and the record-number set whose summaries are listed beside them. Both
// empty when the text gives nothing to search for.
struct BrowserStatements {
  QString list;
  QString recordSet;
  bool isEmpty() const { return list.isEmpty(); }
};

// The call numbers that begin with the text (trimmed, in capitals).
BrowserStatements browserCallNoStatements(const QString &text);
// The call numbers of the records indexed under the text in an index group
// (a duplicate-check strategy's code): the text normalised where the group
// is, blanks trimmed, cut to the index key length; ISBN (group "05") also
// under its other-length form.
BrowserStatements browserIndexStatements(const QString &group, const QString &text);

// The value of a value list (values joined by 0x1F) after the separator at
// position pos (1-based; 0 the start); pos becomes the position of the
// separator that ends the value, or 0 after the last, so that the first
// value comes again.
QString strNextListValue(const QString &list, int &pos);

// The copy statement and the loan statement of a record.
QString strBrowserCopiesSql(const QString &marcNo);
QString strBrowserLoansSql(const QString &marcNo);

// The titles of the copies grid, columns 1 to 17.
QStringList browserCopyTitles();
// The cells of columns 1 to 17 for copy row r of the copy statement's
// result, with the loan states and counts of its accession number.
QStringList browserCopyRow(const typSelectResult &copies, int r, const typSelectResult &loans);

}  // namespace orvelt::callno
