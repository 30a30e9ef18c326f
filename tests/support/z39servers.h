#pragma once
// Z39.50 servers for tests and benchmarks, each started on a free loopback
// port and stopped by its process id when the object goes:
// - ZebraServer: Zebra over a database of ISO 2709 records written by the
//   caller (USMARC and CNMARC alike), indexed by zebraidx;
// - ScriptedZ39Server: the test tree's own server (tests/remote/scriptedz39),
//   answering by a script the caller writes and logging what it received.
// Neither needs GoogleTest: a server that cannot start says why in error().

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

namespace orvelt::test {

// A port nobody listens on at the moment of asking (0 when none is had).
quint16 freeLoopbackPort();
// True once something accepts connections on the loopback port.
bool waitForLoopbackPort(quint16 port, int ms);

class ZebraServer {
 public:
  ZebraServer() = default;
  ~ZebraServer() { stop(); }
  ZebraServer(const ZebraServer &) = delete;
  ZebraServer &operator=(const ZebraServer &) = delete;

  // Indexes the records into database "Default" and starts the server.
  // Title (Bib-1 use 4) is 245 $a and 200 $a, author (1003) 100, 700 and
  // 701 $a, ISBN (7) 020 and 010 $a; every word is also under Any (1016).
  bool start(const QVector<QByteArray> &records);
  void stop();
  quint16 port() const { return m_port; }
  QString portText() const { return QString::number(m_port); }
  QString error() const { return m_error; }
  // What zebrasrv has logged so far (a line per request it answered).
  QString log() const;

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  QString m_error;
  bool run(const QString &program, const QStringList &args);
};

class ScriptedZ39Server {
 public:
  // What the server logged of one request: its kind ("init", "search",
  // "present", "update", "drop") and its values as the bytes received.
  struct Heard {
    QString kind;
    QHash<QString, QByteArray> values;
    QByteArray value(const QString &key) const { return values.value(key); }
  };

  ScriptedZ39Server() = default;
  ~ScriptedZ39Server() { stop(); }
  ScriptedZ39Server(const ScriptedZ39Server &) = delete;
  ScriptedZ39Server &operator=(const ScriptedZ39Server &) = delete;

  // Writes the script (the lines the server's source describes) and starts
  // the server on it; a later setScript takes effect with the next
  // connection.
  bool start(const QString &script = QString());
  void stop();
  bool setScript(const QString &script);
  // A records file for a "records" line: its path.
  QString writeRecords(const QString &name, const QVector<QByteArray> &records);
  // The log so far, and forgetting it.
  QVector<Heard> heard() const;
  QVector<Heard> heard(const QString &kind) const;
  void clearLog();

  quint16 port() const { return m_port; }
  QString portText() const { return QString::number(m_port); }
  QString error() const { return m_error; }
  // Text as a script value: its bytes in hexadecimal.
  static QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  QString m_error;
  QString scriptPath() const { return m_dir.filePath(QStringLiteral("script")); }
};

}  // namespace orvelt::test
