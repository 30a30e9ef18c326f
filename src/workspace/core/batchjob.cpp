/*
 * Runs one change over a list of records, giving each its own transaction, so a failure or a stop
 * does not undo records saved before it. A code from the single-record step is sorted into the
 * result's counters and lists, which drive the host's progress display and the closing text. The
 * host is called in a fixed order: begin, then events before each record and the cancel check
 * between records, then end. Messages raised by the saves are collected by a scope object that
 * must outlive the loop.
 */
#include "workspace/core/batchjob.h"

#include <QElapsedTimer>

#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "platform/prompter.h"

namespace orvelt::workspace {

namespace {

// Least time in milliseconds between two progress calls, so that quick records do not spend their
// time on redrawing.
constexpr qint64 kProgressMs = 100;
constexpr int kListed = 20;

// Joins at most the first 20 numbers; a longer list ends in an ellipsis, and the count in front of
// it tells the full size.
QString listed(const QStringList &nos) {
  QString out = nos.mid(0, kListed).join(u'、');
  if (nos.size() > kListed) out += QString::fromUtf8("……");
  return out;
}

// One record: loaded, changed and saved in one transaction. 1 saved, 0
// nothing to save, -1 the save failed, -2 the record did not load.
int oneRecord(const QString &no, const BatchJob &job) {
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  int loaded = -1;
  typMarcRecord r = GetMarcFromDB(no, &loaded);
  // An empty number would make the save store a new record.
  if (loaded != 0 || r.strMarcNo.isEmpty() || r.intFieldCount <= 0) {
    // The database error is cleared too, so that a skipped record leaves none behind for the
    // records after it.
    tx.rollback();
    LIB_DB_ClearError();
    return -2;
  }
  const bool changed = job.change(r);
  // Returning here leaves the transaction uncommitted; nothing has been written yet.
  if (!changed && !job.saveUnchanged) return 0;
  // Where writes can wait, the record's rows go with the commit in one
  // round trip; when one fails there, the save runs again as it comes, to
  // meet and report the failure.
  bool waiting = false;
  if (intSaveMarcWaiting(r, &waiting, 2) != 0) {
    tx.rollback();
    return -1;
  }
  // A positive result ends as saved and a negative one is reported as failed. Zero drops the
  // waiting rows, repeats the save with intSaveMarc and goes on to the ordinary commit below.
  if (waiting) {
    const int committed = tx.commitDeferred();
    if (committed > 0) return 1;
    if (committed < 0) {
      LIB_ReportError();
      return -1;
    }
    LIB_DB_DropDeferred();
    if (intSaveMarc(r, 2) != 0) {
      tx.rollback();
      return -1;
    }
  }
  if (tx.commit() != 0) {
    LIB_ReportError();
    return -1;
  }
  return 1;
}

}  // namespace

BatchResult runBatchJob(const QStringList &marcRecNos, const BatchJob &job, BatchHost &host) {
  BatchResult result;
  const int total = int(marcRecNos.size());
  result.total = total;
  // An empty list calls neither begin nor end and shows no closing message.
  if (total == 0) return result;
  // The saves' own messages end in the one box of the end, under the
  // job's closing message.
  PromptScope messages(job.title);
  host.begin(total);
  QElapsedTimer shown;
  shown.start();
  for (int i = 0; i < total; ++i) {
    host.events();
    const QString &no = marcRecNos.at(i);
    const int done = oneRecord(no, job);
    if (done == -2) {
      result.skipped << no;
    } else {
      // Counts saved, unchanged and failed records alike, but not skipped ones; notReached
      // subtracts both from the total, so a record must enter exactly one of the two.
      ++result.handled;
      if (done == 1) ++result.saved;
      if (done == 0) ++result.unchanged;
      if (done == -1) {
        result.failed << no;
        LIB_WriteLogFile(QStringLiteral("runBatchJob"),
                         job.title + QString::fromUtf8("：记录") + no +
                             QString::fromUtf8("保存失败"));
      }
    }
    if (i + 1 == total || shown.elapsed() >= kProgressMs) {
      host.progress(i + 1, total, result.saved);
      shown.restart();
    }
    // Cancel is not looked at after the last record, so a job that got through its list is not
    // reported as stopped.
    if (i + 1 < total && host.cancelled()) {
      result.cancelled = true;
      // Repeated because the timed call above may have left this record out.
      host.progress(i + 1, total, result.saved);
      break;
    }
  }
  host.end();
  const QString closing = strBatchClosing(job, result);
  LIB_WriteLogFile(QStringLiteral("runBatchJob"), closing);
  PromptRequest box;
  // A failed or skipped record outranks a stop: the box is then an error even if the job was also
  // cancelled.
  const bool refused = !result.failed.isEmpty() || !result.skipped.isEmpty();
  box.type = refused ? u'E' : result.cancelled ? u'W' : u'I';
  box.icon = refused           ? PromptIcon::Error
             : result.cancelled ? PromptIcon::Warning
                                : PromptIcon::Information;
  box.title = job.title;
  box.text = closing;
  messages.setClosing(box);
  return result;
}

// The three counts add up to the total. With 10 records stopped after 4, of which 2 saved, 1
// unchanged and 1 skipped, 6 were not reached: the text gives 4 processed, 2 changed, 1 + 6 = 7
// unchanged and 1 refused.
QString strBatchClosing(const BatchJob &job, const BatchResult &r) {
  const QString name = job.name.isEmpty() ? job.title : job.name;
  const int refused = int(r.failed.size() + r.skipped.size());
  const int notReached = r.notReached();
  QString text;
  if (r.cancelled)
    text = QString::fromUtf8("%1已停止，共 %2 条记录，处理了 %3 条：")
               .arg(name)
               .arg(r.total)
               .arg(r.total - notReached);
  else
    text = QString::fromUtf8("%1已完成，共 %2 条记录：").arg(name).arg(r.total);
  text += QString::fromUtf8("已修改 %1 条，未改动 %2 条").arg(r.saved).arg(r.unchanged + notReached);
  if (notReached > 0) text += QString::fromUtf8("（其中 %1 条因停止未处理）").arg(notReached);
  text += QString::fromUtf8("，未能修改 %1 条。").arg(refused);
  const QString problems = strBatchProblems(r);
  if (!problems.isEmpty()) text += u'\n' + problems;
  return text;
}

// Failed saves come before skipped records, each group on its own line and left out when empty.
QString strBatchProblems(const BatchResult &result) {
  QStringList parts;
  if (!result.failed.isEmpty())
    parts << QString::fromUtf8("%1 条记录保存失败：").arg(result.failed.size()) +
                 listed(result.failed);
  if (!result.skipped.isEmpty())
    parts << QString::fromUtf8("%1 条记录已不在书目库中，未处理：").arg(result.skipped.size()) +
                 listed(result.skipped);
  return parts.join(u'\n');
}

}  // namespace orvelt::workspace
