/*
 * Lays out the filter fields and the result grid of the log statistics window, runs the count
 * query and shows its rows with a grand total. The filter controls and the toolbar come from
 * LogWindow, and the constructor only places them among this window's own widgets. Form_Load fills
 * the filter lists, titles the grid and then arranges the controls. After that go() leads to
 * subStatLog, which reads the filters through choice() and rebuilds the grid, and print() sends
 * the same grid to the report. Each resize runs subArrangeControls again.
 */
#include "statistics/frmlogstat.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QScreen>

#include "common/dbresult.h"
#include "common/errorreport.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/textinput.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"

namespace orvelt::statistics {

using orvelt::ui::OGrid;
using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;

namespace {

constexpr int kMargin = 8;

}  // namespace

frmLogStat::frmLogStat(QWidget *owner)
    : LogWindow(owner, u8("日志统计"), QStringLiteral("frmLogStat")) {
  // The worker's name is shown as read.
  m_blnTrimWorkerNames = false;
  fraCondition = new QGroupBox(u8("查询条件"), this);
  fraCondition->setObjectName(QStringLiteral("fraCondition"));
  auto *grid = new QGridLayout(fraCondition);
  // Each label and field pair takes two grid columns, so col 1 puts the label in column 2 and the
  // field in column 3.
  auto place = [grid, this](int row, int col, const char *label, QWidget *w) {
    auto *l = new QLabel(u8(label), this);
    l->setBuddy(w);
    grid->addWidget(l, row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
  };
  place(0, 0, "起始日期", DTPicker1[0]);
  place(0, 1, "截止日期", DTPicker1[1]);
  place(1, 0, "业务类型", cboType);
  place(1, 1, "操作类型", cboTypeDetail);
  place(2, 0, "计算机名", cboCpt);
  place(2, 1, "工作人员", cboWkr);
  fraNote = new QGroupBox(u8("说明"), this);
  fraNote->setObjectName(QStringLiteral("fraNote"));
  lblNote = new QLabel(u8("指定按操作日期，按操作类型分组列出各类型日志的操作次数。"), fraNote);
  lblNote->setObjectName(QStringLiteral("lblNote"));
  lblNote->setWordWrap(true);
  lblNote->move(12, 24);

  spdShow = new OGrid(this);
  spdShow->setObjectName(QStringLiteral("spdShow"));
  spdShow->setFamily(OGrid::Family::Spread);
  spdShow->setEditable(false);
  spdShow->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdShow->setSelectionMode(QAbstractItemView::SingleSelection);
  subSetListFont(spdShow);

  picButton = new QWidget(this);
  picButton->setObjectName(QStringLiteral("picButton"));
  // The toolbar becomes a child of the panel, so its later move(0, 2) counts from the panel's
  // corner. The 4 extra pixels leave room for that offset.
  Toolbar1->setParent(picButton);
  Toolbar1->adjustSize();
  picButton->setFixedHeight(Toolbar1->sizeHint().height() + 4);
}

void frmLogStat::Form_Load() {
  resize(twipsToPixels(11025), twipsToPixels(7455));
  subCenterForm(this, false);
  for (QDateEdit *d : DTPicker1) d->setDate(QDate::currentDate());
  subFillBusinessList();
  subFillWorkerList();
  subFillComputerList();
  subInitStatGrid();
  // The toolbar's width must be settled before arranging, because subArrangeControls takes the
  // panel's width from it. The grid must already have its five columns too, as their widths are
  // set there.
  Toolbar1->adjustSize();
  subArrangeControls();
}

void frmLogStat::subInitStatGrid() {
  spdShow->setCols(5);
  spdShow->setRows(1);
  spdShow->setFixedRows(1);
  spdShow->setFixedCols(1);
  const char *titles[] = {"业务类型", "操作类型", "工作人员", "操作次数"};
  for (int c = 0; c < 4; ++c) spdShow->setTextMatrix(0, c + 1, u8(titles[c]));
}

void frmLogStat::subStatLog() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  typSelectTexts r;
  const int ret = LIB_DB_SelectTexts(stLogCount(choice()), r);
  // The cursor is restored before the result is checked, so an error is reported under the normal
  // cursor. On failure the grid keeps its former rows.
  QApplication::restoreOverrideCursor();
  if (ret < 0) {
    LIB_ReportError();
    return;
  }
  spdShow->setRedraw(false);
  spdShow->setRows(1);
  // Two rows are added to the record count, one for the titles and one for the total. Three
  // records give 5 rows with the total in row 4, and no records still give a total row showing 0.
  spdShow->setRows(r.lngRecordCount + 2);
  qint64 total = 0;
  for (int i = 0; i < r.lngRecordCount; ++i) {
    const int row = i + 1;
    spdShow->setTextMatrix(row, 0, QString::number(row));
    spdShow->setTextMatrix(row, 1, strBusinessName(r.arrText[0][i]));
    spdShow->setTextMatrix(row, 2, r.arrText[1][i]);
    spdShow->setTextMatrix(row, 3, r.arrText[2][i]);
    spdShow->setTextMatrix(row, 4, r.arrText[3][i]);
    total += r.arrText[3][i].toLongLong();
  }
  const int last = r.lngRecordCount + 1;
  spdShow->setTextMatrix(last, 1, u8("合计"));
  spdShow->setTextMatrix(last, 4, QString::number(total));
  subAutoFitSpreadCols(spdShow, 0, 0);
  spdShow->setRedraw(true);
}

void frmLogStat::subPrintStat() {
  subPrintGrid(spdShow, 4);
}

void frmLogStat::resizeEvent(QResizeEvent *event) {
  LogWindow::resizeEvent(event);
  subArrangeControls();
}

void frmLogStat::subArrangeControls() {
  if (isMinimized()) return;
  QSize least(twipsToPixels(9680), twipsToPixels(7245));
  // The least size is cut to the screen's free area, so a small screen doesn't force a layout
  // larger than itself.
  if (const QScreen *s = screen()) least = least.boundedTo(s->availableGeometry().size());
  const int w = qMax(width(), least.width());
  const int h = qMax(height(), least.height());
  const QSize cond = fraCondition->sizeHint();
  fraCondition->setGeometry(kMargin, kMargin, cond.width(), cond.height());
  const int tbW = Toolbar1->width();
  const int panelTop = h - picButton->height() - twipsToPixels(180);
  picButton->setGeometry(w - tbW, panelTop > 0 ? panelTop : picButton->y(), tbW,
                         picButton->height());
  Toolbar1->move(0, 2);
  const int noteW = w - cond.width() - twipsToPixels(280);
  if (noteW > 0) {
    fraNote->setGeometry(fraCondition->geometry().right() + kMargin, kMargin, noteW, cond.height());
    const int labelW = noteW - twipsToPixels(450);
    if (labelW > 0) lblNote->setFixedWidth(labelW), lblNote->adjustSize();
  }
  const int top = fraCondition->geometry().bottom() + kMargin;
  const int tableW = w - kMargin - twipsToPixels(120);
  const int tableH = picButton->y() - top - twipsToPixels(120);
  spdShow->setGeometry(kMargin, top, tableW > 0 ? tableW : spdShow->width(),
                       tableH > 0 ? tableH : spdShow->height());
  // The four text columns share the width left after 750 twips. A grid 9750 twips wide gives each
  // (9750 - 750) / 4 = 2250.
  const int colTwips = (pixelsToTwips(spdShow->width()) - 750) / 4;
  if (colTwips > 0)
    for (int c = 1; c <= 4; ++c) spdShow->setColWidth(c, colTwips);
}

}  // namespace orvelt::statistics
