#pragma once
// A vendor's MARC file accepted as one batch: every record of the file
// stored as a new catalogue record with the call numbers and copies of its
// holdings field (acceptrules.h), counted in the workload (job 110) and the
// operation log (10010), and told in the batch's acceptance log
// LOG/<yyyy-mm-dd><batch>.log.
//
// The file is read a line at a time (GBK, or UTF-16 with a byte-order mark
// skipped); a line holds records each ended by 0x1D; what follows the last
// one is no record, and an empty record ends its line. Stop is asked before
// each line, so the records of a line are all finished.
//
// Per record, one transaction: the save (a new number), its call numbers,
// copies, workload and log. When no copy was written and records without
// copies are not kept, the call numbers and copies are undone, the record
// removed and its log written, in the same transaction. A record is
// stored whole with its copies or not at all; nothing spans two records.
//
// Several workstations at once: the free call numbers are read inside the
// record's transaction and claimed by their call_no_lst rows before any
// copy is written; a number another workstation took meanwhile makes the
// record choose again (a bounded number of times), so that no call number
// is given to two records. A record whose content was accepted before (the
// file run again) is logged and not stored again. A commit whose answer
// was lost with the connection is looked up, once connected again, by the
// mark written in it (common/commitmark.h) and logged as what it was.
//
// Plain code: the window is the host.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

#include "acquisition/core/acceptrules.h"

namespace orvelt::marc {
class MarcLineReader;
}

namespace orvelt::acquisition {

// The records of a vendor file, a line at a time, for the run and the
// preview alike.
class VendorFile {
 public:
  VendorFile(const QString &fileName, bool unicode);
  ~VendorFile();
  VendorFile(const VendorFile &) = delete;
  VendorFile &operator=(const VendorFile &) = delete;

  // False with why set when the file cannot be opened.
  bool open(QString *why);
  // The next line; false at the end of the file (or when reading failed:
  // error()).
  bool nextLine();
  // The line's next record: GBK bytes, or (UTF-16) its text with "U" in
  // front; false when the line holds no more (an empty record ends it).
  bool nextRecord(QByteArray *gbk, QString *text);
  void dropLine();
  QString error() const;

 private:
  QFile m_file;
  bool m_unicode;
  std::unique_ptr<marc::MarcLineReader> m_lines;
  QByteArray m_line;
  QString m_units;
  qsizetype m_from = 0;
  bool m_inLine = false;
  QString m_error;
};

class AcceptRunHost {
 public:
  virtual ~AcceptRunHost() = default;
  // The message loop, before each line.
  virtual void events() = 0;
  // True once Stop was pressed: the run ends before the next line.
  virtual bool stopped() = 0;
  virtual void progress(const QString &text) = 0;
  // SBM003 after a record that does not parse: true goes on with the line,
  // false with the next line.
  virtual bool goOnAfterBadRecord() = 0;
};

struct AcceptRunRequest {
  AcceptOptions options;  // firstSubField derived by the run
  QString fileName;
  bool unicode = false;                    // UTF-16, else GBK
  QString marcType = QStringLiteral("C");  // "C" or "U"
  QString docType;
  bool delField = true;   // 导入后删除馆藏字段
  bool saveMarc = false;  // 保留无财产的MARC记录
};

struct AcceptRunResult {
  enum class Outcome {
    Refused,  // message says why; nothing read, nothing written
    Done,     // the file's end, or Stop
  };
  Outcome outcome = Outcome::Refused;
  QString message;  // Refused: the message to show ("E...")
  int read = 0, kept = 0, copies = 0;
  int skipped = 0;  // records of the same content accepted before: not stored again
  QString logPath;
  QString finalText;  // the progress label's last text
};

// Why a batch name cannot be taken ("E..."), or "" when it can: it names a
// column of at most 40 characters and the log file.
QString strAcceptBatchFault(const QString &batch);

// The log's path for a batch on a day (the client's date).
QString strAcceptLogPath(const QString &date, const QString &batch);

AcceptRunResult intRunAcceptance(const AcceptRunRequest &request, AcceptRunHost &host);

// A record of the file parsed, with a USMARC record's "?" in 010 and 020
// given back the bytes of its character: true when parsed. text is the
// UTF-16 record ("U" in front), or gets the GBK record's text when it was
// needed.
bool blnParseVendorRecord(typMarcRecord &record, QString &text, const QByteArray &gbk,
                          bool unicode, bool usmarc);
// Its head (new, type, date, worker, document type, language and country),
// title, author and record price; a UTF-16 record rebuilt in GBK widths.
// False when the rebuild failed (strMarcLastError()).
bool blnPrepareVendorRecord(AcceptRecord &rec, bool unicode, const QString &marcType,
                            const QString &docType);

// The record's copies after its rows are written: volume and price per
// volume as the workload counts them (halves of the volume to even).
void subAcceptVolume(const AcceptRecord &rec, int written, int *volume, double *price);

}  // namespace orvelt::acquisition
