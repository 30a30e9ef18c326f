// Placing the record window's controls by the formulas of layout.h.

#include <QHeaderView>

#include "platform/ui/twips.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/layout.h"

namespace rw = orvelt::recordwindow;
using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;

namespace {

// Both minimums are in twips and are compared with this widget's pixel size after conversion.
constexpr int kLeastClientWidth = 4000;
constexpr int kLeastClientHeight = 3000;
// The check list's first column and what its second leaves free.
constexpr int kCheckFirstCol = 2000;
// The second column gets the panel width less 2000 and 650 twips: a panel 10000 twips wide leaves
// about 7350.
constexpr int kCheckMargin = 650;

QRect pixels(const rw::LayoutRect &r) {
  return {twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width),
          twipsToPixels(r.height)};
}

}  // namespace

// Toolbars come first because their height is an input of arrangeLayout. m_iSplitTop goes in and
// comes back as the position the formulas settled on, so each call starts from the last result.
void frmMarcBrowse::subArrangeLayout() {
  QWidget *outer = outerWindow();
  if (outer != this && !outer->isMaximized() && !outer->isMinimized()) {
    // The shortage is measured on this widget but added to the outer window: with a minimum of 266
    // pixels and a width of 200, the outer window grows by 66.
    const QSize grow(std::max(0, twipsToPixels(kLeastClientWidth) - width()),
                     std::max(0, twipsToPixels(kLeastClientHeight) - height()));
    // isNull holds only when both extents are 0, so a shortage in one direction is enough.
    if (!grow.isNull()) outer->resize(outer->size() + grow);
  }
  const int barHeight = tbBrowseWindow->sizeHint().height();
  tbEditWindow->setGeometry(0, 0, width(), barHeight);
  tbBrowseWindow->setGeometry(0, 0, width(), barHeight);

  rw::LayoutInput in;
  in.clientWidth = clientWidthTwips();
  in.clientHeight = clientHeightTwips();
  in.outerHeight = outerHeightTwips();
  in.toolbarHeight = pixelsToTwips(barHeight);
  in.infoHeight = pixelsToTwips(txtMarcInfo->height() > 0 ? txtMarcInfo->height()
                                                          : txtMarcInfo->sizeHint().height());
  in.splitHeight = pixelsToTwips(picSplit->height());
  in.splitTop = m_iSplitTop;
  in.showProject = m_bMARC_BROWSE_ShowProject;
  const auto *project = tbBrowseWindow->button(QStringLiteral("Project"));
  in.projectEnabled = project && project->isEnabled();
  in.checkVisible = lsvCheckInfo->isVisibleTo(this);
  const rw::LayoutResult out = rw::arrangeLayout(in);
  m_iSplitTop = out.splitTop;

  picMarcInfo->setGeometry(pixels(out.info));
  txtMarcInfo->setGeometry(0, 0, picMarcInfo->width(), picMarcInfo->height());
  vsfBM->setGeometry(pixels(out.grid));
  editGrid().subFitDataColumn();
  vsfHeight->setGeometry(pixels(out.grid));
  vsfHeight->hide();
  editGrid().subAutoSizeDataCol();
  // An open cell editor keeps its cell, and a grid of row 0 alone has no row 1 to select.
  if (!vsfBM->cellEditor() && vsfBM->rows() > 1) vsfBM->setCurrentCell(1, 0);

  picSplit->setGeometry(pixels(out.split));
  picSplit->setVisible(out.splitVisible);
  // The check list and spdProject share one rectangle; their visibility is not touched here.
  if (out.panelUsed) {
    const QRect p = pixels(out.panel);
    lsvCheckInfo->setGeometry(p);
    lsvCheckInfo->header()->resizeSection(0, twipsToPixels(kCheckFirstCol));
    lsvCheckInfo->header()->resizeSection(
        1, std::max(0, p.width() - twipsToPixels(kCheckFirstCol + kCheckMargin)));
    spdProject->setGeometry(p);
  }
  spdMarcLine->setGeometry(pixels(out.list));
  tbEditWindow->raise();
  tbBrowseWindow->raise();
}
