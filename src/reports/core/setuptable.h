#pragma once
// The output-column set-up as a value: what the set-up grid of the output
// dialog holds (one row per report column with its content, title, output
// mark, sort and alignment codes and hidden values; row 0's sequence flag
// and page set-up text; the text-box column a template adds), how it is
// read from a report grid, and the plan by which the report grid is built
// again from the input when the dialog's OK is pressed or a template is
// applied. The widgets only carry out the plan.

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

#include "reports/core/reportbuild.h"
#include "reports/core/reportpage.h"

namespace orvelt::reports {

// Columns 0 to 5 of the set-up grid; a template's text-box column is 6.
inline constexpr int kSetupCols = 6;
inline constexpr int kSetupBoxCol = 6;
// Rows 0 to 6 of the text-box column describe the seven boxes.
inline constexpr int kSetupBoxRows = 7;
// The width a row added in the dialog gets, twips.
inline constexpr int kSetupNewRowWidth = 900;
inline constexpr const char *kNewFieldMarker = "NewField";
// What a hidden box's cell holds in the text-box column.
inline constexpr const char *kHiddenBoxText = "隐藏";
// The lists of the sort and alignment columns.
inline constexpr const char *kSortList = "#0;不排序|#1;升序|#2;降序";
inline constexpr const char *kAlignList = "#0;左对齐|#1;居中对齐|#2;右对齐";

// "列内容", "列名", "是否输出", "是否排序", "对齐方式": row 0, columns 1 to 5.
QStringList setupCaptions();

struct SetupRow {
  QString content;       // column 1: the hidden title, or a MARC row's "CN;US."
  QString name;          // column 2: the title shown
  bool output = true;    // column 3
  QString sort = QStringLiteral("0");   // column 4: "0", "1", "2", or anything a template holds
  QString align = QStringLiteral("0");  // column 5
  int inputCol = 0;      // row data: the input column, 0 for a MARC-subfield row
  int width = kSetupNewRowWidth;  // cell data of column 0, twips
  bool newField = false;  // cell data of column 1: "NewField"
  bool hidden = false;    // a row added only to hold a text box
};

// One cell of the text-box column.
struct SetupBox {
  QString text;           // the box's own text, also when it is hidden
  bool hidden = false;    // its tag is "Hide": the cell shows "隐藏"
  ReportFont font;
  QColor fore = Qt::black;
  // What the text file writes for it.
  QString cellText() const;
};

struct SetupTable {
  QStringList captions = setupCaptions();
  std::vector<SetupRow> rows;  // set-up rows 1, 2, ...
  int sequenceFlag = 0;        // row data of row 0
  QString pageSetup;           // cell data of (0, 0): "paper;orientation;left;right;top;bottom"
  bool hasBoxColumn = false;
  std::vector<SetupBox> boxes;  // rows 0 to 6 of the text-box column
};

// One report column as the set-up reads it.
struct ReportColumnState {
  QString hiddenTitle;  // row 1
  QString shownTitle;   // row 0
  bool visible = true;
  int sort = 0;         // the column's sort setting; not 0, 1, 2 leaves the code empty
  int alignment = 0;    // the effective alignment of its row-1 cell (Qt::Alignment bits)
  int width = 0;        // twips
};

// The alignment code of a cell alignment: left-centre "0", centre "1",
// right-centre "2", anything else "0"; and the alignment of a code, -1 for
// one that is none of the three.
QString strAlignCode(int alignment);
int intAlignOfCode(const QString &code);
// The sort setting of a code: 0, 1, 2, or -1 for anything else.
int intSortOfCode(const QString &code);

// subReadGrid: the set-up of the report columns 1 to the last, each row
// mapped to the first input column of the same title, or read as a
// MARC-subfield row ("$" taken off its content, marked "NewField").
SetupTable tblReadGrid(const std::vector<ReportColumnState> &columns, const GridRptInput &in);

// The text-box column filled (replacing one there already) with the
// boxes, rows added and hidden up to seven, the sequence flag set.
void subSaveTxtStyle(SetupTable &table, const std::vector<SetupBox> &boxes, int addOrder);

// How one report column is built.
struct ColumnPlan {
  QString name;        // row 0
  QString content;     // row 1, "$" in front on a MARC-subfield column
  int inputCol = 0;    // > 0: the input's values
  bool marc = false;   // filled from the records by cn and us
  QString cn, us;
  bool hidden = false;
  int sort = -1;       // the column's sort setting, -1 unset
  int alignment = -1;  // code 0, 1, 2, -1 unset
  int width = kSetupNewRowWidth;
};

struct GridPlan {
  std::vector<ColumnPlan> columns;  // report columns 1, 2, ...
  bool numbered = true;  // the sequence column shown and numbered
  // A template's build: the header centred, the rows sorted by the
  // columns' sort settings, alignments as the columns' defaults.
  bool fromTemplate = false;
};

// subApplyGrid (OK): every row a column, unchecked ones hidden.
GridPlan planApplyGrid(const SetupTable &table, bool chkOrder);
// subDrawGrid (a template): only rows checked and with content, the
// sequence column by the template's flag.
GridPlan planDrawGrid(const SetupTable &table);

}  // namespace orvelt::reports
