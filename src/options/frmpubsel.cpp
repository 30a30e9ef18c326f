/*
 * Shows a list of publishers and hands the user's pick back through the global g_intPubSelRow.
 * intChoosePublisher zeroes that number, builds the dialog, fills its grid and runs it modally; OK
 * stores the selected grid row, and Cancel stores 0. Grid row 0 holds the headings, so the stored
 * row is also the candidate's place counted from 1. The hooks for the copy dialog and the record
 * windows lead here only once installOptionsWindows has run.
 */
#include "options/frmpubsel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "holdings/copyframes.h"
#include "options/open.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

int g_intPubSelRow = 0;

namespace {
constexpr int kCols = 4;
}

frmPubSel::frmPubSel(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmPubSel"));
  setWindowTitle(QString::fromUtf8("请选择出版社"));
  spdPubList = new orvelt::ui::OGrid;
  spdPubList->setObjectName(QStringLiteral("spdPubList"));
  spdPubList->setFamily(orvelt::ui::OGrid::Family::Spread);
  spdPubList->setCols(kCols + 1);
  spdPubList->setRows(1);
  spdPubList->setFixedRows(1);
  spdPubList->setFixedCols(1);
  spdPubList->setEditable(false);
  spdPubList->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdPubList->setSelectionMode(QAbstractItemView::SingleSelection);
  const char *const heads[] = {"", "出版社", "出版地", "国家代码", "地区代码"};
  const int widths[] = {400, 3000, 1500, 1000, 1000};
  for (int c = 0; c <= kCols; ++c) {
    spdPubList->setTextMatrix(0, c, QString::fromUtf8(heads[c]));
    spdPubList->setColWidth(c, widths[c]);
  }
  subSetListFont(spdPubList);
  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(spdPubList, 1);
  all->addWidget(buttons);
  setFixedSize(520, 260);
  connect(cmdOK, &QPushButton::clicked, this, &frmPubSel::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmPubSel::cmdCancel_Click);
}

// A candidate with fewer than four values gets blank cells for the rest, so a row of two strings
// leaves the last two columns empty; values past the fourth are ignored.
void frmPubSel::setCandidates(const QVector<QStringList> &rows) {
  spdPubList->setRows(int(rows.size()) + 1);
  for (int r = 0; r < rows.size(); ++r) {
    spdPubList->setTextMatrix(r + 1, 0, QString::number(r + 1));
    for (int c = 0; c < kCols; ++c)
      spdPubList->setTextMatrix(r + 1, c + 1, c < rows[r].size() ? rows[r][c] : QString());
  }
  spdPubList->clearSelection();
}

void frmPubSel::cmdOK_Click() {
  const QList<int> chosen = spdPubList->selectedRows();
  int row = 0;
  // Takes the first selected row below the headings. With nothing selected row stays 0 and the
  // dialog still closes, so the caller gets the same answer as after Cancel.
  for (int r : chosen)
    if (r >= 1 && r < spdPubList->rows()) {
      row = r;
      break;
    }
  g_intPubSelRow = row;
  accept();
}

void frmPubSel::cmdCancel_Click() {
  g_intPubSelRow = 0;
  // Qualified on purpose: a plain reject() would reach the override below, which calls this method
  // again, without end.
  QDialog::reject();
}

void frmPubSel::reject() {
  cmdCancel_Click();
}

namespace orvelt::options {

int intChoosePublisher(QWidget *parent, const QVector<QStringList> &rows) {
  g_intPubSelRow = 0;
  frmPubSel dialog(parent);
  dialog.setCandidates(rows);
  subCenterForm(&dialog, false);
  dialog.exec();
  return g_intPubSelRow;
}

void installOptionsWindows() {
  holdings::copyDialogHooks().openInheritOptions = openInheritOptions;
  recordwindow::recordWindowHooks().derivedWindows.choosePublisher =
      [](frmMarcBrowse &window, const QVector<QStringList> &rows) {
        return intChoosePublisher(&window, rows);
      };
}

}  // namespace orvelt::options
