/*
 * Runs the Z39.50 servers as child processes over files in a temporary folder. Each start() ends
 * any earlier process, writes its files and goes through startOnFreePort, which yields the port
 * for m_port or a reason in m_error. Zebra's records must be indexed before its server starts; the
 * scripted server is steered by a script file and heard through a log beside it. stop() kills the
 * process and sets the port to 0, while the folder stays until the object goes.
 */
#include "support/z39servers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace orvelt::test {

// Port 0 lets the system pick a free number. The listener closes as the function returns, so the
// port is not held: another process can take it before the caller's server binds to it.
quint16 freeLoopbackPort() {
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
  return s.serverPort();
}

// Probes with a real connection that is dropped at once, so the server sees a caller that sends
// nothing. The time is looked at before a probe, so the wait can run somewhat past ms.
bool waitForLoopbackPort(quint16 port, int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (s.waitForConnected(200)) return true;
    QThread::msleep(20);
  }
  return false;
}

namespace {

// Starts program on a free port (the last argument gets "tcp:127.0.0.1:"
// and the port) until it listens; the port, or 0 with why.
quint16 startOnFreePort(QProcess &process, const QString &program, QStringList args, QString &why) {
  // A test that dies without its destructors still takes its servers
  // with it.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // A port can be lost between choosing and binding, so a server that does not listen gets another
  // one, five attempts at most. A program that cannot be started ends the loop at once, as a new
  // port would not help.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const quint16 port = freeLoopbackPort();
    QStringList a = args;
    a << QStringLiteral("tcp:127.0.0.1:%1").arg(port);
    process.start(program, a);
    if (!process.waitForStarted(5000)) {
      why = program + QStringLiteral(" did not start: ") + process.errorString();
      return 0;
    }
    // An answer on the port may come from another process that took it while this one exited, so
    // the child must be running too.
    if (waitForLoopbackPort(port, 5000) && process.state() == QProcess::Running) return port;
    process.kill();
    process.waitForFinished(5000);
  }
  why = program + QStringLiteral(" did not listen on a loopback port: ") +
        QString::fromLocal8Bit(process.readAllStandardError().right(2000));
  return 0;
}

void stopProcess(QProcess &process) {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  process.waitForFinished(5000);
}

// start() writes this text as orvelt.abs, and the last part of recordType in zebra.cfg selects it
// by that name, so the two must change together. A data field takes three lines, for the tag, its
// indicators and its subfield, and the index is fed from the subfield: w by words, p by phrases.
const char kZebraAbs[] =
    "name orvelt\n"
    "reference USmarc\n"
    "attset bib1.att\n"
    "tagset usmarc.tag\n"
    "marc usmarc.mar\n"
    "esetname B @\n"
    "esetname F @\n"
    "all any\n"
    "elm 001 Local-number !:w\n"
    "elm 245 title -\n"
    "elm 245/? title -\n"
    "elm 245/?/a title Title:w,Title:p\n"
    "elm 200 title -\n"
    "elm 200/? title -\n"
    "elm 200/?/a title Title:w,Title:p\n"
    "elm 100 Author -\n"
    "elm 100/? Author -\n"
    "elm 100/?/a Author Author:w,Author:p\n"
    "elm 700 Author -\n"
    "elm 700/? Author -\n"
    "elm 700/?/a Author Author:w,Author:p\n"
    "elm 701 Author -\n"
    "elm 701/? Author -\n"
    "elm 701/?/a Author Author:w,Author:p\n"
    "elm 020 ISBN -\n"
    "elm 020/? ISBN -\n"
    "elm 020/?/a ISBN ISBN:w\n"
    "elm 010 ISBN -\n"
    "elm 010/? ISBN -\n"
    "elm 010/?/a ISBN ISBN:w\n";

}  // namespace

bool ZebraServer::run(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(5000) || !p.waitForFinished(600000) || p.exitCode() != 0) {
    m_error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
              QString::fromLocal8Bit(p.readAll().right(2000));
    return false;
  }
  return true;
}

bool ZebraServer::start(const QVector<QByteArray> &records) {
  stop();
  const QString idx = QStandardPaths::findExecutable(QStringLiteral("zebraidx"));
  const QString srv = QStandardPaths::findExecutable(QStringLiteral("zebrasrv"));
  if (idx.isEmpty() || srv.isEmpty()) {
    m_error = QStringLiteral("zebraidx and zebrasrv (package idzebra-2.0) are needed");
    return false;
  }
  if (!m_dir.isValid()) {
    m_error = QStringLiteral("no temporary folder for Zebra");
    return false;
  }
  const QDir d(m_dir.path());
  for (const char *sub : {"reg", "shadow", "lock", "tmp"}) d.mkpath(QString::fromLatin1(sub));
  QFile abs(d.filePath(QStringLiteral("orvelt.abs")));
  QFile data(d.filePath(QStringLiteral("records.mrc")));
  QFile cfg(d.filePath(QStringLiteral("zebra.cfg")));
  if (!abs.open(QIODevice::WriteOnly) || !data.open(QIODevice::WriteOnly) ||
      !cfg.open(QIODevice::WriteOnly)) {
    m_error = QStringLiteral("Zebra's files cannot be written in ") + d.path();
    return false;
  }
  // Each file is closed before zebraidx runs, since data still in QFile's buffer would not be on
  // disk for it.
  abs.write(kZebraAbs);
  abs.close();
  // Records follow each other with nothing between, as an ISO 2709 record gives its own length in
  // its leader.
  for (const QByteArray &r : records) data.write(r);
  data.close();
  const QString p = d.path();
  // The folder comes first in profilePath so that orvelt.abs is found there, while files such as
  // bib1.att come from Zebra's installed tables.
  cfg.write(QStringLiteral("profilePath: %1:/usr/share/idzebra-2.0/tab\n"
                           "attset: bib1.att\n"
                           "recordType: grs.marc.orvelt\n"
                           "storeData: 1\n"
                           "register: %1/reg:2G\n"
                           "shadow: %1/shadow:2G\n"
                           "lockDir: %1/lock\n"
                           "keyTmpDir: %1/tmp\n")
                .arg(p)
                .toUtf8());
  cfg.close();
  const QString conf = cfg.fileName();
  // init empties the register, so a second start() does not keep the earlier records. With a
  // shadow area set, update writes there, and the server would not see the records until commit
  // moves them into the register.
  if (!run(idx, {"-c", conf, "-d", "Default", "init"}) ||
      !run(idx, {"-c", conf, "-d", "Default", "update", data.fileName()}) ||
      !run(idx, {"-c", conf, "commit"}))
    return false;
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_port = startOnFreePort(m_process, srv,
                           {"-c", conf, "-l", d.filePath(QStringLiteral("zebrasrv.log"))}, m_error);
  return m_port != 0;
}

QString ZebraServer::log() const {
  QFile f(QDir(m_dir.path()).filePath(QStringLiteral("zebrasrv.log")));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void ZebraServer::stop() {
  stopProcess(m_process);
  m_port = 0;
}

bool ScriptedZ39Server::start(const QString &script) {
  stop();
#ifdef ORVELT_SCRIPTED_Z39
  const QString program = QStringLiteral(ORVELT_SCRIPTED_Z39);
#else
  const QString program = qEnvironmentVariable("ORVELT_SCRIPTED_Z39");
#endif
  if (program.isEmpty() || !QFile::exists(program)) {
    m_error =
        QStringLiteral("the scripted Z39.50 server (orvelt_scriptedz39) was not built: ") + program;
    return false;
  }
  if (!setScript(script)) return false;
  m_port = startOnFreePort(m_process, program,
                           {"-l", m_dir.filePath(QStringLiteral("server.log")), "-c", scriptPath()},
                           m_error);
  return m_port != 0;
}

void ScriptedZ39Server::stop() {
  stopProcess(m_process);
  m_port = 0;
}

bool ScriptedZ39Server::setScript(const QString &script) {
  QFile f(scriptPath());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script.toUtf8()) < 0) {
    m_error = QStringLiteral("the script cannot be written: ") + f.fileName();
    return false;
  }
  return true;
}

QString ScriptedZ39Server::writeRecords(const QString &name, const QVector<QByteArray> &records) {
  const QString path = m_dir.filePath(name + QStringLiteral(".records"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
  // A record's size in decimal and a line break go before its bytes, so "abc" is stored as "3", a
  // line break and "abc", and a record may hold line breaks itself.
  for (const QByteArray &r : records) {
    f.write(QByteArray::number(r.size()) + '\n');
    f.write(r);
  }
  return path;
}

QVector<ScriptedZ39Server::Heard> ScriptedZ39Server::heard() const {
  QVector<Heard> out;
  QFile f(scriptPath() + QStringLiteral(".log"));
  if (!f.open(QIODevice::ReadOnly)) return out;
  // A line is the kind and then key=value parts, split by tabs, with the value in hexadecimal:
  // "search", a tab and "x=4142" give the kind "search" and x as the bytes "AB". The piece after
  // the last line break is empty and is skipped.
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> parts = line.split('\t');
    Heard h;
    h.kind = QString::fromLatin1(parts[0]);
    for (qsizetype i = 1; i < parts.size(); ++i) {
      const qsizetype eq = parts[i].indexOf('=');
      if (eq < 0) continue;
      h.values.insert(QString::fromLatin1(parts[i].left(eq)),
                      QByteArray::fromHex(parts[i].mid(eq + 1)));
    }
    out << h;
  }
  return out;
}

QVector<ScriptedZ39Server::Heard> ScriptedZ39Server::heard(const QString &kind) const {
  QVector<Heard> out;
  for (const Heard &h : heard())
    if (h.kind == kind) out << h;
  return out;
}

void ScriptedZ39Server::clearLog() {
  QFile::remove(scriptPath() + QStringLiteral(".log"));
}

}  // namespace orvelt::test
