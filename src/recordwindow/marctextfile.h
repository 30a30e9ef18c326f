#pragma once
// The text files a record window writes: MARC text files (one ISO 2709
// record per line) and ISBN lists. Either is opened for appending and
// created when missing; nothing is overwritten and nobody is asked. Each
// line ends with CR LF. A GBK file holds the code page's bytes, "?" for a
// character it lacks; a UTF-16 file holds little-endian text and starts
// with FF FE, written when the file is created (or was empty).
//
// An existing file tells its encoding by its first bytes (FF FE: UTF-16,
// anything else: GBK), and lines of the other encoding are refused: a file
// holding both could no longer be read. Plain code, no messages: the caller
// shows errorString(), which names the file.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

namespace orvelt::recordwindow {

class MarcTextFile {
 public:
  MarcTextFile(const QString &fileName, bool unicode);
  ~MarcTextFile();
  MarcTextFile(const MarcTextFile &) = delete;
  MarcTextFile &operator=(const MarcTextFile &) = delete;

  // False when the file cannot be opened for appending or holds the other
  // encoding; nothing is written then.
  bool open();
  // Appends text and CR LF; false when the write failed.
  bool writeLine(QStringView text);
  // Writes what is buffered and closes; false when that failed. What was
  // written before a failure stays in the file.
  bool close();

  QString errorString() const { return m_error; }
  QString fileName() const { return m_file.fileName(); }
  qint64 linesWritten() const { return m_lines; }

 private:
  bool fail(const QString &what);
  bool flushBuffer();

  QFile m_file;
  bool m_unicode;
  QByteArray m_buffer;
  qint64 m_lines = 0;
  QString m_error;
};

// The bytes of a line as a file of the encoding holds them, CR LF included.
QByteArray marcTextLine(QStringView text, bool unicode);

}  // namespace orvelt::recordwindow
