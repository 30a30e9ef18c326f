/*
 * Keeps two on-screen lists in step with the lists in printQueues(), which are the real data. Each
 * edit, whether typed, dropped, deleted or cleared, changes the queue first and then calls
 * refresh() to rebuild the widgets, so a row number in the widget is also an index into the queue.
 * Printing hands the accession numbers to the label window as a source of their own. An event
 * filter on the list catches the keys and one on its viewport catches the drags.
 */
#include "printing/frmcommonarray.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "aids/open.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/copymime.h"
#include "printing/core/printqueue.h"
#include "printing/open.h"

namespace orvelt::printing {

frmCommonArray::frmCommonArray(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCommonArray"));
  setWindowTitle(u8("系统序列"));
  auto *box = new QVBoxLayout(this);
  tabs = new QTabWidget(this);
  box->addWidget(tabs);
  auto *items = new QWidget(tabs);
  auto *v = new QVBoxLayout(items);
  lstItem = new QListWidget(items);
  lstItem->setObjectName(QStringLiteral("lstItem"));
  lstItem->installEventFilter(this);
  lstItem->setAcceptDrops(true);
  lstItem->viewport()->setAcceptDrops(true);
  // A scroll area receives drag and drop events on its viewport and key events on itself, so the
  // filter is needed on both.
  lstItem->viewport()->installEventFilter(this);
  v->addWidget(lstItem);
  auto *row = new QHBoxLayout;
  cmdPrint = new QPushButton(u8("打印"), items);
  cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
  cmdClear = new QPushButton(u8("清空"), items);
  cmdClear->setObjectName(QStringLiteral("cmdClear"));
  row->addWidget(cmdPrint);
  row->addWidget(cmdClear);
  v->addLayout(row);
  tabs->addTab(items, u8("财产"));
  lstMarc = new QListWidget(tabs);
  lstMarc->setObjectName(QStringLiteral("lstMarc"));
  tabs->addTab(lstMarc, QStringLiteral("MARC"));
  connect(cmdPrint, &QPushButton::clicked, this, &frmCommonArray::cmdPrint_Click);
  connect(cmdClear, &QPushButton::clicked, this, &frmCommonArray::cmdClear_Click);
  refresh();
}

// Refilling drops the selection and the current row, so after a deletion a row has to be picked
// again before the next one.
void frmCommonArray::refresh() {
  lstItem->clear();
  lstItem->addItems(printQueues().lstItem);
  lstMarc->clear();
  lstMarc->addItems(printQueues().lstMarc);
}

void frmCommonArray::cmdPrint_Click() {
  // Brings the display up to date first, so that the list on screen is the one printed.
  refresh();
  const QStringList &items = printQueues().lstItem;
  if (items.isEmpty()) return;
  // The list's own accession numbers: the print-queue window need not be
  // open, and its queue is not this list.
  SpineLabelSource source;
  // Only the accession number is given; the second value of the entry stays empty.
  for (const QString &p : items) source.arrQueue.append({p, {}});
  // Queue positions count from 1 here, so this starts with the first entry.
  bookMarkShared().m_iPrintStart = 1;
  showBookMark(SpineLabelQueue, source, window());
}

void frmCommonArray::cmdClear_Click() {
  // Any answer other than 1 leaves the list alone.
  if (intShowMsg(u8("W是否清空所有打印序列?")) != 1) return;
  printQueues().lstItem.clear();
  refresh();
}

// Adds one typed number, trimmed and in upper case: " ab12 " is stored as AB12. Blank input adds
// nothing, and a number already in the list is added again.
void frmCommonArray::subInsert() {
  const QString answer =
      orvelt::aids::inputBox(this, u8("系统序列"), u8("请输入财产号:"), 20).trimmed().toUpper();
  if (answer.isEmpty()) return;
  printQueues().lstItem.append(answer);
  refresh();
}

void frmCommonArray::subDelete() {
  const int row = lstItem->currentRow();
  // A row can be current without being highlighted, so both are required before anything is
  // removed.
  if (row < 0 || !lstItem->currentItem() || !lstItem->currentItem()->isSelected()) return;
  // The queue can change without this window, so the row is checked against its present length.
  if (row < printQueues().lstItem.size()) printQueues().lstItem.removeAt(row);
  refresh();
}

bool frmCommonArray::eventFilter(QObject *watched, QEvent *event) {
  if (lstItem && watched == lstItem && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Insert) {
      subInsert();
      return true;
    }
    if (key == Qt::Key_Delete) {
      subDelete();
      return true;
    }
  }
  if (lstItem && watched == lstItem->viewport()) {
    const QString type = QString::fromLatin1(orvelt::ui::kCopyMimeType);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto *e = static_cast<QDragMoveEvent *>(event);
      if (e->mimeData()->hasFormat(type))
        e->acceptProposedAction();
      else
        e->ignore();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto *e = static_cast<QDropEvent *>(event);
      // The whole payload is read as UTF-8 and becomes one entry. Returning true even for an empty
      // one keeps the list widget from handling the drop itself.
      const QString prop = QString::fromUtf8(e->mimeData()->data(type));
      if (!prop.isEmpty()) {
        e->acceptProposedAction();
        printQueues().lstItem.append(prop);
        refresh();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

frmCommonArray *commonArray() {
  // QPointer turns null if the window is destroyed. The next call then makes a new one, which
  // fills itself from printQueues(), so no entries are lost with the old window.
  static QPointer<frmCommonArray> w;
  if (!w) {
    w = new frmCommonArray;
    w->hide();
  }
  return w;
}

}  // namespace orvelt::printing
