#pragma once
// Where everything of the report's sheet goes for a page and a window: the
// paper (as wide as the page) in the client area, the scroll bars, the grid
// between the margins, the title, the heading and footing boxes and the red
// scope line. All in twips, whole numbers of full width (an A2 landscape
// page is wider than 32,767 twips).

#include <QRect>
#include <QSize>

#include <array>

namespace orvelt::reports {

inline constexpr int kTitleTop = 300;
inline constexpr int kBoxGap = 225;
inline constexpr int kGridGap = 200;
inline constexpr int kWrapGap = 100;
inline constexpr int kGridHeightReserve = 2000;
inline constexpr int kInsertBoxWidth = 2000;
inline constexpr int kInsertBoxHeight = 255;
inline constexpr int kReportSideMargin = 680;
inline constexpr int kFixedBoxes = 7;

// The design sizes of lblInfo(0) to lblInfo(6).
std::array<QSize, kFixedBoxes> arrDesignBoxSizes();

struct SheetLayoutInput {
  int pageWidth = 0;
  int leftMargin = kReportSideMargin;
  int rightMargin = kReportSideMargin;
  QSize client;  // a zero width or height leaves what depends on it
  bool minimized = false;
  bool previewShown = false;
  int scrollBarWidth = 255;   // the vertical bar's width
  int scrollBarHeight = 255;  // the horizontal bar's height
  int paperHeight = 0;        // the paper's height before the layout (kept without a client height)
  std::array<QSize, kFixedBoxes> boxSizes = arrDesignBoxSizes();
};

struct ScrollBarPlace {
  bool shown = false;
  QRect place;
  int maximum = 0;
  int smallChange = 0;
  int largeChange = 0;
};

struct SheetLayout {
  bool done = false;  // false: minimised, nothing laid out
  QRect paper;        // in the client area
  ScrollBarPlace vsb, hsb;
  QRect grid;  // on the paper
  std::array<QRect, kFixedBoxes> boxes;
  int scopeX = 0;  // the red line, on the paper, from the paper's top to its bottom
  int scopeTop = 0, scopeBottom = 0;
};

SheetLayout sheetLayout(const SheetLayoutInput &in);

// The insert box a double-click shows at the place pressed on the paper.
QRect rcInsertBox(int mouseX, int mouseY);

}  // namespace orvelt::reports
