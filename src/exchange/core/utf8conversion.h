#pragma once
// A UTF-8 MARC file from another system made into the program's UTF-16 MARC
// stream file. The input's leaders and directories count UTF-8 bytes; only
// the tags of its directory are used, and every count is made again in
// UTF-16 bytes by the record codec.
//
// Reading, by index over the bytes (nothing is taken off the front):
//   - a UTF-8 byte-order mark at the start is skipped;
//   - lines are cut at LF, a CR ending a line dropped; an empty line is
//     skipped and reading goes on;
//   - a line's records are cut at 0x1D; a piece shorter than 10 characters
//     is no record: it is skipped and counted (one of blanks and control
//     characters only, silently), and the rest of the line goes on;
//   - each record is decoded on its own, so invalid UTF-8 costs only that
//     record.
// A record: the first 24 characters are the leader (padded with blanks);
// from the 25th up to the first 0x1E the directory, taken as 12-character
// slices of which only the 3-character tag is used (a short last slice
// padded); then the fields up to each 0x1E, the k-th belonging to the k-th
// slice (missing ones empty, extra ones dropped). A field longer than 4000
// characters is cut to 4000 on a character boundary, so its length always
// fits four digits; the record is listed as cut. Then the codec builds it
// in UTF-16 bytes with CR and LF removed, the text kept as it is (no display
// delimiter turned into subfield marks) and leader 21-24 as read. A record
// longer than 99999 bytes in UTF-16 is skipped and listed.
//
// Plain code over the bytes and the writer: no windows, no messages.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <functional>

#include "marc/marccodec.h"

namespace orvelt::marc {
class MarcTextFile;
}

namespace orvelt::exchange {

// Fields are cut to this many characters.
inline constexpr int kUtf8FieldMaxChars = 4000;
// A piece shorter than this is no record.
inline constexpr int kUtf8MinRecordChars = 10;

// One record of the input as the codec builds it.
struct Utf8RecordBuild {
  bool ok = false;
  orvelt::marc::MarcBuilt built;  // when ok
  QStringList cutTags;            // tags of the fields cut to 4000 characters
  QString reason;                 // why it was not built
};

// Builds one record text (no 0x1D) as the conversion does.
Utf8RecordBuild buildUtf8Record(QStringView text);

// What became of one record or piece that did not simply convert.
struct Utf8Problem {
  enum class Kind {
    Cut,         // converted with fields cut to 4000 characters
    Skipped,     // not converted; reason says why
    ShortPiece,  // a piece of fewer than 10 characters, not a record
  };
  Kind kind = Kind::Skipped;
  int record = 0;  // the record's number in the file (1, 2, ...); 0 for a short piece
  int line = 0;    // the line it stands on, from 1
  QString reason;
  QStringList tags;  // Cut: the tags of the fields cut
  int chars = 0;     // ShortPiece: its length in characters
};

struct Utf8Summary {
  int records = 0;    // records counted (pieces of 10 characters or more)
  int converted = 0;  // written, cut ones included
  int cut = 0;
  int skipped = 0;
  int shortPieces = 0;
  QVector<Utf8Problem> problems;  // in file order
  bool clean() const { return problems.isEmpty(); }
};

class Utf8MarcConversion {
 public:
  enum class Outcome {
    Done,     // the whole input was read
    Stopped,  // the progress callback asked to stop
    Failed,   // writing failed; errorString() says why
  };

  // input: the whole file; out: opened for appending UTF-16 records.
  Utf8MarcConversion(QByteArrayView input, orvelt::marc::MarcTextFile &out);

  // Runs the conversion. progress is called before every record with the
  // number the record will have (and may let events run); false stops.
  Outcome run(const std::function<bool(int record)> &progress = {});

  const Utf8Summary &summary() const { return m_summary; }
  QString errorString() const { return m_error; }
  // The number of the record whose writing failed, 0 when none.
  int failedRecord() const { return m_failedRecord; }

 private:
  QByteArrayView m_input;
  orvelt::marc::MarcTextFile &m_out;
  Utf8Summary m_summary;
  QString m_error;
  int m_failedRecord = 0;
};

// The end message of a run that was not clean: records converted, each
// skipped one with its number and reason, each cut one with its tags, and
// the short pieces. At most maxItems items are listed per kind (0: all);
// *listedAll says whether every item was listed.
QString strUtf8SummaryText(const Utf8Summary &summary, int maxItems, bool *listedAll = nullptr);

}  // namespace orvelt::exchange
