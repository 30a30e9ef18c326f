/*
 * Computes the results of editing commands on a data cell as plain values: a text with its
 * selection goes in, and the new text and caret come out, with no grid or widget touched. The
 * helpers that edit at a selection first bring it inside the text, then rebuild the text around
 * it. Searching works on a list of row texts, and a caller-held FindState carries the position
 * from findNext to replaceLastHit, so a replacement has to follow the hit it belongs to. The
 * remaining helpers derive a template path and the choice of a simple list.
 */
#include "recordwindow/editor/editorkeyrules.h"

#include <QFileInfo>

#include <algorithm>

#include "marc/cataparam.h"

namespace orvelt::editor {

namespace {

// The start is limited first because the length limit depends on it; afterwards start plus length
// never passes the end of the text.
EditText clamped(const EditText &e) {
  EditText c = e;
  const int n = int(c.text.size());
  c.selStart = std::clamp(c.selStart, 0, n);
  c.selLength = std::clamp(c.selLength, 0, n - c.selStart);
  return c;
}

}  // namespace

// With delimiter $ and text "$aX$bY", caret 3 gives a and caret 4 gives b, since a delimiter just
// left of the caret already counts. The result is a null QChar when no delimiter precedes the
// caret or nothing follows it.
QChar currentSubfieldCode(const QString &text, int caret, QChar delim) {
  const int n = int(text.size());
  if (n == 0) return {};
  // The delimiter nearest before the caret; at 0 the first character.
  int i = std::clamp(caret, 1, n) - 1;
  while (i >= 0 && text[i] != delim) --i;
  if (i < 0 || i + 1 >= n) return {};
  return text[i + 1];
}

EditText replaceSelection(const EditText &edit, const QString &text) {
  const EditText e = clamped(edit);
  EditText out;
  out.text = e.text.left(e.selStart) + text + e.text.mid(e.selStart + e.selLength);
  out.selStart = e.selStart + int(text.size());
  return out;
}

EditText backslashDelimiter(const EditText &edit, QChar delim, bool split) {
  const EditText e = clamped(edit);
  if (!split) return replaceSelection(e, QString(delim));
  EditText out;
  if (e.text.isEmpty()) {
    out.text = QString(delim);
  } else {
    out.text = e.text.left(e.selStart) + QStringLiteral("\r\n") + delim +
               e.text.mid(e.selStart + e.selLength);
  }
  // The break and delimiter are three characters, but an empty cell receives the delimiter alone,
  // so the minimum keeps the caret at 1 there.
  out.selStart = std::min(e.selStart + 3, int(out.text.size()));
  return out;
}

// The first delimiter gets no break before it, so the cell does not open with an empty line.
// Expects joined text, since existing breaks are kept.
QString splitSubfieldLines(const QString &text, QChar delim) {
  const qsizetype first = text.indexOf(delim);
  if (first < 0) return text;
  QString rest = text.mid(first + 1);
  rest.replace(QString(delim), QStringLiteral("\r\n") + delim);
  return text.left(first + 1) + rest;
}

QString joinSubfieldLines(const QString &text) {
  if (!text.contains(u'\r')) return text;
  QString t = text;
  t.remove(QStringLiteral("\r\n"));
  return t;
}

int dataPosition(const QString &cell, int cellPos) {
  cellPos = std::clamp(cellPos, 0, int(cell.size()));
  int d = 0;
  for (int i = 0; i < cellPos; ++i)
    if (cell[i] != u'\r' && cell[i] != u'\n') ++d;
  return d;
}

// Inverse of dataPosition. In "$aX\r\n$bY" data position 3 gives cell position 5, past the break;
// a position beyond the data gives the cell's end.
int cellPosition(const QString &cell, int dataPos) {
  int d = 0, i = 0;
  const int n = int(cell.size());
  for (; i < n; ++i) {
    if (cell[i] == u'\r' || cell[i] == u'\n') continue;
    if (d == dataPos) return i;
    ++d;
  }
  return n;
}

// Outside mode 1 the selection must start right after a delimiter and a letter A to Z; the letter
// is uppercased, so text after $a targets $A. Otherwise the result is empty.
QString pinyinTarget(const EditText &edit, QChar delim, int pyMode) {
  if (pyMode == 1) return QString(delim) + u'9';
  const EditText e = clamped(edit);
  if (e.selStart < 2) return {};
  const QChar d = e.text[e.selStart - 2];
  const QChar code = e.text[e.selStart - 1].toUpper();
  if (d != delim || code < u'A' || code > u'Z') return {};
  return QString(delim) + code;
}

bool applyPinyinSubfield(const EditText &edit, const QString &pinyin, QChar delim, int pyMode,
                         EditText *out) {
  const EditText e = clamped(edit);
  if (e.selLength <= 0) return false;
  const QString target = pinyinTarget(e, delim, pyMode);
  if (target.isEmpty()) return false;
  // An existing target subfield has its content replaced up to the next delimiter, so repeating
  // the command does not add a second one. Without one, the new subfield goes right after the
  // selection.
  const qsizetype at = e.text.indexOf(target);
  EditText r;
  if (at >= 0) {
    const qsizetype from = at + target.size();
    qsizetype end = e.text.indexOf(delim, from);
    if (end < 0) end = e.text.size();
    r.text = e.text.left(from) + pinyin + e.text.mid(end);
    r.selStart = int(from + pinyin.size());
  } else {
    const int after = e.selStart + e.selLength;
    r.text = e.text.left(after) + target + pinyin + e.text.mid(after);
    r.selStart = after + int(target.size() + pinyin.size());
  }
  *out = r;
  return true;
}

EditText insertAtCaret(const QString &text, int caret, const QString &inserted) {
  EditText e;
  e.selStart = std::clamp(caret, 0, int(text.size()));
  e.text = text;
  return replaceSelection(e, inserted);
}

QString strTemplatePath(const QString &chosenPath, const QString &kindCode) {
  const QFileInfo info(chosenPath);
  QString name = info.fileName();
  // Cuts at the first dot, so "book.old.txt" with kind "k" becomes "book.k" in the same folder.
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return {};
  const QString folder = chosenPath.left(chosenPath.size() - info.fileName().size());
  return folder + name + u'.' + kindCode;
}

SimpleList simpleListFor(int marcFormat, int docTypeGroup) {
  SimpleList l;
  l.family = marcFormat == 1 || marcFormat == 3 ? 1 : 0;
  l.kind = docTypeGroup == 1 ? 1 : 0;
  // The counts lie in pairs by kind, with family choosing within the pair: kind 1 and family 1
  // read index 3.
  l.count = std::clamp<int>(g_intSimpleMarcCount[size_t(l.kind * 2 + l.family)], 0,
                            SimpleMarcItems);
  return l;
}

FindHit findNext(const QStringList &rowData, FindState &state, const QString &strFind,
                 bool blnAllField, bool blnCheckCase, int currentRow) {
  FindHit hit;
  if (strFind.isEmpty()) return hit;
  const Qt::CaseSensitivity cs = blnCheckCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  auto search = [&](int r) -> qsizetype {
    if (r < 0 || r >= rowData.size()) return -1;
    return rowData[r].indexOf(strFind, std::max(0, state.pos - 1), cs);
  };
  auto take = [&](int r, qsizetype p) {
    hit = {true, r, int(p), int(strFind.size())};
    // The position is 1-based and points just past the hit: a hit at offset 4 of length 2 stores
    // 7, and the next search starts at offset 6.
    state.pos = int(p) + 1 + int(strFind.size());
    state.row = r;
  };
  if (blnAllField) {
    for (int r = std::max(0, state.row); r < rowData.size(); ++r) {
      const qsizetype p = search(r);
      if (p >= 0) {
        take(r, p);
        return hit;
      }
      // Later rows must be searched from their beginning, not from the offset reached in the
      // previous row.
      state.pos = 1;
    }
    return hit;
  }
  state.row = currentRow;
  const qsizetype p = search(currentRow);
  if (p >= 0) take(currentRow, p);
  return hit;
}

// Recovers the hit from the stored position, so data must be the text findNext searched. Position
// 7 with a two-character find text gives start 4.
bool replaceLastHit(const QString &data, FindState &state, const QString &strFind,
                    const QString &strReplace, QString *newData, int *selStart, int *selLength) {
  const int start = state.pos - int(strFind.size()) - 1;
  if (strFind.isEmpty() || start < 0 || state.pos - 1 > data.size()) return false;
  *newData = data.left(start) + strReplace + data.mid(state.pos - 1);
  *selStart = start;
  *selLength = int(strReplace.size());
  // Moves past the replacement, so a replacement containing the find text is not found again.
  state.pos += int(strReplace.size()) - int(strFind.size());
  return true;
}

}  // namespace orvelt::editor
