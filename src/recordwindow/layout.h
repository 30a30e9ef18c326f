#pragma once
// Where the record window's controls go, as plain functions of sizes in
// twips, so that the formulas are tested without widgets.

namespace orvelt::recordwindow {

// The least room the lower panel keeps below the splitter.
inline constexpr int kPanelMinTwips = 800;

struct LayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LayoutRect &) const = default;
};

struct LayoutInput {
  int clientWidth = 0;  // the window's inner area
  int clientHeight = 0;
  int outerHeight = 0;          // the window with its frame
  int toolbarHeight = 0;        // tbBrowseWindow
  int infoHeight = 0;           // txtMarcInfo
  int splitHeight = 0;          // picSplit
  int splitTop = 0;             // m_iSplitTop
  bool showProject = false;     // m_bMARC_BROWSE_ShowProject
  bool projectEnabled = false;  // the browse toolbar's "Project" is enabled
  bool checkVisible = false;    // lsvCheckInfo is shown
};

struct LayoutResult {
  int splitTop = 0;  // m_iSplitTop as corrected
  LayoutRect info;   // picMarcInfo
  LayoutRect grid;   // vsfBM (and vsfHeight)
  LayoutRect split;  // picSplit
  bool splitVisible = false;
  // The lower panel is in use: lsvCheckInfo and spdProject share panel.
  bool panelUsed = false;
  LayoutRect panel;
  LayoutRect list;  // spdMarcLine
};

// subArrangeLayout's placing. A splitter above the grid's top goes to two
// thirds of the outer height; with the panel in use, one that leaves less
// than 800 below it goes to the client height less 800.
LayoutResult arrangeLayout(const LayoutInput &in);

// m_iSplitTop when the window is set up: three quarters of the inner height.
int splitTopAtSetUp(int clientHeight);

// The holdings panel opened from the browse side: room for its header row
// and up to eight rows (one when it has none), heights in the panel grid's
// row unit (points), at most the lowest third of the window.
int splitTopForBrowsePanel(int outerHeight, double headerHeight, double rowHeight, int rows);

// From the edit side: 400 twips a copy up to ten, at least the lower half.
int splitTopForEditPanel(int outerHeight, int rows);

// The highest the splitter goes when dragged.
inline constexpr int kSplitTopLeast = 1200;

// The drag bar's top while the splitter (its top at splitterTop) is dragged
// y twips down: 800 twips kept below it, and never above kSplitTopLeast.
int splitBarTopWhileDragging(int splitterTop, double y, int innerHeight);
// m_iSplitTop once the splitter is let go y twips below where it was taken.
int splitTopOnRelease(int splitTop, double y);

}  // namespace orvelt::recordwindow
