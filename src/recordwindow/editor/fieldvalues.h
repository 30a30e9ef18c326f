#pragma once
// Values that windows working beside the editor read out of the edited
// record: the author heading of the author number (with its pinyin, its $g
// and the type letter), the class number, the accompanying-material note
// and the values of each search attribute. The record window reads them
// from its grid or the record rebuilt from it, so unsaved edits count
// (fieldvaluesedit.cpp).

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marcrecord.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::editor {

// What the copy dialogs take for the author number (recordwindowhooks.h).
using typAuthorNumberInputs = orvelt::recordwindow::typAuthorNumberValues;
// From the record: the first 701, 711 or 721 of a CNMARC record, the first
// 1XX of any other (else its 245 $a).
typAuthorNumberInputs authorNumberInputs(const typMarcRecord &record);

// The first class number of the scheme ("中图法" 690 $a, or 093 $a outside
// CNMARC; "科图法" 692 $a or 094 $a) with the separators behind it; "" when
// there is none or the scheme is another.
QString strClassNumber(EditorGrid &grid, const QString &marcType, const QString &scheme,
                       const QString &separators);
// The first 215 $e of a CNMARC record, 300 $e of another; "".
QString strAttachmentNote(EditorGrid &grid, const QString &marcType);

// The record's values for each search attribute (its third item an index
// group of the display items of the record's format), several values of
// one attribute joined by character 31.
QStringList searchCondValues(const typMarcRecord &record, const QVector<QStringList> &attributes);

}  // namespace orvelt::editor
