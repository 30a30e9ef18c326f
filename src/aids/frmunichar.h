#pragma once
// The special-character picker frmUniChar ("西欧字符"): accented Latin
// letters, a few signs and the user's own characters (setting
// BM_UnicodeChar), put at the caret of the text being edited. The text
// comes in g_strUniCharText and the caret in g_intUniCharSelStart (its
// iSelStart, kept from one use to the next); OK hands the edited text back
// there with the caret after the last insertion, Cancel, Esc and the close
// box leave both as they came.

#include <QDialog>

class QPushButton;

namespace orvelt::ui {
class OGrid;
}

class frmUniChar : public QDialog {
  Q_OBJECT
 public:
  explicit frmUniChar(QWidget *parent = nullptr);
  ~frmUniChar() override;

  // The character table: row 0 and column 0 hidden, rows 1-6 built in,
  // then the user's rows, twelve characters each.
  orvelt::ui::OGrid *vsfChar = nullptr;
  // The text line: a one-cell editor, cell (1, 1).
  orvelt::ui::OGrid *vsfCont = nullptr;
  QPushButton *cmdOK = nullptr;
  QPushButton *cmdCancel = nullptr;

  // The text line's text: its open editor's, else its cell's.
  QString strText() const;
  // The selection length the next insertion replaces.
  int selectionLength() const { return m_intSelLength; }

  void subBuildCharGrid();
  void vsfChar_Click(int row, int col);
  void cmdOK_Click();
  void cmdCancel_Click();
  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void subLayout();
  // Caret and selection of the open editor into iSelStart and the
  // selection length, its text into the cell.
  void subTakeEditorState();
  void subInsertAtCaret(const QString &ch);
  void subStartEditing(int caret);

  int m_intSelLength = 0;
  int m_intEntrySelStart = 0;
};

// Shows frmUniChar modally over parent: what setUniCharDialog installs.
void subShowUniCharDialog(QWidget *parent);
