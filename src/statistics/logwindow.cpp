/*
 * Builds the controls of the log windows, fills their lists from the database and turns what is
 * chosen into a LogChoice. The constructor only creates controls; the fill routines are separate
 * calls because they read m_strLogHead, which the opener sets after construction. Choosing a
 * business reloads the operation types, and that ends in the virtual cboTypeDetail_Click so a
 * derived window can follow. The buttons lead to the derived go() and print(), and subPrintGrid
 * passes a result grid to the report through the global g_varGridRpt.
 */
#include "statistics/logwindow.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/translations.h"

namespace orvelt::statistics {
namespace {

// The first column of a failed list is left as it was: the rows come from
// one select result or not at all.
bool select(const DbStatement &st, typSelectResult &r) {
  // Only a negative return is a failure. Zero passes, so a query that finds nothing still lets the
  // caller put in its fixed rows.
  if (LIB_DB_Select(st, r) < 0) {
    LIB_ReportError();
    return false;
  }
  return true;
}

}  // namespace

LogWindow::LogWindow(QWidget *owner, const QString &caption, const QString &name)
    : QWidget(owner, Qt::Window), m_strCaption(caption) {
  setObjectName(name);
  setWindowTitle(caption);
  // Closing destroys the window, so it has to be created with new, and a pointer kept elsewhere
  // must be a guarded one.
  setAttribute(Qt::WA_DeleteOnClose);
  for (int i = 0; i < 2; ++i) {
    DTPicker1[i] = new QDateEdit(this);
    DTPicker1[i]->setObjectName(QStringLiteral("DTPicker1"));
    // Both pickers carry the same object name; this property tells them apart, 0 for the first day
    // and 1 for the last.
    DTPicker1[i]->setProperty("index", i);
    DTPicker1[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPicker1[i]->setCalendarPopup(true);
    DTPicker1[i]->setLocale(orvelt::ui::interfaceLocale());
    DTPicker1[i]->setDate(QDate::currentDate());
  }
  auto list = [this](const char *objName) {
    auto *c = new QComboBox(this);
    c->setObjectName(QLatin1String(objName));
    c->setEditable(false);
    return c;
  };
  cboWkr = list("cboWkr");
  cboCpt = list("cboCpt");
  cboType = list("cboType");
  cboTypeDetail = list("cboTypeDetail");
  // activated comes from the user's choice and not from setCurrentIndex, which is why the fill
  // routines call the click handlers themselves.
  connect(cboType, &QComboBox::activated, this, [this] { cboType_Click(); });
  connect(cboTypeDetail, &QComboBox::activated, this, [this] { cboTypeDetail_Click(); });

  Toolbar1 = new QToolBar(this);
  Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
  Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const std::pair<const char *, const char *> buttons[] = {
      {"查询(&S) ", "go"}, {"打印(&P) ", "print"}, {"退出(&E) ", "exit"}};
  // Runs parallel to buttons: the letter at place i is the Alt shortcut of button i. A new button
  // needs its letter here, or letters[i++] reads past the end.
  const char letters[] = {'S', 'P', 'E'};
  int i = 0;
  for (const auto &[text, key] : buttons) {
    QAction *a = Toolbar1->addAction(u8(text));
    a->setObjectName(QLatin1String(key));
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key(letters[i++])));
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    const QString k = QLatin1String(key);
    connect(a, &QAction::triggered, this, [this, k] { Toolbar1_ButtonClick(k); });
  }
}

QAction *LogWindow::toolButton(const QString &key) const {
  // The tool bar is the parent of the actions it made, so they are found by the object name set
  // from the key; an unknown key gives null.
  return Toolbar1->findChild<QAction *>(key);
}

void LogWindow::Toolbar1_ButtonClick(const QString &key) {
  // An Alt shortcut does not move the focus by itself. Taking it away here lets a picker finish a
  // typed date before go() or print() reads it.
  setFocus();
  if (key == u"go") {
    go();
  } else if (key == u"print") {
    print();
  } else if (key == u"exit") {
    QPointer<QWidget> self(this);
    subUnloadForm(self);
  }
}

void LogWindow::subFillBusinessList() {
  cboType->clear();
  cboType->addItems(businessNames());
  // Head "1" starts on row 1, while head "7" starts on row 6, since 6 and 7 are exchanged in the
  // list.
  cboType->setCurrentIndex(intBusinessRowOfHead(m_strLogHead));
  cboType_Click();
}

void LogWindow::cboType_Click() {
  // Row 0 is "[不限]" and -1 is an empty list; both load the types of every business.
  if (cboType->currentIndex() <= 0)
    subFillAllLogTypes();
  else
    subFillLogTypes(strBusinessCode(cboType->currentText()));
}

void LogWindow::subFillAllLogTypes() {
  subFillLogTypes({});
}

void LogWindow::subFillLogTypes(const QString &digit) {
  typSelectResult r;
  // The query runs before the list is cleared, so after a failure the previous types and the
  // selection stay usable.
  if (!select(stLogTypes(digit), r)) return;
  cboTypeDetail->clear();
  cboTypeDetail->addItem(u8("[不限]"));
  for (int i = 0; i < r.lngRecordCount; ++i)
    cboTypeDetail->addItem(r.text(0, i) + u' ' + r.text(1, i));
  cboTypeDetail->setCurrentIndex(0);
  cboTypeDetail_Click();
}

void LogWindow::subFillWorkerList() {
  typSelectResult r;
  const bool ok = select(stWorkerList(m_strLogHead, g_strWorkerNo), r);
  // Cleared even when the query failed, unlike the other lists; choice() then reports workerRow -1
  // and an empty text.
  cboWkr->clear();
  if (!ok) return;
  cboWkr->addItem(u8("[不限]"));
  for (int i = 0; i < r.lngRecordCount; ++i)
    cboWkr->addItem(strWorkerRow(r.text(0, i), r.text(1, i), m_blnTrimWorkerNames));
  cboWkr->addItems(channelRows());
  cboWkr->setCurrentIndex(0);
  // With a head the worker is fixed: row 1 is chosen and the list disabled, so the user cannot go
  // back to "[不限]".
  if (!m_strLogHead.isEmpty()) {
    if (cboWkr->count() > 1) cboWkr->setCurrentIndex(1);
    cboWkr->setEnabled(false);
  }
}

void LogWindow::subFillComputerList() {
  typSelectResult r;
  if (!select(stComputerList(), r)) return;
  cboCpt->clear();
  cboCpt->addItem(u8("[不限]"));
  for (int i = 0; i < r.lngRecordCount; ++i) cboCpt->addItem(r.text(0, i));
  cboCpt->setCurrentIndex(0);
}

QString LogWindow::dateText(const QDateEdit *picker) {
  // Formatted from the date value, not taken from the picker's text, so the interface locale
  // cannot change what the statements receive.
  return picker->date().toString(QStringLiteral("yyyy-MM-dd"));
}

LogChoice LogWindow::choice() const {
  // The search-only fields stay empty here; a window that searches by them has to add them to the
  // result.
  LogChoice c;
  c.fromDate = dateText(DTPicker1[0]);
  c.toDate = dateText(DTPicker1[1]);
  c.businessRow = cboType->currentIndex();
  c.businessName = cboType->currentText();
  c.typeRow = cboTypeDetail->currentIndex();
  c.typeText = cboTypeDetail->currentText();
  c.workerRow = cboWkr->currentIndex();
  c.workerText = cboWkr->currentText();
  c.computerRow = cboCpt->currentIndex();
  c.computer = cboCpt->currentText();
  return c;
}

QString LogWindow::strPeriod() const {
  return dateText(DTPicker1[0]) + u8("到") + dateText(DTPicker1[1]);
}

void LogWindow::subPrintGrid(orvelt::ui::OGrid *grid, int cols) {
  const QString period = strPeriod();
  // Row 0 is the title row, so a grid of 5 rows has 4 data rows, copied as rows 0 to 4. A grid
  // with titles alone prints nothing.
  const int dataRows = grid->rows() - 1;
  if (dataRows <= 0) return;
  // The buffer must have its size before the copy below writes into it.
  orvelt::ui::subDimGridRpt(dataRows, cols);
  for (int r = 0; r <= dataRows; ++r)
    for (int c = 1; c <= cols; ++c) g_varGridRpt[size_t(r)][c] = grid->textMatrix(r, c);
  orvelt::ui::GridReportRequest req;
  req.m_iSimplePrint = 1;
  req.m_strApp = QString();
  req.lblInfo = {m_strCaption,
                 u8("统计时期: ") + period,
                 u8("工作人员：") + cboWkr->currentText(),
                 u8("业务类型：") + cboType->currentText(),
                 u8("操作类型：") + cboTypeDetail->currentText(),
                 u8("制表人：") + varGetSysValue(4).toString(),
                 u8("制表日期：") + varGetSysValue(1).toString()};
  req.modal = true;
  req.parent = this;
  req.adjust = [](orvelt::ui::OGrid &grdOrder) {
    // An empty grid would give -1 as its last row or column, so it is skipped.
    if (grdOrder.rows() > 0 && grdOrder.cols() > 0)
      grdOrder.setCellAlignment(0, 0, grdOrder.rows() - 1, grdOrder.cols() - 1, Qt::AlignCenter);
  };
  orvelt::ui::openGridReport(req);
}

}  // namespace orvelt::statistics
