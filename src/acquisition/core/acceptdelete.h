#pragma once
// An acceptance batch undone: its copies' circulation rows, the call-number
// rows no copy outside the batch still carries, and its copies, in one
// transaction; then each record that had copies in the batch removed
// through BM_DeleteWholeMarc (which keeps a record that still has copies
// of other batches; many at once where the database can), with job 112
// and log 10012 per record.
//
// A batch of which a copy is on loan (a lend_lst row) is refused whole,
// naming the accession number. Nothing runs the message loop inside the
// transaction: the progress texts are only painted.

#include <QString>

#include <functional>

namespace orvelt::acquisition {

struct BatchDeleteResult {
  enum class Outcome {
    Done,         // committed
    QueryFailed,  // the summary or loan query failed (reported): nothing deleted
    OnLoan,       // message says which copy: nothing deleted
    Failed,       // a delete failed (reported): rolled back, nothing deleted
  };
  Outcome outcome = Outcome::Done;
  int records = 0;  // records that had copies in the batch
  QString message;
};

// The copy figure of a record: copies over distinct call numbers, halves to
// even; the copies themselves without call numbers.
int intBatchCopyFigure(int distinctCallNos, int copies);

// progress(text) paints the label.
BatchDeleteResult intDeleteAcceptBatch(const QString &batch,
                                       const std::function<void(const QString &)> &progress);

}  // namespace orvelt::acquisition
