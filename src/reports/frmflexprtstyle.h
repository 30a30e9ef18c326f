#pragma once
// frmFlexPrtStyle, the report style dialog: the grid's background, text,
// grid-line and sheet-border colours (colour mode) and its grid-line style
// and width (grid-line mode). 确定 applies all six rows, the hidden colour
// rows of the grid-line mode with the colours read when it was shown.

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::reports {

class frmFlexPrint;

class frmFlexPrtStyle : public QDialog {
  Q_OBJECT
 public:
  explicit frmFlexPrtStyle(frmFlexPrint *report);

  int iMode = 0;  // 0 colour mode, else grid-line mode

  QLabel *lblHelp;
  orvelt::ui::OGrid *grdColor;
  QPushButton *cmdOK, *cmdCancel;

  // The colour a swatch row (0 to 3) holds.
  QColor swatch(int row) const;
  // The ellipsis of a swatch row: the colour dialog; cancel keeps it.
  void cmdEllipsis_Click(int row);
  // Row 4's list: the style names in the list's order.
  static QStringList lineStyleNames();
  void cmdOK_Click();

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void activate();
  frmFlexPrint *m_report;
};

}  // namespace orvelt::reports
