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

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

#include "common/dbstatement.h"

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
  // copy register, `batch` accession numbers to a statement (1 reads them
  // one by one). 0, or -1 after the failure was reported: the pass ends at
  // the failed batch and the labels not reached keep theirs empty.
  int GetCallNo(int batch = 200);
  // The queue's save, delete and print buttons follow whether it has
  // entries; the window that shows the queue listens.
  void ButtonEnable(int index);
  // What the last ButtonEnable gave the queue's buttons.
  bool buttonsEnabled(int index) const { return m_buttons.at(size_t(index & 1)); }
  // Empties both queues and both lists; the flags are left alone.
  void clear();
  // The window's close: both queues emptied, both flags cleared and the
  // sort direction reset; the system sequence's lists stay.
  void closeQueues();
  // Removes the entries at the rows given (from 0, any order); the queue's
  // flag is set when one went. The number removed.
  int intDeleteRows(int index, QList<int> rows);
  // Sorts the spine-label queue once by its accession numbers (column 0)
  // or call numbers (1), each sort the other direction from the last one
  // whatever the column. The label window's m_iType of the column.
  short intSortLabels(int column);

 signals:
  void queueChanged(int index);
  void buttonsChanged(int index, bool enabled);

 private:
  std::array<bool, 2> m_buttons{};
  bool m_descending = true;  // so the first sort ascends
};

// The print-queue window's opener: additions call it, so the window shows
// with what was added. Installed by the printing folder; none by default.
void setPrintQueueOpener(std::function<void()> opener);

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

namespace orvelt::printing {

// --- Queue files: GBK text, every line ended by CR LF ---

inline constexpr const char *kPropHeader = "Prop";
inline constexpr const char *kCallHeader = "Call";
inline constexpr const char *kMarcHeader = "Marc";

// Saves a queue as its file: the spine-label queue with its accession
// numbers ("Prop", labelView 0) or its call numbers ("Call", labelView 1);
// the card queue's record numbers ("Marc", gbkMarc false) or, with gbkMarc,
// each record read from the database as one GBK ISO 2709 line. Written
// whole through QSaveFile; the flag is cleared on success. An empty queue
// writes nothing. 0, or -1 after a message naming the file (the old file,
// the queue and its flag as they were). *leftOut gets the record numbers
// that gave no record line.
int intSaveQueueFile(int index, const QString &fileName, int labelView, bool gbkMarc,
                     QStringList *leftOut = nullptr);

// Reads a queue file into the queue, appended (or, with replace, in place
// of the queue once the file is accepted): for the card queue only a
// "Marc" file ("不支持的文件格式！" else), for the spine-label queue a
// "Prop" file or else a barcode list (every line, the first as it stands,
// looked up by strPropNoFromBarcode). Lines after the first are trimmed and
// upper-cased; empty ones are skipped in "Prop" and "Marc" files. yield runs
// before each line after the first. Then GetCallNo and ButtonEnable; the
// flag is left as it was. 0, 1 when refused, -1 after a message naming a
// file that cannot be read.
int intReadQueueFile(int index, const QString &fileName, bool replace,
                     const std::function<void()> &yield = {});

// The accession number of the copy with the barcode; "" after a message
// ("E条码号 ... 未找到记录", or the database failure reported).
QString strPropNoFromBarcode(const QString &barcode);

// --- The queue fill dialog's statement ---

struct QueueFillRequest {
  int intIndex = 0;         // 0 spine labels, 1 cards
  bool blnDates = false;    // by accession date
  QDate datFrom, datTo;     // both inclusive
  bool blnBarcode = false;  // spine labels: barcodes, else accession numbers
  QString strFrom, strTo;   // the range boxes as typed
  QString strWorker;        // "" for every cataloguer
  QString strOrder;         // spine labels: "财产号", "条码号" or "索书号"
};
enum class QueueFillCheck { Ok, UnequalLength };
// The boxes as the dialog rewrites them before the query: record numbers
// padded to ten digits, accession numbers and barcodes trimmed and
// upper-cased with an empty end taking the start.
void subNormaliseFillRange(QueueFillRequest &request);
// The query of a normalised request: UnequalLength when the range ends
// differ in length (no statement then).
QueueFillCheck queueFillStatement(const QueueFillRequest &request, DbStatement *statement);
// Runs it: the entries in the result's order (spine labels accession
// number and call number; cards the record number). 0, -1 after the
// failure was reported, 1 for UnequalLength after its message.
int intQueueFillEntries(const QueueFillRequest &request, QVector<typQueueEntry> *entries);

}  // namespace orvelt::printing
