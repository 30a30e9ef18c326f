#pragma once
// What the authority dialogs hand to the record window when confirmed, as a
// list of calls of MARC_EDIT_AddField and MARC_EDIT_AddAuth, made without
// the window so that the list itself can be checked.

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marcrecord.h"

namespace orvelt::authority {

struct typAuthCall {
  enum Kind { AddField, AddAuth } kind = AddField;
  QString strField;    // AddField: the target (tag and code); AddAuth: the tag
  QString strContent;  // AddField: indicators and data, display delimiter
  QString strAuMarcNo;  // AddAuth
  QString strHeading;   // AddAuth: the heading without indicators and codes
};

// One field row of a candidate: indicators ("" for a control field) and
// data in the display-delimiter form.
struct typCandidateRow {
  QString strTag;
  QString strInd;
  QString strData;
};

// The candidate's fields as grid rows (row 1 on), 0x1F shown as delim.
QVector<typCandidateRow> candidateRows(const typMarcRecord &record, QChar delim);

// The heading text of a row without indicators and codes.
QString strRowHeading(const typCandidateRow &row, QChar delim);

// The linking dialog: for each ticked target in order, each marked row: its
// field, then its link (the record window keeps the first link of a record).
QVector<typAuthCall> authLinkCalls(const QStringList &targets,
                                   const QVector<typCandidateRow> &marked,
                                   const QString &auMarcNo, QChar delim);
// The responsibility-name dialog: each marked row followed by the role,
// into the tag, each with the link.
QVector<typAuthCall> authorCalls(const QString &tag, const QVector<typCandidateRow> &marked,
                                 const QString &role, const QString &auMarcNo, QChar delim);

}  // namespace orvelt::authority
