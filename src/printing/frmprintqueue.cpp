/*
 * Shows the label queue and the card queue on two tabs and turns clicks, keys and drops into calls
 * on them. The entries live in printQueues(); the window itself keeps only the rows it displays
 * and which label column is visible. Index 0 means labels and 1 means cards, in the widget arrays
 * as in the queues. The handlers change the queues and not the lists: the signals queueChanged and
 * buttonsChanged come back to refresh and setButtons, which update the widgets. Printing leads to
 * the label window for labels and to printRecordCards, record by record, for cards.
 */
#include "printing/frmprintqueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/rights.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/copymime.h"
#include "common/ui/currentwindow.h"
#include "common/ui/filedialog.h"
#include "common/ui/mainwindowservices.h"
#include "marc/marcload.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "printing/core/printqueue.h"
#include "printing/frminput.h"
#include "printing/frmlabelselect.h"
#include "printing/open.h"

namespace orvelt::printing {

namespace {

QToolButton *button(QWidget *parent, const char *name, const char *text, const char *tip) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(u8(text));
  b->setToolTip(u8(tip));
  b->setAutoRaise(true);
  return b;
}

// True only when the answer equals yes, which is also the default button. No, Cancel or another
// answer all come back as false, so callers need only one test.
bool blnAsk(const QString &text, PromptButtons buttons, PromptAnswer yes) {
  PromptRequest req;
  req.type = u'Q';
  req.icon = PromptIcon::Question;
  req.title = u8("打印队列");
  req.text = text;
  req.buttons = buttons;
  req.defaultAnswer = yes;
  return prompter().ask(req) == yes;
}

}  // namespace

// Kept in twips and converted when asked for: at 15 twips to the pixel (96 dpi), 2175 x 6255 would
// come to 145 x 417 pixels.
QSize frmPrintQueue::fixedSize() {
  return orvelt::ui::twipsToPixels(QSize(2175, 6255));
}

// Both pages are built by the same loop; the label page alone gets the column switch and a second
// column. The queue signals are connected and the first fill is done only after the loop, because
// refresh and setButtons reach into the arrays it fills.
frmPrintQueue::frmPrintQueue(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrintQueue"));
  setWindowTitle(u8("打印队列"));
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  sstPrintQueue = new QTabWidget(this);
  sstPrintQueue->setObjectName(QStringLiteral("sstPrintQueue"));
  box->addWidget(sstPrintQueue);
  const char *tabs[] = {"书标", "卡片"};
  for (int i = 0; i < 2; ++i) {
    auto *page = new QWidget(sstPrintQueue);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    cmdOpen[size_t(i)] = button(page, "cmdOpen", "开", "打开外部文件");
    cmdSave[size_t(i)] = button(page, "cmdSave", "存", "保存为外部文件");
    cmdNew[size_t(i)] = button(page, "cmdNew", "新", "新增记录");
    cmdDelete[size_t(i)] = button(page, "cmdDelete", "删", "删除选中记录");
    for (QToolButton *b :
         {cmdOpen[size_t(i)], cmdSave[size_t(i)], cmdNew[size_t(i)], cmdDelete[size_t(i)]}) {
      // The tab index is appended to keep the names distinct, giving cmdOpen0 and cmdOpen1. The
      // print buttons have a name of their own on each page and need no suffix.
      b->setObjectName(b->objectName() + QString::number(i));
      row->addWidget(b);
    }
    QToolButton *print = button(page, i == 0 ? "cmdPrintBook" : "cmdPrintCard", "印", "打印");
    row->addWidget(print);
    row->addStretch();
    (i == 0 ? cmdPrintBook : cmdPrintCard) = print;
    v->addLayout(row);
    if (i == 0) {
      sbPrintQueue = new QPushButton(QStringLiteral(">>"), page);
      sbPrintQueue->setObjectName(QStringLiteral("sbPrintQueue"));
      sbPrintQueue->setFlat(true);
      v->addWidget(sbPrintQueue);
      connect(sbPrintQueue, &QPushButton::clicked, this, &frmPrintQueue::sbPrintQueue_Click);
    }
    auto *list = new QTreeWidget(page);
    list->setObjectName(QStringLiteral("lvPrintQueue%1").arg(i));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels(i == 0 ? QStringList{u8("财产号"), u8("索书号")}
                                 : QStringList{u8("MARC记录号")});
    list->setToolTip(
        i == 0 ? u8("本队列是用来打印书标。在MARC浏览窗口中，点击业务窗口中要打印书标的复本项，按F5"
                    "键,点击按钮或者用鼠标右键拖到本队列即可。")
               : u8("本队列是用来打印卡片。在MARC浏览窗口中，点击MARC浏览区域，点击按钮即可。"));
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The filter sits on the list for its keys and on the viewport below for drags and drops, as
    // an item view receives those two kinds of event on different widgets.
    list->installEventFilter(this);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
    connect(list->header(), &QHeaderView::sectionClicked, this,
            &frmPrintQueue::lvPrintQueue_ColumnClick);
    lvPrintQueue[size_t(i)] = list;
    v->addWidget(list);
    sstPrintQueue->addTab(page, u8(tabs[i]));

    connect(cmdOpen[size_t(i)], &QToolButton::clicked, this, [this, i] { cmdOpen_Click(i); });
    connect(cmdSave[size_t(i)], &QToolButton::clicked, this, [this, i] { cmdSave_Click(i); });
    connect(cmdNew[size_t(i)], &QToolButton::clicked, this, [this, i] { cmdNew_Click(i); });
    connect(cmdDelete[size_t(i)], &QToolButton::clicked, this, [this, i] { cmdDelete_Click(i); });
  }
  // Matches the starting value 0 of m_labelView: accession numbers shown, call numbers hidden.
  lvPrintQueue[0]->setColumnHidden(1, true);
  connect(cmdPrintBook, &QToolButton::clicked, this, &frmPrintQueue::cmdPrintBook_Click);
  connect(cmdPrintCard, &QToolButton::clicked, this, &frmPrintQueue::subPrintCardQueue);

  // Connected before the first ButtonEnable, so that a state it signals through buttonsChanged
  // already reaches this window.
  PrintQueues &q = printQueues();
  connect(&q, &PrintQueues::queueChanged, this, &frmPrintQueue::refresh);
  connect(&q, &PrintQueues::buttonsChanged, this, &frmPrintQueue::setButtons);
  for (int i = 0; i < 2; ++i) {
    refresh(i);
    q.ButtonEnable(i);
  }
  setFixedSize(fixedSize());
}

frmPrintQueue::~frmPrintQueue() = default;

// Rebuilds the whole list, so the selection is lost and item pointers held from before are no
// longer valid. Row n is always entry n of the queue, which cmdDelete_Click relies on; sorting
// must therefore happen in the queue and not in the widget. Label rows carry both texts, so
// switching columns needs no refill.
void frmPrintQueue::refresh(int index) {
  if (index != 0 && index != 1) return;
  QTreeWidget *list = lvPrintQueue[size_t(index)];
  const QVector<typQueueEntry> &q = printQueues().lvPrintQueue[size_t(index)];
  list->clear();
  QList<QTreeWidgetItem *> items;
  items.reserve(q.size());
  for (const typQueueEntry &e : q)
    items << new QTreeWidgetItem(index == 0 ? QStringList{e.strText, e.strCallNo}
                                            : QStringList{e.strText});
  list->addTopLevelItems(items);
}

// Save, delete and print follow the state of the queue. Open and new are left alone, since they
// are the ways to fill an empty one.
void frmPrintQueue::setButtons(int index, bool enabled) {
  if (index != 0 && index != 1) return;
  cmdSave[size_t(index)]->setEnabled(enabled);
  cmdDelete[size_t(index)]->setEnabled(enabled);
  (index == 0 ? cmdPrintBook : cmdPrintCard)->setEnabled(enabled);
}

// Exactly one of the two label columns is visible at a time. The view also matters elsewhere:
// cmdNew_Click does nothing in view 1, and cmdSave_Click passes the view on to the file writer.
void frmPrintQueue::sbPrintQueue_Click() {
  m_labelView = m_labelView == 0 ? 1 : 0;
  lvPrintQueue[0]->setColumnHidden(0, m_labelView == 1);
  lvPrintQueue[0]->setColumnHidden(1, m_labelView == 0);
  sbPrintQueue->setText(m_labelView == 0 ? QStringLiteral(">>") : QStringLiteral("<<"));
}

// A header is a child of its tree, so the sender's parent tells which list was clicked. In a
// direct call there is no sender and the column is used as given. The sort's result is stored in
// bookMarkShared() for the label window.
void frmPrintQueue::lvPrintQueue_ColumnClick(int column) {
  // A title of either list sorts the label queue (the card list's one
  // title by the accession numbers).
  QTreeWidget *source = qobject_cast<QTreeWidget *>(sender() ? sender()->parent() : nullptr);
  if (source == lvPrintQueue[1]) column = 0;
  bookMarkShared().m_iType = printQueues().intSortLabels(column);
}

// The selection is turned into row numbers before the queue is touched, because a queueChanged
// signal makes refresh destroy the items. The Delete key also leads here, whatever the state of
// the button, hence the test for an empty queue.
void frmPrintQueue::cmdDelete_Click(int index) {
  QTreeWidget *list = lvPrintQueue[size_t(index)];
  QList<int> rows;
  for (QTreeWidgetItem *item : list->selectedItems()) rows << list->indexOfTopLevelItem(item);
  if (printQueues().lvPrintQueue[size_t(index)].isEmpty()) return;
  printQueues().intDeleteRows(index, rows);
}

// New entries are refused while the call numbers are shown; the Insert key comes through here and
// obeys the same rule.
void frmPrintQueue::cmdNew_Click(int index) {
  if (index == 0 && m_labelView == 1) return;
  showQueueFill(index, this);
}

void frmPrintQueue::cmdSave_Click(int index) {
  if (printQueues().lvPrintQueue[size_t(index)].isEmpty()) return;
  orvelt::ui::FileDialogRequest req;
  req.title = u8("保存为外部文件");
  req.save = true;
  req.defaultSuffix = QStringLiteral("txt");
  req.filter = index == 0 ? u8("文本文件(*.txt)|*.txt")
                          : u8("打印队列数据(*.txt)|*.txt|GBK编码Marc文件(*.txt)|*.txt");
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, req);
  if (a.fileName.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Of the two card filters, index 2 is the GBK MARC file. Labels have a single filter, so the
  // last argument stays false for them.
  intSaveQueueFile(index, a.fileName, m_labelView, index == 1 && a.filterIndex == 2);
  QApplication::restoreOverrideCursor();
}

// An empty queue is read into without a question and with replace false. Otherwise Yes replaces
// the entries, No appends to them, and Cancel leaves before a file is asked for.
void frmPrintQueue::cmdOpen_Click(int index) {
  bool replace = false;
  if (!printQueues().lvPrintQueue[size_t(index)].isEmpty()) {
    PromptRequest req;
    req.type = u'Q';
    req.icon = PromptIcon::Question;
    req.title = u8("打印队列");
    req.text = u8("是否覆盖当前队列？选择是将清除当前队列。选择否将添加在当前队列之后。");
    req.buttons = PromptButtons::YesNoCancel;
    req.defaultAnswer = AnswerYes;
    const PromptAnswer a = prompter().ask(req);
    if (a == AnswerCancel) return;
    replace = a == AnswerYes;
  }
  orvelt::ui::FileDialogRequest req;
  req.title = u8("打开外部文件");
  req.filter = u8("文本文件(*.txt)|*.txt");
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, req);
  if (a.fileName.isEmpty()) return;
  QPointer<frmPrintQueue> self(this);
  // The callback handles pending events during the reading, so the window keeps painting. The user
  // can also act meanwhile, even close the window; no member is used after this call.
  intReadQueueFile(index, a.fileName, replace, [] { QApplication::processEvents(); });
}

// A single label needs no choice of range or position: it is printed from start 1 directly. From
// two entries on, the selection dialog opens first.
void frmPrintQueue::cmdPrintBook_Click() {
  const QVector<typQueueEntry> &q = printQueues().lvPrintQueue[0];
  if (q.isEmpty()) return;
  if (q.size() == 1) {
    bookMarkShared().m_iPrintStart = 1;
    SpineLabelSource s;
    s.arrQueue = q;
    showBookMark(SpineLabelQueue, s, window());
    return;
  }
  showBookPrintSelect(this);
}

// Works on a copy, so a queue changed while a question or message is open does not disturb the
// run, and q[i] keeps belonging to records[i]. All records are fetched before the first card is
// printed, but type and right are checked one by one. If the third of five has a wrong type, two
// are already printed, the message names the third, and the last two are not tried.
void frmPrintQueue::subPrintCardQueue() {
  const QVector<typQueueEntry> q = printQueues().lvPrintQueue[1];
  if (q.isEmpty()) return;
  if (!blnAsk(u8("是否确认打印卡片队列？"), PromptButtons::YesNo, AnswerYes)) return;
  QVector<typMarcRecord> records;
  records.reserve(q.size());
  for (const typQueueEntry &e : q) records << GetMarcFromDB(e.strText);
  for (qsizetype i = 0; i < records.size(); ++i) {
    const QString type = records[i].strMarcType;
    if (type != u"C" && type != u"U") {
      intShowMsg(u8("W记录号%1没有可打印的书目记录，卡片打印已停止。").arg(q[i].strText));
      return;
    }
    if (!blnCheckRight(QStringLiteral("2011"))) return;
    // Anything but 0 ends the run, including the -1 returned when the record gives no card text.
    if (printRecordCards(records[i]) != 0) return;
  }
}

// The dropped data is not read: the rows come from the grid named spdProject in the current record
// window, and without that window or grid nothing happens. The checked state of the menu item
// decides whether every row is taken.
void frmPrintQueue::subDropHoldings() {
  QWidget *w = g_frmCurMarc;
  const auto *g = w ? w->findChild<orvelt::ui::OGrid *>(QStringLiteral("spdProject")) : nullptr;
  if (!g) return;
  const bool everyRow =
      orvelt::ui::mainWindowServices().menuItemChecked(QStringLiteral("mnuViewBookMark"));
  subQueueSpineLabels(arrHoldingsQueueEntries(g->rows(), g->row(), everyRow,
                                              [g](int r, int c) { return g->textMatrix(r, c); }));
}

bool frmPrintQueue::eventFilter(QObject *watched, QEvent *event) {
  for (int i = 0; i < 2; ++i) {
    QTreeWidget *list = lvPrintQueue[size_t(i)];
    // The filter is installed before the constructor stores the list in the array, so events can
    // arrive while this pointer is still null.
    if (!list) continue;
    if (watched == list && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Insert) {
        cmdNew_Click(i);
        return true;
      }
      if (key == Qt::Key_Delete) {
        cmdDelete_Click(i);
        return true;
      }
    }
    // Each move is answered as well as the entry, and returning true keeps the tree's own drag
    // handling from overriding the answer. The cast fits both, as QDragEnterEvent derives from
    // QDragMoveEvent.
    if (watched == list->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
      auto *e = static_cast<QDragMoveEvent *>(event);
      // Only the label queue takes a copy.
      if (i == 0 && e->mimeData()->hasFormat(QString::fromLatin1(orvelt::ui::kCopyMimeType))) {
        e->acceptProposedAction();
      } else {
        e->ignore();
      }
      return true;
    }
    if (watched == list->viewport() && event->type() == QEvent::Drop) {
      auto *e = static_cast<QDropEvent *>(event);
      if (i == 0 && e->mimeData()->hasFormat(QString::fromLatin1(orvelt::ui::kCopyMimeType))) {
        e->acceptProposedAction();
        subDropHoldings();
      } else {
        e->ignore();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// One unsaved queue is enough for the question. Both queues are emptied only once closing is
// certain; after a refusal the window and its entries stay as they were.
void frmPrintQueue::closeEvent(QCloseEvent *event) {
  if (g_blnQueueDirty[0] || g_blnQueueDirty[1]) {
    if (!blnAsk(u8("打印队列数据尚未保存，是否确认退出？"), PromptButtons::OkCancel, AnswerOk)) {
      event->ignore();
      return;
    }
  }
  printQueues().closeQueues();
  event->accept();
}

// The static pointer becomes null by itself when the window is destroyed, so a later call can make
// a new one.
frmPrintQueue *openPrintQueue() {
  static QPointer<frmPrintQueue> open;
  return orvelt::ui::openOneChild(open, [](frmPrintQueue *w) {
    QMdiSubWindow *sub = orvelt::ui::addChildWindow(w, orvelt::ui::kFixedChildFrame);
    if (!sub) {
      // Changing the flags hides a widget, so show has to come afterwards. With
      // CustomizeWindowHint only the title and the close button remain.
      w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
      w->show();
      return;
    }
    sub->move(0, 0);
    orvelt::ui::showFixedChild(sub);
  });
}

}  // namespace orvelt::printing
