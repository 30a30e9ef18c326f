/*
 * Prints a list as a sequence of groups, each with its own table and totals. Flex2Flex copies the
 * grid, PrintAll fits the columns to the page, and pages() lays out the document that
 * subBuildPreview assembles from the copy. The column numbers, the total text and the header line
 * are plain public fields, to be set before PrintAll. In the preview the check box only swaps the
 * pages of the open dialog, while a new paper size closes it and goes round the loop with a new
 * job.
 */
#include "statistics/frmprtindate.h"

#include <QCheckBox>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolButton>

#include <cmath>

#include "common/messages.h"
#include "common/u8.h"
#include "platform/ui/printer.h"
#include "printing/core/textmeasurer.h"
#include "reports/reportpainter.h"
#include "statistics/accessionquery.h"

namespace orvelt::statistics {

using orvelt::reports::ReportBlock;
using orvelt::reports::ReportDocument;
using orvelt::reports::ReportGrid;
using orvelt::reports::ReportRun;
using orvelt::reports::RunningText;

double dblLeadingNumber(const QString &cell) {
  const QString t = cell.trimmed();
  qsizetype n = 0;
  if (n < t.size() && (t[n] == u'-' || t[n] == u'+')) ++n;
  bool point = false;
  while (n < t.size() && (t[n].isDigit() || (t[n] == u'.' && !point))) {
    point = point || t[n] == u'.';
    ++n;
  }
  return t.left(n).toDouble();
}

frmPrtInDate::frmPrtInDate(QWidget *parent) : m_parent(parent) {
  // Left, top, right and bottom, in the unit of the paper size, twentieths of a point: 680 is 34
  // points.
  m_doc.margins = QMargins(680, 1000, 680, 1000);
}

void frmPrtInDate::Flex2Flex(const orvelt::ui::OGrid &source) {
  m_buf = statistics::Flex2Flex(source);
  // A hidden column takes no share of the page here.
  for (size_t c = 0; c < m_buf.grid.cols.size(); ++c)
    if (m_buf.colHidden[c]) {
      // The total is reduced before the column's own width is cleared, as the old width is needed
      // for it.
      m_buf.width -= m_buf.grid.cols[c].width;
      m_buf.grid.cols[c].width = 0;
    }
}

// Shares the page width among the printing columns in proportion. With a group column of 1000,
// others of 2000 and 3000 and a page width of 10000, the others become 4000 and 6000. The group
// column loses its width here for good, so m_iGroupOn has to be set before. Calling it again after
// a paper change scales the fitted widths once more.
void frmPrtInDate::subFitColumns() {
  auto &cols = m_buf.grid.cols;
  qint64 sum = 0;
  for (const auto &c : cols) sum += c.width;
  qint64 groupWidth = 0;
  if (m_iGroupOn >= 0 && m_iGroupOn < qint64(cols.size())) {
    groupWidth = cols[size_t(m_iGroupOn)].width;
    cols[size_t(m_iGroupOn)].width = 0;
  }
  const int width = m_doc.paper.width() - m_doc.margins.left() - 2 * m_doc.margins.right();
  m_buf.width = width;
  const qint64 rest = sum - groupWidth;
  for (size_t c = 0; c < cols.size(); ++c) {
    if (qint64(c) == m_iGroupOn || m_buf.colHidden[c]) {
      cols[c].width = 0;
      // The remaining sum is 0 when no printing column has a width; the test keeps that from
      // dividing by zero.
      cols[c].hidden = true;
    } else if (rest > 0) {
      cols[c].width = int(std::lround(double(cols[c].width) * width / double(rest)));
    }
  }
}

ReportDocument frmPrtInDate::subBuildPreview() const {
  ReportDocument d;
  d.paper = m_doc.paper;
  d.margins = m_doc.margins;
  d.header = RunningText::fromParts(QStringLiteral("|") + u8("入藏图书清单"));
  d.footer = RunningText::fromParts(QStringLiteral("||") + u8("第 %d 页"));
  d.header.pageNumbers = d.footer.pageNumbers = true;
  d.header.font = d.footer.font = m_doc.font;
  const auto para = [&](const QString &text, int alignment = Qt::AlignLeft) {
    d.blocks.push_back(ReportBlock::paragraph({ReportRun{text, m_doc.font}}, 0, 0, alignment));
  };
  if (!lblHeader.isEmpty()) para(lblHeader, Qt::AlignCenter);
  const auto &rows = m_buf.grid.rows;
  const QStringList titles = rows.empty() ? QStringList() : rows[0];
  // A negative column reads as empty text in every row. With a negative group column all rows are
  // therefore equal and form one group, and a negative count column counts 0.
  const auto cell = [&](size_t r, qint64 c) { return c >= 0 ? rows[r].value(int(c)) : QString(); };
  size_t r = 1;
  // A group is a run of neighbouring rows: values A, A, B, A print three groups, so the caller has
  // to hand the rows over already ordered by the group column. Row 0 is the title row and is
  // skipped.
  while (r < rows.size()) {
    const QString value = cell(r, m_iGroupOn);
    // Each group gets its own copy of the grid, which keeps the fitted columns and repeats the
    // titles. The hidden-row marks belong to the rows of the whole table and would not match the
    // group's rows, so they are dropped.
    auto grid = std::make_shared<ReportGrid>(m_buf.grid);
    grid->rows.assign(1, titles);
    grid->rowHidden.clear();
    grid->font = m_doc.font;
    qint64 count = 0;
    qint64 cents = 0;
    double countSum = 0;
    for (; r < rows.size() && cell(r, m_iGroupOn) == value; ++r) {
      grid->rows.push_back(rows[r]);
      const double n = dblLeadingNumber(cell(r, m_iCountOn1));
      countSum += n;
      // The price is taken per copy: a row with 3 copies at 12.50 adds 37.50. Whole cents are
      // added up, so the sum gathers no binary fractions.
      cents += lngCents(n * dblLeadingNumber(cell(r, m_iCountOn2)));
    }
    count = std::llround(countSum);
    para(titles.value(int(m_iGroupOn)) + u8("： ") + value);
    para(QString());
    d.blocks.push_back(ReportBlock::table(std::move(grid)));
    para(u8("册数： ") + QString::number(count) + u8("  总价： ") + strShortDecimal(cents));
    // Only between groups; after the last one neither a rule nor a page break follows.
    if (r < rows.size()) {
      if (chkInPage) {
        d.blocks.push_back(ReportBlock::pageBreak());
      } else {
        para(QString());
        d.blocks.push_back(ReportBlock::rule());
      }
    }
  }
  para(QString());
  // The closing total is the caller's text as handed over, not a sum of the groups above.
  para(u8("本批统计 ") + m_strTotal);
  return d;
}

std::shared_ptr<const orvelt::reports::ReportPages> frmPrtInDate::pages() const {
  static const QtTextMeasurer measurer;
  return std::make_shared<orvelt::reports::ReportPages>(
      orvelt::reports::layOutReport(subBuildPreview(), measurer));
}

void frmPrtInDate::PrintAll(const QString &strDocName, const QString &, bool show) {
  subFitColumns();
  m_strDocName = strDocName;
  // Without showing, only the columns are fitted; the layout itself is made when pages() is
  // called.
  if (!show) return;
  bool again = true;
  while (again) {
    again = false;
    const auto p = pages();
    orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(QString()), m_doc.paper,
                             m_strDocName.isEmpty() ? u8("入藏图书清单") : m_strDocName);
    job.setParentWidget(m_parent);
    orvelt::ui::PrintPreviewDialog dialog(job, p->count(), orvelt::reports::reportPagePainter(p),
                                          m_parent);
    dialog.setObjectName(QStringLiteral("frmPrtInDate"));
    dialog.setWindowTitle(u8("打印预览"));
    auto *check = new QCheckBox(u8("分页打印"), &dialog);
    check->setObjectName(QStringLiteral("chkInPage"));
    check->setChecked(chkInPage);
    if (dialog.layout()) dialog.layout()->addWidget(check);
    // Connected after the initial setChecked, which would otherwise lay everything out a second
    // time. The inner "again" holds the new pages and hides the loop's flag of that name.
    QObject::connect(check, &QCheckBox::toggled, &dialog, [this, &dialog](bool on) {
      chkInPage = on;
      const auto again = pages();
      dialog.setPages(again->count(), orvelt::reports::reportPagePainter(again));
    });
    auto *picBtn = new QToolButton(dialog.ppvPages);
    picBtn->setObjectName(QStringLiteral("picBtn"));
    picBtn->setToolTip(u8("打印设置"));
    picBtn->setText(QStringLiteral("P"));
    picBtn->setGeometry(210, 2, 14, 14);
    // The flag is captured by reference, which holds because the dialog lives and ends inside the
    // loop pass. The print job was made for the old paper, so new pages alone would not do and the
    // dialog has to close.
    QObject::connect(picBtn, &QToolButton::clicked, &dialog, [this, &dialog, &again] {
      QPrinter printer(QPrinter::HighResolution);
      printer.setPageSize(QPageSize(QSizeF(m_doc.paper) / 20.0, QPageSize::Point));
      QPageSetupDialog setup(&printer, &dialog);
      if (setup.exec() != QDialog::Accepted) return;
      const QSizeF pt = printer.pageLayout().fullRect(QPageLayout::Point).size();
      m_doc.paper = QSize(int(std::lround(pt.width() * 20)), int(std::lround(pt.height() * 20)));
      // The columns are fitted again to the new page, in proportion.
      subFitColumns();
      again = true;
      dialog.close();
    });
    dialog.exec();
    if (dialog.result() == orvelt::ui::PreviewResult::Failed) intShowMsg(u'E' + job.error());
  }
}

}  // namespace orvelt::statistics
