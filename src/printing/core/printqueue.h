#pragma once
// The print queues: the spine-label queue (one entry per copy, its
// accession number and call number) and the card queue (one entry per
// record number), each with its unsaved flag, and the two lists of the
// hidden system sequence (record numbers and accession numbers collected
// from record windows). The print-queue window shows the queues; the
// holdings panel, the editor grid, the record window and the main window's
// command add to them here, without that window being open.
//
// Queue index 0 is the spine-label queue, 1 the card queue, as throughout.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

// One unsaved flag per queue, set by every addition; asked about when the
// program closes.
extern std::array<bool, 2> g_blnQueueDirty;

namespace orvelt::printing {

// A queue entry: the accession number or record number, and for a spine
// label its call number ("" until it is known).
struct typQueueEntry {
  QString strText;
  QString strCallNo;
  bool operator==(const typQueueEntry &) const = default;
};

class PrintQueues : public QObject {
  Q_OBJECT
 public:
  // lvPrintQueue(0), the spine labels, and lvPrintQueue(1), the cards.
  std::array<QVector<typQueueEntry>, 2> lvPrintQueue;
  // The system sequence's lists: lstMarc (record numbers) and lstItem
  // (accession numbers).
  QStringList lstMarc;
  QStringList lstItem;

  // Appends at the end; a number may stand in a queue more than once.
  void append(int index, const typQueueEntry &entry);
  // Fills the call number of every spine label that has none from the
  // copy register. 0, or -1 after the failure was reported (the labels not
  // reached yet keep theirs empty).
  int GetCallNo();
  // The queue's save, delete and print buttons follow whether it has
  // entries; the window that shows the queue listens.
  void ButtonEnable(int index);
  // What the last ButtonEnable gave the queue's buttons.
  bool buttonsEnabled(int index) const { return m_buttons.at(size_t(index & 1)); }
  // Empties both queues and both lists; the flags are left alone.
  void clear();

 signals:
  void queueChanged(int index);
  void buttonsChanged(int index, bool enabled);

 private:
  std::array<bool, 2> m_buttons{};
};

// The one set of queues of the program.
PrintQueues &printQueues();

// What a window that adds spine labels does: appends the entries (none is
// fine), marks the queue unsaved and updates its buttons.
void subQueueSpineLabels(const QVector<typQueueEntry> &entries);
// The same for a record's card: appended, the labels' call numbers looked
// up, the card queue marked unsaved and its buttons updated.
void subQueueCard(const QString &strMarcNo);

// The rows of a holdings grid a hand-off takes: every row from 1 to
// rows - 1 in grid order when everyRow (the main menu's "按种选择打印书标"),
// else only the current row (none when it is not a copy row); each entry
// the row's accession number (column 2) and call number (column 1).
QVector<typQueueEntry> arrHoldingsQueueEntries(int rows, int currentRow, bool everyRow,
                                               const std::function<QString(int, int)> &cell);

}  // namespace orvelt::printing
