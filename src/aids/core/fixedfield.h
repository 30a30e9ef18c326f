#pragma once
// One coded field (the leader, a CNMARC coded-data field, a USMARC 007 or
// 008) edited position by position, without widgets: the definition of the
// field, the texts of its parts, the boxes of the part shown, the code
// choice and the text handed back. "#" stands for a blank throughout, as the
// editor grid hands the field over.
//
// A CNMARC definition's parts are subfields, each kept as its two-character
// mark and its defined length of data; the whole value is the parts joined.
// A USMARC definition's parts are layouts of the same characters; each
// layout keeps the value cut or padded to its length, and the value is the
// text of the layout shown.

#include <QString>
#include <QStringList>

#include "marc/fixfield.h"

namespace orvelt::aids {

// The definition of format intFormat (0-3) whose tag is exactly tag, the
// first of the format's definitions; nullptr when there is none.
const typFixFieldDef *fixFieldDef(int intFormat, const QString &tag);

// The number of characters of a part: its position lengths summed.
int intPartLength(const typFixFieldDef &def, int part);

// CNMARC: the part texts of a value. The leader is one part, the value cut
// or padded to the first part's length. Otherwise each part is its mark
// from the definition followed by the part's length of the value after the
// value's own two mark characters; the value's marks are not compared,
// text beyond the defined parts is dropped, a short value padded.
QStringList arrSplitCnParts(const typFixFieldDef &def, bool leader, const QString &value);

// USMARC: the value cut or padded to each layout's length.
QStringList arrUsLayoutTexts(const typFixFieldDef &def, const QString &value);

// USMARC: the layout a field opens on. 008 by the leader's type of record
// and bibliographic level (strRecType, lower case), 007 by the value's first
// character (the category of material); any other tag layout 0.
int intFirstUsLayout(const QString &tag, const QString &strRecType, const QString &value);

// The boxes of a part: text cut into the part's position lengths in order;
// a short text leaves the last boxes short or empty.
QStringList arrBoxTexts(const typFixFieldDef &def, int part, const QString &text);

// A code put into a box of that length: a code at least as long replaces
// the box's text (cut to the length); a shorter one is appended and the
// box keeps its last length characters.
QString strSelectCode(const QString &box, const QString &code, int length);

// A box left: blanks appended up to its length.
QString strPadBox(const QString &box, int length);

class FixedFieldEdit {
 public:
  enum class Kind { Cnmarc, Usmarc };

  // Opens the definition of tag in format intFormat (0, 2 CNMARC; 1, 3
  // USMARC) on value; false when the format has no definition of the tag.
  // The definition is copied: a reload meanwhile changes nothing here.
  bool blnOpen(int intFormat, const QString &tag, const QString &value,
               const QString &strRecType = QString());

  Kind kind() const { return m_kind; }
  bool isLeader() const { return m_leader; }
  const typFixFieldDef &definition() const { return m_def; }
  int partCount() const { return int(m_parts.size()); }
  int shownPart() const { return m_shown; }
  // -1 while the shown part has no positions.
  int currentPosition() const { return m_current; }
  const QStringList &partTexts() const { return m_parts; }
  const QStringList &boxes() const { return m_boxes; }
  // What the whole-field box holds.
  const QString &wholeText() const { return m_whole; }

  // Of the shown part.
  int positionCount() const;
  QString positionName(int p) const;
  int positionLength(int p) const;
  const typFixValueList &codes(int p) const;
  QString partTitle() const;
  // The largest position count over the parts (the rows a window needs).
  int maxPositionCount() const;
  // cmdSubField's caption: "$" and the shown subfield's code, or the layout
  // switch.
  QString subFieldCaption() const;
  bool hasPartButton() const { return partCount() > 1; }
  // The entries of a position's code list as listed: code, two blanks, text.
  QStringList arrCodeLines(int p) const;

  // A box's text as typed: no more characters than its position.
  void setBoxText(int p, const QString &text);
  void makeCurrent(int p);
  // A box losing the focus: padded, the part rebuilt, the whole text
  // written. USMARC layouts are derived again from it. The current position
  // stays where the user moved.
  void leaveBox(int p);
  // The code into the current position; false when there is none. USMARC
  // layouts are derived again, as after leaving a box, so that a chosen
  // code survives a switch of layout.
  bool select(const QString &code);
  // The next part, after the last the first.
  void nextPart();
  // The whole-field box changed by the user: blanks become "#", the value
  // read again; CNMARC shows the first subfield, USMARC the layout shown.
  void setWholeText(const QString &text);
  // OK: the field's new text. CNMARC with 0x1F written as the display
  // delimiter.
  QString result();

 private:
  void rebuild();
  void showPart(int part, bool resetCurrent);
  void deriveLayouts(const QString &value);

  Kind m_kind = Kind::Cnmarc;
  bool m_leader = false;
  typFixFieldDef m_def;
  QStringList m_parts;
  QStringList m_boxes;
  QString m_whole;
  int m_shown = 0;
  int m_current = -1;
};

}  // namespace orvelt::aids
