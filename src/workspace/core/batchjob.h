#pragma once
// The runner of the work-space jobs that change records one at a time:
// the record numbers are taken first, then for each record a pause for the
// message loop, the load, the change and the save in one transaction, and
// a look at Cancel before the next. What was done before a Cancel or a
// failure stays; the record in hand is either saved whole or not at all.
//
// A number whose record no longer loads is skipped, never saved as a new
// record. A failed save is rolled back and the job goes on; the failures
// are written to the daily log and named once at the end, in one message
// (the save's own messages are gathered into it), not one box per record.
//
// Plain code: the host is the window that shows the progress and locks
// itself, so that the runner is driven the same by the windows and the
// tests.

#include <QString>
#include <QStringList>

#include <functional>

#include "marc/marcrecord.h"

namespace orvelt::workspace {

class BatchHost {
 public:
  virtual ~BatchHost() = default;
  // Before the first record, never for an empty list: the progress window
  // shown with the total, the window that started the job locked.
  virtual void begin(int total) = 0;
  // The message loop, once before each record.
  virtual void events() = 0;
  // True once Cancel was pressed; looked at after each record.
  virtual bool cancelled() = 0;
  // The records done so far and the saves that committed, at most every
  // 100 ms and after the last.
  virtual void progress(int done, int total, int saved) = 0;
  // After the last record or a Cancel, when begin ran: the window closed,
  // the lock released.
  virtual void end() = 0;
};

struct BatchResult {
  int total = 0;        // records listed
  int handled = 0;      // records loaded and looked at
  int saved = 0;        // saves that committed
  int unchanged = 0;    // records looked at that needed no change (not saved)
  QStringList skipped;  // numbers whose record did not load
  QStringList failed;   // numbers whose save failed (rolled back)
  bool cancelled = false;
  // Records not reached because the job was stopped.
  int notReached() const {
    return total - handled - int(skipped.size());
  }
};

struct BatchJob {
  // The title of its progress window and of its closing message.
  QString title;
  // What the job does, as its closing message names it ("MARC字段删除");
  // the title when empty.
  QString name;
  // The change of one record; true when it changed anything.
  std::function<bool(typMarcRecord &)> change;
  // Saved also when the change found nothing to do (it still stamps the
  // cataloguer and date).
  bool saveUnchanged = false;
};

// Runs the job over the records in the given order.
BatchResult runBatchJob(const QStringList &marcRecNos, const BatchJob &job, BatchHost &host);

// The closing message of a job with failed saves or skipped records, ""
// when there were none: how many and which (the first 20 numbers).
QString strBatchProblems(const BatchResult &result);

// The closing message of every job, finished or stopped: whether it ran to
// the end, and how many records were changed, left alone (no change
// needed, or not reached after a stop) and refused (save failed, record
// gone), then the problems. The runner shows it in one box at the end,
// above the saves' own messages, and writes it to the daily log.
QString strBatchClosing(const BatchJob &job, const BatchResult &result);

}  // namespace orvelt::workspace
