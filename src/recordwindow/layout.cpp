/*
 * Turns heights in twips into a splitter position, and that position into the rectangles of the
 * record window's controls. The set-up, panel and release functions each yield a splitter top;
 * arrangeLayout() takes one as in.splitTop, corrects it and returns it beside the rectangles built
 * on it. Nothing is kept between calls.
 */
#include "recordwindow/layout.h"

#include <algorithm>
#include <cmath>

namespace orvelt::recordwindow {

namespace {

// A number stored into a whole-twips value: to the nearest, halves to even.
int whole(double v) {
  return int(std::nearbyint(v));
}

}  // namespace

LayoutResult arrangeLayout(const LayoutInput &in) {
  LayoutResult out;
  const int w = in.clientWidth;
  out.info = {0, in.toolbarHeight, w, in.infoHeight};
  const int top = in.toolbarHeight + in.infoHeight;
  int height = in.clientHeight - top;
  int split = in.splitTop;
  if (split < top) split = whole(in.outerHeight * 2.0 / 3.0);
  out.panelUsed = in.showProject && (in.projectEnabled || in.checkVisible);
  if (out.panelUsed) {
    // Runs after the two-thirds fallback, so that value is checked too. The bar's height comes out
    // of the 800: client 6000, bar 60 and split 5500 leave 440, so the split becomes 5200 and the
    // panel gets 740.
    if (in.clientHeight - split - in.splitHeight < kPanelMinTwips)
      split = in.clientHeight - kPanelMinTwips;
    height = split - top;
  }
  out.splitTop = split;
  out.grid = {0, top, w, std::max(0, height)};
  out.split = {0, split, w, in.splitHeight};
  out.splitVisible = in.showProject;
  if (out.panelUsed) {
    const int p = split + in.splitHeight;
    out.panel = {0, p, w, std::max(0, in.clientHeight - p)};
  }
  out.list = {0, in.toolbarHeight, in.clientWidth, std::max(0, in.clientHeight - in.toolbarHeight)};
  return out;
}

int splitTopAtSetUp(int clientHeight) {
  return whole(clientHeight * 3.0 / 4.0);
}

int splitTopForBrowsePanel(int outerHeight, double headerHeight, double rowHeight, int rows) {
  const int n = rows <= 0 ? 1 : std::min(rows, 8);
  // Outer 9000, header 20, rows of 15: three rows give 9000 - 65 * 22 - 1000 = 6570; eight give
  // 4920, raised to 6000.
  const double top = outerHeight - (headerHeight + n * rowHeight) * 22.0 - 1000.0;
  const double least = outerHeight * 2.0 / 3.0;
  return whole(top < least ? least : top);
}

int splitTopForEditPanel(int outerHeight, int rows) {
  const double top =
      rows <= 10 ? outerHeight - (rows * 400.0 + 800.0) - 300.0 : outerHeight - 4800.0;
  const double most = outerHeight / 2.0;
  return whole(top > most ? most : top);
}

int splitBarTopWhileDragging(int splitterTop, double y, int innerHeight) {
  int top = whole(splitterTop + y);
  // The upper limit is applied last and wins in a short window: inner height 1500 gives 700, then
  // 1200.
  if (innerHeight - top < kPanelMinTwips) top = innerHeight - kPanelMinTwips;
  return std::max(top, kSplitTopLeast);
}

int splitTopOnRelease(int splitTop, double y) {
  return std::max(whole(splitTop + y), kSplitTopLeast);
}

}  // namespace orvelt::recordwindow
