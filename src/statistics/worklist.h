#pragma once
// The table of a one-table print preview, without widgets: a grid's copy
// (texts, widths, hidden columns), the cataloguing work-sheet format
// (indicators' blanks as "_", every subfield after the first on a line of
// its own), alignment, fitting to the printable width, the block printed,
// the document laid out through the report page model, and the export to
// a "|"-separated text file in GBK or UTF-16LE.

#include <QMargins>
#include <QSize>
#include <QString>

#include "printing/core/textmeasurer.h"
#include "reports/core/reportpage.h"

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::statistics {

struct WorkTable {
  orvelt::reports::ReportGrid grid;
  std::vector<char> colHidden;  // beside grid.cols: hidden in the source
  int width = 0;                // twips: the sum of the copied widths, then the fitted width
};

// The whole grid: row 0 its title row, every text, width and hidden column.
WorkTable Flex2Flex(const orvelt::ui::OGrid &source);
// A spread's block rows row1..row2 by columns col1..col2, the texts its
// cells show, moved to start at row 0, column 0, each column as wide as
// the spread's (a hidden one stays hidden). Cells outside the spread read
// empty; a block turned round (row2 < row1) is none.
WorkTable SpdSel2Flex(const orvelt::ui::OGrid &spread, int row1, int row2, int col1, int col2,
                      int iOrder);
// The whole spread with its header row 0 and header column 0: every cell's
// value, every column's width.
WorkTable Spd2Flex(const orvelt::ui::OGrid &spread, int iOrder);
// For the spread loaders: with iOrder 1, column 0 of every row from 1 on
// holds the row's number ("1", "2", ...).
void subNumberRows(WorkTable &table, int iOrder);
// The rows of an array below an empty row 0, array[r][c] in row r + 1 and
// column c (a short row reads empty), each column as wide as its longest
// text in the font; the table's width is left as it was.
void LoadArray2Flex(WorkTable &table, const std::vector<QStringList> &array,
                    const orvelt::reports::ReportFont &font, const TextMeasurer &measurer);
// The work-sheet format of a copied record-editor grid (field name, tag,
// indicators, data), rows from 1: blanks of the indicators as "_", the
// character shown for the subfield delimiter as "$", and unless mode is 1
// a line break before every "$" after the first.
void FormatWorkList(WorkTable &table, int iBM_Mode, QChar delimiterShown);
// 0 centred, 1 left, 2 right, any other the general alignment; a column
// outside the table is ignored.
void subColAlign(WorkTable &table, int iCol, int iAlign);
// Every column (hidden ones too) scaled by width / the table's width, so a
// source with hidden columns prints narrower than the width.
void subFitToWidth(WorkTable &table, int width);
// Rows outside row1..row2 and columns outside col1..col2 hidden; nothing
// is shown again.
void subHideOutside(WorkTable &table, int row1, int col1, int row2, int col2);

struct WorkDocument {
  QSize paper{11906, 16838};               // A4, twips
  QMargins margins{680, 1000, 680, 1000};  // twips
  QString header, footer;                  // running texts, as given
  QString above, below;                    // paragraphs around the table
  orvelt::reports::ReportFont font;
};
// The printable width for fitting: the paper less both margins and 100.
int intFitWidth(const WorkDocument &doc);
orvelt::reports::ReportDocument workDocument(const WorkTable &table, const WorkDocument &doc);

// Every row from 0 (hidden ones too), its cells joined by "|", CR LF after
// each, to the file, replacing it; GBK or UTF-16LE with its byte-order
// mark. A cell GBK cannot hold refuses the GBK file, naming its row, and
// nothing is written. "" when written, else why not.
QString strExportWorkTable(const WorkTable &table, const QString &fileName, bool unicode);

}  // namespace orvelt::statistics
