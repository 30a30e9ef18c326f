#include "reports/frmexportunopened.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "marc/marcidxparam.h"
#include "platform/ui/twips.h"
#include "reports/basexport.h"

namespace orvelt::reports {

namespace {

void fixedDialog(QDialog *d, const QString &caption) {
  d->setWindowTitle(caption);
  d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
  d->setModal(true);
}

QHBoxLayout *buttons(QPushButton *&ok, QPushButton *&cancel, QWidget *parent) {
  ok = new QPushButton(u8("确定(&O)"), parent);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  cancel = new QPushButton(u8("取消(&C)"), parent);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace

// ---------------------------------------------------------------------------

frmExp2File::frmExp2File(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExp2File"));
  fixedDialog(this, u8("保存到"));
  auto *v = new QVBoxLayout(this);
  const char *captions[] = {"新建工作簿", "现存工作簿", "文本文件"};
  for (int i = 0; i < 3; ++i) {
    optFile[i] = new QRadioButton(u8(captions[i]), this);
    optFile[i]->setObjectName(QStringLiteral("optFile%1").arg(i));
    v->addWidget(optFile[i]);
  }
  optFile[0]->setChecked(true);
  v->addLayout(buttons(cmdOK, cmdCancel, this));
  connect(cmdOK, &QPushButton::clicked, this, &frmExp2File::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  subCenterForm(this);
}

void frmExp2File::cmdOK_Click() {
  ui::FileDialogRequest request;
  request.save = true;
  request.confirmOverwrite = false;
  if (optFile[2]->isChecked()) {
    request.title = u8("保存结果集到文本文件");
    request.filter = u8("文本文件(*.txt)|*.txt");
    request.defaultSuffix = QStringLiteral("txt");
    const QString name = ui::runFileDialog(this, request).fileName;
    if (name.isEmpty()) return;
    if (QFileInfo::exists(name) && intShowMsg(QStringLiteral("WCF011")) != 1) return;
    g_strExpFile = name;
    accept();
    return;
  }
  request.title = u8("保存结果集");
  request.filter = u8("Excel工作簿(*.xlsx)|*.xlsx");
  request.defaultSuffix = QStringLiteral("xlsx");
  const QString name = ui::runFileDialog(this, request).fileName.trimmed();
  if (name.isEmpty()) return;
  const bool isNew = optFile[0]->isChecked();
  if (isNew && QFileInfo::exists(name)) {
    intShowMsg(u8("E文件 %1 已经存在，不能新建。").arg(name));
    reject();
    return;
  }
  // The new workbook is written with its first table.
  expBook() = ExportBook{};
  expBook().isNew = isNew;
  g_strExpFile = name;
  accept();
}

// ---------------------------------------------------------------------------

frmExpTable::frmExpTable(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExpTable"));
  fixedDialog(this, u8("导出到"));
  auto *v = new QVBoxLayout(this);
  Frame1 = new QGroupBox(this);
  auto *f = new QVBoxLayout(Frame1);
  auto *opts = new QHBoxLayout;
  optTable[0] = new QRadioButton(u8("新建表"), Frame1);
  optTable[1] = new QRadioButton(u8("现有表"), Frame1);
  for (int i = 0; i < 2; ++i) {
    optTable[i]->setObjectName(QStringLiteral("optTable%1").arg(i));
    opts->addWidget(optTable[i]);
    connect(optTable[i], &QRadioButton::clicked, this, [this, i] { optTable_Click(i); });
  }
  f->addLayout(opts);
  auto *row = new QHBoxLayout;
  Label1 = new QLabel(u8("表名"), Frame1);
  txtTable = new QLineEdit(Frame1);
  txtTable->setObjectName(QStringLiteral("txtTable"));
  row->addWidget(Label1);
  row->addWidget(txtTable, 1);
  f->addLayout(row);
  v->addWidget(Frame1);
  v->addLayout(buttons(cmdOK, cmdCancel, this));
  lstTable = new QListWidget(this);
  lstTable->setObjectName(QStringLiteral("lstTable"));
  lstTable->setFlow(QListView::TopToBottom);
  lstTable->setWrapping(true);
  v->addWidget(lstTable, 1);
  cmdOK->setEnabled(false);
  setFixedWidth(ui::twipsToPixels(4800));
  connect(cmdOK, &QPushButton::clicked, this, &frmExpTable::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lstTable, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    txtTable->setText(item->text());
    cmdOK->setEnabled(true);
  });
  connect(txtTable, &QLineEdit::textChanged, this,
          [this](const QString &t) { cmdOK->setEnabled(!t.trimmed().isEmpty()); });
}

bool frmExpTable::Form_Load() {
  lstTable->clear();
  if (mode == 1) {
    QString why;
    if (!blnLoadExpBook(&why)) {
      if (!why.isEmpty()) LIB_WriteLogFile(QStringLiteral("frmExpTable"), why);
      return false;
    }
    lstTable->addItems(expBook().book.sheetNames(true));
    optTable[1]->setEnabled(true);
    optTable[1]->setChecked(true);
    optTable_Click(1);
  } else {
    optTable[0]->setChecked(true);
    optTable[1]->setEnabled(false);
    optTable_Click(0);
  }
  subCenterForm(this);
  return true;
}

void frmExpTable::optTable_Click(int index) {
  if (index == 1 && lstTable->count() == 0) {
    optTable[1]->setEnabled(false);
    optTable[0]->setChecked(true);
    index = 0;
  }
  txtTable->clear();
  txtTable->setReadOnly(index == 1);
  lstTable->setVisible(index == 1);
  setFixedHeight(ui::twipsToPixels(index == 1 ? 3015 : 1600));
  cmdOK->setEnabled(false);
}

void frmExpTable::cmdOK_Click() {
  const QString name = txtTable->text().trimmed().toUpper();
  if (name.isEmpty()) return;
  if (optTable[0]->isChecked()) {
    ExportBook &b = expBook();
    QString why;
    if (!b.book.addTable(name, expFieldNames(), &why)) {
      intShowMsg(u'E' + why);
      return;
    }
    // The table exists when the dialog closes: the workbook is written.
    if (!b.book.save(g_strExpFile, &why)) {
      intShowMsg(u'E' + why);
      reject();
      return;
    }
    b.isNew = false;
    b.loaded = true;
  }
  g_strExpTable = name;
  accept();
}

// ---------------------------------------------------------------------------

namespace {

enum { ColName, ColItem, ColDisplay, ColSub1, ColSub2 };

QComboBox *combo(QTableWidget *t, int row, int col) {
  return qobject_cast<QComboBox *>(t->cellWidget(row, col));
}

}  // namespace

frmExportField::frmExportField(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExportField"));
  setWindowTitle(u8("导出"));
  setModal(true);
  auto *v = new QVBoxLayout(this);
  tbStandard = new QToolBar(this);
  tbNew = tbStandard->addAction(u8("新增"));
  tbDelete = tbStandard->addAction(u8("删除"));
  tbUp = tbStandard->addAction(u8("上移"));
  tbDown = tbStandard->addAction(u8("下移"));
  tbNew->setObjectName(QStringLiteral("New"));
  tbDelete->setObjectName(QStringLiteral("Delete"));
  tbUp->setObjectName(QStringLiteral("Up"));
  tbDown->setObjectName(QStringLiteral("Down"));
  v->addWidget(tbStandard);
  spdExp = new QTableWidget(0, 5, this);
  spdExp->setObjectName(QStringLiteral("spdExp"));
  spdExp->setHorizontalHeaderLabels(
      {u8("名称"), u8("导出项"), u8("显示项"), u8("子字段1"), u8("子字段2")});
  spdExp->horizontalHeader()->setStretchLastSection(true);
  v->addWidget(spdExp, 1);
  v->addLayout(buttons(cmdOK, cmdCancel, this));
  resize(ui::twipsToPixels(7200), ui::twipsToPixels(4800));
  connect(tbNew, &QAction::triggered, this, &frmExportField::tbNew_Click);
  connect(tbDelete, &QAction::triggered, this, &frmExportField::tbDelete_Click);
  connect(tbUp, &QAction::triggered, this, &frmExportField::tbUp_Click);
  connect(tbDown, &QAction::triggered, this, &frmExportField::tbDown_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmExportField::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmExportField::fillRow(int row, const QString &name, int item) {
  spdExp->setItem(row, ColName, new QTableWidgetItem(name));
  auto *items = new QComboBox(spdExp);
  items->addItem(u8("MARC信息"));
  for (long k = 0; k < g_lngExpItemCount && k < kExpFieldSlots; ++k)
    items->addItem(g_arrExpItem[size_t(k)].strName);
  items->setCurrentIndex(item);
  auto *display = new QComboBox(spdExp);
  display->addItem(u8("自定义"));
  const QVector<typIdxGroup> &groups = g_arrDisplayItem[0];
  for (int i = 0; i < g_intIdxGroupMax && i < groups.size(); ++i)
    if (!groups[i].strName.isEmpty()) display->addItem(groups[i].strName);
  spdExp->setCellWidget(row, ColItem, items);
  spdExp->setCellWidget(row, ColDisplay, display);
  spdExp->setItem(row, ColSub1, new QTableWidgetItem);
  spdExp->setItem(row, ColSub2, new QTableWidgetItem);
  // The row is found again at each change: rows move.
  connect(items, &QComboBox::currentIndexChanged, this, [this, items] {
    for (int r = 0; r < spdExp->rowCount(); ++r)
      if (combo(spdExp, r, ColItem) == items) applyRowLocks(r);
  });
  connect(display, &QComboBox::currentIndexChanged, this, [this, display] {
    for (int r = 0; r < spdExp->rowCount(); ++r)
      if (combo(spdExp, r, ColDisplay) == display) applyRowLocks(r);
  });
  applyRowLocks(row);
}

void frmExportField::applyRowLocks(int row) {
  QComboBox *items = combo(spdExp, row, ColItem);
  QComboBox *display = combo(spdExp, row, ColDisplay);
  if (!items || !display) return;
  const bool named = items->currentIndex() > 0;
  const bool subfields = !named && display->currentIndex() == 0;
  display->setEnabled(!named);
  for (int c : {ColSub1, ColSub2}) {
    QTableWidgetItem *it = spdExp->item(row, c);
    if (!it) continue;
    it->setFlags(subfields ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                           : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    // A cell that does not apply can be neither edited nor read.
    it->setForeground(subfields ? Qt::black : Qt::white);
  }
}

void frmExportField::Form_Load() {
  spdExp->setRowCount(0);
  const int n = int(qMin<long>(g_lngExpItemCount, kExpFieldSlots));
  spdExp->setRowCount(n);
  for (int r = 0; r < n; ++r) fillRow(r, g_arrExpItem[size_t(r)].strName, r + 1);
  subCenterForm(this);
}

void frmExportField::tbNew_Click() {
  if (spdExp->rowCount() >= kExpFieldSlots) {
    intShowMsg(u8("E导出的列最多%1个。").arg(kExpFieldSlots));
    return;
  }
  const int at = qMax(0, spdExp->currentRow());
  spdExp->insertRow(at);
  fillRow(at, QString(), 0);
  spdExp->setCurrentCell(at, ColName);
}

void frmExportField::tbDelete_Click() {
  if (spdExp->rowCount() == 0 || spdExp->currentRow() < 0) return;
  spdExp->removeRow(spdExp->currentRow());
}

void frmExportField::swapRows(int a, int b) {
  struct State {
    QString name, sub1, sub2;
    int item, display;
  };
  const auto take = [this](int r) {
    return State{spdExp->item(r, ColName)->text(), spdExp->item(r, ColSub1)->text(),
                 spdExp->item(r, ColSub2)->text(), combo(spdExp, r, ColItem)->currentIndex(),
                 combo(spdExp, r, ColDisplay)->currentIndex()};
  };
  const auto put = [this](int r, const State &s) {
    spdExp->item(r, ColName)->setText(s.name);
    combo(spdExp, r, ColItem)->setCurrentIndex(s.item);
    combo(spdExp, r, ColDisplay)->setCurrentIndex(s.display);
    spdExp->item(r, ColSub1)->setText(s.sub1);
    spdExp->item(r, ColSub2)->setText(s.sub2);
    applyRowLocks(r);
  };
  const State sa = take(a), sb = take(b);
  put(a, sb);
  put(b, sa);
}

void frmExportField::tbUp_Click() {
  const int r = spdExp->currentRow();
  if (r <= 0) return;
  swapRows(r, r - 1);
  spdExp->setCurrentCell(r - 1, spdExp->currentColumn());
}

void frmExportField::tbDown_Click() {
  const int r = spdExp->currentRow();
  if (r < 0 || r + 1 >= spdExp->rowCount()) return;
  swapRows(r, r + 1);
  spdExp->setCurrentCell(r + 1, spdExp->currentColumn());
}

void frmExportField::cmdOK_Click() {
  const int rows = spdExp->rowCount();
  for (int r = 0; r < rows; ++r) {
    typExpField &f = g_arrExpField[size_t(r)];
    const int item = combo(spdExp, r, ColItem)->currentIndex();
    const int display = combo(spdExp, r, ColDisplay)->currentIndex();
    f.strName = spdExp->item(r, ColName)->text().trimmed().toUpper();
    f.intIndex = item > 0 ? g_arrExpItem[size_t(item - 1)].intCode : 0;
    f.intItem = item > 0 ? 0 : display;
    f.strSub1.clear();
    f.strSub2.clear();
    if (item == 0 && display == 0) {
      const QString a = spdExp->item(r, ColSub1)->text(), b = spdExp->item(r, ColSub2)->text();
      if (a.size() != 4 || b.size() != 4) {
        intShowMsg(u8("E输入的不是正确的MARC子字段"));
        return;
      }
      f.strSub1 = a;
      f.strSub2 = b;
    }
  }
  g_lngExpFieldCount = rows;
  accept();
}

}  // namespace orvelt::reports
