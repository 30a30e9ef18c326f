#pragma once
// The subject table (subject: class number cls_no, heading cont): the
// headings of class numbers, the class numbers of a heading, and the
// table's maintenance. Values are bound; nothing here shows a message: a
// failure is left in the last-error record for the caller to report.

#include <QString>
#include <QStringList>
#include <QVector>

#include "authority/core/rowmarks.h"

namespace orvelt::authority {

// The widths of the table's columns, in characters.
inline constexpr int SubjectClsNoLen = 50, SubjectHeadingLen = 100;

// One row of the lookup: the source on the first row of its group (the
// class number in the form that found rows, or the heading text), "" on
// the others, and the item found (a heading, or a class number).
struct typSubjectRow {
  QString strSource;
  QString strItem;
};

// The headings stored under the class number or, when it has none, under
// its longest leading part that has some: every length (up to the column's
// width) is asked in one statement. 0 with the headings in heading order and
// *matched the form that found them ("" and no headings when none did); -1
// when the query failed.
int intSubjectsOfClassNo(const QString &clsNo, QString *matched, QStringList &headings);

// Mode 0: src holds class numbers separated by "|" (a trailing "|" allowed;
// empty items skipped, none trimmed), each found as intSubjectsOfClassNo
// finds it, a group per class number with rows, in input order. Mode 1: the
// class numbers, in order, whose heading contains src ("%" and "_" stay
// wildcards), as one group headed by src; an empty src finds nothing. 0, or
// -1 when a query failed (rows then hold the groups before it).
int intLookupSubjects(const QString &src, int mode, QVector<typSubjectRow> &rows);

// "|" and the item of every marked row, from row 1 down (grid row r shows
// rows[r - 1]); "" when none is marked.
QString strSubjectResult(const QVector<typSubjectRow> &rows, const RowMarks &marks);

// Each change is one statement in a transaction of its own: 0, or -1 when
// it failed (rolled back; the last-error record says why). *changed gets
// the number of rows the statement changed.
int intAddSubject(const QString &clsNo, const QString &heading);
int intChangeSubject(const QString &clsNo, const QString &oldHeading, const QString &newHeading,
                     qint64 *changed);
int intDeleteSubject(const QString &clsNo, const QString &heading, qint64 *changed);

}  // namespace orvelt::authority
