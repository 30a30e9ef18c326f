#pragma once
// The storing of an import set into the acquisition pool as one batch: the
// batch row in a transaction of its own, then per record a new pool number
// (ten digits), the head from the type dialog's choices, a UTF-16 record
// counted again in GBK widths through the codec, and the save (mode 1)
// with the tie to the batch in one transaction; the workload (job 212)
// and the operation log (20012) at the end.
//
// A record the save would refuse for what it holds (a NUL, a line break,
// a field too long, a directory that disagrees) is listed with its place
// and reason and skipped, before a number is drawn for it; only a failure
// of the database stops the import, and what was committed before it
// stays tied to the batch. Stopped or not, the workload and the log count
// what was stored.
//
// Each stored record is noted by the key of its content as the file held
// it (marc_content_key): records of the set already in the pool (the file
// imported again after a stop) are skipped when the callback says so. A
// commit whose answer was lost with the connection is looked up once
// connected again: a record whose tie to the batch is there was stored.
//
// Plain code: the window gives callbacks for the message loop, the
// progress and the cancel; failures of the database are reported through
// LIB_ReportError as they happen.

#include <QString>
#include <QVector>

#include <functional>

#include "exchange/core/importreader.h"

namespace orvelt::exchange {

// The pending batch: the five texts of the batch list's last row.
struct ImportBatchRow {
  QString batch, source, date, worker, remark;
};

// The type dialog's choices.
struct ImportChoices {
  QString marcType = QStringLiteral("C");  // "C" or "U"
  QString docType, langCode, countryCode;
};

struct ImportStoreCallbacks {
  // The message loop, at most every 25 ms.
  std::function<void()> events;
  // Asked before each record: true stops the import.
  std::function<bool()> cancelled;
  // The records done so far (stored and skipped), at most every 100 ms and
  // once at the end.
  std::function<void(int done)> progress;
  // Asked once before anything is written, when count records of the set
  // are in the pool already (the same content): true skips them. Unset:
  // they are skipped.
  std::function<bool(int count)> skipStored;
};

// Where a batch goes on: its row already stored by an earlier run that
// failed, the records before startAt stored (or skipped) by it.
struct ImportResume {
  bool batchStored = false;
  int startAt = 0;  // 0-based place in the set
};

struct ImportSkipped {
  int place = 0;  // 1-based place in the set
  QString reason;
};

struct ImportStoreResult {
  enum class Outcome {
    Done,
    TooMany,       // the set holds more than kImportRecordLimit: nothing written
    BatchRefused,  // the batch row was refused (reported): nothing written
    Cancelled,     // stopped by the callback; what was stored stays
    Failed,        // the database failed (reported); what was stored stays
  };
  Outcome outcome = Outcome::Done;
  int stored = 0;
  int inPool = 0;  // skipped: the same content was in the pool already
  QVector<ImportSkipped> skipped;
  // After Failed or Cancelled with the batch row stored: where a later run
  // of the same batch goes on (the first record not brought in).
  bool batchStored = false;
  int resumeAt = 0;
  // Time spent, for the benchmark: number draws, saves, ties and commits.
  qint64 drawNs = 0, saveNs = 0, tieNs = 0;
  int progressUpdates = 0;
};

// Why a record cannot be stored as it holds, in the save's words; "" when
// it can.
QString strImportContentFault(const typMarcRecord &record);

// With resume, the batch row is not written again and the records before
// resume.startAt are passed over: the same batch goes on where a failed
// run stopped.
ImportStoreResult storeImport(const ImportSet &set, const ImportBatchRow &batch,
                              const ImportChoices &choices, const ImportStoreCallbacks &callbacks,
                              const ImportResume &resume = {});

}  // namespace orvelt::exchange
