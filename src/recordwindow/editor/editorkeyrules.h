#pragma once
// The text rules of the editor's keys and commands, on a cell text with
// its caret and selection and without widgets: the record window applies
// them to its cell editor and grid. Positions are 0-based characters of the
// cell text, a CR LF counting two; delim is the display delimiter.

#include <QString>
#include <QStringList>

namespace orvelt::editor {

// A cell text with its caret and selection (start and length; length 0 for
// none, the caret then at start).
struct EditText {
  QString text;
  int selStart = 0;
  int selLength = 0;
  int caret() const { return selStart + selLength; }
  bool operator==(const EditText &o) const = default;
};

// The code of the current subfield, the one whose delimiter is the nearest
// before the caret (at 0 the text's first character counts); a null QChar
// when there is none or no code follows the delimiter.
QChar currentSubfieldCode(const QString &text, int caret, QChar delim);

// The backslash: the selection becomes a delimiter. Split (EditMode not 0):
// CR LF and the delimiter, an empty text the delimiter alone, the caret 3
// past where the selection began; otherwise the delimiter alone, caret 1 past.
EditText backslashDelimiter(const EditText &edit, QChar delim, bool split);

// The selection replaced by text, the caret after it, nothing selected.
EditText replaceSelection(const EditText &edit, const QString &text);

// The data of a cell as the split editor shows it: a CR LF before every
// delimiter after the first; and back, every CR LF removed.
QString splitSubfieldLines(const QString &text, QChar delim);
QString joinSubfieldLines(const QString &text);

// Positions in a cell's data (as strGetGridData gives it, without line
// breaks) and in the cell text with its CR LF pairs, each way.
int dataPosition(const QString &cell, int cellPos);
int cellPosition(const QString &cell, int dataPos);

// F2: the pinyin of the selected subfield value into its pinyin subfield.
// The target is delimiter + "9" (pyMode 1), else the two characters before
// the selection with the code upper-cased, which must be the delimiter and
// a letter. An existing target subfield (first occurrence) takes the
// pinyin as its value; otherwise target and pinyin go in after the
// selection. The caret ends after the pinyin. False when nothing is
// selected or there is no target.
bool applyPinyinSubfield(const EditText &edit, const QString &pinyin, QChar delim, int pyMode,
                         EditText *out);
// The target F2 writes for the selection, "" when there is none.
QString pinyinTarget(const EditText &edit, QChar delim, int pyMode);

// A text inserted at a caret: the caret clamped to the text, then moved by
// the inserted text's length.
EditText insertAtCaret(const QString &text, int caret, const QString &inserted);

// Where a template is written: the chosen path's file name cut before its
// first "." (the folder kept whole), then "." and the kind code. "" when no
// name is left.
QString strTemplatePath(const QString &chosenPath, const QString &kindCode);

// The simple-cataloguing list of a format and document group, as indices
// into g_arrSimpleMarc: family (0 CNMARC, 1 USMARC) and kind (0 books, 1
// serials); its length.
struct SimpleList {
  int family = 0;
  int kind = 0;
  int count = 0;
};
SimpleList simpleListFor(int marcFormat, int docTypeGroup);

// Find in the data rows (row 0 unused): the state of the window's search
// and what a step finds.
struct FindState {
  int row = 1;  // grid row the next search starts in
  int pos = 1;  // 1-based position in that row's data
};
struct FindHit {
  bool found = false;
  int row = 0;
  int start = 0;  // 0-based start of the hit in the row's data
  int length = 0;
};
// One step of find: all rows from the state's row on, or only currentRow.
// Case ignored by upper-casing both sides.
FindHit findNext(const QStringList &rowData, FindState &state, const QString &strFind,
                 bool blnAllField, bool blnCheckCase, int currentRow);
// Replaces the last hit, which ends just before the state's position in its
// row: the new data and the replacement's selection. False (nothing
// changed) when the state's row has no hit before its position.
bool replaceLastHit(const QString &data, FindState &state, const QString &strFind,
                    const QString &strReplace, QString *newData, int *selStart, int *selLength);

}  // namespace orvelt::editor
