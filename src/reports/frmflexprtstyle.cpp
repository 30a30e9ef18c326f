/*
 * Edits the report grid's look in a small two-column grid: four colour swatches, a line style and
 * a line width. Each showing loads the cells from the report's GridStyle, and OK reads them back
 * into a copy of that style and hands it to the report. A swatch has no value besides its cell's
 * background, so that colour is the data. iMode has to be set before the dialog is shown, because
 * the show event decides by it which rows appear.
 */
#include "reports/frmflexprtstyle.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/u8.h"
#include "common/ui/okcancelrow.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "reports/frmflexprint.h"

namespace orvelt::reports {

using orvelt::ui::OGrid;

namespace {

// Codes by position in lineStyleNames: the third name, index 2, stands for code 4. The two lists
// must keep the same order.
const int kStyleCodes[4] = {1, 0, 4, 8};

}  // namespace

QStringList frmFlexPrtStyle::lineStyleNames() {
  return {u8("正常显示"), u8("不显示"), u8("只显示水平线"), u8("只显示垂直线")};
}

frmFlexPrtStyle::frmFlexPrtStyle(frmFlexPrint *report) : QDialog(report), m_report(report) {
  setObjectName(QStringLiteral("frmFlexPrtStyle"));
  setWindowTitle(u8("展现样式"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  lblHelp = new QLabel(this);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  QFont f(QStringLiteral("Noto Serif CJK SC"));
  f.setPointSize(9);
  lblHelp->setFont(f);
  grdColor = new OGrid(this);
  grdColor->setObjectName(QStringLiteral("grdColor"));
  grdColor->setCols(2);
  grdColor->setRows(6);
  grdColor->setColWidth(0, 1200);
  grdColor->setColWidth(1, 1800);
  grdColor->setHighlight(false);
  grdColor->setEditable(true);
  grdColor->setEditFilter([](int, int col) { return col == 1; });
  // The swatches take a colour through their button, row 4 a name from its
  // list, row 5 one digit.
  grdColor->setEditComboList([](int row, int) {
    if (row <= 3) return QStringLiteral("...");
    // The names must be spelled as in lineStyleNames, since OK looks the cell's text up there.
    if (row == 4) return u8("#0;正常显示|#1;不显示|#2;只显示水平线|#3;只显示垂直线");
    return QString();
  });
  grdColor->setColEditMask(1, QStringLiteral("0"));
  const char *captions[6] = {"背景颜色",   "前景颜色",   "网格线颜色",
                             "外边框颜色", "网格线样式", "网格线宽度"};
  for (int r = 0; r < 6; ++r) grdColor->setTextMatrix(r, 0, u8(captions[r]));
  connect(grdColor, &OGrid::cellButtonClicked, this, [this](int row, int col) {
    if (col == 1 && row >= 0 && row <= 3) cmdEllipsis_Click(row);
  });
  cmdOK = new QPushButton(u8("确定"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel = new QPushButton(u8("取消"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Enter ends a cell's edit; it is no button's key.
  cmdOK->setAutoDefault(false);
  cmdCancel->setAutoDefault(false);
  connect(cmdOK, &QPushButton::clicked, this, &frmFlexPrtStyle::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblHelp);
  layout->addWidget(grdColor);
  layout->addWidget(buttons);
}

QColor frmFlexPrtStyle::swatch(int row) const {
  return grdColor->cellBackColor(row, 1);
}

void frmFlexPrtStyle::cmdEllipsis_Click(int row) {
  const QColor c = QColorDialog::getColor(swatch(row), this, u8("颜色"));
  // A cancelled colour dialog returns an invalid colour, and the swatch stays as it was.
  if (c.isValid()) grdColor->setCellBackColor(row, 1, row, 1, c);
}

void frmFlexPrtStyle::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) return;  // no close box: the buttons leave
  QDialog::keyPressEvent(event);
}

void frmFlexPrtStyle::showEvent(QShowEvent *event) {
  // Runs before the base class handles the event, so texts, rows and size are set first. As it
  // runs on each showing, edits left by an earlier cancel are overwritten.
  activate();
  QDialog::showEvent(event);
}

void frmFlexPrtStyle::activate() {
  const bool colours = iMode == 0;
  lblHelp->setText(colours ? u8("点击颜色方块重新设定：") : u8("设定网格线风格："));
  for (int r = 0; r < 4; ++r) grdColor->setRowHidden(r, !colours);
  const frmFlexPrint::GridStyle s = m_report->gridStyle();
  const QColor colour[4] = {s.back, s.fore, s.line, s.border};
  // Filled in both modes, although the rows may be hidden, because OK reads the swatches in either
  // case.
  for (int r = 0; r < 4; ++r) grdColor->setCellBackColor(r, 1, r, 1, colour[r]);
  // Turns the code into its name: 4 matches at index 2 and shows the third name. A code outside
  // the table leaves the cell's text as it was.
  for (int i = 0; i < 4; ++i)
    if (kStyleCodes[i] == s.lineStyle) grdColor->setTextMatrix(4, 1, lineStyleNames()[i]);
  grdColor->setTextMatrix(5, 1, QString::number(s.lineWidth));
  // Height for the visible rows only, 6 or 2, each with 80 twips to spare; row 4 serves as the
  // measure because it is shown in both modes.
  grdColor->setFixedHeight(
      orvelt::ui::twipsToPixels((colours ? 6 : 2) * (grdColor->rowHeight(4) + 80)));
  // The buttons close under the grid in either mode.
  adjustSize();
}

void frmFlexPrtStyle::cmdOK_Click() {
  OGrid &g = *m_report->grdOrder;
  // Starting from the report's present style keeps the fields that this dialog does not set.
  frmFlexPrint::GridStyle s = m_report->gridStyle();
  const QColor back = swatch(0), fore = swatch(1);
  // The range starts as the current cell, for the case that selectedRange leaves it untouched.
  int r1 = g.row(), c1 = g.col(), r2 = r1, c2 = c1;
  g.selectedRange(&r1, &c1, &r2, &c2);
  // With highlighting on, background and text colour go to the selected cells alone and the grid's
  // general colours stay. With it off they become the general colours, fixed cells included, and
  // the selected cells are coloured as well.
  if (g.highlight()) {
    if (r1 >= 0 && c1 >= 0) {
      g.setCellBackColor(r1, c1, r2, c2, back);
      g.setCellForeColor(r1, c1, r2, c2, fore);
    }
  } else {
    s.back = s.fixedBack = back;
    s.fore = s.fixedFore = fore;
    if (r1 >= 0 && c1 >= 0) {
      g.setCellBackColor(r1, c1, r2, c2, back);
      g.setCellForeColor(r1, c1, r2, c2, fore);
    }
  }
  s.line = swatch(2);
  s.fixedLine = swatch(2);
  s.border = swatch(3);
  // The name's position gives the code; a text not in the list gives -1 and keeps the present
  // style.
  const int i = lineStyleNames().indexOf(grdColor->textMatrix(4, 1));
  if (i >= 0) s.lineStyle = kStyleCodes[i];
  // The fixed cells take the same line style as the others, as they do with the line colour above.
  s.fixedLineStyle = s.lineStyle;
  bool ok = false;
  const int width = grdColor->textMatrix(5, 1).trimmed().toInt(&ok);
  // No digit: the width stays.
  if (ok) s.lineWidth = width;
  m_report->setGridStyle(s);
  accept();
}

}  // namespace orvelt::reports
