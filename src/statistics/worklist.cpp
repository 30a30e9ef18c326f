/*
 * Turns a screen grid or an array into a WorkTable, and that into a report document or a text
 * file. One of the loaders fills the table, the formatting, aligning, fitting and hiding functions
 * then change it in place, and workDocument or strExportWorkTable reads the result. Row 0 is the
 * title row, so numbering and formatting start at row 1. The grid loaders leave the sum of the
 * column widths in table.width, and subFitToWidth needs that sum as its scale.
 */
#include "statistics/worklist.h"

#include <QSaveFile>

#include <cmath>

#include "platform/gbk.h"
#include "platform/ui/ogrid.h"

namespace orvelt::statistics {

using orvelt::reports::ReportBlock;
using orvelt::reports::ReportColumn;
using orvelt::reports::ReportDocument;
using orvelt::reports::ReportGrid;
using orvelt::reports::ReportRun;
using orvelt::reports::RunningText;

WorkTable Flex2Flex(const orvelt::ui::OGrid &source) {
  WorkTable t;
  const int rows = source.rows(), cols = source.cols();
  t.grid.headerRows = 1;
  t.grid.cols.resize(size_t(cols));
  t.colHidden.assign(size_t(cols), 0);
  t.grid.rows.reserve(size_t(rows));
  for (int r = 0; r < rows; ++r) {
    QStringList row;
    row.reserve(cols);
    for (int c = 0; c < cols; ++c) row << source.textMatrix(r, c);
    t.grid.rows.push_back(std::move(row));
  }
  for (int c = 0; c < cols; ++c) {
    ReportColumn &col = t.grid.cols[size_t(c)];
    // A negative width counts as 0 so that it cannot reduce the sum. A hidden column keeps its
    // width and is part of the sum.
    col.width = std::max(0, source.colWidth(c));
    col.hidden = source.isColHidden(c);
    t.colHidden[size_t(c)] = col.hidden;
    t.width += col.width;
  }
  return t;
}

namespace {

// The buffer's columns from the spread's: widths in twips (a spread keeps
// its unit; these are whole twips already) summed into the table's width.
void spreadColumns(WorkTable &t, const orvelt::ui::OGrid &spread, int firstCol, int cols) {
  t.grid.cols.resize(size_t(cols));
  t.colHidden.assign(size_t(cols), 0);
  t.width = 0;
  for (int c = 0; c < cols; ++c) {
    const int sc = firstCol + c;
    // A column outside the spread still gets an entry, of width 0, so that the columns stay in
    // step with the cells of the rows.
    const bool inside = sc >= 0 && sc < spread.cols();
    ReportColumn &col = t.grid.cols[size_t(c)];
    col.width = inside ? std::max(0, spread.colWidth(sc)) : 0;
    col.hidden = inside && spread.isColHidden(sc);
    t.colHidden[size_t(c)] = col.hidden;
    t.width += col.width;
  }
}

}  // namespace

WorkTable SpdSel2Flex(const orvelt::ui::OGrid &spread, int row1, int row2, int col1, int col2,
                      int iOrder) {
  WorkTable t;
  t.grid.headerRows = 1;
  // Both ends belong to the block: rows 4 to 6 give 3 rows. Spread row 4 becomes row 0, the title
  // row, and with iOrder 1 spread row 5 is numbered "1". A reversed block gives 0, not a negative
  // size.
  const int rows = std::max(0, row2 - row1 + 1), cols = std::max(0, col2 - col1 + 1);
  spreadColumns(t, spread, col1, cols);
  t.grid.rows.reserve(size_t(rows));
  for (int r = 0; r < rows; ++r) {
    const int sr = row1 + r;
    QStringList row;
    row.reserve(cols);
    for (int c = 0; c < cols; ++c) {
      const int sc = col1 + c;
      const bool inside = sr >= 0 && sr < spread.rows() && sc >= 0 && sc < spread.cols();
      row << (inside ? spread.cellShownText(sr, sc) : QString());
    }
    t.grid.rows.push_back(std::move(row));
  }
  subNumberRows(t, iOrder);
  return t;
}

WorkTable Spd2Flex(const orvelt::ui::OGrid &spread, int iOrder) {
  WorkTable t;
  t.grid.headerRows = 1;
  const int rows = spread.rows(), cols = spread.cols();
  spreadColumns(t, spread, 0, cols);
  t.grid.rows.reserve(size_t(rows));
  for (int r = 0; r < rows; ++r) {
    QStringList row;
    row.reserve(cols);
    for (int c = 0; c < cols; ++c) row << spread.textMatrix(r, c);
    t.grid.rows.push_back(std::move(row));
  }
  subNumberRows(t, iOrder);
  return t;
}

void subNumberRows(WorkTable &table, int iOrder) {
  // Numbering replaces whatever text column 0 held; a table without columns has no place for it.
  if (iOrder != 1 || table.grid.cols.empty()) return;
  for (size_t r = 1; r < table.grid.rows.size(); ++r) {
    QStringList &row = table.grid.rows[r];
    if (row.isEmpty()) row << QString();
    row[0] = QString::number(r);
  }
}

void LoadArray2Flex(WorkTable &table, const std::vector<QStringList> &array,
                    const orvelt::reports::ReportFont &font, const TextMeasurer &measurer) {
  qsizetype cols = 0;
  for (const QStringList &r : array) cols = std::max(cols, r.size());
  ReportGrid &g = table.grid;
  g.headerRows = 1;
  g.rows.assign(1, QStringList());
  // Flags left from earlier contents would hide the wrong rows of the new ones.
  g.rowHidden.clear();
  g.rows[0].reserve(cols);
  for (qsizetype c = 0; c < cols; ++c) g.rows[0] << QString();
  for (const QStringList &r : array) {
    // Short rows are filled up to the full column count because the measuring loop below reads
    // g.rows[r][c] for every column.
    QStringList row = r;
    while (row.size() < cols) row << QString();
    g.rows.push_back(std::move(row));
  }
  g.cols.assign(size_t(cols), ReportColumn{});
  table.colHidden.assign(size_t(cols), 0);
  for (qsizetype c = 0; c < cols; ++c) {
    // A cell with line breaks is measured by its longest line. The result is rounded up and gets
    // the padding of both sides: 812.3 becomes 813 plus twice cellPadding.
    double widest = 0;
    for (size_t r = 1; r < g.rows.size(); ++r)
      for (const QString &line : g.rows[r][c].split(u'\n'))
        widest = std::max(widest, measurer.dblTextWidth(line, font));
    g.cols[size_t(c)].width = int(std::ceil(widest)) + 2 * g.cellPadding;
  }
}

// Resets the alignment of the columns, so subColAlign has to come after it. Run it once per copy:
// a second run in the line-breaking mode would put another break before each later "$".
void FormatWorkList(WorkTable &table, int iBM_Mode, QChar delimiterShown) {
  for (ReportColumn &c : table.grid.cols) c.alignment = Qt::AlignLeft | Qt::AlignTop;
  table.grid.headerAlignment = Qt::AlignLeft | Qt::AlignTop;
  for (size_t r = 1; r < table.grid.rows.size(); ++r) {
    QStringList &row = table.grid.rows[r];
    if (row.size() > 2) row[2].replace(u' ', u'_');
    if (row.size() > 3) {
      QString &data = row[3];
      // Must come before the search for "$", which finds the delimiters only in this form.
      data.replace(delimiterShown, u'$');
      if (iBM_Mode != 1) {
        const qsizetype first = data.indexOf(u'$');
        if (first >= 0) {
          // The first "$" is kept out of the replacement so that the cell does not start with an
          // empty line: "$aX$bY$cZ" becomes "$aX", "$bY" and "$cZ" on three lines.
          QString rest = data.mid(first + 1);
          rest.replace(QStringLiteral("$"), QStringLiteral("\r\n$"));
          data = data.left(first + 1) + rest;
        }
      }
    }
  }
}

void subColAlign(WorkTable &table, int iCol, int iAlign) {
  if (iCol < 0 || iCol >= int(table.grid.cols.size())) return;
  int a = Qt::AlignLeft | Qt::AlignTop;  // the general alignment
  if (iAlign == 0) a = Qt::AlignCenter;
  if (iAlign == 1) a = Qt::AlignLeft | Qt::AlignVCenter;
  if (iAlign == 2) a = Qt::AlignRight | Qt::AlignVCenter;
  table.grid.cols[size_t(iCol)].alignment = a;
}

void subFitToWidth(WorkTable &table, int width) {
  // The old width is the scale: fitting 12000 to 9000 turns a column of 4000 into 3000. Columns
  // are rounded one by one, so their sum may differ from the width by a few twips. With an old
  // width of 0 or less the columns stay as they are.
  const int old = table.width;
  table.width = width;
  if (old <= 0) return;
  for (ReportColumn &c : table.grid.cols)
    c.width = int(std::lround(double(c.width) * width / double(old)));
}

void subHideOutside(WorkTable &table, int row1, int col1, int row2, int col2) {
  const int rows = int(table.grid.rows.size());
  // Gives each row a flag before the loop writes by index; flags already set are kept.
  table.grid.rowHidden.resize(size_t(rows), 0);
  for (int r = 0; r < rows; ++r)
    if (r < row1 || r > row2) table.grid.rowHidden[size_t(r)] = 1;
  for (int c = 0; c < int(table.grid.cols.size()); ++c)
    if (c < col1 || c > col2) table.grid.cols[size_t(c)].hidden = true;
  // The title row repeats on every page only while it is printed.
  if (rows > 0 && table.grid.rowHidden[0]) table.grid.headerRows = 0;
}

int intFitWidth(const WorkDocument &doc) {
  // With the default paper and margins this is 11906 - 680 - 680 - 100 = 10446 twips.
  return doc.paper.width() - doc.margins.left() - doc.margins.right() - 100;
}

ReportDocument workDocument(const WorkTable &table, const WorkDocument &doc) {
  ReportDocument d;
  d.paper = doc.paper;
  d.margins = doc.margins;
  d.header = RunningText::fromParts(doc.header);
  d.footer = RunningText::fromParts(doc.footer);
  d.header.font = d.footer.font = doc.font;
  // The document gets its own copy, so setting the font here leaves the table alone and later
  // changes to the table do not reach the document.
  auto grid = std::make_shared<ReportGrid>(table.grid);
  grid->font = doc.font;
  if (!doc.above.isEmpty())
    d.blocks.push_back(ReportBlock::paragraph({ReportRun{doc.above, doc.font}}, 0, 200));
  d.blocks.push_back(ReportBlock::table(std::move(grid)));
  if (!doc.below.isEmpty())
    d.blocks.push_back(ReportBlock::paragraph({ReportRun{doc.below, doc.font}}, 200, 0));
  return d;
}

QString strExportWorkTable(const WorkTable &table, const QString &fileName, bool unicode) {
  QString text;
  for (size_t r = 0; r < table.grid.rows.size(); ++r) {
    const QString line = table.grid.rows[r].join(u'|');
    // A character GBK cannot hold does not survive encoding and decoding, so the line comes back
    // different. This is checked before the file is opened. The row in the message counts from 0,
    // the title row.
    if (!unicode && gbk::decode(gbk::encode(line)) != line.normalized(QString::NormalizationForm_C))
      return QString::fromUtf8("第%1行有GBK编码以外的字符，请选择Unicode编码").arg(r);
    text += line + QStringLiteral("\r\n");
  }
  QByteArray bytes;
  if (unicode) {
    // The mark and the units go low byte first: U+4E2D is written as 2D 4E. A character outside
    // the basic plane passes as its two surrogates.
    bytes = QByteArray("\xFF\xFE", 2);
    for (QChar ch : text) {
      bytes.append(char(ch.unicode() & 0xFF));
      bytes.append(char(ch.unicode() >> 8));
    }
  } else {
    bytes = gbk::encode(text);
  }
  // QSaveFile writes beside the target and replaces it only in commit(), so a failed or short
  // write leaves an existing file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return QString::fromUtf8("文件%1写入失败：%2").arg(fileName, file.errorString());
  return {};
}

}  // namespace orvelt::statistics
