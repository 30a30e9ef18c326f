#pragma once
// frmFlexPrtNode, the subfield pop-up of a MARC-subfield column: two boxes
// of four characters, the CNMARC and the USMARC subfield, shown at a cell
// of the report grid or of the output set-up grid. Enter accepts two valid
// designations (or one and an empty box) and writes them to the target; Esc, or
// the pop-up losing the activation, closes it leaving the target as it was.
// A new pop-up is made for every use.

#include <QDialog>
#include <QPointer>

#include <vector>

class QFrame;
class QLabel;
class QLineEdit;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::reports {

class frmFlexPrtNode : public QDialog {
  Q_OBJECT
 public:
  explicit frmFlexPrtNode(QWidget *parent = nullptr);

  QFrame *frmCnt;
  std::vector<QLabel *> lbl;  // 0 "CN_Marc：", 1 the top line, 2 "US_Marc："
  QLineEdit *txtCN, *txtUS;

  // Remembers the target, moves the pop-up 200 twips right of and 400
  // twips below the cell's corner (kept inside the screen) and shows it
  // modally; returns when it has closed. The caller fills the boxes first.
  // An accepted pair goes to the target: a set-up row ("NewField") gets
  // "CN;US." in the cell, a report column "$CN;US." as its hidden title.
  void ShowNote(orvelt::ui::OGrid *grid, int row, int col);
  // 1 once a pair was accepted, else 0.
  int accepted() const { return m_iAccepted; }

  // intCheckSubFieldSpec of the trimmed box text.
  static int intCheckSubFieldSpec(const QString &text);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void boxEnter(QLineEdit *box);

  QPointer<orvelt::ui::OGrid> m_grid;
  int m_row = 0;
  int m_col = 0;
  int m_iAccepted = 0;
  bool m_inMessage = false;
};

}  // namespace orvelt::reports
