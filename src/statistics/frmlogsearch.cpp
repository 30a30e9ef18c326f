/*
 * Runs the log search window: conditions at the top, the log list in the middle and a panel with
 * book and reader details below a movable splitter. Choosing an operation type decides which of
 * the three data boxes are open and what they are called. A search collects the choices, keeps the
 * whole result in m_varLog and only reserves grid rows, which a row writer fills from m_varLog
 * when they are shown or read. Selecting a row reads its key columns back from the grid and loads
 * the details. The reserved rows refer to m_varLog by index, so the grid must be emptied before
 * that result is replaced.
 */
#include "statistics/frmlogsearch.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QScreen>

#include "common/codetables.h"
#include "common/db.h"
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

// Nine columns with fixed titles and three whose titles follow the data box captions. Grid column
// 0 holds the row number, so field c of the result stands in grid column c + 1.
constexpr int kLogCols = 12;
constexpr int kMargin = 8;
const QColor kLocked(192, 192, 192);

// Listed in the field order of the log query. spdLog_Click reads columns 7, 8 and 9, the last
// three titles here, as the keys for the details.
const char *const kLogTitles[9] = {"操作日期",   "操作类型", "业务类型",
                                   "工作人员",   "计算机名", "计算机馆藏地",
                                   "MARC记录号", "财产号",   "读者证件号"};
// Label i stands in row i + 1, beside field i of the copy or record details, so the order must
// match those queries.
const char *const kBookLabels[7] = {"索  书 号", "题      名", "责  任 者", "I  S  B N",
                                    "出  版 社", "出  版 年",  "文献类型"};
// Matched by position to the fields of the reader query. Entries 3 and 6 arrive as codes and are
// turned into names in subShowReaderInfo.
const char *const kReaderLabels[7] = {"姓      名",  "证  件 号",   "条  码 号",  "读者类型",
                                      "单       位", "年       级", "系       别"};

// The least size the layout works with, but never more than the screen.
QSize leastSize(const QWidget *w) {
  QSize least(twipsToPixels(13650), twipsToPixels(8670));
  if (const QScreen *s = w->screen()) least = least.boundedTo(s->availableGeometry().size());
  return least;
}

// A closed box is read-only and grey but keeps its text, so a caller that wants it empty must
// clear it. The palette is copied first, which leaves its other colours as they were.
void setBoxOpen(QLineEdit *box, bool open) {
  box->setReadOnly(!open);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, open ? QColor(Qt::white) : kLocked);
  box->setPalette(p);
}

}  // namespace

frmLogSearch::frmLogSearch(QWidget *owner)
    : LogWindow(owner, u8("日志查询"), QStringLiteral("frmLogSearch")) {
  fraCondition = new QGroupBox(u8("查询条件"), this);
  fraCondition->setObjectName(QStringLiteral("fraCondition"));
  auto *grid = new QGridLayout(fraCondition);
  // The three txtData boxes share one object name, as do their labels; the "index" property tells
  // them apart.
  auto edit = [this](const char *name) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  txtMarc = edit("txtMarc");
  txtPropNo = edit("txtPropNo");
  txtCertId = edit("txtCertId");
  for (int i = 0; i < 3; ++i) {
    lblData[i] = new QLabel(defaultDataCaptions()[i], this);
    lblData[i]->setObjectName(QStringLiteral("lblData"));
    lblData[i]->setProperty("index", i);
    txtData[i] = edit("txtData");
    txtData[i]->setProperty("index", i);
    lblData[i]->setBuddy(txtData[i]);
  }
  // Each logical column takes two grid columns, label then field: column 2 uses grid columns 4 and
  // 5. The odd grid columns get the stretch below, so the fields grow and the labels do not.
  auto place = [grid, this](int row, int col, const char *label, QWidget *w) {
    auto *l = new QLabel(u8(label), this);
    l->setBuddy(w);
    grid->addWidget(l, row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
  };
  place(0, 0, "起始日期", DTPicker1[0]);
  place(0, 1, "截止日期", DTPicker1[1]);
  place(0, 2, "工作人员", cboWkr);
  place(1, 0, "计算机名", cboCpt);
  place(1, 1, "业务类型", cboType);
  place(1, 2, "操作类型", cboTypeDetail);
  place(2, 0, "MARC记录号", txtMarc);
  place(2, 1, "财产号", txtPropNo);
  place(2, 2, "读者证件号", txtCertId);
  // These labels are members and not made by place, because cboTypeDetail_Click changes their
  // captions later.
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(lblData[i], 3, i * 2);
    grid->addWidget(txtData[i], 3, i * 2 + 1);
  }
  for (int c = 1; c < 6; c += 2) grid->setColumnStretch(c, 1);

  spdLog = new OGrid(this);
  spdLog->setObjectName(QStringLiteral("spdLog"));
  spdLog->setFamily(OGrid::Family::Spread);
  spdLog->setEditable(false);
  spdLog->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdLog->setSelectionMode(QAbstractItemView::SingleSelection);
  spdLog->setCols(kLogCols + 1);
  spdLog->setRows(1);
  spdLog->setFixedRows(1);
  spdLog->setFixedCols(1);
  spdLog->setCornerSelectsAll(false);
  subSetListFont(spdLog);
  // Rows are written when first shown or read: a long log is listed at once.
  spdLog->gridModel()->setRowWriter([this](int row, int record) {
    // The record index comes from deferRow in subFillLogRows. The check keeps a row whose record
    // is no longer in m_varLog from reading past its end.
    if (record < 0 || record >= m_varLog.lngRecordCount) return;
    orvelt::ui::OGridModel *m = spdLog->gridModel();
    m->setText(row, 0, QString::number(row));
    // Field 2 is the business type code and is shown as its name. A result with fewer than twelve
    // fields leaves the remaining cells empty.
    for (int c = 0; c < kLogCols && c < m_varLog.arrText.size(); ++c)
      m->setText(
          row, c + 1,
          c == 2 ? strBusinessName(m_varLog.arrText[c][record]) : m_varLog.arrText[c][record]);
  });
  // Three signals lead to the same handler: clicks on data cells, clicks on the fixed row or
  // column, and a change of the current cell, which also covers the keyboard. A click on the
  // heading passes row 0 and so only clears the details.
  connect(spdLog, &OGrid::cellClicked, this, [this](int row, int) { spdLog_Click(row); });
  connect(spdLog, &OGrid::fixedCellClicked, this, [this](int row, int) { spdLog_Click(row); });
  connect(spdLog, &OGrid::currentCellChanged, this, [this](int row, int) {
    if (row >= 1) spdLog_Click(row);
  });

  picSplit = new QFrame(this);
  picSplit->setObjectName(QStringLiteral("picSplit"));
  picSplit->setFixedHeight(5);
  picSplit->setFrameShape(QFrame::Panel);
  picSplit->setFrameShadow(QFrame::Raised);
  picSplit->setCursor(Qt::SizeVerCursor);
  // The splitter has no mouse handling of its own; eventFilter does it. lblSplit is the grey bar
  // that follows the mouse during a drag while picSplit stays in place.
  picSplit->installEventFilter(this);
  lblSplit = new QLabel(this);
  lblSplit->setObjectName(QStringLiteral("lblSplit"));
  lblSplit->setStyleSheet(QStringLiteral("background: grey"));
  lblSplit->hide();

  spdInfo = new OGrid(this);
  spdInfo->setObjectName(QStringLiteral("spdInfo"));
  spdInfo->setFamily(OGrid::Family::Spread);
  spdInfo->setEditable(false);
  // Columns 1 and 3 hold the labels, 2 and 4 the book and reader values; column 0 is hidden. The
  // eight rows are one heading and seven fields.
  spdInfo->setCols(5);
  spdInfo->setRows(8);
  spdInfo->setFixedRows(1);
  spdInfo->setFixedCols(1);
  spdInfo->setColWidth(0, 0);
  spdInfo->setColHidden(0, true);
  spdInfo->setTextMatrix(0, 1, u8("书目信息"));
  spdInfo->setTextMatrix(0, 2, QStringLiteral("  "));
  spdInfo->setTextMatrix(0, 3, u8("读者信息"));
  spdInfo->setTextMatrix(0, 4, QStringLiteral("  "));
  for (int r = 0; r < 7; ++r) {
    spdInfo->setTextMatrix(r + 1, 1, u8(kBookLabels[r]));
    spdInfo->setTextMatrix(r + 1, 3, u8(kReaderLabels[r]));
  }
  subSetListFont(spdInfo);
  subAutoFitSpreadCols(spdInfo, 1, 4);

  picBotton = new QWidget(this);
  picBotton->setObjectName(QStringLiteral("picBotton"));
  // The tool bar is moved into the bottom panel so that it travels with it. The four extra pixels
  // leave two above and two below, matching the offset of 2 in subArrangeControls.
  Toolbar1->setParent(picBotton);
  picBotton->setFixedHeight(Toolbar1->sizeHint().height() + 4);
}

frmLogSearch::~frmLogSearch() {
  // The writer captures this window and reads m_varLog. Child widgets are destroyed by the QWidget
  // base after the members are gone, so a grid still holding the writer could call into a
  // destroyed result.
  spdLog->gridModel()->dropRowWriter();
}

void frmLogSearch::Form_Load() {
  resize(twipsToPixels(13650), twipsToPixels(8670));
  // The detail height must be set before subArrangeControls, which derives the splitter position
  // from it. The window is also given its size before it is centred.
  m_intDetailHeight = twipsToPixels(2310);
  m_blnSplitting = false;
  subCenterForm(this, false);
  for (QDateEdit *d : DTPicker1) d->setDate(QDate::currentDate());
  subFillBusinessList();
  subFillWorkerList();
  subFillComputerList();
  subInitLogGrid();
  Toolbar1->adjustSize();
  subArrangeControls();
}

// All boxes are first emptied, locked and given default captions, and then opened as the chosen
// type requires. Clearing matters because subSearchLog reads these boxes whether they are open or
// not, so text left from another type would otherwise go into the search.
void frmLogSearch::cboTypeDetail_Click() {
  for (int i = 0; i < 3; ++i) {
    txtData[i]->clear();
    setBoxOpen(txtData[i], false);
    lblData[i]->setText(defaultDataCaptions()[i]);
  }
  DataBoxes boxes;
  // Index 0 is the entry for all types and -1 means no selection; both are answered without a
  // query.
  if (cboTypeDetail->currentIndex() <= 0) {
    boxes = dataBoxesForAll();
  } else {
    // subLoadDataNames
    typSelectResult r;
    // After a failure the boxes remain empty and locked, with their default captions.
    if (LIB_DB_Select(stDataNames(strRowCode(cboTypeDetail->currentText())), r) < 0) {
      LIB_ReportError();
      return;
    }
    QStringList names;
    if (r.lngRecordCount > 0)
      for (int i = 0; i < 3; ++i) names << r.text(i, 0);
    // A null pointer tells dataBoxesFor that no names are recorded for this type, which is
    // different from a list of three empty names.
    boxes = dataBoxesFor(r.lngRecordCount > 0 ? &names : nullptr);
  }
  for (int i = 0; i < 3; ++i) {
    lblData[i]->setText(boxes.captions[i]);
    setBoxOpen(txtData[i], boxes.open[i]);
  }
}

void frmLogSearch::subInitLogGrid() {
  orvelt::ui::OGridModel *m = spdLog->gridModel();
  m->setBatch(true);
  // Cutting the grid to its heading row drops the rows of the previous search, including those not
  // yet written.
  spdLog->setRows(1);
  for (int c = 0; c < 9; ++c) spdLog->setTextMatrix(0, c + 1, u8(kLogTitles[c]));
  // The last three headings copy the captions of the moment. Choosing another type later changes
  // the boxes but not the headings, which stay true to the listed rows until the next search.
  for (int i = 0; i < 3; ++i) spdLog->setTextMatrix(0, 10 + i, lblData[i]->text());
  m->setBatch(false);
}

void frmLogSearch::subSearchLog() {
  LogChoice c = choice();
  c.marcNo = txtMarc->text();
  c.propNo = txtPropNo->text();
  c.certId = txtCertId->text();
  for (int i = 0; i < 3; ++i) c.data[i] = txtData[i]->text();
  // The grid is emptied before m_varLog is reset, so no reserved row is left pointing into a
  // result that has gone.
  subInitLogGrid();
  m_varLog = {};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  typSelectTexts rows;
  const int ret = LIB_DB_SelectTexts(stLogSearch(c), rows);
  // The wait cursor is taken off before the result is tested, so it is not showing while an error
  // is reported.
  QApplication::restoreOverrideCursor();
  if (ret < 0) {
    LIB_ReportError();
    spdLog_Click(0);
    return;
  }
  m_varLog = std::move(rows);
  // A failure while the list is filled ends the search with the rows it
  // has, and the list drawn again.
  try {
    subFillLogRows();
  } catch (...) {
    // The exception may have left subFillLogRows before it switched batch mode off and drawing on
    // again; without these two calls the grid would stay frozen.
    spdLog->gridModel()->setBatch(false);
    spdLog->setRedraw(true);
    LIB_ReportError();
    return;
  }
  // Shows the details of the first row. When nothing was found, row 1 does not exist and the call
  // just clears the panel.
  spdLog_Click(1);
}

void frmLogSearch::subFillLogRows() {
  orvelt::ui::OGridModel *m = spdLog->gridModel();
  spdLog->setRedraw(false);
  m->setBatch(true);
  spdLog->setRows(m_varLog.lngRecordCount + 1);
  // Grid row r + 1 is tied to record r, as row 0 is the heading. No cell text is written here.
  for (int r = 0; r < m_varLog.lngRecordCount; ++r) m->deferRow(r + 1, r);
  m->setBatch(false);
  // The widths are measured from the result itself through this callback. Reading the cells
  // instead would make the row writer fill every row and undo the gain of deferring them.
  subAutoFitSpreadCols(spdLog, 1, kLogCols, [this](int col) -> QVector<QString> {
    if (col < 1 || col > kLogCols || col - 1 >= m_varLog.arrText.size()) return {};
    const QVector<QString> &v = m_varLog.arrText[col - 1];
    if (col != 3) return v;
    QVector<QString> names;
    // Column 3 shows names, not codes, so the names are measured. Taking the distinct codes first
    // means one lookup per type: ten thousand rows with four types need four.
    QSet<QString> types(v.begin(), v.end());
    for (const QString &t : types) names << strBusinessName(t);
    return names;
  });
  spdLog->setRedraw(true);
}

void frmLogSearch::spdLog_Click(int row) {
  // The old details are cleared before the row is checked, so a call with row 0 or a row past the
  // end serves to empty the panel.
  spdInfo->setRedraw(false);
  for (int r = 1; r <= 7; ++r) {
    spdInfo->setTextMatrix(r, 2, {});
    spdInfo->setTextMatrix(r, 4, {});
  }
  spdInfo->setRedraw(true);
  if (row < 1 || row > spdLog->rows() - 1) return;
  // Reading the cells also makes the row writer fill a row that has not been shown yet. rowDetails
  // decides between copy and record for the book side; the reader side depends only on the
  // certificate number.
  const RowDetails d = rowDetails(spdLog->textMatrix(row, 7), spdLog->textMatrix(row, 8),
                                  spdLog->textMatrix(row, 9));
  if (d.kind == RowDetails::Copy)
    subShowItemInfo(d.key);
  else if (d.kind == RowDetails::Record)
    subShowMarcInfo(d.key);
  if (!d.certId.isEmpty()) subShowReaderInfo(d.certId);
}

void frmLogSearch::subShowBookInfo(const DbStatement &st) {
  typSelectResult r;
  // The copy and record details fail quietly: the column stays empty.
  if (LIB_DB_Select(st, r) < 0) {
    // The error record is reset by hand, so that this ignored failure is not still standing there
    // when a later one is reported.
    g_intErrKind = ErrNone;
    g_lngErrNo = 0;
    g_strErrText.clear();
    return;
  }
  // Anything but exactly one match leaves the book column empty.
  if (r.lngRecordCount != 1) return;
  for (int i = 0; i < 6; ++i) spdInfo->setTextMatrix(i + 1, 2, r.text(i, 0));
  spdInfo->setTextMatrix(7, 2, strDocTypeName(r.text(6, 0)));
  subFitInfoCol(2);
}

void frmLogSearch::subShowItemInfo(const QString &propNo) {
  subShowBookInfo(stCopyDetails(propNo));
}

void frmLogSearch::subShowMarcInfo(const QString &marcNo) {
  subShowBookInfo(stRecordDetails(marcNo));
}

void frmLogSearch::subShowReaderInfo(const QString &certId) {
  typSelectResult r;
  if (LIB_DB_Select(stReaderDetails(certId), r) < 0) {
    LIB_ReportError();
    return;
  }
  // Unlike the book details, several matches are accepted here and the first is shown. A failure
  // is reported to the user.
  if (r.lngRecordCount < 1) return;
  spdInfo->setRedraw(false);
  // Field i goes to row i + 1. Fields 3 and 6 are left out of this loop because they hold codes
  // that are translated below.
  for (int i : {0, 1, 2, 4, 5}) spdInfo->setTextMatrix(i + 1, 4, r.text(i, 0));
  spdInfo->setTextMatrix(4, 4, strReaderTypeName(r.text(3, 0)));
  spdInfo->setTextMatrix(7, 4, strDepartmentName(r.text(6, 0)));
  subFitInfoCol(4);
  spdInfo->setRedraw(true);
}

void frmLogSearch::subFitInfoCol(int col) {
  subAutoFitSpreadCols(spdInfo, col, col);
}

void frmLogSearch::resizeEvent(QResizeEvent *event) {
  LogWindow::resizeEvent(event);
  subArrangeControls();
}

// The bottom panel is placed first, since both the splitter and the height of the detail grid are
// measured from its top. Below the least size the layout keeps calculating with that size, so
// controls run past the window edge instead of shrinking. A part with no positive size keeps its
// former geometry.
void frmLogSearch::subArrangeControls() {
  if (isMinimized()) return;
  const QSize least = leastSize(this);
  const int w = qMax(width(), least.width());
  const int h = qMax(height(), least.height());
  // Bottom panel across the window, the tool bar at its right.
  const int botTop = h - picBotton->height() - twipsToPixels(60);
  if (botTop > 0) picBotton->setGeometry(0, botTop, w, picBotton->height());
  Toolbar1->adjustSize();
  Toolbar1->move(qMax(0, w - Toolbar1->width()), 2);
  // m_blnSplitting is set only while a finished drag is being applied, and then the dragged
  // position is kept. Other layouts, such as after a resize, compute the position again from
  // m_intDetailHeight.
  if (!m_blnSplitting) m_intSplit = picBotton->y() - m_intDetailHeight - twipsToPixels(100);
  const int listW = w - 2 * kMargin;
  fraCondition->setGeometry(kMargin, kMargin, qMax(0, listW), fraCondition->sizeHint().height());
  const int listTop = fraCondition->geometry().bottom() + kMargin;
  const int listH = m_intSplit - listTop;
  if (listW > 0 && listH > 0) spdLog->setGeometry(kMargin, listTop, listW, listH);
  if (listW > 0) {
    // Each column gets one and a half times its equal share, so the twelve together are wider than
    // the list and scroll sideways. A list 960 pixels wide has shares of 80 and columns of 120
    // pixels, converted to twips.
    const int colTwips = int(1.5 * pixelsToTwips(double(listW) / kLogCols));
    for (int c = 1; c <= kLogCols; ++c) spdLog->setColWidth(c, colTwips);
  }
  // The splitter follows the real bottom of the list and not m_intSplit, so the two stay adjacent
  // even when the list geometry was left unchanged.
  picSplit->setGeometry(kMargin, spdLog->geometry().bottom() + 1, qMax(0, listW),
                        picSplit->height());
  const int infoTop = picSplit->geometry().bottom() + 1;
  const int infoH = picBotton->y() - infoTop - twipsToPixels(80);
  if (listW > 0 && infoH > 0) spdInfo->setGeometry(kMargin, infoTop, listW, infoH);
}

bool frmLogSearch::eventFilter(QObject *watched, QEvent *event) {
  // Only left-button dragging on the splitter is consumed by returning true; everything else goes
  // on to the base class.
  if (watched != picSplit) return LogWindow::eventFilter(watched, event);
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
    return LogWindow::eventFilter(watched, event);
  auto *me = static_cast<QMouseEvent *>(event);
  const int top = twipsToPixels(1200), bottom = twipsToPixels(800);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton) break;
      m_blnDragging = true;
      lblSplit->setGeometry(picSplit->geometry());
      lblSplit->show();
      lblSplit->raise();
      return true;
    case QEvent::MouseMove: {
      if (!m_blnDragging || !(me->buttons() & Qt::LeftButton)) break;
      const int h = qMax(height(), leastSize(this).height());
      // The mouse position is relative to picSplit, which does not move during the drag, so adding
      // its y gives the position in the window.
      int pos = picSplit->y() + int(me->position().y());
      // The lower limit is applied first and the upper one second, so the upper limit wins in a
      // window too low for both.
      if (h - pos < bottom) pos = h - bottom;
      if (pos < top) pos = top;
      lblSplit->move(lblSplit->x(), pos);
      m_intSplit = pos;
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!m_blnDragging) break;
      m_blnDragging = false;
      lblSplit->hide();
      // A press and release without movement leaves m_intSplit from the last layout, which has not
      // passed through the limits of the move step.
      if (m_intSplit < top) m_intSplit = top;
      // The flag must surround the call, as subArrangeControls would otherwise replace the
      // position just chosen.
      m_blnSplitting = true;
      subArrangeControls();
      m_blnSplitting = false;
      return true;
    default:
      break;
  }
  return LogWindow::eventFilter(watched, event);
}

void frmLogSearch::subPrintLog() {
  subPrintGrid(spdLog, kLogCols);
}

}  // namespace orvelt::statistics
