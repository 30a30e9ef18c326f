#pragma once
// What the special-character picker frmUniChar shows and does without its
// widgets: the rows of its character table and the insertion of a picked
// character into the text being edited.

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

struct typFoldChar;

namespace orvelt::aids {

inline constexpr int kUniCharCols = 12;
inline constexpr int kUniCharBuiltInRows = 6;

// The table's rows, each of at most twelve characters (a character outside
// the Basic Multilingual Plane is one entry, its pair whole): rows 1 to 6
// from the diacritic fold table, each accented capital followed by its
// small letter, row 6 ending in the seven fixed signs; then the user's
// characters twelve to a row, the last row as long as what is left.
QVector<QStringList> arrUniCharRows(const std::array<typFoldChar, 15> &fold,
                                    const QString &userChars);

// The characters of a text, a surrogate pair taken as one.
QStringList arrTextChars(const QString &text);

struct UniCharEdit {
  QString text;
  int caret = 0;  // after the inserted character, in UTF-16 units
};

// A picked character put into the text: the selection of selLength units
// at selStart replaced, or, without one, the character inserted at
// selStart. A caret beyond the end appends; a caret inside a surrogate
// pair is moved past the pair, so no character is ever cut in two.
UniCharEdit insertPicked(const QString &text, int selStart, int selLength, const QString &ch);

}  // namespace orvelt::aids
