#pragma once
// The open cell editor of an OGrid, as the windows' key and edit handlers
// work it: text, caret and selection in the cell's own characters, whether
// the editor is single-line (a QLineEdit) or multi-line (a QPlainTextEdit).
//
// A multi-line editor holds lines; it gives its text back with the lines
// joined by CR LF and counts each line break as those two characters, so a
// position means the same in the editor as in the cell text. A CR, an LF
// or a CR LF in a cell all become one line break.
//
// The grid may show one character as another while it is edited (an
// invisible control character as a visible mark, setEditDisplayMap): the
// editor shows the mark and this class reads and writes the held character.
// When the cell already holds the mark itself, nothing is mapped for that
// edit, so no text changes by being edited.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace orvelt::ui {

class OGridCellEdit : public QObject {
  Q_OBJECT
 public:
  // On an editor widget (a QLineEdit or a QPlainTextEdit, made its child).
  OGridCellEdit(QWidget *editor, QChar held, QChar shown);

  QWidget *widget() const { return m_editor; }
  QLineEdit *lineEdit() const;
  QPlainTextEdit *textEdit() const;
  bool isMultiLine() const;
  // The grid cell being edited (grid numbers), -1 when it is gone.
  int row() const;
  int col() const;

  QString text() const;
  // Replaces the text; the caret goes to its end, nothing selected.
  void setText(const QString &text);
  int cursorPosition() const;
  void setCursorPosition(int position);
  // Start of the selection, -1 when nothing is selected; its length.
  int selectionStart() const;
  int selectionLength() const;
  QString selectedText() const;
  bool hasSelectedText() const { return selectionLength() > 0; }
  // Selects length characters from start (clamped to the text).
  void setSelection(int start, int length);
  void deselect();
  // Replaces the selection (or inserts at the caret) and puts the caret
  // after the inserted text.
  void insert(const QString &text);
  bool isReadOnly() const;
  void setReadOnly(bool on);

 signals:
  // The text changed, typed or set (not while the grid loads the cell).
  void textChanged();

 private:
  friend class OGridDelegate;
  QString toShown(QString text) const;
  QString toHeld(QString text) const;
  int toDoc(int cellPos) const;
  int toCell(int docPos) const;

  QPointer<QWidget> m_editor;
  QPersistentModelIndex m_index;
  int m_fixedRows = 0;
  int m_fixedCols = 0;
  QChar m_held;
  QChar m_shown;
  bool m_mapped = false;
  bool m_loading = false;
};

}  // namespace orvelt::ui
