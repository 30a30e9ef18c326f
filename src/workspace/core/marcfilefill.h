#pragma once
// A new work space filled from a MARC stream file (intCreateByMarcFile):
// every record of the file stored as a new catalogue record with the MARC
// type, document type and status chosen, and made a member.
//
// The file is text lines in GBK or UTF-16 (a byte-order mark skipped),
// each cut at every record terminator 0x1D: the text before each one is a
// record (found is counted for it), an empty one ends its line, and what
// follows the last one of a line is no record. Each record is parsed, its
// number emptied, its head set, a USMARC record's "?" in 010 and 020 given
// back the bytes of the character it stands for (as the record window's
// reader does), a UTF-16 one rebuilt in GBK widths, a CNMARC one's fields
// sorted; then per record, in one transaction, a number is drawn and the
// record (001 the new number), its member row, job 203 and the logs 20003
// and 20024 are stored.
//
// The input and the log "LOG/" + date + name + ".log" (in the input's
// encoding, appended to) are opened before the work space is made: when
// either cannot be, nothing is stored. The work-space row and log 20021
// are committed before the first record; what was imported before a stop
// stays.
//
// A read error midway ends the import like a stop, and the summary says the
// file was cut short and how many records were taken; Unicode records that
// cannot be rebuilt are listed in the summary, not one box each.
//
// Plain code: the dialog is the host, which runs the message loop, tells
// a stop, asks SBM003, shows the progress and the summary and opens the log.

#include <QString>
#include <QStringList>

class QIODevice;

namespace orvelt::workspace {

class MarcFillHost {
 public:
  virtual ~MarcFillHost() = default;
  // The message loop, at most every 25 ms, before a record.
  virtual void events() = 0;
  // True once Stop was pressed; the import ends before the next record.
  virtual bool stopped() = 0;
  // The progress line, at most every 100 ms and at the end.
  virtual void progress(const QString &line) = 0;
  // SBM003 after a record that does not parse: true goes on.
  virtual bool goOnAfterBadRecord() = 0;
  // The first USMARC record of a GBK file whose bytes look like an 8-bit
  // character set (marc/eightbitmarc.h), with the word that shows it: true
  // reads on as GBK, false ends the import before that record.
  virtual bool goOnAsGbk(const QString &sample) = 0;
  // The end's text, the progress line and a message alike; whole is false
  // when the file could not be read to its end (an error box, not a note).
  virtual void summary(const QString &text, bool whole) = 0;
  // The log, opened with the program the system has for it; not waited for.
  virtual void openLog(const QString &path) = 0;
};

struct MarcFillRequest {
  QString name, remark;
  bool shared = true;
  QString fileName;
  // When set, the file's bytes are read from this device (open for
  // reading) instead of opening fileName, which still names it in the log
  // and the messages: the tests' way to a file that fails midway.
  QIODevice *source = nullptr;
  bool unicode = false;      // UTF-16, else GBK
  QString marcType = QStringLiteral("C");  // "C" or "U"
  QString docType;           // the document type's code
  QString useFlag = QStringLiteral("2");   // "2" 待编, "3" 已编, "4" 审校
};

struct MarcFillResult {
  enum class Outcome {
    NotStarted,  // the file or log could not be opened, or the work space not made: nothing stored
    Done,        // the end of the file, a stop or a Cancel at SBM003
    Failed,      // a record's transaction failed (reported); the import ended there
  };
  Outcome outcome = Outcome::NotStarted;
  int found = 0;
  int imported = 0;
  // The file could not be read to its end: why. The summary says the file
  // was cut short and how many records were taken.
  QString readError;
  // Unicode records that could not be rebuilt in GBK widths, not imported:
  // "第n条：why", each named once in the summary (no box per record).
  QStringList unconverted;
  QString logPath;
  // NotStarted: why ("E..."), or "" when the database refused the work
  // space (the last-error record says why, not yet reported).
  QString refusal;
  int progressUpdates = 0;
  // Time spent, for the benchmark: number draws, saves, and the member
  // rows, workload and logs with the commits.
  qint64 drawNs = 0, saveNs = 0, restNs = 0;
};

// The log's file name in the log folder: the date and the work-space name
// with "/", "\", NUL and the other control characters made "_".
QString strMarcFillLogName(const QString &date, const QString &name);

MarcFillResult intCreateByMarcFile(const MarcFillRequest &request, MarcFillHost &host);

}  // namespace orvelt::workspace
