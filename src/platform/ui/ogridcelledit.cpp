#include "platform/ui/ogridcelledit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace orvelt::ui {

namespace {

// Each CR LF, lone CR and lone LF as one LF.
QString linesOf(const QString &text) {
  if (!text.contains(u'\r')) return text;
  QString t = text;
  // The pairs go first; replacing lone CRs first would turn each CR LF into two line breaks.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\r', u'\n');
  return t;
}

}  // namespace

OGridCellEdit::OGridCellEdit(QWidget *editor, QChar held, QChar shown)
    : QObject(editor), m_editor(editor), m_held(held), m_shown(shown) {
  if (auto *le = lineEdit()) {
    connect(le, &QLineEdit::textChanged, this, [this] {
      // While m_loading is set the widget's change is not passed on, so filling the editor does
      // not look like an edit.
      if (!m_loading) emit textChanged();
    });
  } else if (auto *te = textEdit()) {
    connect(te, &QPlainTextEdit::textChanged, this, [this] {
      if (!m_loading) emit textChanged();
    });
  }
}

QLineEdit *OGridCellEdit::lineEdit() const {
  return qobject_cast<QLineEdit *>(m_editor.data());
}

QPlainTextEdit *OGridCellEdit::textEdit() const {
  return qobject_cast<QPlainTextEdit *>(m_editor.data());
}

bool OGridCellEdit::isMultiLine() const {
  return textEdit() != nullptr;
}

int OGridCellEdit::row() const {
  // The index counts from the first scrolling row, so the fixed rows are added back: index row 3
  // under 1 fixed row is grid row 4.
  return m_index.isValid() ? m_index.row() + m_fixedRows : -1;
}

int OGridCellEdit::col() const {
  return m_index.isValid() ? m_index.column() + m_fixedCols : -1;
}

QString OGridCellEdit::toShown(QString text) const {
  if (m_mapped) text.replace(m_held, m_shown);
  return text;
}

QString OGridCellEdit::toHeld(QString text) const {
  if (m_mapped) text.replace(m_shown, m_held);
  return text;
}

QString OGridCellEdit::text() const {
  if (auto *le = lineEdit()) return toHeld(le->text());
  auto *te = textEdit();
  if (!te) return {};
  QString out;
  for (QTextBlock b = te->document()->begin(); b.isValid(); b = b.next()) {
    if (b != te->document()->begin()) out += QStringLiteral("\r\n");
    out += b.text();
  }
  return toHeld(out);
}

void OGridCellEdit::setText(const QString &text) {
  // Decided anew for each text. If the text already held the mark, toHeld could not tell it from a
  // mapped character and would change it on the way back.
  m_mapped = m_held != m_shown && !m_shown.isNull() && !text.contains(m_shown);
  if (auto *le = lineEdit()) {
    le->setText(toShown(text));
  } else if (auto *te = textEdit()) {
    te->setPlainText(toShown(linesOf(text)));
    // setPlainText leaves the caret at the start, while QLineEdit::setText already puts it at the
    // end.
    te->moveCursor(QTextCursor::End);
  }
}

// A multi-line editor's positions count a line break once; the cell's
// count it as CR LF, twice.
int OGridCellEdit::toDoc(int cellPos) const {
  // Walks the lines, with cellStart the cell position where each begins. For "ab", CR LF, "cd",
  // cell position 4 is past the first line (0 to 2) and its break (3), so it falls at the start of
  // the second, document position 3. Negative positions give 0.
  auto *te = textEdit();
  if (!te) return cellPos;
  int cellStart = 0;
  for (QTextBlock b = te->document()->begin(); b.isValid(); b = b.next()) {
    const int len = int(b.text().size());
    if (cellPos <= cellStart + len) return b.position() + std::max(0, cellPos - cellStart);
    // Between the CR and the LF: at the end of the line.
    if (cellPos == cellStart + len + 1) return b.position() + len;
    cellStart += len + 2;
  }
  // Past the text: characterCount includes the final block's separator, so the last caret position
  // is one less.
  return std::max(0, te->document()->characterCount() - 1);
}

int OGridCellEdit::toCell(int docPos) const {
  auto *te = textEdit();
  if (!te) return docPos;
  const QTextBlock b = te->document()->findBlock(docPos);
  // Each earlier line break is one character short of the cell's CR LF, and the block number
  // counts those breaks: document position 3 on the second line is cell position 4.
  return docPos + (b.isValid() ? b.blockNumber() : 0);
}

int OGridCellEdit::cursorPosition() const {
  if (auto *le = lineEdit()) return le->cursorPosition();
  auto *te = textEdit();
  return te ? toCell(te->textCursor().position()) : 0;
}

void OGridCellEdit::setCursorPosition(int position) {
  if (auto *le = lineEdit()) {
    le->deselect();
    le->setCursorPosition(position);
  } else if (auto *te = textEdit()) {
    QTextCursor c(te->document());
    // A fresh cursor has no anchor elsewhere, so setting it also drops any selection.
    c.setPosition(std::clamp(toDoc(position), 0, te->document()->characterCount() - 1));
    te->setTextCursor(c);
  }
}

int OGridCellEdit::selectionStart() const {
  if (auto *le = lineEdit()) return le->hasSelectedText() ? le->selectionStart() : -1;
  auto *te = textEdit();
  if (!te || !te->textCursor().hasSelection()) return -1;
  return toCell(te->textCursor().selectionStart());
}

int OGridCellEdit::selectionLength() const {
  if (auto *le = lineEdit()) return le->hasSelectedText() ? int(le->selectedText().size()) : 0;
  auto *te = textEdit();
  if (!te || !te->textCursor().hasSelection()) return 0;
  const QTextCursor c = te->textCursor();
  // Both ends are converted before subtracting, so a selected line break counts as two.
  return toCell(c.selectionEnd()) - toCell(c.selectionStart());
}

QString OGridCellEdit::selectedText() const {
  const int start = selectionStart();
  if (start < 0) return {};
  // Cut from text() rather than taken from the widget, so it has CR LF breaks and held characters
  // that match the reported start and length.
  return text().mid(start, selectionLength());
}

void OGridCellEdit::setSelection(int start, int length) {
  const int n = int(text().size());
  start = std::clamp(start, 0, n);
  // Uses the clamped start, so the upper bound cannot be negative: with 6 characters, start 4 and
  // length 10 give length 2.
  length = std::clamp(length, 0, n - start);
  if (auto *le = lineEdit()) {
    if (length == 0) {
      le->deselect();
      le->setCursorPosition(start);
    } else {
      le->setSelection(start, length);
    }
  } else if (auto *te = textEdit()) {
    QTextCursor c(te->document());
    c.setPosition(toDoc(start));
    c.setPosition(toDoc(start + length), QTextCursor::KeepAnchor);
    te->setTextCursor(c);
  }
}

void OGridCellEdit::deselect() {
  // Writing the caret back where it stands clears the selection in either kind of editor.
  setCursorPosition(cursorPosition());
}

void OGridCellEdit::insert(const QString &text) {
  if (auto *le = lineEdit()) {
    // QLineEdit::insert would hold the text to a mask or validator.
    const QString t = le->text();
    // Start and length index the widget's shown text. Inserting "X" over the selected "bc" of
    // "abcd" gives "aXd" with the caret at 2.
    const int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    const int len = le->hasSelectedText() ? int(le->selectedText().size()) : 0;
    const QString shown = toShown(text);
    le->setText(t.left(start) + shown + t.mid(start + len));
    le->setCursorPosition(start + int(shown.size()));
  } else if (auto *te = textEdit()) {
    QTextCursor c = te->textCursor();
    c.insertText(toShown(linesOf(text)));
    // textCursor() returns a copy, so the caret moves in the widget only when the copy is set
    // back.
    te->setTextCursor(c);
  }
}

bool OGridCellEdit::isReadOnly() const {
  if (auto *le = lineEdit()) return le->isReadOnly();
  auto *te = textEdit();
  return te && te->isReadOnly();
}

void OGridCellEdit::setReadOnly(bool on) {
  if (auto *le = lineEdit()) le->setReadOnly(on);
  if (auto *te = textEdit()) te->setReadOnly(on);
}

}  // namespace orvelt::ui
