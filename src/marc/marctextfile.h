#pragma once
// MARC text files (one ISO 2709 record per line) and other line files (ISBN
// lists): GBK bytes, "?" for a character the code page lacks, or UTF-16
// little-endian text that starts with FF FE; every line ends with CR LF.
//
// Two modes:
//   - Append: lines go at the end of the file in place, which is created
//     when missing (FF FE only then, or when it was empty). An existing file
//     tells its encoding by its first bytes (FF FE: UTF-16, anything else:
//     GBK) and lines of the other encoding are refused, since a file holding
//     both could no longer be read. When a write fails, or the run is
//     discarded, the file is cut back to the length it had when this run
//     opened it (a file the run created is removed): no half record and no
//     copy of a large file.
//   - Replace: the file is written whole through QSaveFile and takes the
//     place of the old one only when closed; a failure or a discard leaves
//     the old one as it was.
// A run that is neither closed nor discarded is discarded when the object
// goes.
//
// Plain code, no messages: the caller shows errorString(), which names the
// file.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class QFileDevice;

namespace orvelt::marc {

class MarcTextFile {
 public:
  enum class Mode { Append, Replace };
  enum class Line {
    Written,  // the record went into the file (or its buffer)
    Refused,  // the record disagrees with its own leader; nothing written
    Failed,   // writing failed; the run is cut back, errorString() says so
  };

  MarcTextFile(const QString &fileName, bool unicode, Mode mode = Mode::Append);
  ~MarcTextFile();
  MarcTextFile(const MarcTextFile &) = delete;
  MarcTextFile &operator=(const MarcTextFile &) = delete;

  // False when the file cannot be opened for this mode or holds the other
  // encoding; nothing is written then.
  bool open();
  // Appends text and CR LF; false when the write failed.
  bool writeLine(QStringView text);
  // Appends an ISO 2709 record and CR LF when the record's encoded bytes
  // equal the length its leader gives. In GBK its leader/09 is written
  // blank (no Unicode), whatever the record holds there.
  Line writeRecord(QStringView iso);
  // Whether the last record written held characters GBK lacks (now "?"),
  // and how many records of the run did.
  bool lastRecordReplaced() const { return m_lastReplaced; }
  qint64 recordsReplaced() const { return m_replacedRecords; }
  // Writes what is buffered and ends the run; false when that failed, and
  // nothing of the run stays in the file then.
  bool close();
  // Ends the run with nothing of it in the file. True when the file is as it
  // was; false (errorString() says so) when the cut-back failed.
  bool discard();

  QString errorString() const { return m_error; }
  QString fileName() const { return m_name; }
  qint64 linesWritten() const { return m_lines; }
  bool isOpen() const { return m_device != nullptr; }

 private:
  bool fail(const QString &what, const QString &cause);
  bool flushBuffer();
  bool cutBack();
  void append(QStringView text);

  QString m_name;
  bool m_unicode;
  Mode m_mode;
  QFile m_file;
  std::unique_ptr<QSaveFile> m_save;
  QFileDevice *m_device = nullptr;  // m_file or m_save while a run is open
  bool m_created = false;
  qint64 m_oldLength = 0;
  QByteArray m_buffer;
  qint64 m_lines = 0;
  bool m_lastReplaced = false;
  qint64 m_replacedRecords = 0;
  QString m_error;
};

// The bytes of a line as a file of the encoding holds them, CR LF included.
QByteArray marcTextLine(QStringView text, bool unicode);

// The length an ISO 2709 text's leader gives (its first five digits), or -1
// when they are not five digits.
qint64 lngLeaderRecordLength(QStringView iso);

// How the files write their bytes: the real write unless a test puts in
// one that fails (an empty one puts the real one back). It returns the
// bytes written, or -1.
using MarcTextWriter = std::function<qint64(QFileDevice &file, const char *data, qint64 size)>;
void setMarcTextWriter(MarcTextWriter writer);

}  // namespace orvelt::marc
