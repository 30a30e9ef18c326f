/*
 * Lets a user search the hand-over documents, look at their figures and move the selected ones in
 * the direction archiving() gives. A search puts the names into m_varDocList and into grid column
 * 1 together, so grid row r stands for list entry r - 1. Figures are fetched row by row, on a
 * click or just before a move, and written into the grid; moveButtonRule reads them back from
 * there to decide whether cmdExport may be pressed. A move without a failure runs the search
 * again.
 */
#include "batches/frmexporttransfer.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "batches/core/copybatches.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "platform/ui/ogrid.h"

namespace bt = orvelt::batches;
using orvelt::ui::OGrid;

namespace {

// Heading i belongs to grid column i + 1, since column 0 is the fixed one; fillRow writes its
// figures in this order.
constexpr const char *kTitles[7] = {"交接批次", "书目种数", "编目状态", "典藏状态",
                                    "送编日期", "送典日期", "说明"};

qint64 cellNumber(const OGrid *g, int row, int col) {
  return g->textMatrix(row, col).trimmed().toLongLong();  // empty counts as 0
}

}  // namespace

frmExportTransfer::frmExportTransfer(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmExportTransfer"));
  setWindowTitle(u8("交接单整理"));
  txtChkBatchNo = new QLineEdit(this);
  txtChkBatchNo->setObjectName(QStringLiteral("txtChkBatchNo"));
  cmdSearch = new QPushButton(u8("检索(&S)"), this);
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  cmdSearch->setDefault(true);
  spdTransferDoc = new OGrid(this);
  spdTransferDoc->setObjectName(QStringLiteral("spdTransferDoc"));
  spdTransferDoc->setFamily(OGrid::Family::Spread);
  spdTransferDoc->setCols(8);
  spdTransferDoc->setRows(1);
  spdTransferDoc->setFixedRows(1);
  spdTransferDoc->setFixedCols(1);
  spdTransferDoc->setEditable(false);
  spdTransferDoc->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdTransferDoc->setSelectionMode(QAbstractItemView::ExtendedSelection);
  cmdExport = new QPushButton(this);
  cmdExport->setObjectName(QStringLiteral("cmdExport"));
  cmdExit = new QPushButton(u8("退出(&X)"), this);
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  fraLibType = new QGroupBox(u8("类型"), this);
  fraLibType->setObjectName(QStringLiteral("fraLibType"));
  optLibType[0] = new QRadioButton(u8("目前交接数据"), fraLibType);
  optLibType[1] = new QRadioButton(u8("以往交接数据"), fraLibType);
  optLibType[0]->setObjectName(QStringLiteral("optLibType_0"));
  optLibType[1]->setObjectName(QStringLiteral("optLibType_1"));
  // setChecked does not emit clicked, and the handlers are connected further down, so the
  // constructor calls optLibType_Click itself at its end to set the button's caption.
  optLibType[1]->setChecked(true);
  optLibType[0]->setEnabled(false);
  auto *fl = new QHBoxLayout(fraLibType);
  fl->addWidget(optLibType[0]);
  fl->addWidget(optLibType[1]);
  fraLibType->hide();

  auto *top = new QHBoxLayout;
  auto *lblTitle = new QLabel(u8("以往交接批次"), this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  top->addWidget(lblTitle);
  top->addWidget(txtChkBatchNo, 1);
  top->addWidget(cmdSearch);
  top->addWidget(fraLibType);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cmdExport);
  bottom->addWidget(cmdExit);
  auto *v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(spdTransferDoc, 1);
  v->addLayout(bottom);
  resize(720, 440);

  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(txtChkBatchNo, &QLineEdit::returnPressed, this, [this] { cmdSearch_Click(); });
  // The grid reports the row before the column while the handler takes the column first, hence the
  // swapped arguments.
  connect(spdTransferDoc, &OGrid::cellClicked, this,
          [this](int row, int col) { spdTransferDoc_Click(col, row); });
  connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] {
    QPointer<QWidget> me(this);
    subUnloadForm(me);
  });
  for (QRadioButton *o : optLibType)
    connect(o, &QRadioButton::clicked, this, [this] { optLibType_Click(); });
  for (int c = 1; c <= 7; ++c) spdTransferDoc->setTextMatrix(0, c, u8(kTitles[c - 1]));
  optLibType_Click();
}

void frmExportTransfer::Form_Load() {
  subCenterForm(this, false);
}

bool frmExportTransfer::archiving() const {
  return optLibType[0]->isChecked();
}

// The rows listed for one direction do not belong to the other, so the grid is cut back to its
// heading and a new search is needed.
void frmExportTransfer::optLibType_Click() {
  cmdExport->setText(archiving() ? u8("导出(&E)") : u8("导入(&I)"));
  spdTransferDoc->setRows(1);
}

void frmExportTransfer::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    cmdSearch_Click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Ascending order matters to cmdExport_Click, which treats the count of moved documents as the
// first so many rows. Row 0 is the heading and is dropped.
QList<int> frmExportTransfer::selectedRows() const {
  QList<int> rows = spdTransferDoc->selectedRows();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](int r) { return r < 1; }), rows.end());
  return rows;
}

int frmExportTransfer::cmdSearch_Click() {
  // The button goes off because the figures it was judged by vanish with the old rows; a click on
  // a row of the new list judges it again.
  cmdExport->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QStringList names;
  const int got = bt::intListArchive(
      archiving() ? bt::ArchiveDirection::Archive : bt::ArchiveDirection::Restore,
      txtChkBatchNo->text(), names);
  spdTransferDoc->setRedraw(false);
  spdTransferDoc->setRows(1);
  if (got == 0) {
    m_varDocList = names;
    spdTransferDoc->setRows(int(names.size()) + 1);
    for (int i = 0; i < names.size(); ++i) spdTransferDoc->setTextMatrix(i + 1, 1, names[i]);
  } else {
    m_varDocList.clear();
  }
  spdTransferDoc->setRedraw(true);
  QApplication::restoreOverrideCursor();
  return got;
}

// A row outside the list counts as success, as there is nothing to fetch. The cells are written
// after the query has succeeded, so a failure leaves them as they were.
bool frmExportTransfer::fillRow(int row) {
  if (row < 1 || row > m_varDocList.size()) return true;
  const QString name = m_varDocList.at(row - 1);
  bt::ArchiveStats s;
  if (bt::intArchiveStats(archiving() ? bt::ArchiveDirection::Archive
                                      : bt::ArchiveDirection::Restore,
                          name, s) != 0)
    return false;
  spdTransferDoc->setTextMatrix(row, 2, QString::number(s.titles));
  spdTransferDoc->setTextMatrix(row, 3, QString::number(s.catalogued));
  spdTransferDoc->setTextMatrix(row, 4, QString::number(s.stored));
  spdTransferDoc->setTextMatrix(row, 5, s.sendCata);
  spdTransferDoc->setTextMatrix(row, 6, s.sendStore);
  spdTransferDoc->setTextMatrix(row, 7, s.remark);
  return true;
}

void frmExportTransfer::moveButtonRule() {
  // Every selected row is counted before it is judged: a row never
  // clicked has no figures to compare.
  QVector<bt::ArchiveStats> selected;
  // An empty titles cell marks a row without figures, because a filled one holds at least "0";
  // rows already filled are not queried again. One failed query turns the button off for the whole
  // selection.
  for (int r : selectedRows()) {
    if (spdTransferDoc->textMatrix(r, 2).isEmpty() && !fillRow(r)) {
      cmdExport->setEnabled(false);
      return;
    }
    bt::ArchiveStats s;
    s.titles = cellNumber(spdTransferDoc, r, 2);
    s.stored = cellNumber(spdTransferDoc, r, 4);
    selected << s;
  }
  cmdExport->setEnabled(bt::blnArchiveMovable(selected));
}

void frmExportTransfer::spdTransferDoc_Click(int /*col*/, int row) {
  if (row < 1 || row > m_varDocList.size()) return;
  m_strDocBatch = m_varDocList.at(row - 1);
  if (!fillRow(row)) return;
  moveButtonRule();
}

void frmExportTransfer::cmdExport_Click() {
  // The names below are built from these sorted rows, so the same index means the same document in
  // both lists.
  const QList<int> rows = selectedRows();
  QStringList names;
  for (int r : rows) names << spdTransferDoc->textMatrix(r, 1);
  // The figures are made now for rows selected without a click.
  moveButtonRule();
  if (!names.isEmpty() && !cmdExport->isEnabled()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool failed = false;
  const int moved = bt::intMoveDocuments(
      archiving() ? bt::ArchiveDirection::Archive : bt::ArchiveDirection::Restore, names, &failed);
  // moved counts the documents done, so it is also the index of the first one not done: with three
  // names and moved 1 this is the second. The bounds keep it on the last name when all three went
  // through.
  if (!names.isEmpty()) m_strDocBatch = names.at(std::max(0, std::min(moved, int(names.size()) - 1)));
  QApplication::restoreOverrideCursor();
  // The model does not count the heading: with one fixed row, grid row 3 is model row 2.
  if (failed) {
    // The moved rows lose their selection; the list stays as it was.
    for (int i = 0; i < moved; ++i) spdTransferDoc->selectionModel()->select(
        spdTransferDoc->model()->index(rows[i] - spdTransferDoc->fixedRows(), 0),
        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return;
  }
  cmdSearch_Click();
}
