/*
 * Lists batches in a grid and runs the cataloguing, printing and batch commands on the current
 * row, for both kinds of window. Listing writes only names and dates; spdList_Click fetches a
 * row's statistics, and the show-all run goes through the rows by calling it for each. The
 * commands read the batch name, and in places the counts, back from the grid, so column numbers
 * matter throughout. They stay disabled after a listing until some row's statistics have loaded.
 * Hiding or closing the window sets m_stop, which ends a show-all run at its next row.
 */
#include "batches/batchwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "aids/frmchangemarcinfo.h"
#include "aids/frminputbox.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/gridreport.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "marc/marcload.h"
#include "platform/ui/ogrid.h"
#include "printing/open.h"
#include "recordwindow/open.h"

namespace bt = orvelt::batches;
using bt::BatchKind;
using orvelt::ui::OGrid;

namespace {

// What the two kinds differ in, as data.
struct KindFace {
  const char *caption;
  // The title of grid column c is titles[c - 1].
  const char *titles[8];  // columns 1 ..
  int cols;               // the last column
  const char *orderByDate;
  const char *cataSortByTime;
  const char *cancel;
  // The text of this column is copied into column 0 of each report row.
  int reportKeyCol;  // the report's row datum
  const char *reportName;
  int labelMode;
};

const KindFace kHandOver{"交接批次",
                         {"交接批次", "种数", "编目状态", "册数", "送编日期", "送典日期",
                          "验收批次", "编目人员"},
                         8,
                         "送编日期排序",
                         "验收时间",
                         "退出(&X)",
                         7,
                         "交接单列表",
                         0};
// Has seven columns, so the eighth title is nullptr. Loops over the titles must stop at cols, or
// u8 would be handed that null.
const KindFace kRetro{"回溯批次",
                      {"回溯批次", "书目种数", "审校数", "册数", "价格", "创建日期", "编目人员",
                       nullptr},
                      7,
                      "创建日期排序",
                      "回溯日期",
                      "取消(&C)",
                      6,
                      "回溯批次列表",
                      1};
// The report's titles of the hand-over list name column 2 as a count of records.
const char *const kHandOverReportTitles[8] = {"交接批次", "书目种数", "编目状态", "册数",
                                              "送编日期", "送典日期", "验收批次", "编目人员"};

const KindFace &face(BatchKind kind) {
  return kind == BatchKind::HandOver ? kHandOver : kRetro;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption) {
  auto *b = new QPushButton(u8(caption), parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// Index 1 of "optOrder" gets the object name "optOrder_1".
QRadioButton *option(QWidget *parent, const char *name, int index, const char *caption) {
  auto *o = new QRadioButton(u8(caption), parent);
  o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
  return o;
}

}  // namespace

// Buttons belonging to the other kind are not created and their pointers stay null, which is why
// later code tests cmdTransfer, cmdNew and cmdDel before using them. No batches are fetched here;
// Form_Load makes the first listing.
frmBatchWindow::frmBatchWindow(BatchKind kind, QWidget *parent) : QWidget(parent), m_kind(kind) {
  const KindFace &f = face(kind);
  const bool handOver = kind == BatchKind::HandOver;
  setWindowTitle(u8(f.caption));

  txtBatch = new QLineEdit(this);
  txtBatch->setObjectName(QStringLiteral("txtBatch"));
  cmdSearch = button(this, "cmdSearch", "检索(&F)");
  optTimeLimit[0] = option(this, "optTimeLimit", 0, "全部批次");
  optTimeLimit[1] = option(this, "optTimeLimit", 1, "最近批次");
  optOrder[0] = option(this, "optOrder", 0, "批次名称排序");
  optOrder[1] = option(this, "optOrder", 1, f.orderByDate);
  optCataSort[0] = option(this, "optCataSort", 0, "财产号");
  optCataSort[1] = option(this, "optCataSort", 1, f.cataSortByTime);

  spdList = new OGrid(this);
  spdList->setObjectName(QStringLiteral("spdList"));
  spdList->setFamily(OGrid::Family::Spread);
  // Column 0 is the fixed header column, so eight titles need nine columns and seven need eight.
  spdList->setCols(f.cols + 1);
  spdList->setRows(1);
  spdList->setFixedRows(1);
  spdList->setFixedCols(1);
  spdList->setEditable(false);
  spdList->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int c = 1; c <= f.cols; ++c) spdList->setTextMatrix(0, c, u8(f.titles[c - 1]));

  cmdRefresh = button(this, "cmdRefresh", "刷新(&R)");
  cmdShowInfo = button(this, "cmdShowInfo", "显示所有信息(&S)");
  cmdModiInfo = button(this, "cmdModiInfo", "批量修改MARC信息(&I)");
  cmdPrintLst = button(this, "cmdPrintLst", "打印列表(&L)");
  cmdPrintCard = button(this, "cmdPrintCard", "打印卡片(&C)");
  cmdPrintBookMark = button(this, "cmdPrintBookMark", "打印书标(&P)");
  if (handOver) {
    cmdTransfer = button(this, "cmdTransfer", "送典藏(&T)");
  } else {
    cmdNew = button(this, "cmdNew", "新建批次");
    cmdDel = button(this, "cmdDel", "删除批次");
  }
  cmdCata = button(this, "cmdCata", "编目(&O)");
  cmdCancel = button(this, "cmdCancel", f.cancel);

  auto *top = new QHBoxLayout;
  top->addWidget(new QLabel(u8("批次检索"), this));
  top->addWidget(txtBatch, 1);
  top->addWidget(cmdSearch);
  // Laying the two buttons out inside the box makes the box their parent, which is what separates
  // one pair from the next.
  auto group = [this](const char *title, QRadioButton *a, QRadioButton *b) {
    auto *g = new QGroupBox(title ? u8(title) : QString(), this);
    auto *l = new QHBoxLayout(g);
    l->addWidget(a);
    l->addWidget(b);
    return g;
  };
  auto *options = new QHBoxLayout;
  options->addWidget(group(nullptr, optTimeLimit[0], optTimeLimit[1]));
  options->addWidget(group(nullptr, optOrder[0], optOrder[1]));
  options->addWidget(group("编目顺序", optCataSort[0], optCataSort[1]));
  auto *buttons = new QGridLayout;
  QList<QPushButton *> all{cmdRefresh, cmdShowInfo, cmdModiInfo, cmdPrintLst, cmdPrintCard,
                           cmdPrintBookMark};
  if (handOver) all << cmdTransfer;
  else all << cmdNew << cmdDel;
  all << cmdCata << cmdCancel;
  // Five buttons to a line: the sixth, at index 5, starts the second line.
  for (int i = 0; i < all.size(); ++i) buttons->addWidget(all[i], i / 5, i % 5);
  // Chosen once each pair has its own group: siblings would exclude each other.
  optTimeLimit[1]->setChecked(true);
  optOrder[0]->setChecked(true);
  optCataSort[0]->setChecked(true);
  auto *v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addLayout(options);
  v->addWidget(spdList, 1);
  v->addLayout(buttons);
  resize(760, 480);

  connect(cmdSearch, &QPushButton::clicked, this, [this] { intListBatches(); });
  connect(cmdRefresh, &QPushButton::clicked, this, [this] { intListBatches(); });
  connect(txtBatch, &QLineEdit::returnPressed, this, [this] { intListBatches(); });
  // clicked answers the user and not setChecked, so choosing an option in code starts no query.
  // The optCataSort pair is left out because its choice is read only when cataloguing starts.
  for (QRadioButton *o : {optTimeLimit[0], optTimeLimit[1], optOrder[0], optOrder[1]})
    connect(o, &QRadioButton::clicked, this, [this] { intListBatches(); });
  // The signal gives row then column, while spdList_Click takes the column first.
  connect(spdList, &OGrid::cellClicked, this, [this](int row, int col) { spdList_Click(col, row); });
  connect(cmdShowInfo, &QPushButton::clicked, this, [this] { cmdShowInfo_Click(); });
  connect(cmdCata, &QPushButton::clicked, this, [this] { cmdCata_Click(); });
  connect(cmdModiInfo, &QPushButton::clicked, this, [this] { cmdModiInfo_Click(); });
  connect(cmdPrintCard, &QPushButton::clicked, this, [this] { cmdPrintCard_Click(); });
  connect(cmdPrintBookMark, &QPushButton::clicked, this, [this] { cmdPrintBookMark_Click(); });
  connect(cmdPrintLst, &QPushButton::clicked, this, [this] { cmdPrintLst_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  if (cmdTransfer)
    connect(cmdTransfer, &QPushButton::clicked, this, [this] { cmdTransfer_Click(); });
  if (cmdNew) connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  if (cmdDel) connect(cmdDel, &QPushButton::clicked, this, [this] { cmdDel_Click(); });
  setRowCommands(false);
}

frmBatchWindow::~frmBatchWindow() = default;

// Inside an MDI area the parent is the subwindow, and that is what must be hidden or closed, or an
// empty frame would stay behind. Elsewhere the widget is its own frame.
QWidget *frmBatchWindow::frame() const {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) return sub;
  return const_cast<frmBatchWindow *>(this);
}

int frmBatchWindow::Form_Load() {
  subCenterForm(this, false);
  if (intListBatches() != 0) return -1;
  // setRowCommands leaves this button out because it depends on the row's record count;
  // spdList_Click enables it for an empty batch.
  if (cmdDel) cmdDel->setEnabled(false);
  return 0;
}

void frmBatchWindow::setRowCommands(bool on) {
  // The batch change acts on the current row, so it waits for one as the
  // other row commands do.
  for (QPushButton *b : {cmdCata, cmdTransfer, cmdPrintCard, cmdPrintBookMark, cmdModiInfo})
    if (b) b->setEnabled(on);
}

// Turns the title row or a position outside the list into -1. With four grid rows, only 1 to 3 are
// returned.
int frmBatchWindow::currentRow() const {
  const int r = spdList->row();
  return r >= 1 && r < spdList->rows() ? r : -1;
}

// Fetches the batches before touching the grid, so a failed query leaves the old list in place.
int frmBatchWindow::intListBatches() {
  bt::BatchListOptions o;
  o.prefix = txtBatch->text();
  o.recentOnly = optTimeLimit[1]->isChecked();
  o.byDate = optOrder[1]->isChecked();
  o.limitDays = bt::intLimitDay();
  QVector<bt::BatchRow> rows;
  if (bt::intListBatches(m_kind, o, rows) != 0) return -1;
  const bool handOver = m_kind == BatchKind::HandOver;
  spdList->setRedraw(false);
  // Cutting back to the title row throws away the old rows with their statistics, which would
  // otherwise stand beside new batch names.
  spdList->setRows(1);
  spdList->setRows(int(rows.size()) + 1);
  for (int i = 0; i < rows.size(); ++i) {
    spdList->setTextMatrix(i + 1, 1, rows[i].name);
    // Hand-over batches show two dates, in columns 5 and 6; retrospective ones show only date2, in
    // column 6. The remaining columns stay empty until the row's statistics are fetched.
    if (handOver) {
      spdList->setTextMatrix(i + 1, 5, rows[i].date1);
      spdList->setTextMatrix(i + 1, 6, rows[i].date2);
    } else {
      spdList->setTextMatrix(i + 1, 6, rows[i].date2);
    }
  }
  spdList->setRedraw(true);
  // The new rows have no statistics yet, so the row commands wait for a click again.
  setRowCommands(false);
  return 0;
}

// Loads the statistics of one row into the grid. The cells are written only after the query has
// succeeded.
int frmBatchWindow::spdList_Click(int col, int row) {
  if (row < 1 || row >= spdList->rows()) return 0;
  const QString name = spdList->textMatrix(row, 1);
  bt::BatchStats s;
  if (bt::intBatchStats(m_kind, name, s) != 0) return -1;
  setRowCommands(true);
  spdList->setTextMatrix(row, 2, QString::number(s.records));
  spdList->setTextMatrix(row, 3, QString::number(s.audited));
  // Red while some records are still unaudited: 3 of 5 is red, 5 of 5 is black. Black is set
  // explicitly because a reloaded row may have been red before.
  spdList->setCellForeColor(row, 3, row, 3, s.audited < s.records ? QColor(255, 0, 0) : QColor(0, 0, 0));
  spdList->setTextMatrix(row, 4, QString::number(s.copies));
  if (m_kind == BatchKind::HandOver) {
    spdList->setTextMatrix(row, 7, s.chkBatches);
    spdList->setTextMatrix(row, 8, s.cataloguers);
  } else {
    // Only a batch without records may be deleted.
    if (cmdDel) cmdDel->setEnabled(s.records == 0);
    spdList->setTextMatrix(row, 5, s.price);
    spdList->setTextMatrix(row, 7, s.cataloguers);
  }
  // Runs after the cells are written, so the tip shows the fresh value of the clicked cell.
  if (col >= 0 && col < spdList->cols()) spdList->setToolTip(spdList->textMatrix(row, col));
  return 0;
}

void frmBatchWindow::cmdShowInfo_Click() {
  // Events are processed during the run, so the button can be pressed again; a second run must not
  // start inside the first.
  if (m_running) return;
  m_running = true;
  m_stop = false;
  // Handling events may destroy the window. The guarded pointer then turns null and the method
  // leaves without touching a member.
  QPointer<frmBatchWindow> self(this);
  const int n = spdList->rows() - 1;
  for (int r = 1; r <= n; ++r) {
    // Lets the window repaint and react between rows; a cancel or close handled here sets m_stop.
    QCoreApplication::processEvents();
    if (!self) return;
    if (afterShowInfoRow) afterShowInfoRow(r);
    // The callback may have destroyed the window too, so the pointer is tested again before m_stop
    // is read.
    if (!self) return;
    // Breaks instead of returning, so that m_running is cleared below and the run can be started
    // again.
    if (m_stop) break;
    // The list may have shrunk meanwhile. If it had ten batches at the start and now has four,
    // passes 5 to 10 do nothing.
    if (spdList->rows() - 1 >= r) {
      spdList->setCurrentCell(r, 1);
      spdList_Click(1, r);
    }
  }
  m_running = false;
}

void frmBatchWindow::cmdCata_Click() {
  const int row = currentRow();
  if (row < 0) return;
  // This is the text written by spdList_Click. A row whose statistics were not fetched has an
  // empty cell, so it goes on to the query, and an empty result ends it there.
  if (spdList->textMatrix(row, 2) == QLatin1String("0")) {
    if (m_kind == BatchKind::Retrospective) intShowMsg(u8("I该回溯批次下尚无数据"));
    return;
  }
  const QString name = spdList->textMatrix(row, 1);
  QStringList records;
  if (bt::intCataRecords(m_kind, name, optCataSort[1]->isChecked(), records) != 0) return;
  if (records.isEmpty()) return;
  // Hidden only once there are records to open, so a failed or empty query leaves the window on
  // screen.
  frame()->hide();
  subLoadHitList(bt::strCataSummaryQuery(m_kind, name), 0);
  orvelt::ui::RecordWindowRequest request;
  request.title = bt::strCataTitle(m_kind, name);
  request.loadMode = 0;
  request.kind = 0;
  request.resultList.intFieldCount = 1;
  request.resultList.lngRecordCount = int(records.size());
  // The record numbers are passed as a one-column result. The column begins with its name and type
  // and the numbers follow, so three records make five entries while lngRecordCount stays 3.
  request.resultList.arrCell = {{QStringLiteral("marc_rec_no"), DbTypeText}};
  for (const QString &no : records) request.resultList.arrCell[0] << no;
  orvelt::recordwindow::openRecordWindow(request);
}

void frmBatchWindow::cmdModiInfo_Click() {
  const int row = currentRow();
  if (row < 0) return;
  const QString name = spdList->textMatrix(row, 1);
  // A batch that does not pass this check gets no dialog.
  if (!bt::blnFitUserLocation_MoveBatch(m_kind, name)) return;
  orvelt::aids::intChangeBatchMarcInfoDialog(this,
                                             m_kind == BatchKind::HandOver
                                                 ? orvelt::aids::MarcInfoBatch::HandOver
                                                 : orvelt::aids::MarcInfoBatch::Retrospective,
                                             name);
}

// Passes the batch on with the counts shown in the grid; toLongLong reads an empty cell as 0. The
// date goes into column 6 only when the call succeeds.
void frmBatchWindow::cmdTransfer_Click() {
  const int row = currentRow();
  if (row < 0 || m_kind != BatchKind::HandOver) return;
  QString date;
  const qint64 records = spdList->textMatrix(row, 2).toLongLong();
  const qint64 audited = spdList->textMatrix(row, 3).toLongLong();
  if (bt::intPassToHoldings(spdList->textMatrix(row, 1), records, audited, &date) == 0)
    spdList->setTextMatrix(row, 6, date);
}

void frmBatchWindow::cmdPrintCard_Click() {
  const int row = currentRow();
  if (row < 0) return;
  // An answer of 2 stops here, before any query is made.
  if (intShowMsg(QStringLiteral("QCM005")) == 2) return;
  QStringList records;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int got = bt::intCardRecords(m_kind, spdList->textMatrix(row, 1), records);
  // Restored before the result is tested, so the early return cannot leave the wait cursor on.
  QApplication::restoreOverrideCursor();
  if (got != 0 || records.isEmpty()) return;
  // The run is the folder's: the window goes now and loads afresh next time.
  subUnload();
  // Works from the local list and uses no member, since the window may already be gone.
  bt::intPrintBatchCards(records);
}

// Takes the name from the grid, then hides the window before the labels are shown. The label mode
// comes from the kind's table: 0 for hand-over, 1 for retrospective.
void frmBatchWindow::cmdPrintBookMark_Click() {
  const int row = currentRow();
  if (row < 0) return;
  const QString name = spdList->textMatrix(row, 1);
  frame()->hide();
  orvelt::printing::showBatchLabels(name, face(m_kind).labelMode, nullptr);
}

// Copies the grid as it stands into the shared table g_varGridRpt, so statistics not yet fetched
// are blank in the report. The table must be sized for n rows and filled before openGridReport is
// called.
void frmBatchWindow::cmdPrintLst_Click() {
  const KindFace &f = face(m_kind);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int n = spdList->rows() - 1;
  orvelt::ui::subDimGridRpt(n, f.cols);
  for (int c = 1; c <= f.cols; ++c)
    g_varGridRpt[0][c] = u8(m_kind == BatchKind::HandOver ? kHandOverReportTitles[c - 1]
                                                          : f.titles[c - 1]);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= f.cols; ++c) g_varGridRpt[r][c] = spdList->textMatrix(r, c);
    // Column 0 carries the kind's key column: 7 for hand-over batches, 6 for retrospective ones.
    g_varGridRpt[r][0] = spdList->textMatrix(r, f.reportKeyCol);
  }
  orvelt::ui::GridReportRequest request;
  request.m_strApp = u8(f.reportName);
  request.lblInfo[0] = varGetSysPara(1).toString() + u8(f.reportName);
  request.lblInfo[2] = u8("制表日期：") + varGetSysValue(1).toString();
  request.lblInfo[3] = u8("制表人：") + varGetSysValue(4).toString();
  request.modal = false;
  request.parent = this;
  // Put back before the report opens, so the report does not start under the wait cursor.
  QApplication::restoreOverrideCursor();
  orvelt::ui::openGridReport(request);
}

// Creates a batch, lists again and selects the new row. The search uses the name handed back by
// intCreateRetroBatch, not the typed text. If the prefix or the recent-only option keeps the batch
// out of the list, no row matches and none is selected.
void frmBatchWindow::cmdNew_Click() {
  if (m_kind != BatchKind::Retrospective) return;
  const QString typed = strInputBox(this, QString(), u8("新建回溯批次"), 40);
  QString name;
  if (bt::intCreateRetroBatch(typed, &name) != 0) return;
  if (intListBatches() != 0) return;
  for (int r = 1; r < spdList->rows(); ++r) {
    if (spdList->textMatrix(r, 1) == name) {
      spdList->setCurrentCell(r, 1);
      spdList_Click(1, r);
    }
  }
}

// Deletes the batch in the data first and removes its row only if that succeeded.
void frmBatchWindow::cmdDel_Click() {
  const int row = currentRow();
  if (row < 0 || m_kind != BatchKind::Retrospective) return;
  if (bt::intDeleteRetroBatch(spdList->textMatrix(row, 1)) != 0) return;
  spdList->removeItem(row);
  // Removing a row may make another one current. Its statistics are loaded so that the delete
  // button follows the new row's record count.
  const int now = currentRow();
  if (now > 0) spdList_Click(1, now);
}

// Hides the window and stops a running show-all, but keeps the list for the next opening.
void frmBatchWindow::cmdCancel_Click() {
  m_stop = true;
  frame()->hide();
}

void frmBatchWindow::subUnload() {
  m_stop = true;
  // Must be set before close(), because closeEvent reads it to tell a real unload from an ordinary
  // close.
  m_unload = true;
  frame()->close();
}

void frmBatchWindow::closeEvent(QCloseEvent *event) {
  m_stop = true;
  // The close goes through only for subUnload or while the main window is shutting down.
  if (m_unload || g_blnMainUnloading) {
    event->accept();
    return;
  }
  // Closing keeps the window, its list and options, for the next opening.
  event->ignore();
  frame()->hide();
}

frmTransferDoc::frmTransferDoc(QWidget *parent) : frmBatchWindow(BatchKind::HandOver, parent) {
  setObjectName(QStringLiteral("frmTransferDoc"));
}

frmMoveBatch::frmMoveBatch(QWidget *parent) : frmBatchWindow(BatchKind::Retrospective, parent) {
  setObjectName(QStringLiteral("frmMoveBatch"));
}

namespace orvelt::batches {

// Prints record by record and counts the successes. Of five records, if the second cannot be read
// and the fourth fails to print, the result is 2: the first and third were printed and the fifth
// was not tried.
int intPrintBatchCards(const QStringList &records) {
  QStringList passedOver;
  QString endedAt;
  int printed = 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const QString &no : records) {
    int result = 0;
    const typMarcRecord record = GetMarcFromDB(no, &result);
    if (result != 0) {
      passedOver << no;
      continue;
    }
    if (orvelt::printing::printRecordCards(record) != 0) {
      endedAt = no;
      break;
    }
    ++printed;
  }
  // Messages wait until the loop is over and the cursor is back, so no box interrupts the
  // printing. Both can appear after one run, the stop first and then the unreadable records.
  QApplication::restoreOverrideCursor();
  if (!endedAt.isEmpty())
    intShowMsg(u8("E打印在记录%1处中止，其后的卡片未打印。").arg(endedAt));
  if (!passedOver.isEmpty())
    intShowMsg(u8("W以下记录无法读取，未打印卡片：%1").arg(passedOver.join(u8("，"))));
  return printed;
}

}  // namespace orvelt::batches
