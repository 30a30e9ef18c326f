/*
 * Shows conversion rules as a modal check list and returns which were ticked. chooseAutoFields
 * controls the flow: it drops a remembered window that no longer fits, creates and fills one if
 * needed, runs it and reads the ticks. The buttons merely end the modal loop with accept or
 * reject. Because the window is hidden and not deleted afterwards, its check states are the memory
 * between two calls.
 */
#include "aids/frmautofield.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"

frmAutoField::frmAutoField(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmAutoField"));
  setModal(true);
  lstAutoField = new QListWidget(this);
  lstAutoField->setObjectName(QStringLiteral("lstAutoField"));
  lstAutoField->setMinimumSize(320, 220);
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(true);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(lstAutoField);
  all->addWidget(buttons);

  connect(cmdOK, &QPushButton::clicked, this, &frmAutoField::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAutoField::cmdCancel_Click);

  setWindowTitle(QString::fromUtf8("字段自动转换模板"));
  cmdOK->setText(QString::fromUtf8("确定(&O)"));
  cmdCancel->setText(QString::fromUtf8("取消(&C)"));
}

void frmAutoField::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Done at each showing, not once in the constructor, because the same window is shown
  // repeatedly.
  subCenterForm(this);
}

void frmAutoField::subFillList(const QStringList &items) {
  lstAutoField->clear();
  for (const QString &text : items) {
    auto *item = new QListWidgetItem(text, lstAutoField);
    // Without the user-checkable flag the boxes would appear but could not be ticked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  if (lstAutoField->count() > 0) lstAutoField->setCurrentRow(0);
}

QStringList frmAutoField::arrItems() const {
  QStringList out;
  for (int i = 0; i < lstAutoField->count(); ++i) out << lstAutoField->item(i)->text();
  return out;
}

QVector<bool> frmAutoField::arrTicks() const {
  // Entry i belongs to list row i, so the caller can pair the answer with its rules by index.
  QVector<bool> out;
  for (int i = 0; i < lstAutoField->count(); ++i)
    out << (lstAutoField->item(i)->checkState() == Qt::Checked);
  return out;
}

void frmAutoField::cmdOK_Click() {
  accept();
}

void frmAutoField::cmdCancel_Click() {
  reject();
}

namespace orvelt::aids {

namespace {
QPointer<frmAutoField> &theWindow() {
  // A QPointer becomes null when the window is deleted, whoever deletes it, so the tests in
  // chooseAutoFields never see a dangling pointer.
  static QPointer<frmAutoField> one;
  return one;
}
}  // namespace

frmAutoField *autoFieldWindow() {
  return theWindow();
}

std::optional<QVector<bool>> chooseAutoFields(QWidget *parent, int iMarcType,
                                              const QStringList &items) {
  QPointer<frmAutoField> &w = theWindow();
  // Another format unloads the window: its ticks go with it. So do other
  // rules for the same format (the rule file read again), which would
  // otherwise pair old ticks with new rules.
  if (w && (w->iMarcType != iMarcType || w->arrItems() != items)) delete w.data();
  // Also true right after the delete above, which has cleared the pointer.
  if (!w) {
    // Owned by nobody: it outlives the record windows that open it.
    w = new frmAutoField;
    (void)parent;
  }
  // Only an empty list is filled. A window that was kept has its rows already, and filling it
  // again would clear the ticks.
  if (w->lstAutoField->count() == 0) {
    w->iMarcType = short(iMarcType);
    w->subFillList(items);
  }
  const int answer = w->exec();
  // exec runs its own event loop, in which the window may be destroyed; the pointer has to be
  // tested before it is used again.
  if (!w) return std::nullopt;
  w->hide();
  // Cancel gives nullopt, whereas OK with nothing ticked gives a vector of false values, so the
  // caller can tell the two apart.
  if (answer != QDialog::Accepted) return std::nullopt;
  return w->arrTicks();
}

}  // namespace orvelt::aids
