#pragma once
// The report page model: what a printed report holds (running texts,
// paragraphs of runs in their fonts, rules, forced page breaks and grids
// with hidden rows and columns, merged runs and a header repeated over the
// pages) and the pages it lays out to, in twips from the paper's corner.
// One model serves the grid report's print and preview and the lists'
// print previews; the painter only draws the items of a page.
//
// Grid pages: the visible columns go in bands as wide as the printable
// width, band after band, each from a new page, the key columns repeated
// at the left of the later bands; the header rows repeat at the top of
// every page (those that fit, when together they are taller than it); a
// merged run cut by a page break shows its text again; a row taller than
// what is left of a page goes on over the next, at least one line a page,
// so the paging always ends.

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "printing/core/textmeasurer.h"

namespace orvelt::reports {

using ReportFont = CardFont;

// A running text of every page: left, centre and right parts; with
// pageNumbers "%d" in a part stands for the page number.
struct RunningText {
  QString left, centre, right;
  bool pageNumbers = false;
  ReportFont font;
  QColor fore = Qt::black;
  bool isBlank() const;
  // "left|centre|right" as the previews write it, "%d" the page number.
  static RunningText fromParts(const QString &parts);
  // One text centred, printed as typed ("|" and "%d" included).
  static RunningText centred(const QString &text);
  // Part 0 left, 1 centre, 2 right, for page `page` (from 1).
  QString part(int which, int page) const;
};

struct ReportRun {
  QString text;
  ReportFont font;
  QColor fore = Qt::black;
};

struct ReportCellStyle {
  QColor back, fore;
  std::optional<ReportFont> font;
  int alignment = 0;  // Qt::Alignment bits; 0 = the column's
};

struct ReportColumn {
  int width = 1000;
  int alignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool merge = false;  // equal neighbours print as one cell
  bool hidden = false;
};

// The grid-line styles of the report grid.
enum ReportGridLines { kLinesNone = 0, kLinesFlat = 1, kLinesHorizontal = 4, kLinesVertical = 8 };

struct ReportGrid {
  std::vector<ReportColumn> cols;
  std::vector<QStringList> rows;  // a short row reads empty
  std::vector<char> rowHidden;    // shorter than the rows: the rest shown
  int headerRows = 1;             // rows 0 to headerRows - 1 repeat on every page
  ReportFont font;
  QColor fore = Qt::black;
  QColor back;  // invalid: none
  QColor headerBack = QColor(0xE0, 0xE0, 0xE0);
  int headerAlignment = Qt::AlignCenter;
  int lineStyle = kLinesFlat;
  int lineWidth = 1;  // pixels of the screen, 15 twips each
  QColor lineColor = QColor(0x80, 0x80, 0x80);
  // The fixed cells (the header rows and the first fixedCols columns) draw
  // lines of their own style and colour; -1 and invalid: the others'.
  int fixedCols = 0;
  int fixedLineStyle = -1;
  QColor fixedLineColor;
  int rowMinHeight = 300;
  int cellPadding = 30;  // on each side
  // Columns that tell the rows apart (a sequence number, a title): a band
  // after the first begins with those of them left of its own columns,
  // while they take at most half the printable width.
  std::vector<int> keyCols;
  std::map<std::pair<int, int>, ReportCellStyle> styles;

  QString cell(int row, int col) const;
  // The same text, not copied.
  const QString &cellRef(int row, int col) const;
  bool isRowHidden(int row) const;
  const ReportCellStyle *style(int row, int col) const;
};

struct ReportBlock {
  enum Kind { Paragraph, Rule, PageBreak, Grid };
  Kind kind = Paragraph;
  std::vector<ReportRun> runs;  // a paragraph's text; "\n" breaks a line
  int alignment = Qt::AlignLeft;
  int spaceBefore = 0;
  int spaceAfter = 0;
  int ruleWidth = 15;
  std::shared_ptr<const ReportGrid> grid;

  static ReportBlock paragraph(std::vector<ReportRun> runs, int spaceBefore = 0, int spaceAfter = 0,
                               int alignment = Qt::AlignLeft);
  static ReportBlock rule(int width = 15, int spaceBefore = 0, int spaceAfter = 0);
  static ReportBlock pageBreak();
  static ReportBlock table(std::shared_ptr<const ReportGrid> grid);
};

struct ReportDocument {
  QSize paper;       // twips
  QMargins margins;  // twips
  RunningText header, footer;
  // "第 n 页，共 m 页" on every page, 300 twips below the bottom margin.
  bool pageNumbers = false;
  ReportFont numberFont;
  QColor numberFore = Qt::black;
  std::vector<ReportBlock> blocks;
};

struct PageItem {
  enum Kind : char { Text, Line, Fill };
  Kind kind = Text;
  QRect rect;  // Text, Fill: the box; Line: from its left-top to left + width, top + height
  QString text;
  int font = 0;  // index into ReportPages::fonts
  QColor color;
  int alignment = Qt::AlignLeft | Qt::AlignTop;
  int pen = 15;  // a line's width
};

// A document's pages. Laid out at once (layOutReport), or counted in one
// measuring pass and each page laid out when it is first asked for
// (layOutReportLazily): a grid of thousands of pages shows its first page,
// numbered against the true count, without the others being laid out, and
// printing them all holds a few pages at a time. Both give the same pages.
// Copies share the pages.
class ReportPages {
 public:
  using Items = std::vector<PageItem>;
  QSize paper;
  int count() const { return m_count; }
  // A page's items (from 0; none outside the pages).
  std::shared_ptr<const Items> items(int page) const;
  // The fonts the items' indices name.
  std::vector<ReportFont> fonts() const;
  // The texts of a page's items in the order laid out, one a line (tests
  // and the benchmark read pages by it).
  QStringList texts(int page) const;
  // Pages laid out so far (the benchmark reads it).
  int laidOutPages() const;

 private:
  struct Store;
  friend ReportPages layOutReport(const ReportDocument &, const TextMeasurer &);
  friend ReportPages layOutReportLazily(ReportDocument,
                                        std::shared_ptr<const TextMeasurer>);
  int m_count = 0;
  std::shared_ptr<Store> m_store;
};

// Every page laid out now.
ReportPages layOutReport(const ReportDocument &doc, const TextMeasurer &measurer);
// The pages counted now, each laid out when asked for; the document and the
// measurer are kept for it.
ReportPages layOutReportLazily(ReportDocument doc, std::shared_ptr<const TextMeasurer> measurer);

QString strPageNumber(int page, int count);

// A text cut into lines no wider than `width` (at the last blank of a line
// where there is one, else between characters); "\n" breaks a line, "\r"
// takes no place. Always at least one line.
QStringList wrapText(const QString &text, const ReportFont &font, double width,
                     const TextMeasurer &measurer);

// The sheet of the grid report as it stands: its text boxes (0 the title,
// 1 and 2 the heading, 3 to 6 the footing, 7 on added by the worker), the
// grid's place and its snapshot, the page, and the window's font.
struct ReportBox {
  QString text;
  ReportFont font;
  QColor fore = Qt::black;
  QRect place;  // on the sheet
  QString tag;  // not empty: left out of printing
};

struct ReportSheet {
  std::vector<ReportBox> boxes;
  QRect gridPlace;
  ReportGrid grid;
  QSize paper;
  QMargins margins;
  ReportFont windowFont;
  QColor windowFore = Qt::black;
};

// subPrintReport's document: the title as the page header (as typed), the
// heading line of boxes 1 to 4 and the added boxes above box 1's bottom,
// the grid, boxes 5 and 6 and the added boxes below the grid, each box's
// text followed by five blanks, and the page numbers.
ReportDocument reportDocument(ReportSheet sheet);

}  // namespace orvelt::reports
