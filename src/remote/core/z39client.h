#pragma once
// The record window's Z39.50 client: one connection to one target. Every
// call returns at once; its answer comes later as one of the On... signals,
// on the thread the client lives on (the window's). The protocol, the name
// lookup included, runs on a thread of the client's own, so a slow, silent
// or dropping target or a resolver that never answers never holds the
// window up: the window never waits for that thread, which ends by itself
// once what it was doing returns. Every phase (connect with its lookup,
// init, search, present, close) is given the time-out set with
// setTimeoutSeconds; a phase that runs over it ends in that phase's failure
// signal, ErrorText naming the phase.
//
// Z39Client is the interface the search and the upload work against;
// ZoomZ39Client is the real one, over YAZ's ZOOM. The update's package and
// its answer are mapped by z39update.h alone.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;

namespace orvelt::z39 {

// One record of an answer: its bytes as the target sent them, its record
// syntax as an object identifier and its level (0 when the target gives
// none). A MARC record whose bytes cannot be a record of the window (longer
// than an ISO 2709 record, or not as long as its leader says) comes without
// its bytes, refusal saying why.
struct Z39RecordBytes {
  QByteArray bytes;
  QString syntaxOid;
  short level = 0;
  QString refusal;
};

class Z39Client : public QObject {
  Q_OBJECT
 public:
  explicit Z39Client(QObject *parent = nullptr) : QObject(parent) {}
  ~Z39Client() override = default;

  QString Host;
  QString Port;
  bool ProxyEnabled = false;
  QString ProxyServer;
  int ProxyServerPort = 0;
  QString ProxyLogin;
  QString ProxyLoginPassword;
  // "0" connected, "1" close requested, "2" closed: the window's own.
  QString Tag;
  // Set before Update: the database and library code, the outgoing
  // record's syntax (an object identifier) and its bytes.
  QString Database;
  QString LibraryCode;
  void SetRecordSyntax(const QString &oid) { m_outSyntax = oid; }
  void SetRecordSize(int bytes) { m_outRecord = QByteArray(bytes > 0 ? bytes : 0, '\0'); }
  void SetRecordByte(int position, int value) {
    if (position >= 0 && position < m_outRecord.size()) m_outRecord[position] = char(value);
  }
  QByteArray outgoingRecord() const { return m_outRecord; }
  QString outgoingSyntax() const { return m_outSyntax; }

  virtual bool Connect() = 0;
  // charset "Unicode": records come as a two-byte mark and big-endian
  // UTF-16; "" the records' own bytes (GBK). The flag is not read.
  virtual bool Init(const QString &user, const QString &password, const QString &charset,
                    int flag) = 0;
  // query: the postfix query text of the record window.
  virtual bool Search(const QString &setName, const QString &unused, const QString &database,
                      const QString &query) = 0;
  virtual bool Present(const QString &setName, const QString &unused, int start, int count,
                       const QString &unused2) = 0;
  virtual bool PresentFull(const QString &setName, const QString &unused, int position,
                           int count) = 0;
  // The brief record at start when it came with an earlier answer: made the
  // answer at once, with no OnPresent, so a search takes a chunk's records
  // in one turn of the event loop. False when there is none to hand.
  virtual bool PresentCached(int start) {
    (void)start;
    return false;
  }
  // The outgoing record as an update of database (one record, kind,
  // serial flag, level text, check flag): OnUpdate follows. False when
  // nothing was sent, ErrorText saying why.
  virtual bool Update(const QString &database, int count, short kind, short serial,
                      const QString &level, short check) = 0;
  virtual bool Close(const QString &text, int code) = 0;
  virtual void Disconnect() = 0;

  // The current record of the last answer.
  bool NextRecord();
  int RecordLength() const;
  int RecordByte(int position) const;  // -1 outside the record
  QString RecordSyntax() const;
  short RecordLevel() const;
  QByteArray RecordBytes() const;
  QString RecordRefusal() const;  // "" for a record taken
  QString ErrorText;

  void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds > 0 ? seconds : 10; }
  int timeoutSeconds() const { return m_timeoutSeconds; }

 signals:
  void OnConnect(short status);
  void OnInit(const QString &t1, const QString &t2, const QString &t3, const QString &t4,
              const QString &t5, const QString &t6, bool result, qint32 errorCode,
              const QString &errorText);
  // hits: the size of the result set as the target gave it.
  void OnSearch(const QString &text, qint64 hits, const QString &notRead, bool result,
                qint32 errorCode, const QString &errorText, const QString &text2);
  void OnPresent(const QString &text, qint32 recordCount, const QString &notRead, qint32 status,
                 const QString &text2);
  void OnClose(short code, short reason);
  // status: 0 accepted, kUpdateRefused (3), kUpdateNotSent (-1, ErrorText
  // set) or kUpdateTimedOut (-2, the client's own time-out).
  void OnUpdate(const QString &notRead, const QString &message, short status, const QString &text,
                const QString &notRead2, const QString &text2);
  // Said once per client: something set on it that it cannot carry out.
  void OnWarning(const QString &text);

 protected:
  void setAnswerRecords(QVector<Z39RecordBytes> records);
  QVector<Z39RecordBytes> m_records;
  int m_current = 0;
  int m_timeoutSeconds = 10;
  QString m_outSyntax;
  QByteArray m_outRecord;
};

inline constexpr short kUpdateTimedOut = -2;

class ZoomZ39Client final : public Z39Client {
  Q_OBJECT
 public:
  explicit ZoomZ39Client(QObject *parent = nullptr);
  ~ZoomZ39Client() override;

  // The name lookup of a connect, run on the client's thread: the host's
  // addresses, none when it has none. Tests put a resolver that hangs in
  // its place; an empty one puts the system's back. A connect takes the
  // lookup in place when it starts.
  using HostLookup = std::function<QList<QHostAddress>(const QString &host)>;
  static void setHostLookup(HostLookup lookup);

  bool Connect() override;
  bool Init(const QString &user, const QString &password, const QString &charset,
            int flag) override;
  bool Search(const QString &setName, const QString &unused, const QString &database,
              const QString &query) override;
  bool Present(const QString &setName, const QString &unused, int start, int count,
               const QString &unused2) override;
  bool PresentFull(const QString &setName, const QString &unused, int position, int count) override;
  bool PresentCached(int start) override;
  bool Update(const QString &database, int count, short kind, short serial, const QString &level,
              short check) override;
  bool Close(const QString &text, int code) override;
  void Disconnect() override;

  // True while a request waits for its answer.
  bool blnBusy() const { return m_phase != Phase::None; }

 private:
  enum class Phase { None, Connect, Init, Search, Present, PresentFull, Update, Close };
  // What the client's thread holds; it outlives the client while that
  // thread still runs.
  struct Shared;
  std::shared_ptr<Shared> d;
  QTimer *m_timer;
  QTcpSocket *m_probe = nullptr;
  quint64 m_seq = 0;
  Phase m_phase = Phase::None;
  bool m_unicode = false;
  bool m_warnedProxyLogin = false;
  // The address the last connect found for m_resolvedFor ("host:port" of
  // the proxy or the target), so the init looks nothing up again.
  QString m_resolved, m_resolvedFor;
  // Brief records that came with an earlier one, by position.
  QHash<int, Z39RecordBytes> m_briefCache;
  bool fetch(Phase phase, int start, int count);
  void begin(Phase phase, int seconds);
  void finish();
  void timedOut();
  void renew();
  void looked(quint64 seq, const QString &host, const QList<QHostAddress> &addresses, int port);
  void answered(quint64 seq, int code, const QString &text, qint64 hits,
                const QVector<Z39RecordBytes> &records);
  void updateAnswered(quint64 seq, short status, const QString &message, const QString &why);
};

}  // namespace orvelt::z39
