#pragma once
// Fields derived from fields already in the editor grid: subfields set in
// the first field of a tag, linking fields merged, subject subdivisions
// rotated, series turned into linking fields, the configured rules of
// BM_AutoField.ini applied, responsibility statements split into names and
// MeSH headings written. These work on the grid alone; the record window
// adds the lookups and the dialogs (autofieldedit.cpp).
//
// Data is in the grid's display form: "$" below stands for the grid's
// display delimiter (EditorGrid::displayDelimiter) followed by a code.

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marcrecord.h"
#include "marc/searchpath.h"
#include "recordwindow/editor/editorgrid.h"

namespace orvelt::editor {

// The two default indicators of a tag from the field rules of the format:
// the first character of each indicator text, "_" as a blank; two blanks
// for a tag without rules.
QString strDefaultIndicators(int format, const QString &tag);

// The first row from the first field row on whose tag is spec's first three
// characters gets $code value (code the last character of spec): its first
// such subfield takes the value, or the subfield is appended. Without such
// a row and noAdd 0 a new field with the default indicators is inserted in
// tag order.
void subSetGridSubField(EditorGrid &grid, int format, const QString &spec, const QString &value,
                        int noAdd = 0);
void subAddSubFieldField(EditorGrid &grid, int format, const QString &spec, const QString &value);

// Merges an embedded field (data "$1" + embedded tag + two indicators +
// "$" + code + value) into the first field of tag: into the embedded field
// of the same tag when there is one (its subfield replaced or appended),
// else in front of the field's content. Without a field of tag and noAdd 0
// the field is inserted in tag order.
void subMergeLinkField(EditorGrid &grid, const QString &tag, const QString &ind,
                       const QString &data, int noAdd = 0);

// The headings a subject heading "A-B-C" gives: one per subdivision, that
// subdivision first and the others after it in their order ("B-A-C",
// "C-A-B"); none without a hyphen.
QStringList rotatedHeadings(const QString &heading);
// One 606 field per rotated heading of the first 606 $a; the number added.
int subRotateSubjectHeading(EditorGrid &grid);

// A series rule: each 225 field (without its pinyin subfield, $9 when
// pyMode is not 0, else $A) becomes a field target embedding it as a 200
// field, the scan stopping at a 225 left empty. With flag ">" the target's
// fields are first deleted, but only when at least one field is added. The
// number of fields added.
int subSeriesToLinkField(EditorGrid &grid, int format, const QString &target, const QString &flag,
                         int pyMode);

// A configured rule over the record rebuilt from the grid: each value of
// the source (an embedded subfield of a CNMARC linking field, or a
// subfield; control fields whole) is written to each target. separators is
// system parameter 20 (the 690 and 692 values are cut before its first
// character). The number of values taken.
int intApplyAutoFieldRule(EditorGrid &grid, int format, const typMarcRecord &record,
                          const typAutoFieldRule &rule, const QString &separators);

// One name of a statement of responsibility.
struct typRespName {
  QString strSearchForm;  // looked up, and shown in the author window
  QString strSubField;    // the new field's subfields: $a name, or $g(name)
  QString strInd;         // " 0" a name in Chinese characters, " 1" otherwise
  QString strKey;         // the index key of the search form, "" none
};
struct typRespStatement {
  QString strRole;  // $4 and the responsibility word, or ""
  QVector<typRespName> arrNames;
};
// Splits a statement of responsibility (200 $f or $g) into its role word and
// names, by the responsibility words of g_arrRespWord.
typRespStatement respStatement(const QString &statement, QChar delim);

// The field text without every subfield of the code (display form).
QString BM_strDelSubFieldInField(const QString &strField, const QString &strSubField, QChar delim);
// The data of a MeSH result "heading|sub|sub": $a heading, then $x each.
QString strMeshData(const QString &result, QChar delim);

}  // namespace orvelt::editor
