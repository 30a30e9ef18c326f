/*
 * Computes the rectangles of a report sheet from page, margin, window and box sizes, without
 * touching a widget. sheetLayout works in a fixed order: paper, scroll bars, grid size, then the
 * boxes and the grid's top from top to bottom, because each top is derived from what stands above
 * it. The paper is placed in the client area, whereas the boxes and the grid are placed on the
 * paper.
 */
#include "reports/core/sheetlayout.h"

namespace orvelt::reports {

std::array<QSize, kFixedBoxes> arrDesignBoxSizes() {
  return {QSize(9645, 825), QSize(4920, 495), QSize(4410, 525), QSize(4110, 540),
          QSize(5370, 555), QSize(4890, 660), QSize(9960, 660)};
}

namespace {

// Places `box` to the right of `prev` on its line, or at the grid's left
// one wrap gap below `prev` when it would start right of the grid.
void besideOrWrapped(QRect &box, const QRect &prev, int top, const QRect &grid) {
  // left() + width() is the first unit past prev, since QRect's right() is one less. prev must
  // already be placed.
  box.moveLeft(prev.left() + prev.width() + kBoxGap);
  box.moveTop(top);
  if (box.left() > grid.left() + grid.width()) {
    box.moveLeft(grid.left());
    box.moveTop(prev.top() + prev.height() + kWrapGap);
  }
}

}  // namespace

SheetLayout sheetLayout(const SheetLayoutInput &in) {
  SheetLayout l;
  if (in.minimized) return l;
  l.done = true;
  const int cw = in.client.width(), ch = in.client.height();
  l.paper = QRect(0, 0, in.pageWidth, in.paperHeight);
  if (cw > 0) {
    l.paper.setWidth(in.pageWidth);
    l.paper.moveLeft((cw - in.pageWidth) / 2);
  }
  if (ch > 0) l.paper.setHeight(ch);
  if (l.paper.height() > ch) {
    l.vsb.shown = true;
    l.vsb.place = QRect(cw - in.scrollBarWidth, 0, in.scrollBarWidth, ch);
    l.vsb.maximum = l.paper.height() - ch + in.scrollBarWidth;
    l.vsb.smallChange = in.scrollBarWidth;
    if (ch > 0) l.vsb.largeChange = ch - in.scrollBarWidth;
    l.paper.moveTop(0);
  }
  if (l.paper.width() > cw) {
    l.hsb.shown = true;
    l.hsb.place = QRect(0, ch - in.scrollBarHeight, cw, in.scrollBarHeight);
    // The overhang plus one bar: a paper of 12000 in a client of 10000 with a bar of 255 gives
    // 2255.
    l.hsb.maximum = l.paper.width() - cw + in.scrollBarHeight;
    l.hsb.smallChange = in.scrollBarHeight;
    if (cw > 0) l.hsb.largeChange = cw - in.scrollBarHeight;
    // Centring gave a paper wider than the client a negative left, -1000 for 12000 in 10000, so it
    // starts at 0 instead.
    l.paper.moveLeft(0);
  }
  if (in.previewShown) l.hsb.shown = false;

  for (int i = 0; i < kFixedBoxes; ++i) l.boxes[size_t(i)] = QRect(QPoint(0, 0), in.boxSizes[size_t(i)]);
  QRect &title = l.boxes[0];
  l.grid = QRect(in.leftMargin, 0, 0, 0);
  if (cw > 0) l.grid.setWidth(l.paper.width() - in.leftMargin - in.rightMargin);
  if (ch > 0)
    l.grid.setHeight(l.paper.height() - l.boxes[0].height() - l.boxes[1].height() -
                     l.boxes[5].height() - l.boxes[6].height() - kGridHeightReserve);

  // grid.left() equals the left margin here, so the two cancel and the line stands at the page
  // width less the right margin: 11900 and 680 give 11220.
  l.scopeX = in.pageWidth + l.grid.left() - in.leftMargin - in.rightMargin;
  l.scopeTop = l.paper.top();
  l.scopeBottom = l.paper.top() + l.paper.height();

  title.moveTop(kTitleTop);
  if (cw > 0) title.moveLeft((l.paper.width() - title.width()) / 2);

  const int headTop = title.top() + title.height() + kBoxGap;
  l.boxes[1].moveLeft(l.grid.left());
  l.boxes[1].moveTop(headTop);
  besideOrWrapped(l.boxes[2], l.boxes[1], headTop, l.grid);

  l.grid.moveTop(l.boxes[1].top() + l.boxes[1].height() + kGridGap);

  const int footTop = l.grid.top() + l.grid.height() + kGridGap;
  l.boxes[3].moveLeft(l.grid.left());
  l.boxes[3].moveTop(footTop);
  besideOrWrapped(l.boxes[4], l.boxes[3], footTop, l.grid);

  l.boxes[5].moveLeft(l.grid.left());
  l.boxes[5].moveTop(l.boxes[3].top() + l.boxes[3].height() + kGridGap);
  l.boxes[6].moveLeft(l.boxes[5].left());
  l.boxes[6].moveTop(l.boxes[5].top() + l.boxes[5].height() + kGridGap);
  return l;
}

QRect rcInsertBox(int mouseX, int mouseY) {
  return QRect(mouseX, mouseY, kInsertBoxWidth, kInsertBoxHeight);
}

}  // namespace orvelt::reports
