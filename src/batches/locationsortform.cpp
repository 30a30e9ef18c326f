/*
 * Builds the window that edits a used and an unused location list, and carries each click through
 * to them. An edit copies the list widgets into OrderList values, lets a move function change the
 * copies, and writes them back only if that function returns true. The widgets are thus the one
 * store of the current order, and nothing reaches intSave before OK. Filling the lists is silent,
 * so the edit handlers set the buttons themselves. Loading, saving and reloading are left to the
 * derived windows' virtual functions.
 */
#include "batches/locationsortform.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"

namespace orvelt::batches {

namespace {

// Keeps the code and name beside the item's visible text, so reading a list back never has to
// parse what is displayed.
enum Role { CodeRole = Qt::UserRole + 1, NameRole };

QPushButton *pictureButton(QWidget *parent, const char *name, QStyle::StandardPixmap picture,
                           const char *toolTip) {
  auto *b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setIcon(QApplication::style()->standardIcon(picture));
  b->setToolTip(QString::fromUtf8(toolTip));
  b->setAutoDefault(false);
  return b;
}

QPushButton *textButton(QWidget *parent, const char *name, const char *caption) {
  auto *b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QLatin1String(name));
  b->setAutoDefault(false);
  return b;
}

// entries and selected grow in step: index i in both describes row i. current is -1 when the list
// has no current row.
OrderList readList(const QListWidget *list) {
  OrderList out;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem *item = list->item(i);
    out.entries.push_back(
        {item->data(CodeRole).toString(), item->data(NameRole).toString(), item->text()});
    out.selected.push_back(item->isSelected());
  }
  out.current = list->currentRow();
  return out;
}

void showList(QListWidget *widget, const OrderList &list) {
  // Without the blocker, clear() and setCurrentRow() would run the click handlers on a half-filled
  // list. The price is that callers must refresh the buttons after showing a list.
  const QSignalBlocker quiet(widget);
  widget->clear();
  for (int i = 0; i < list.count(); ++i) {
    const LocaEntry &e = list.entries[i];
    auto *item = new QListWidgetItem(e.text, widget);
    // The code is what is saved; the text only shows it.
    item->setData(CodeRole, e.code);
    item->setData(NameRole, e.name);
  }
  // NoUpdate moves the current row without selecting it; the selection is restored separately
  // below. A current index outside the list is ignored.
  if (list.current >= 0 && list.current < list.count())
    widget->setCurrentRow(list.current, QItemSelectionModel::NoUpdate);
  // value(i) gives false past the end, so a list with fewer flags than entries shows the remaining
  // rows unselected.
  for (int i = 0; i < list.count(); ++i)
    if (list.selected.value(i)) widget->item(i)->setSelected(true);
}

}  // namespace

// perWorker chooses between the two layouts: extended selection with the first and last buttons,
// or single selection with the business combo box. The widgets of the other layout stay null.
LocationSortForm::LocationSortForm(const QString &name, bool perWorker, QWidget *parent)
    : QWidget(parent), m_perWorker(perWorker) {
  setObjectName(name);
  orvelt::ui::mainWindowServices().addWindow(this);

  const char *const titles[3][2] = {{"业务选择", "业务选择"},
                                    {"使用订户/馆藏地", "使用的馆藏地"},
                                    {"不使用订户/馆藏地", "不使用的馆藏地"}};
  // The three labels share one object name; the index property tells them apart.
  for (int i = 0; i < 3; ++i) {
    auto *l = new QLabel(QString::fromUtf8(titles[i][perWorker ? 1 : 0]), this);
    l->setObjectName(QStringLiteral("lblTitle"));
    l->setProperty("index", i);
    lblTitle[size_t(i)] = l;
  }
  lstUse = new QListWidget(this);
  lstUse->setObjectName(QStringLiteral("lstUse"));
  lstUnuse = new QListWidget(this);
  lstUnuse->setObjectName(QStringLiteral("lstUnuse"));
  // The mode must suit the move used in cmdAdd_Click and cmdDel_Click: selected rows for the
  // worker's window, the current row for the other.
  const auto mode = perWorker ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection;
  for (QListWidget *l : {lstUse, lstUnuse}) {
    l->setSelectionMode(mode);
    l->setUniformItemSizes(true);
  }

  cmdAdd = pictureButton(this, "cmdAdd", QStyle::SP_ArrowLeft, "置为使用");
  cmdDel = pictureButton(this, "cmdDel", QStyle::SP_ArrowRight, "置为不使用");
  cmdUp = pictureButton(this, "cmdUp", QStyle::SP_ArrowUp, "上移");
  cmdDown = pictureButton(this, "cmdDown", QStyle::SP_ArrowDown, "下移");
  auto *moves = new QVBoxLayout;
  moves->addStretch();
  if (perWorker) {
    cmdFirst = pictureButton(this, "cmdFirst", QStyle::SP_MediaSkipBackward, "移至最前");
    cmdEnd = pictureButton(this, "cmdEnd", QStyle::SP_MediaSkipForward, "移至最后");
    moves->addWidget(cmdFirst);
  }
  moves->addWidget(cmdUp);
  moves->addWidget(cmdDown);
  if (perWorker) moves->addWidget(cmdEnd);
  moves->addSpacing(12);
  moves->addWidget(cmdAdd);
  moves->addWidget(cmdDel);
  moves->addStretch();

  cmdOK = textButton(this, "cmdOK", "确认(&O)");
  cmdCancel = textButton(this, "cmdCancel", "取消(&C)");
  cmdExit = textButton(this, "cmdExit", "退出(Q)");
  auto *commands = new QHBoxLayout;
  commands->addStretch();
  for (QPushButton *b : {cmdOK, cmdCancel, cmdExit}) commands->addWidget(b);

  auto *grid = new QGridLayout;
  grid->addWidget(lblTitle[1], 0, 0);
  grid->addWidget(lblTitle[2], 0, 2);
  grid->addWidget(lstUse, 1, 0);
  grid->addLayout(moves, 1, 1);
  grid->addWidget(lstUnuse, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
  auto *all = new QVBoxLayout(this);
  auto *job = new QHBoxLayout;
  job->addWidget(lblTitle[0]);
  if (!perWorker) {
    cboJob = new QComboBox(this);
    cboJob->setObjectName(QStringLiteral("cboJob"));
    job->addWidget(cboJob);
  } else {
    lblTitle[0]->setVisible(false);
  }
  job->addStretch();
  all->addLayout(job);
  all->addLayout(grid, 1);
  all->addLayout(commands);
  resize(560, 400);

  // Both signals are needed because the selection can change while the current row stays, as with
  // Ctrl+click, and the reverse. One click may run the handler twice, which only sets the same
  // button states again.
  for (QListWidget *l : {lstUse, lstUnuse}) {
    connect(l, &QListWidget::itemSelectionChanged, this, [this, l] {
      l == lstUse ? lstUse_Click() : lstUnuse_Click();
    });
    connect(l, &QListWidget::currentRowChanged, this, [this, l] {
      l == lstUse ? lstUse_Click() : lstUnuse_Click();
    });
  }
  // A double click sends the entry to the opposite list, so the used list calls Del and the unused
  // list calls Add.
  connect(lstUse, &QListWidget::itemDoubleClicked, this, [this] { cmdDel_Click(); });
  connect(lstUnuse, &QListWidget::itemDoubleClicked, this, [this] { cmdAdd_Click(); });
  connect(cmdAdd, &QPushButton::clicked, this, &LocationSortForm::cmdAdd_Click);
  connect(cmdDel, &QPushButton::clicked, this, &LocationSortForm::cmdDel_Click);
  connect(cmdUp, &QPushButton::clicked, this, &LocationSortForm::cmdUp_Click);
  connect(cmdDown, &QPushButton::clicked, this, &LocationSortForm::cmdDown_Click);
  connect(cmdOK, &QPushButton::clicked, this, &LocationSortForm::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &LocationSortForm::cmdCancel_Click);
  connect(cmdExit, &QPushButton::clicked, this, &LocationSortForm::cmdExit_Click);
  // The caption shows (Q) without making it the button's access key; Alt+Q
  // closes as the caption promises.
  auto *exitKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Q), this);
  // Limits Alt+Q to the window holding the focus, so several open child windows do not compete for
  // the key.
  exitKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(exitKey, &QShortcut::activated, cmdExit, [this] { cmdExit->animateClick(); });
}

OrderList LocationSortForm::usedList() const {
  return readList(lstUse);
}

OrderList LocationSortForm::unusedList() const {
  return readList(lstUnuse);
}

void LocationSortForm::showUsed(const OrderList &list) {
  showList(lstUse, list);
}

void LocationSortForm::showUnused(const OrderList &list) {
  showList(lstUnuse, list);
}

// A result of -1 leaves lists and buttons untouched, any other negative one replaces the lists
// only, and zero or more also resets the buttons.
void LocationSortForm::subLoadLocationLists(int b) {
  OrderLists lists;
  const int ret = intLoadLists(b, lists);
  if (ret == -1) return;
  showUsed(lists.used);
  showUnused(lists.unused);
  // The other locations could not be read: shown as empty, the buttons
  // as they were.
  if (ret < 0) return;
  // Exit is left out so the window can still be closed. The null test covers cmdFirst and cmdEnd,
  // which exist only in the worker's window.
  for (QPushButton *p : {cmdFirst, cmdUp, cmdDown, cmdEnd, cmdAdd, cmdDel, cmdCancel, cmdOK})
    if (p) p->setEnabled(false);
}

// In the all-workers window any current entry enables all three buttons, whatever its row. The
// early return also keeps the null cmdFirst and cmdEnd from being used.
void LocationSortForm::subUsedButtons() {
  const OrderList used = usedList();
  if (!m_perWorker) {
    const bool current = used.current >= 0 && used.current < used.count();
    for (QPushButton *p : {cmdUp, cmdDown, cmdDel}) p->setEnabled(current);
    return;
  }
  const UsedButtons b = usedListButtons(used);
  cmdDel->setEnabled(b.del);
  cmdFirst->setEnabled(b.first);
  cmdUp->setEnabled(b.up);
  cmdDown->setEnabled(b.down);
  cmdEnd->setEnabled(b.last);
}

// Undoes the disabling done by a load: from the first edit on there is something to save or
// discard.
void LocationSortForm::subEdited() {
  cmdOK->setEnabled(true);
  cmdCancel->setEnabled(true);
}

void LocationSortForm::lstUse_Click() {
  subUsedButtons();
}

void LocationSortForm::lstUnuse_Click() {
  const int i = lstUnuse->currentRow();
  cmdAdd->setEnabled(i >= 0 && i < lstUnuse->count());
}

// Both lists are copies, so a refused move returns with the widgets, OK and Cancel unchanged.
void LocationSortForm::cmdAdd_Click() {
  OrderList from = unusedList(), to = usedList();
  const bool moved = m_perWorker ? blnMoveSelected(from, to) : blnMoveCurrent(from, to);
  if (!moved) return;
  showUnused(from);
  showUsed(to);
  // showUnused emits no signal, so Add is switched off by hand until the unused list is clicked
  // again.
  cmdAdd->setEnabled(false);
  subEdited();
}

void LocationSortForm::cmdDel_Click() {
  OrderList from = usedList(), to = unusedList();
  const bool moved = m_perWorker ? blnMoveSelected(from, to) : blnMoveCurrent(from, to);
  if (!moved) return;
  showUsed(from);
  showUnused(to);
  subUsedButtons();
  // Must follow subUsedButtons, which may enable Del for the entry that is now current. Del then
  // waits for a new click in the used list.
  cmdDel->setEnabled(false);
  subEdited();
}

void LocationSortForm::cmdUp_Click() {
  OrderList used = usedList();
  if (!blnMoveUp(used, true)) return;
  showUsed(used);
  // The moved entry has a new row, and showUsed did not trigger lstUse_Click, so the buttons are
  // worked out again here.
  subUsedButtons();
  subEdited();
}

void LocationSortForm::cmdDown_Click() {
  OrderList used = usedList();
  if (!blnMoveDown(used, true)) return;
  showUsed(used);
  subUsedButtons();
  subEdited();
}

void LocationSortForm::cmdOK_Click() {
  // The lists and buttons stay as they are, so a failed save can be
  // repeated.
  if (intSave(usedList().codes()) == 0) intShowMsg(QStringLiteral("ICM002"));
}

void LocationSortForm::cmdCancel_Click() {
  // Only the answer 1 discards the edits; any other keeps them.
  if (intShowMsg(QStringLiteral("WCM001")) != 1) return;
  subReloadAfterCancel();
}

void LocationSortForm::cmdExit_Click() {
  // The QPointer turns null if unloading deletes the window, and no member is touched after the
  // call.
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}

}  // namespace orvelt::batches
