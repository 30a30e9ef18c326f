/*
 * Cuts a coded MARC field into parts and fixed-width boxes and builds its text again after each
 * edit. The free functions only cut and pad text, while FixedFieldEdit keeps the definition, the
 * part texts, the boxes of the shown part and the whole text between calls. A successful blnOpen
 * must come first, since the editing calls index the part list it fills. An edit runs from box to
 * part through rebuild; CNMARC then joins the parts, and USMARC cuts every layout anew from the
 * shown one. showPart goes the other way, from part text to boxes.
 */
#include "aids/core/fixedfield.h"

#include "marc/baseparam.h"

using namespace Qt::StringLiterals;

namespace orvelt::aids {

namespace {

// The result has exactly length characters: "abcde" at 3 gives "abc", "ab" at 4 gives "ab" and two
// blanks.
QString padded(const QString &text, int length) {
  return text.size() >= length ? text.left(length) : text.leftJustified(length, u' ');
}

// The list is static because callers get a reference, which must outlive the call.
const typFixValueList &noCodes() {
  static const typFixValueList empty;
  return empty;
}

}  // namespace

const typFixFieldDef *fixFieldDef(int intFormat, const QString &tag) {
  // The range test has to come before the cast: a negative format turned into size_t would be a
  // huge index.
  if (intFormat < 0 || intFormat > 3) return nullptr;
  const auto &defs = g_arrFixField[size_t(intFormat)];
  // The smaller of the two counts bounds the search, so a stored count larger than the list cannot
  // run past its end.
  const int n = qMin<int>(g_intFixFieldCount[size_t(intFormat)], defs.size());
  for (int i = 0; i < n; ++i)
    if (defs[i].strTag == tag) return &defs[i];
  return nullptr;
}

int intPartLength(const typFixFieldDef &def, int part) {
  if (part < 0 || part >= def.arrPosCount.size()) return 0;
  int length = 0;
  for (int p = 0; p < def.arrPosCount[part]; ++p) length += def.posLength(part, p);
  return length;
}

QStringList arrSplitCnParts(const typFixFieldDef &def, bool leader, const QString &value) {
  if (def.designatorCount() == 0) return {};
  if (leader) return {padded(value, intPartLength(def, 0))};
  QStringList parts;
  QString rest = value;
  // Two characters of strSubFields belong to each part, so six characters describe three parts.
  const int count = int(def.strSubFields.size() / 2);
  for (int j = 0; j < count && j < def.designatorCount(); ++j) {
    const int length = intPartLength(def, j);
    // With marks "$a$b", part lengths 3 and 2 and the value "$aXYZ$bQ", the parts become "$aXYZ"
    // and "$bQ" plus one blank. Once the value has run out, a part is its mark and blanks.
    parts << padded(def.strSubFields.mid(2 * j, 2) + rest.mid(2, length), length + 2);
    rest = rest.mid(length + 2);
  }
  return parts;
}

QStringList arrUsLayoutTexts(const typFixFieldDef &def, const QString &value) {
  QStringList layouts;
  for (int j = 0; j < def.designatorCount(); ++j) layouts << padded(value, intPartLength(def, j));
  return layouts;
}

int intFirstUsLayout(const QString &tag, const QString &strRecType, const QString &value) {
  if (tag == u"008") {
    // These two-letter cases must precede the test of the first letter, which would send "as" and
    // "ab" to layout 0 with the other "a" types.
    if (strRecType == u"as" || strRecType == u"ab") return 3;
    // An empty record type becomes a null character, which matches no case below and ends at
    // layout 0.
    const QChar c = strRecType.isEmpty() ? QChar() : strRecType[0];
    if (c == u'a' || c == u't') return 0;
    if (c == u'm') return 1;
    if (QStringView(u"cdij").contains(c) && !c.isNull()) return 2;
    if (QStringView(u"gkor").contains(c) && !c.isNull()) return 4;
    if (c == u'p') return 5;
    if (c == u'e' || c == u'f') return 6;
    return 0;
  }
  if (tag == u"007") {
    // A letter's index in this string is its layout number: "c" is 0, "a" is 1, "d" is 2. The
    // order therefore has to follow the layouts of the definition.
    static constexpr char16_t kCategories[] = u"cadghkmstzvq";
    const QChar c = value.isEmpty() ? QChar() : value[0];
    for (int i = 0; kCategories[i]; ++i)
      if (c == QChar(kCategories[i])) return i;
    // An empty value or an unlisted letter gets 8, the same layout as "t".
    return 8;
  }
  return 0;
}

QStringList arrBoxTexts(const typFixFieldDef &def, int part, const QString &text) {
  QStringList boxes;
  if (part < 0 || part >= def.arrPosCount.size()) return boxes;
  int at = 0;
  for (int p = 0; p < def.arrPosCount[part]; ++p) {
    const int length = def.posLength(part, p);
    // mid past the end gives an empty string, so there is one box per position even for a short
    // text: lengths 2, 1, 3 cut "abcd" into "ab", "c" and "d".
    boxes << text.mid(at, length);
    at += length;
  }
  return boxes;
}

QString strSelectCode(const QString &box, const QString &code, int length) {
  if (code.size() >= length) return code.left(length);
  // Characters shift in from the right: at length 3, box "abc" and code "d" give "bcd", while box
  // "a" and code "b" give just "ab".
  return (box + code).right(length);
}

QString strPadBox(const QString &box, int length) {
  return box.size() < length ? box.leftJustified(length, u' ') : box;
}

// ---------------------------------------------------------------------------

bool FixedFieldEdit::blnOpen(int intFormat, const QString &tag, const QString &value,
                             const QString &strRecType) {
  const typFixFieldDef *def = fixFieldDef(intFormat, tag);
  // Both tests run before any member is written, so a false answer leaves an earlier opened field
  // as it was.
  if (!def || def->designatorCount() == 0) return false;
  m_def = *def;
  m_kind = intFormat == 1 || intFormat == 3 ? Kind::Usmarc : Kind::Cnmarc;
  m_whole = value;
  m_current = -1;
  if (m_kind == Kind::Cnmarc) {
    m_leader = tag == u"HDR";
    m_parts = arrSplitCnParts(m_def, m_leader, value);
    showPart(0, true);
    return true;
  }
  m_leader = false;
  m_parts = arrUsLayoutTexts(m_def, value);
  // Showing writes the whole-field box; while loading nothing is read back.
  showPart(0, true);
  // The choice reads value and not m_whole, which showPart has just overwritten with the text of
  // layout 0.
  int first = intFirstUsLayout(tag, strRecType, value);
  // A hand-edited definition with fewer layouts opens on the first.
  if (first >= partCount()) first = 0;
  showPart(first, true);
  return true;
}

int FixedFieldEdit::positionCount() const {
  return m_shown < m_def.arrPosCount.size() ? m_def.arrPosCount[m_shown] : 0;
}

QString FixedFieldEdit::positionName(int p) const {
  return p >= 0 && p < positionCount() ? m_def.posLabel(m_shown, p) : QString();
}

int FixedFieldEdit::positionLength(int p) const {
  return p >= 0 && p < positionCount() ? m_def.posLength(m_shown, p) : 0;
}

const typFixValueList &FixedFieldEdit::codes(int p) const {
  return p >= 0 && p < positionCount() ? m_def.valueList(m_shown, p) : noCodes();
}

QString FixedFieldEdit::partTitle() const {
  return m_shown < m_def.arrTitle.size() ? m_def.arrTitle[m_shown] : QString();
}

int FixedFieldEdit::maxPositionCount() const {
  int most = 0;
  for (int g = 0; g < partCount(); ++g) most = qMax<int>(most, m_def.arrPosCount[g]);
  return most;
}

QString FixedFieldEdit::subFieldCaption() const {
  if (m_kind == Kind::Usmarc) return u"切换资料类型"_s;
  return u'$' + m_def.strSubFields.mid(2 * m_shown + 1, 1);
}

QStringList FixedFieldEdit::arrCodeLines(int p) const {
  const typFixValueList &list = codes(p);
  QStringList lines;
  // Both the stated count and the codes present limit the loop; a code without a text is listed
  // with an empty one.
  for (int i = 0; i < list.intCount && i < list.arrCode.size(); ++i)
    lines << list.arrCode[i] + u"  "_s + list.arrText.value(i);
  return lines;
}

void FixedFieldEdit::setBoxText(int p, const QString &text) {
  if (p < 0 || p >= m_boxes.size()) return;
  // Only the box changes here. The part text follows when leaveBox, select, nextPart or result
  // calls rebuild.
  m_boxes[p] = text.left(positionLength(p));
}

void FixedFieldEdit::makeCurrent(int p) {
  if (p >= 0 && p < positionCount()) m_current = p;
}

// Writes the boxes into the shown part's text and leaves m_whole and the other parts to the
// caller. A CNMARC subfield keeps the first two characters of its old text, because its mark is in
// no box.
void FixedFieldEdit::rebuild() {
  // Every box at its length, so no character moves into another position
  // even when a short box was never left (OK by its access key).
  QString text = m_kind == Kind::Cnmarc && !m_leader ? m_parts[m_shown].left(2) : QString();
  for (int p = 0; p < m_boxes.size(); ++p) text += strPadBox(m_boxes[p], positionLength(p));
  m_parts[m_shown] = text;
}

void FixedFieldEdit::deriveLayouts(const QString &value) {
  // The argument may be an element of m_parts itself. That works because the new list is complete
  // before the assignment replaces the old one.
  m_parts = arrUsLayoutTexts(m_def, value);
}

void FixedFieldEdit::showPart(int part, bool resetCurrent) {
  m_shown = part;
  const QString &text = m_parts[part];
  if (m_kind == Kind::Usmarc) m_whole = text;
  m_boxes = arrBoxTexts(m_def, part, m_kind == Kind::Cnmarc && !m_leader ? text.mid(2) : text);
  // Without a reset the current position survives unless the part has too few positions; then it
  // falls back to 0, or to -1 when there are none.
  if (resetCurrent || m_current >= positionCount()) m_current = positionCount() > 0 ? 0 : -1;
}

void FixedFieldEdit::leaveBox(int p) {
  if (p < 0 || p >= m_boxes.size()) return;
  m_boxes[p] = strPadBox(m_boxes[p], positionLength(p));
  rebuild();
  if (m_kind == Kind::Cnmarc) {
    m_whole = m_parts.join(QString());
    return;
  }
  // Each layout is cut from the shown one, so a longer layout holds blanks beyond the shown
  // layout's length.
  deriveLayouts(m_parts[m_shown]);
  showPart(m_shown, false);
}

bool FixedFieldEdit::select(const QString &code) {
  if (m_current < 0 || m_current >= m_boxes.size()) return false;
  m_boxes[m_current] = strSelectCode(m_boxes[m_current], code, positionLength(m_current));
  rebuild();
  if (m_kind == Kind::Cnmarc) {
    m_whole = m_parts.join(QString());
    return true;
  }
  deriveLayouts(m_parts[m_shown]);
  showPart(m_shown, false);
  return true;
}

void FixedFieldEdit::nextPart() {
  rebuild();
  // The modulo wraps round: with three parts, part 2 is followed by part 0.
  const int next = (m_shown + 1) % partCount();
  if (m_kind == Kind::Cnmarc) {
    showPart(next, true);
    return;
  }
  // What the boxes hold reaches every layout, as when a box is left.
  deriveLayouts(m_parts[m_shown]);
  showPart(next, true);
  // showPart has set m_whole to the new layout's text, and the other layouts now follow that text.
  deriveLayouts(m_whole);
}

void FixedFieldEdit::setWholeText(const QString &text) {
  QString value = text;
  // The replacement comes before the cut, so blanks added as padding stay blanks: "a b" in a
  // layout of 5 becomes "a#b" and two blanks.
  value.replace(u' ', u'#');
  m_whole = value;
  if (m_kind == Kind::Cnmarc) {
    // For CNMARC m_whole keeps the entered text at first; the next leaveBox or select overwrites
    // it with the joined parts.
    m_parts = arrSplitCnParts(m_def, m_leader, value);
    showPart(0, true);
    return;
  }
  deriveLayouts(value);
  showPart(m_shown, true);
  deriveLayouts(m_whole);
}

QString FixedFieldEdit::result() {
  // Takes in a box that was typed into but never left.
  rebuild();
  if (m_kind == Kind::Usmarc) return m_parts[m_shown];
  QString text = m_parts.join(QString());
  // The marks are replaced in the joined copy, so m_parts keeps its own and the edit can go on.
  text.replace(QChar(u'\x1f'), QChar(char16_t(g_intSubIdRep)));
  return text;
}

}  // namespace orvelt::aids
