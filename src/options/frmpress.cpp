/*
 * Lists the publishers in a grid over one in-memory result, m_varPress, and passes deletions to
 * the repository and additions and changes to the edit dialog. Grid row n stands for record n - 1;
 * row 0 is the header, and m_intCurRow 0 means that no row is current. A load replaces the result
 * whole and only defers the rows, which the row writer later fills from m_varPress. After the edit
 * dialog closes or a delete succeeds, the list is loaded again instead of being patched.
 * m_blnSearchFlag decides whether a search starts at the top or goes on below the current row.
 */
#include "options/frmpress.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/bringforward.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"
#include "options/core/pressrepository.h"
#include "options/frmpressedit.h"
#include "options/open.h"

using orvelt::ui::namedButton;

using namespace orvelt::options;

namespace {

// Entry c belongs to column c of m_varPress.arrText and heads grid column c + 1, because grid
// column 0 holds the row numbers. kWidths follows the same order.
const char *const kHeads[kPressColumnCount] = {
    "代码", "名称",   "出版地",   "邮编",     "电话",     "传真",     "FTP",
    "URL",  "E-MAIL", "联系地址", "注册日期", "国别代码", "地区代码", "说明"};
const int kWidths[kPressColumnCount] = {1000, 2800, 1200, 800,  1200, 1200, 1500,
                                        1500, 1500, 2000, 1100, 900,  900,  2000};

// One hook for all windows, created on first use. An empty function tests false, so
// subShowEditDialog then skips it.
std::function<void(frmPressEdit &)> &editDialogHook() {
  static std::function<void(frmPressEdit &)> hook;
  return hook;
}

}  // namespace

frmPress::frmPress(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPress"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(QString::fromUtf8("出版商代码管理"));

  fraSearch = new QGroupBox(QString::fromUtf8("检索定位"));
  fraSearch->setObjectName(QStringLiteral("fraSearch"));
  cmbSearch = new QComboBox;
  cmbSearch->setObjectName(QStringLiteral("cmbSearch"));
  cmbSearch->addItems({QString::fromUtf8("出版商代码"), QString::fromUtf8("出版商名称")});
  txtInputCode = new QLineEdit;
  txtInputCode->setObjectName(QStringLiteral("txtInputCode"));
  txtInputCode->setMaxLength(30);
  cmdSearch = namedButton("cmdSearch", u8("检索(&S)"));
  cmdSearch->setDefault(true);
  auto *search = new QHBoxLayout(fraSearch);
  search->addWidget(cmbSearch);
  search->addWidget(txtInputCode, 1);
  search->addWidget(cmdSearch);

  spdPress = new orvelt::ui::OGrid;
  spdPress->setObjectName(QStringLiteral("spdPress"));
  spdPress->setFamily(orvelt::ui::OGrid::Family::Spread);
  spdPress->setCols(kPressColumnCount + 1);
  spdPress->setRows(1);
  spdPress->setFixedRows(1);
  spdPress->setFixedCols(1);
  spdPress->setEditable(false);
  spdPress->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdPress->setSelectionMode(QAbstractItemView::SingleSelection);
  spdPress->setColWidth(0, 500);
  for (int c = 0; c < kPressColumnCount; ++c) {
    spdPress->setTextMatrix(0, c + 1, QString::fromUtf8(kHeads[c]));
    spdPress->setColWidth(c + 1, kWidths[c]);
  }
  subSetListFont(spdPress);
  // Rows are written when first shown or read: a long table fills at once.
  spdPress->gridModel()->setRowWriter([this](int row, int record) {
    // The record is the number given to deferRow, checked against the result as it is now, not as
    // it was when the row was deferred.
    if (record < 0 || record >= m_varPress.lngRecordCount) return;
    orvelt::ui::OGridModel *m = spdPress->gridModel();
    m->setText(row, 0, QString::number(row));
    for (int c = 0; c < kPressColumnCount; ++c)
      m->setText(row, c + 1, m_varPress.arrText[c][record]);
  });
  // Both the grid and its viewport are watched because eventFilter tests for either as the
  // receiver of a key.
  spdPress->installEventFilter(this);
  spdPress->viewport()->installEventFilter(this);

  cmdPrint = namedButton("cmdPrint", u8("打印(&P)"));
  cmdNew = namedButton("cmdNew", u8("新增(&N)"));
  cmdDelete = namedButton("cmdDelete", u8("删除(&D)"));
  cmdEdit = namedButton("cmdEdit", u8("修改(&M)"));
  cmdExit = namedButton("cmdExit", u8("退出(&X)"));
  // Printing the list is not offered.
  cmdPrint->setEnabled(false);
  auto *commands = new QHBoxLayout;
  commands->addStretch();
  for (QPushButton *b : {cmdPrint, cmdNew, cmdDelete, cmdEdit, cmdExit}) commands->addWidget(b);
  auto *all = new QVBoxLayout(this);
  all->addWidget(fraSearch);
  all->addWidget(spdPress, 1);
  all->addLayout(commands);
  resize(720, 440);

  connect(txtInputCode, &QLineEdit::returnPressed, this, &frmPress::cmdSearch_Click);
  // A new text or another search field makes the next search start at the first record again.
  connect(txtInputCode, &QLineEdit::textChanged, this, [this] { m_blnSearchFlag = true; });
  connect(cmbSearch, &QComboBox::activated, this, [this] { m_blnSearchFlag = true; });
  connect(cmdSearch, &QPushButton::clicked, this, &frmPress::cmdSearch_Click);
  connect(cmdNew, &QPushButton::clicked, this, &frmPress::cmdNew_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &frmPress::cmdDelete_Click);
  connect(cmdEdit, &QPushButton::clicked, this, &frmPress::cmdEdit_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmPress::cmdExit_Click);
  connect(spdPress, &orvelt::ui::OGrid::cellClicked, this, &frmPress::spdPress_Click);
  spdPress->setCornerSelectsAll(false);
  connect(spdPress, &orvelt::ui::OGrid::fixedCellClicked, this, [this](int row, int col) {
    if (row == 0)
      spdPress_HeaderClick(col);
    else
      spdPress_Click(row, col);  // the row header selects its row
  });
  // A search that goes on does not clear the flag after its jump. If that jump set the flag, the
  // following search would go back to the top and find the first hit again.
  connect(spdPress, &orvelt::ui::OGrid::cellLeft, this, [this] {
    if (!m_blnMoving) m_blnSearchFlag = true;
  });
}

// The row writer captures this and reads m_varPress. The members are destroyed before the base
// class deletes the child grid, so the writer must go first.
frmPress::~frmPress() {
  spdPress->gridModel()->dropRowWriter();
}

void frmPress::setEditDialogHook(std::function<void(frmPressEdit &)> hook) {
  editDialogHook() = std::move(hook);
}

bool frmPress::eventFilter(QObject *watched, QEvent *event) {
  // Keys in the list do nothing; Tab still leaves it.
  if ((watched == spdPress || watched == spdPress->viewport()) &&
      event->type() == QEvent::KeyPress) {
    // The event type was tested above, so the cast holds. Swallowing the arrow keys leaves clicks
    // and subMakeCurrent as the ways to move m_intCurRow.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool frmPress::Form_Load() {
  return subLoadList();
}

// Reads into a local result first, so a failed load leaves m_varPress and the shown rows as they
// were. On success row 1 becomes current, or none if the table is empty.
bool frmPress::subLoadList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  subCenterForm(this, false);
  cmbSearch->setCurrentIndex(0);
  typSelectTexts rows;
  const int ret = intLoadPressList(rows);
  QApplication::restoreOverrideCursor();
  m_blnSearchFlag = false;
  if (ret < 0) {
    LIB_ReportError();
    QPointer<frmPress> self(this);
    // The unload waits for the event loop, so that the callers can still return through a living
    // window. With this as context, the timer is dropped if the window goes earlier.
    QTimer::singleShot(0, this, [self] {
      QPointer<QWidget> w(self.data());
      if (w) subUnloadForm(w);
    });
    return false;
  }
  m_varPress = std::move(rows);
  subShowRows();
  subMakeCurrent(m_varPress.lngRecordCount > 0 ? 1 : 0);
  // subShowRows changes the row count while m_blnMoving is off, so a cellLeft signal from there
  // could have set the flag.
  m_blnSearchFlag = false;
  return true;
}

// Needs m_varPress in place already, since the writer reads from it. Three records give four grid
// rows, with row 3 deferred to record 2. Going down to the header row first discards the old rows.
void frmPress::subShowRows() {
  orvelt::ui::OGridModel *m = spdPress->gridModel();
  m->setBatch(true);
  spdPress->setRows(1);
  spdPress->setRows(m_varPress.lngRecordCount + 1);
  for (int r = 0; r < m_varPress.lngRecordCount; ++r) m->deferRow(r + 1, r);
  m->setBatch(false);
}

// Any row outside 1 to the record count, 0 included, clears the selection and disables the delete
// and edit buttons.
void frmPress::subMakeCurrent(int row) {
  m_blnMoving = true;
  if (row >= 1 && row <= m_varPress.lngRecordCount) {
    spdPress->setCurrentCell(row, 1);
    spdPress->selectRange(row, 1, row, kPressColumnCount);
    m_intCurRow = row;
  } else {
    spdPress->clearSelection();
    m_intCurRow = 0;
  }
  m_blnMoving = false;
  subRefreshButtons();
}

// While no row is current, there is no row to delete or change.
void frmPress::subRefreshButtons() {
  const bool any = m_intCurRow >= 1 && m_intCurRow <= m_varPress.lngRecordCount;
  cmdDelete->setEnabled(any);
  cmdEdit->setEnabled(any);
}

void frmPress::spdPress_Click(int row, int) {
  if (row < 1 || row > m_varPress.lngRecordCount) return;
  m_intCurRow = row;
  subRefreshButtons();
}

// Only the first three data columns sort: grid column 1 is record column 0. The sort reorders
// m_varPress itself, so row n still shows record n - 1. The current row is dropped after a click
// on any header, as its number may now stand for another publisher.
void frmPress::spdPress_HeaderClick(int col) {
  if (col >= 1 && col <= 3) {
    subSortPressRows(m_varPress, col - 1);
    // The same rows in another order: each is written again from its
    // record when next shown or read, without a reset of the whole list.
    orvelt::ui::OGridModel *m = spdPress->gridModel();
    for (int r = 0; r < m_varPress.lngRecordCount; ++r) m->deferRow(r + 1, r);
    spdPress->viewport()->update();
  }
  subMakeCurrent(0);
}

void frmPress::cmdSearch_Click() {
  // Trimming serves only the test for empty input; the search gets the text as typed.
  const QString text = txtInputCode->text();
  if (text.trimmed().isEmpty()) {
    intShowMsg(QStringLiteral("ESC901"));
    txtInputCode->setFocus();
    return;
  }
  const int field = cmbSearch->currentIndex() == 0 ? PressCode : PressName;
  if (m_blnSearchFlag) {
    // A miss here leaves the flag set, so the next attempt also starts at record 0.
    const int found = intFindPressRow(m_varPress, field, text, 0);
    if (found < 0) {
      intShowMsg(QStringLiteral("ESC108"));
      txtInputCode->setFocus();
      return;
    }
    subMakeCurrent(found + 1);
    m_blnSearchFlag = false;
    return;
  }
  // The selected row is where the last search stopped (record m_intCurRow - 1).
  const int found = intFindPressRow(m_varPress, field, text, std::max(0, m_intCurRow));
  // After a hit in record 4, row 5 is current and the next search starts at record 5. A miss keeps
  // the current row and does not wrap round to the top.
  if (found < 0) {
    intShowMsg(QStringLiteral("ESC902"));
    return;
  }
  subMakeCurrent(found + 1);
}

// Mode 2 changes the current row and mode 0 adds one. The dialog gets a pointer to m_varPress, not
// a copy, so the callers reload only after it has closed. The fields must be set before Form_Load,
// which reads them.
void frmPress::subShowEditDialog(int mode) {
  frmPressEdit dialog(this);
  dialog.s_Code_DealType = mode;
  if (mode == 2) {
    dialog.s_PressIndex = m_intCurRow;
    dialog.s_varPress = &m_varPress;
  }
  if (!dialog.Form_Load()) return;
  if (editDialogHook()) editDialogHook()(dialog);
  dialog.exec();
}

void frmPress::cmdNew_Click() {
  // The dialog runs its own event loop, in which this window may be destroyed, so self is tested
  // before the reload. The reload follows a cancelled dialog too.
  QPointer<frmPress> self(this);
  subShowEditDialog(0);
  if (self) subLoadList();
}

void frmPress::cmdEdit_Click() {
  if (m_intCurRow < 1 || m_intCurRow > m_varPress.lngRecordCount) return;
  // Kept because the reload makes row 1 current. The return is by position, not by code: after a
  // change in row 7, a reload with only 6 records leaves no row current.
  const int index = m_intCurRow;
  QPointer<frmPress> self(this);
  subShowEditDialog(2);
  if (!self || !subLoadList()) return;
  subMakeCurrent(index <= m_varPress.lngRecordCount ? index : 0);
}

void frmPress::cmdDelete_Click() {
  if (m_varPress.lngRecordCount <= 0) return;
  if (m_intCurRow < 1 || m_intCurRow > m_varPress.lngRecordCount) return;
  // Only the answer 1 goes on to delete.
  if (intShowMsg(QStringLiteral("QSC114")) != 1) return;
  const int r = m_intCurRow - 1;
  // Code and name together pick the publisher to delete. On failure the list stays as it is,
  // without a reload.
  if (intDeletePress(m_varPress.arrText[PressCode][r], m_varPress.arrText[PressName][r]) < 0)
    return;
  intShowMsg(QStringLiteral("ISC102"));
  subLoadList();
}

void frmPress::cmdExit_Click() {
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}

namespace orvelt::options {

void openPressList() {
  // Static, so it remembers the window between calls; it turns null when the window is destroyed,
  // and a new one can then be opened.
  static QPointer<frmPress> open;
  ui::openOneChild(open, [](frmPress *w) {
    ui::showChildWindow(w);
    // The result can be ignored, because a failed load reports the error and queues the closing
    // itself.
    w->Form_Load();
  });
}

}  // namespace orvelt::options
