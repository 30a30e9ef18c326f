/*
 * Lists the items taken in over a date range, one row per copy or per record, with optional
 * subtotals, and passes the list on to printing, file export or the record window. The controls
 * are read into an AccessionChoice by blnChoice, which subListRows turns into a condition, a query
 * and the rows in m_rows. The grid is always redrawn from m_rows and m_titles by subShowRows, so
 * regrouping needs no new query. The condition of the last list stays in m_cond and m_strCond,
 * from which cmdCata_Click finds the records again. Form_Load must run before the window is used,
 * since it fills the lists and the titles.
 */
#include "statistics/frmmarcindate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/db.h"
#include "common/errorreport.h"
#include "common/locationlist.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/ui/gridreport.h"
#include "common/ui/recordwindowrequest.h"
#include "common/ui/textinput.h"
#include "common/windowglobals.h"
#include "marc/hitlist.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/translations.h"
#include "reports/basexport.h"
#include "statistics/frmprtindate.h"

namespace orvelt::statistics {
namespace {

// A subtotal row's mark in its row data.
const QString kSubtotalMark = QStringLiteral("subtotal");
// The rows below the title from which printing asks for a file instead.
constexpr int kPaperQuestionRows = 500;
// The most records one record window is opened on.
constexpr int kMostRecords = 30000;
// Select-all is refused from this many batches on.
constexpr int kMostBatches = 999;

// Holds the wait cursor for the length of a scope, so each early return restores it. Qt stacks
// override cursors, so every push needs exactly one pop.
struct Busy {
  Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Busy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Returns one shared, changeable set of hooks, created on the first call. Until another function
// is assigned to it, opening records only shows a message.
AccessionHooks &accessionHooks() {
  static AccessionHooks hooks{
      [](const orvelt::ui::RecordWindowRequest &) { intShowMsg(u8("E打开MARC窗口尚未完成")); }};
  return hooks;
}

frmMarcInDate::frmMarcInDate(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMarcInDate"));
  setWindowTitle(u8("文献资源入藏明细"));

  auto *conditions = new QGridLayout;
  auto label = [&](const char *text, int row, int col) {
    conditions->addWidget(new QLabel(u8(text), this), row, col, Qt::AlignRight | Qt::AlignVCenter);
  };
  cboType = new QComboBox(this);
  cboDocType = new QComboBox(this);
  cboLocation = new QComboBox(this);
  cboWorker = new QComboBox(this);
  for (int i = 0; i < 2; ++i) {
    DTPicker1[i] = new QDateEdit(this);
    DTPicker1[i]->setCalendarPopup(true);
    DTPicker1[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPicker1[i]->setLocale(orvelt::ui::interfaceLocale());
  }
  txtCallNo = new QLineEdit(this);
  txtCallNo->setToolTip(u8("可以使用“,”和“~”符号输入多个类。"));
  chkBatch = new QCheckBox(u8("选择交接批次"), this);
  label("统计条件", 0, 0);
  conditions->addWidget(cboType, 0, 1);
  label("入藏起始", 0, 2);
  conditions->addWidget(DTPicker1[0], 0, 3);
  label("入藏截止", 0, 4);
  conditions->addWidget(DTPicker1[1], 0, 5);
  label("文献类型", 1, 0);
  conditions->addWidget(cboDocType, 1, 1);
  label("馆 藏 地", 1, 2);
  conditions->addWidget(cboLocation, 1, 3);
  label("经手人", 1, 4);
  conditions->addWidget(cboWorker, 1, 5);
  label("类  号", 2, 0);
  conditions->addWidget(txtCallNo, 2, 1, 1, 3);
  conditions->addWidget(chkBatch, 2, 5);

  auto *fraBmMode = new QGroupBox(u8("编目方式"), this);
  auto *bmLayout = new QHBoxLayout(fraBmMode);
  const char *bmNames[] = {"全部", "新书编目", "回溯编目"};
  // The index of the checked button is what blnChoice stores as bmMode, so the order of the names
  // matters.
  for (int i = 0; i < 3; ++i) {
    optBmMode[i] = new QRadioButton(u8(bmNames[i]), fraBmMode);
    bmLayout->addWidget(optBmMode[i]);
    connect(optBmMode[i], &QRadioButton::clicked, this, [this] { subConditionChanged(); });
  }
  optBmMode[0]->setChecked(true);
  auto *fraTotal = new QGroupBox(u8("切换列表显示方式"), this);
  auto *totalLayout = new QHBoxLayout(fraTotal);
  // The explicit group is what cboWorker_Click reaches through group(). Without it that call would
  // return null.
  auto *totalGroup = new QButtonGroup(this);
  const char *totalNames[] = {"仅作合计", "按日期分组", "按馆藏地分组", "按工作人员分组"};
  for (int i = 0; i < 4; ++i) {
    optTotal[i] = new QRadioButton(u8(totalNames[i]), fraTotal);
    totalGroup->addButton(optTotal[i], i);
    totalLayout->addWidget(optTotal[i]);
    connect(optTotal[i], &QRadioButton::clicked, this, [this] { optTotal_Click(); });
  }
  optTotal[0]->setChecked(true);
  auto *options = new QHBoxLayout;
  options->addWidget(fraBmMode);
  options->addWidget(fraTotal, 1);

  vsfDetail = new orvelt::ui::OGrid(this);
  vsfDetail->setObjectName(QStringLiteral("vsfDetail"));
  picBatch = new QFrame(this);
  picBatch->setObjectName(QStringLiteral("picBatch"));
  picBatch->setFrameShape(QFrame::Panel);
  picBatch->setAutoFillBackground(true);
  lstBatch = new QListWidget(picBatch);
  lstBatch->setSelectionMode(QAbstractItemView::ExtendedSelection);
  cmdAll = new QPushButton(u8("全选"), picBatch);
  cmdNone = new QPushButton(u8("全不选"), picBatch);
  cmdOk = new QPushButton(u8("确定"), picBatch);
  cmdCancel = new QPushButton(u8("取消"), picBatch);
  auto *batchLayout = new QGridLayout(picBatch);
  batchLayout->addWidget(new QLabel(u8("交接批次"), picBatch), 0, 0, 1, 2);
  batchLayout->addWidget(lstBatch, 1, 0, 1, 2);
  batchLayout->addWidget(cmdAll, 2, 0);
  batchLayout->addWidget(cmdNone, 2, 1);
  batchLayout->addWidget(cmdOk, 3, 0);
  batchLayout->addWidget(cmdCancel, 3, 1);
  // The panel belongs to no layout. It floats over the grid and gets its place from
  // subPlaceBatchPanel.
  picBatch->hide();

  lblSum = new QLabel(u8("合计：  种，  册，总价：  元"), this);
  cmdStat = new QPushButton(u8("查询(&S)"), this);
  cmdPrint = new QPushButton(u8("打印(&P)"), this);
  cmdCata = new QPushButton(u8("编目(&C)"), this);
  cmdReturn = new QPushButton(u8("退出(&Q)"), this);
  cmdCata->setEnabled(false);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(lblSum, 1);
  for (QPushButton *b : {cmdStat, cmdPrint, cmdCata, cmdReturn}) buttons->addWidget(b);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(conditions);
  layout->addLayout(options);
  layout->addWidget(vsfDetail, 1);
  layout->addLayout(buttons);

  // The activated and clicked signals come from the user's actions only, so setting an index or a
  // check mark in code runs no handler. That is why Form_Load and others call the handlers
  // themselves.
  connect(cboType, qOverload<int>(&QComboBox::activated), this, [this] { cboType_Click(); });
  connect(cboWorker, qOverload<int>(&QComboBox::activated), this, [this] { cboWorker_Click(); });
  connect(cboLocation, qOverload<int>(&QComboBox::activated), this,
          [this] { cboLocation_Click(); });
  for (QDateEdit *d : DTPicker1)
    connect(d, &QDateEdit::dateChanged, this, [this] { subConditionChanged(); });
  connect(chkBatch, &QCheckBox::clicked, this, [this] { chkBatch_Click(); });
  connect(cmdAll, &QPushButton::clicked, this, [this] { cmdAll_Click(); });
  connect(cmdNone, &QPushButton::clicked, lstBatch, &QListWidget::clearSelection);
  connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdStat, &QPushButton::clicked, this, [this] { cmdStat_Click(); });
  connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
  connect(cmdCata, &QPushButton::clicked, this, [this] { cmdCata_Click(); });
  connect(cmdReturn, &QPushButton::clicked, this, [this] {
    // Inside an MDI area the surrounding subwindow is closed, as closing only this widget would
    // leave its frame behind.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
      parentWidget()->close();
    else
      close();
  });
  resize(760, 480);
}

// Puts the controls into their starting state. The first entry of the worker, location and
// document type lists means no restriction, which shifts the entries after it by one against their
// source tables.
void frmMarcInDate::Form_Load() {
  const QDate today = QDate::currentDate();
  for (QDateEdit *d : DTPicker1) {
    // dateChanged also fires on changes made in code, so it is blocked here to keep
    // subConditionChanged from running during the load.
    const QSignalBlocker quiet(d);
    d->setDate(today);
  }
  vsfDetail->setFixedRows(1);
  vsfDetail->setFixedCols(0);

  // The handlers by number, as the server has them.
  typSelectTexts workers;
  if (LIB_DB_SelectTexts(DbStatement::sql(u" SELECT distinct wkr_no    FROM lib_worker "
                                          u" ORDER BY wkr_no"),
                         workers) < 0) {
    LIB_ReportError();
  } else {
    cboWorker->clear();
    cboWorker->addItem(u8("[不限]"));
    for (int r = 0; r < workers.lngRecordCount; ++r) cboWorker->addItem(workers.arrText[0][r]);
    cboWorker->setCurrentIndex(0);
    cboWorker->setEnabled(true);
    cboWorker_Click();
  }
  cboType->clear();
  cboType->addItems({u8("按册统计"), u8("按种统计")});
  cboType->setCurrentIndex(0);
  cboType_Click();
  cboLocation->clear();
  cboLocation->addItem(u8("所有馆藏地"));
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r)
    cboLocation->addItem(g_arrUserLocation.text(1, r));
  // This entry must stay last, because the other methods recognise the choice of several locations
  // by its position at count() - 1.
  cboLocation->addItem(u8("多选馆藏地"));
  cboLocation->setCurrentIndex(0);
  cboDocType->clear();
  cboDocType->addItem(u8("[全部]"));
  for (int r = 0; r < g_arrDocType.lngRecordCount; ++r)
    cboDocType->addItem(g_arrDocType.text(1, r));
  cboDocType->setCurrentIndex(0);
  m_blnBatchLoaded = false;
  m_strCond.clear();
  m_cond.clear();
}

bool frmMarcInDate::blnByRecord() const {
  return cboType->currentIndex() == 1;
}

// Switches between the two row layouts. The old rows and condition are dropped with the titles,
// since rows of one layout don't fit the other's columns, and 编目 is disabled until a new list is
// made.
void frmMarcInDate::cboType_Click() {
  vsfDetail->setRedraw(false);
  m_rows.clear();
  m_titles = blnByRecord() ? byRecordHeader() : byCopyTitles();
  vsfDetail->setRows(1);
  vsfDetail->setCols(int(m_titles.size()));
  for (int c = 0; c < m_titles.size(); ++c) {
    vsfDetail->setTextMatrix(0, c, m_titles[c]);
    // Brings back column 10, which subListRows may have hidden for a list by record.
    vsfDetail->setColHidden(c, false);
  }
  vsfDetail->setCellAlignment(0, 0, 0, int(m_titles.size()) - 1, Qt::AlignCenter);
  vsfDetail->setRedraw(true);
  m_strCond.clear();
  m_cond.clear();
  subEnableCata();
}

// 编目(&C) opens the records of the last list: enabled while there is one
// and the batch panel is not up.
void frmMarcInDate::subEnableCata() {
  // isHidden tells whether the panel itself was hidden, so the answer doesn't depend on the window
  // being on screen yet.
  cmdCata->setEnabled(picBatch->isHidden() && !m_strCond.isEmpty() && !m_rows.isEmpty());
}

QString frmMarcInDate::dateText(int i) const {
  return DTPicker1[i]->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the controls into c. It returns false when several locations are asked for but none is
// chosen. In that case the worker, batches, class and cataloguing mode are still at their
// defaults, because they are read after the locations.
bool frmMarcInDate::blnChoice(AccessionChoice &c) {
  c = {};
  c.start = dateText(0);
  c.end = dateText(1);
  // Entry 0 stands for all types, so entry 2 takes its code from row 1 of the table.
  if (const int i = cboDocType->currentIndex(); i > 0) c.docTypeCode = g_arrDocType.text(0, i - 1);
  const int loc = cboLocation->currentIndex();
  // The loc > 0 test also covers an empty box, where both the index and count() - 1 are -1.
  if (loc > 0 && loc == cboLocation->count() - 1) {
    c.locations = AccessionChoice::Locations::Several;
    c.locationCodes = orvelt::arrParseLocaList(m_strLocaList);
    if (c.locationCodes.isEmpty()) {
      intShowMsg(u8("I请选择馆藏地"));
      return false;
    }
  } else if (loc > 0) {
    c.locations = AccessionChoice::Locations::One;
    c.locationCode = g_arrUserLocation.text(0, loc - 1);
  }
  if (cboWorker->currentIndex() > 0) c.worker = cboWorker->currentText();
  // Batches count only while the box is ticked. The list and m_varMoveBatch are filled together,
  // so position i means the same batch in both.
  if (chkBatch->isChecked())
    for (int i = 0; i < lstBatch->count(); ++i)
      if (lstBatch->item(i)->isSelected()) c.batches << m_varMoveBatch.value(i);
  c.callNo = txtCallNo->text();
  for (int i = 0; i < 3; ++i)
    if (optBmMode[i]->isChecked()) c.bmMode = i;
  return true;
}

void frmMarcInDate::cmdStat_Click() {
  if (DTPicker1[0]->date() > DTPicker1[1]->date()) return;
  subListRows(blnByRecord());
}

// Runs the query for the chosen conditions and replaces the list. The order matters: m_titles and
// m_rows are set first, then optTotal_Click draws them, and only then are columns hidden and
// fitted.
void frmMarcInDate::subListRows(bool byRecord) {
  Busy busy;
  AccessionChoice c;
  const bool chosen = blnChoice(c);
  // The class box is rewritten even if the choice was refused, while c.callNo keeps the text as it
  // was read before.
  txtCallNo->setText(strCallNoBoxText(txtCallNo->text()));
  if (!chosen) {
    // The condition keeps what came before the locations.
    AccessionChoice dates = c;
    dates.locations = AccessionChoice::Locations::All;
    dates.worker.clear();
    dates.batches.clear();
    dates.callNo.clear();
    dates.bmMode = 0;
    m_cond = accessionCond(dates, byRecord);
    m_strCond = strPiecesText(m_cond);
    return;
  }
  m_cond = accessionCond(c, byRecord);
  m_strCond = strPiecesText(m_cond);
  AccessionList list;
  const int ret = byRecord ? intListByRecord(m_cond, list) : intListByCopy(m_cond, list);
  if (ret < 0) {
    LIB_ReportError();
    return;
  }
  // With no records the grid shrinks to its title row, and the empty m_rows disables 编目.
  if (list.totals.records == 0) {
    m_rows.clear();
    vsfDetail->setRows(1);
    subEnableCata();
    return;
  }
  m_titles = list.titles;
  m_rows = std::move(list.rows);
  // The rows by accession date, the list's order kept within a day.
  const QVector<GroupedRow> byDate = groupRows(m_rows, 0, -1);
  // m_rows must hold data rows only, because subShowRows makes its own subtotals from it on each
  // redraw.
  m_rows.clear();
  for (const GroupedRow &r : byDate)
    if (!r.subtotal) m_rows.push_back(r.cells);
  subEnableCata();
  optTotal_Click();
  // In a list by record this column shows only while the worker box stands on its first entry.
  if (byRecord) vsfDetail->setColHidden(10, cboWorker->currentIndex() != 0);
  // Fitted from the rows' texts: measuring every cell of a long list cost
  // more than its queries.
  ::subAutoFitSpreadCols(vsfDetail, 0, vsfDetail->cols() - 1, [this](int col) {
    QVector<QString> texts;
    texts.reserve(m_rows.size() + 1);
    // value(col) gives an empty text for a row with fewer cells instead of reading past its end.
    for (const QStringList &r : m_rows) texts << r.value(col);
    texts << QString::fromUtf8("册数");
    return texts;
  });
  lblSum->setText(strTotalsLine(list.totals));
}

// Returns the column to group by, or -1 for a plain list. It looks columns up by title, because
// their positions differ between layouts.
int frmMarcInDate::intGroupColumn() const {
  int col = -1;
  if (optTotal[1]->isChecked())
    col = intColumnOf(m_titles, u8("入藏日期"));
  else if (optTotal[2]->isChecked())
    col = intColumnOf(m_titles, u8("馆藏地"));
  // Grouping by worker applies only while all workers are listed.
  if (cboWorker->currentIndex() == 0 && optTotal[3]->isChecked())
    col = intColumnOf(m_titles, u8("经手人"));
  return col;
}

void frmMarcInDate::optTotal_Click() {
  subShowRows(intGroupColumn());
}

// Draws m_rows grouped by groupCol, or plain when it is -1. m_rows is then rewritten in the order
// groupRows returned, so a later grouping starts from the order now on screen.
void frmMarcInDate::subShowRows(int groupCol) {
  int countCol = intColumnOf(m_titles, u8("册数"));
  // Without a count column, the position just past the last one is passed: 12 titles give 12.
  if (countCol < 0) countCol = int(m_titles.size());
  const QVector<GroupedRow> rows = groupRows(m_rows, groupCol, countCol);
  m_rows.clear();
  for (const GroupedRow &r : rows)
    if (!r.subtotal) m_rows.push_back(r.cells);
  vsfDetail->setRedraw(false);
  vsfDetail->setRows(1);
  vsfDetail->setCols(int(m_titles.size()));
  for (int c = 0; c < m_titles.size(); ++c) vsfDetail->setTextMatrix(0, c, m_titles[c]);
  vsfDetail->setRows(int(rows.size()) + 1);
  QFont bold = vsfDetail->font();
  bold.setBold(true);
  for (int r = 0; r < rows.size(); ++r) {
    const QStringList &cells = rows[r].cells;
    for (int c = 0; c < cells.size() && c < m_titles.size(); ++c)
      vsfDetail->setTextMatrix(r + 1, c, cells[c]);
    // Each row's data is written, marked or empty, so blnSubtotalRow can tell a subtotal from a
    // data row by its mark alone.
    vsfDetail->setRowData(r + 1, rows[r].subtotal ? QVariant(kSubtotalMark) : QVariant());
    if (rows[r].subtotal) vsfDetail->setCellFont(r + 1, 0, r + 1, int(m_titles.size()) - 1, bold);
  }
  vsfDetail->setCellAlignment(0, 0, 0, int(m_titles.size()) - 1, Qt::AlignCenter);
  vsfDetail->setRedraw(true);
}

// Fills the preview from the grid and prints it. The rows are shown ungrouped while Flex2Flex
// copies them, so no subtotal rows get into the copy, and then grouped again. The preview is told
// the group and count columns instead.
void frmMarcInDate::subPrintGrouped(frmPrtInDate &preview, bool show) {
  const auto column = [this](const char *title) {
    const int c = intColumnOf(m_titles, u8(title));
    return c < 0 ? int(m_titles.size()) : c;
  };
  int groupCol = intGroupColumn();
  // A plain list is grouped by its first column for the preview.
  if (groupCol < 0) groupCol = 0;
  subShowRows(-1);
  preview.Flex2Flex(*vsfDetail);
  subShowRows(groupCol);
  preview.m_iGroupOn = groupCol;
  preview.m_iCountOn1 = column("册数");
  preview.m_iCountOn2 = column("价格");
  preview.m_strTotal = lblSum->text();
  preview.lblHeader = u8("起始日期： ") + dateText(0) + u8("  截至日期： ") + dateText(1);
  if (cboWorker->currentIndex() > 0)
    preview.lblHeader += u8("  经手人： ") + cboWorker->currentText();
  preview.PrintAll(QString(), QString(), show);
}

bool frmMarcInDate::blnSubtotalRow(int row) const {
  return vsfDetail->rowData(row).toString() == kSubtotalMark;
}

// Discards the batch choice when a condition that the batch list depends on changes. setChecked
// sends no clicked signal, so chkBatch_Click is called here to hide the panel and enable the
// buttons again.
void frmMarcInDate::subConditionChanged() {
  chkBatch->setChecked(false);
  chkBatch_Click();
  m_blnBatchLoaded = false;
}

void frmMarcInDate::cboWorker_Click() {
  subConditionChanged();
  const bool all = cboWorker->currentIndex() == 0;
  if (!all && optTotal[3]->isChecked()) {
    // No option is chosen until the worker picks one; the rows shown stay.
    optTotal[3]->group()->setExclusive(false);
    optTotal[3]->setChecked(false);
    optTotal[3]->group()->setExclusive(true);
  }
  optTotal[3]->setEnabled(all);
}

void frmMarcInDate::cboLocation_Click() {
  if (cboLocation->currentIndex() == cboLocation->count() - 1 && cboLocation->count() > 1) {
    frmMultiSelectLoca chooser(this);
    chooser.strLocaList = m_strLocaList;
    chooser.strOperType = QStringLiteral("1");
    // The flag is shared, so it is cleared before the dialog opens. Otherwise an earlier OK could
    // be taken for this one. On cancel the former locations stay.
    g_blnDlgOK = false;
    chooser.exec();
    if (g_blnDlgOK) {
      m_strLocaList = g_strSelLoca;
      m_strLocaListName = g_strSelLocaName;
    }
  }
  subConditionChanged();
}

// Shows or hides the batch panel. Query and print are disabled while it is open, until cmdOk_Click
// or cmdCancel_Click closes it. Batches already loaded are reused as long as no condition has
// changed.
void frmMarcInDate::chkBatch_Click() {
  const bool on = chkBatch->isChecked();
  if (on && !m_blnBatchLoaded) subLoadMoveBatches();
  if (on) {
    subPlaceBatchPanel();
    picBatch->show();
    picBatch->raise();
  } else {
    picBatch->hide();
  }
  cmdStat->setEnabled(!on);
  cmdPrint->setEnabled(!on);
  subEnableCata();
}

// Over the grid's left part, as tall as the grid.
void frmMarcInDate::subPlaceBatchPanel() {
  const QRect g = vsfDetail->geometry();
  // A grid 600 pixels wide gives a panel of 280, and one of 200 gives 200 - 16 = 184.
  picBatch->setGeometry(g.left() + 8, g.top() + 8, std::min(280, g.width() - 16),
                        std::max(picBatch->minimumSizeHint().height(), g.height() - 16));
}

void frmMarcInDate::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (picBatch->isVisible()) subPlaceBatchPanel();
}

// Loads the batches that fit the present conditions. After a refused choice or a failed query
// m_blnBatchLoaded stays false, so the next tick of the box tries again.
void frmMarcInDate::subLoadMoveBatches() {
  AccessionChoice c;
  // The batch list reads neither the document type nor the class.
  if (!blnChoice(c)) return;
  typSelectTexts r;
  if (LIB_DB_SelectTexts(stMoveBatches(c), r) < 0) {
    LIB_ReportError();
    return;
  }
  // The first field is read only if the result has one.
  m_varMoveBatch =
      r.intFieldCount > 0 ? QStringList(r.arrText[0].begin(), r.arrText[0].end()) : QStringList();
  lstBatch->clear();
  lstBatch->addItems(m_varMoveBatch);
  m_blnBatchLoaded = true;
}

void frmMarcInDate::cmdAll_Click() {
  // At most 998 batches can be selected at once this way.
  if (lstBatch->count() < kMostBatches)
    lstBatch->selectAll();
  else
    intShowMsg(u8("I超过最大选择!"));
}

// Closes the panel but leaves the box ticked, so that blnChoice takes in the selected batches at
// the next query.
void frmMarcInDate::cmdOk_Click() {
  if (lstBatch->selectedItems().isEmpty()) {
    intShowMsg(u8("E尚未选择批次!"));
    return;
  }
  picBatch->hide();
  cmdStat->setEnabled(true);
  cmdPrint->setEnabled(true);
  subEnableCata();
}

void frmMarcInDate::cmdCancel_Click() {
  chkBatch->setChecked(false);
  chkBatch_Click();
}

// Prints the rows on screen, subtotals included. From 500 rows on it first offers a file, and any
// answer other than 1 goes on to print.
void frmMarcInDate::cmdPrint_Click() {
  const int dataRows = vsfDetail->rows() - 1;
  if (dataRows <= 0) return;
  if (dataRows >= kPaperQuestionRows) {
    if (intShowMsg(u8("Q打印") + QString::number(dataRows) +
                   u8("条记录会消耗大量纸张,是否直接输出到文件?（点击取消按钮继续打印）")) == 1) {
      orvelt::reports::subExportGridToAccess(*vsfDetail, 1, this);
      return;
    }
  }
  const int cols = vsfDetail->cols();
  // The report array gets its size here, before the loops write to it.
  orvelt::ui::subDimGridRpt(dataRows, cols);
  // Column 0 of the report array repeats one key column. With 12 grid columns that is column 9 by
  // record and column 11 by copy.
  const int keyCol = blnByRecord() ? cols - 3 : cols - 1;
  for (int r = 0; r <= dataRows; ++r) {
    // Report columns count from 1 and grid columns from 0, hence the c - 1.
    for (int c = 1; c <= cols; ++c) g_varGridRpt[size_t(r)][c] = vsfDetail->textMatrix(r, c - 1);
    if (r > 0) g_varGridRpt[size_t(r)][0] = vsfDetail->textMatrix(r, keyCol);
  }
  orvelt::ui::GridReportRequest req;
  req.m_strApp = windowTitle();
  const bool several = cboLocation->currentIndex() == cboLocation->count() - 1;
  req.lblInfo = {u8("文献资源入藏明细 "),
                 u8("起始日期： ") + dateText(0),
                 u8("截至日期： ") + dateText(1),
                 u8("文献类型:  ") + cboDocType->currentText(),
                 u8("馆藏地：") + (several ? m_strLocaListName : cboLocation->currentText()),
                 lblSum->text(),
                 QString()};
  req.modal = true;
  req.parent = this;
  orvelt::ui::openGridReport(req);
}

// Opens the records of the last list. It uses the stored condition, not the controls, which may
// have been changed since.
void frmMarcInDate::cmdCata_Click() {
  Busy busy;
  if (m_strCond.isEmpty()) return;
  // The statement is taken as plain text because it is used twice, for the hit list and with a
  // sort order appended.
  const QString records = stCondRecords(m_cond, false).literalText();
  subLoadHitList(records, 0);
  typSelectResult result;
  if (LIB_DB_SelectAtMost(records + QStringLiteral(" ORDER BY indi_acct.marc_rec_no"), result,
                          kMostRecords + 1) < 0) {
    LIB_ReportError();
    return;
  }
  if (result.lngRecordCount > kMostRecords) {
    // The wait cursor is lifted for the message and then set again, because the destructor of busy
    // will pop it once more.
    QApplication::restoreOverrideCursor();
    intShowMsg(u8("E结果集数目过多"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  if (result.lngRecordCount == 0) return;
  orvelt::ui::RecordWindowRequest req;
  req.title = u8("【MARC】书目数据");
  req.loadMode = 0;
  req.kind = 0;
  req.resultList = std::move(result);
  accessionHooks().openRecords(req);
}

}  // namespace orvelt::statistics
