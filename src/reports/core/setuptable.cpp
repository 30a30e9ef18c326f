/*
 * Turns the columns of a report grid into set-up rows, and set-up rows back into a plan of
 * columns. tblReadGrid matches columns to the input by title and codes their sort and alignment as
 * text; subSaveTxtStyle adds the text boxes and pads the rows. Both plan functions go through
 * columnOf, which reads the codes back. The template route drops unchecked or blank rows and keeps
 * an unknown alignment unset, where the dialog route makes it 0.
 */
#include "reports/core/setuptable.h"

#include <QHash>

#include "reports/core/marccolumns.h"

namespace orvelt::reports {

QStringList setupCaptions() {
  return {QString::fromUtf8("列内容"), QString::fromUtf8("列名"), QString::fromUtf8("是否输出"),
          QString::fromUtf8("是否排序"), QString::fromUtf8("对齐方式")};
}

QString SetupBox::cellText() const {
  return hidden ? QString::fromUtf8(kHiddenBoxText) : text;
}

QString strAlignCode(int alignment) {
  const int h = alignment & Qt::AlignHorizontal_Mask;
  const int v = alignment & Qt::AlignVertical_Mask;
  // The vertical part decides first, so right-top gives "0" just as left-centre does, and only a
  // vertically centred cell can reach "1" or "2".
  if (v != Qt::AlignVCenter) return QStringLiteral("0");
  if (h == Qt::AlignHCenter) return QStringLiteral("1");
  if (h == Qt::AlignRight) return QStringLiteral("2");
  return QStringLiteral("0");
}

int intAlignOfCode(const QString &code) {
  if (code == u"0") return 0;
  if (code == u"1") return 1;
  if (code == u"2") return 2;
  return -1;
}

int intSortOfCode(const QString &code) {
  return intAlignOfCode(code);
}

SetupTable tblReadGrid(const std::vector<ReportColumnState> &columns, const GridRptInput &in) {
  // The first input column of each title.
  QHash<QString, int> firstOfTitle;
  // insert replaces an earlier value, so counting down leaves the lowest column: a title in
  // columns 5 and 2 is stored as 5, then overwritten with 2.
  for (long k = in.lastCol; k >= 1; --k) firstOfTitle.insert(in.cell(0, k), int(k));
  SetupTable t;
  t.rows.reserve(columns.size());
  for (const ReportColumnState &c : columns) {
    SetupRow row;
    row.content = c.hiddenTitle;
    row.name = c.shownTitle;
    row.output = c.visible;
    row.sort = c.sort >= 0 && c.sort <= 2 ? QString::number(c.sort) : QString();
    row.align = strAlignCode(c.alignment);
    const auto found = firstOfTitle.constFind(c.hiddenTitle);
    if (found != firstOfTitle.cend()) {
      row.inputCol = *found;
    } else {
      row.inputCol = 0;
      // columnOf puts the mark back in front, so the first character is cut here to keep it from
      // doubling.
      row.content = row.content.mid(1);
      row.newField = true;
    }
    row.width = c.width;
    t.rows.push_back(row);
  }
  return t;
}

void subSaveTxtStyle(SetupTable &table, const std::vector<SetupBox> &boxes, int addOrder) {
  table.hasBoxColumn = true;
  table.boxes.assign(boxes.begin(), boxes.end());
  table.boxes.resize(size_t(kSetupBoxRows));
  // The caption row counts as one of the seven, so the rows are filled up to six: a table of four
  // gets two pads. Being unchecked, pads never pass planDrawGrid.
  while (table.rows.size() + 1 < size_t(kSetupBoxRows)) {
    SetupRow pad;
    pad.content.clear();
    pad.sort.clear();
    pad.align.clear();
    pad.output = false;
    pad.hidden = true;
    table.rows.push_back(pad);
  }
  table.sequenceFlag = addOrder;
}

namespace {

ColumnPlan columnOf(const SetupRow &row, bool fromTemplate) {
  ColumnPlan c;
  c.name = row.name;
  c.content = row.content;
  c.inputCol = row.inputCol;
  if (row.inputCol == 0) {
    c.marc = true;
    subSplitSpecPair(row.content, &c.cn, &c.us);
    if (fromTemplate || !row.content.trimmed().isEmpty())
      c.content = QString::fromLatin1(kMarcColumnMark) + row.content;
  }
  c.hidden = !row.output;
  c.sort = intSortOfCode(row.sort);
  c.alignment = intAlignOfCode(row.align);
  if (!fromTemplate && c.alignment < 0) c.alignment = 0;
  c.width = row.width;
  return c;
}

}  // namespace

GridPlan planApplyGrid(const SetupTable &table, bool chkOrder) {
  GridPlan p;
  p.numbered = chkOrder;
  for (const SetupRow &row : table.rows) p.columns.push_back(columnOf(row, false));
  return p;
}

GridPlan planDrawGrid(const SetupTable &table) {
  GridPlan p;
  p.fromTemplate = true;
  p.numbered = table.sequenceFlag == 1;
  for (const SetupRow &row : table.rows)
    if (row.output && !row.content.trimmed().isEmpty()) p.columns.push_back(columnOf(row, true));
  return p;
}

}  // namespace orvelt::reports
