/*
 * Lets the user pick one of a list of table names and returns its row, or -1. One dialog is kept
 * and refilled between calls: OK and Cancel only hide it, while closing its window also schedules
 * its deletion, which clears the kept pointer. blnCancel carries the outcome back to
 * intChooseTable.
 */
#include "common/ui/frmcatamarctablelist.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"

frmCataMarcTableList::frmCataMarcTableList(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCataMarcTableList"));
  setWindowTitle(QStringLiteral("征订数据转入"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  lstTables = new QListWidget(this);
  lstTables->setObjectName(QStringLiteral("lstTables"));
  cmdOK = new QPushButton(QStringLiteral("确认(&O)"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lstTables, 1);
  layout->addWidget(buttons);
  resize(300, 240);

  connect(cmdOK, &QPushButton::clicked, this, [this] {
    // The dialog is reused, so an earlier cancel may have left this true.
    blnCancel = false;
    accept();
  });
  connect(lstTables, &QListWidget::itemDoubleClicked, this, [this] {
    blnCancel = false;
    accept();
  });
  connect(cmdCancel, &QPushButton::clicked, this, &frmCataMarcTableList::reject);

  // Form_Load: the list empty, nothing cancelled.
  lstTables->clear();
  blnCancel = false;
}

void frmCataMarcTableList::reject() {
  blnCancel = true;
  QDialog::reject();
}

void frmCataMarcTableList::closeEvent(QCloseEvent *event) {
  blnCancel = true;
  QDialog::closeEvent(event);
  deleteLater();
}

namespace orvelt::ui {
namespace {
QPointer<frmCataMarcTableList> &kept() {
  static QPointer<frmCataMarcTableList> chooser;
  return chooser;
}
}  // namespace

frmCataMarcTableList *loadedTableChooser() {
  return kept().data();
}

int intChooseTable(const QStringList &names, QWidget *parent) {
  if (!kept()) kept() = new frmCataMarcTableList(parent);
  frmCataMarcTableList *d = kept();
  d->lstTables->clear();
  d->lstTables->addItems(names);
  if (!names.isEmpty()) d->lstTables->setCurrentRow(0);
  subCenterForm(d);
  d->exec();
  // The kept pointer is tested before d is used, since the dialog may have been destroyed while
  // exec ran.
  if (!kept() || d->blnCancel) return -1;
  const int row = d->lstTables->currentRow();
  // A row can be current without being selected, and that counts as no choice. The row test comes
  // first because currentItem is null at -1.
  return row < 0 || !d->lstTables->currentItem()->isSelected() ? -1 : row;
}

}  // namespace orvelt::ui
