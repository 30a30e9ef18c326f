#include "remote/core/z39client.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <mutex>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/zoom.h>

#include "remote/core/z39pqf.h"
#include "remote/core/z39update.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::z39 {

bool Z39Client::NextRecord() {
  if (m_current + 1 >= m_records.size()) return false;
  ++m_current;
  return true;
}

int Z39Client::RecordLength() const {
  return m_current < m_records.size() ? int(m_records[m_current].bytes.size()) : 0;
}

int Z39Client::RecordByte(int position) const {
  if (m_current >= m_records.size()) return -1;
  const QByteArray &b = m_records[m_current].bytes;
  return position >= 0 && position < b.size() ? int(uchar(b[position])) : -1;
}

QString Z39Client::RecordSyntax() const {
  return m_current < m_records.size() ? m_records[m_current].syntaxOid : QString();
}

short Z39Client::RecordLevel() const {
  return m_current < m_records.size() ? m_records[m_current].level : 0;
}

QByteArray Z39Client::RecordBytes() const {
  return m_current < m_records.size() ? m_records[m_current].bytes : QByteArray();
}

QString Z39Client::RecordRefusal() const {
  return m_current < m_records.size() ? m_records[m_current].refusal : QString();
}

void Z39Client::setAnswerRecords(QVector<Z39RecordBytes> records) {
  m_records = std::move(records);
  m_current = 0;
}

namespace {

constexpr int kTimeoutCode = 10007;  // ZOOM's own number for a time-out
constexpr size_t kBriefChunk = 10;   // brief records fetched in one present
constexpr quint64 kCancelAll = std::numeric_limits<quint64>::max();

// A level the target marks: provisionally the leader's encoding level,
// position 17, when it is a digit (after the mark in the UTF-16 form).
short levelOf(const QByteArray &bytes, bool unicode) {
  const qsizetype at = unicode ? 2 + 17 * 2 + 1 : 17;
  if (at >= bytes.size()) return 0;
  const char c = bytes[at];
  return c >= '0' && c <= '9' ? short(c - '0') : 0;
}

// ISO 2709 syntaxes are the Z39.50 record syntaxes 1 to 99; SUTRS,
// GRS-1, XML and the others come after them.
bool isMarcSyntax(const QString &oid) {
  static const QString prefix = u"1.2.840.10003.5."_s;
  if (!oid.startsWith(prefix)) return false;
  bool ok = false;
  const int n = oid.mid(prefix.size()).section(u'.', 0, 0).toInt(&ok);
  return ok && n >= 1 && n < 100;
}

QString oidOfSyntaxName(const char *name) {
  if (!name || !*name) return QString();
  const Odr_oid *oid = yaz_string_to_oid(yaz_oid_std(), CLASS_RECSYN, name);
  if (!oid) return QString::fromLatin1(name);
  char buf[OID_STR_MAX];
  return QString::fromLatin1(oid_oid_to_dotstring(oid, buf));
}

std::mutex g_lookupMutex;
ZoomZ39Client::HostLookup g_lookup;
ZoomZ39Client::HostLookup currentLookup() {
  std::lock_guard lock(g_lookupMutex);
  return g_lookup ? g_lookup : [](const QString &host) {
    QHostAddress a;
    return a.setAddress(host) ? QList<QHostAddress>{a} : QHostInfo::fromName(host).addresses();
  };
}
QString resolved(const QString &host) {
  const QList<QHostAddress> found = currentLookup()(host);
  return found.isEmpty() ? host : found.first().toString();
}

}  // namespace

void ZoomZ39Client::setHostLookup(HostLookup lookup) {
  std::lock_guard lock(g_lookupMutex);
  g_lookup = std::move(lookup);
}

// What the protocol thread holds: the connection and its result set, used
// only on that thread.
struct ZoomZ39Client::Impl {
  QThread thread;
  QObject *worker = nullptr;  // lives on the thread; tasks are posted to it
  int wakeFd = -1;
  std::atomic<quint64> cancelUpTo{0};
  quint64 seq = 0;
  QTimer timer;
  QTcpSocket *probe = nullptr;
  // Protocol thread only.
  ZOOM_connection conn = nullptr;
  ZOOM_resultset rs = nullptr;
  // A target that answers in no MARC syntax when none is asked for is
  // asked for USMARC from then on (Zebra answers SUTRS).
  bool askUsmarc = false;

  void post(std::function<void()> task) {
    QMetaObject::invokeMethod(worker, std::move(task), Qt::QueuedConnection);
  }
  void cancel(quint64 upTo) {
    cancelUpTo = upTo;
    const uint64_t one = 1;
    if (wakeFd >= 0) (void)!::write(wakeFd, &one, sizeof one);
  }
  bool cancelled(quint64 mySeq) const { return cancelUpTo.load() >= mySeq; }
  void drop() {
    if (rs) ZOOM_resultset_destroy(rs);
    rs = nullptr;
    if (conn) ZOOM_connection_destroy(conn);
    conn = nullptr;
    askUsmarc = false;
  }
  // Runs the connection's queued work until it is done; false when the
  // request was withdrawn first.
  bool drive(quint64 mySeq) {
    uint64_t drain;
    while (::read(wakeFd, &drain, sizeof drain) > 0) {
    }
    for (;;) {
      if (cancelled(mySeq)) return false;
      while (ZOOM_connection_process(conn)) {
      }
      if (ZOOM_connection_is_idle(conn)) return true;
      pollfd p[2] = {{wakeFd, POLLIN, 0}, {-1, 0, 0}};
      nfds_t n = 1;
      const int fd = ZOOM_connection_get_socket(conn);
      const int mask = ZOOM_connection_get_mask(conn);
      if (fd >= 0 && mask) {
        p[1].fd = fd;
        if (mask & ZOOM_SELECT_READ) p[1].events |= POLLIN;
        if (mask & ZOOM_SELECT_WRITE) p[1].events |= POLLOUT;
        n = 2;
      }
      const int r = ::poll(p, n, n == 2 ? 1000 : 10);
      if (r <= 0) continue;
      if (p[0].revents) {
        while (::read(wakeFd, &drain, sizeof drain) > 0) {
        }
      }
      if (n == 2 && p[1].revents) {
        int m = 0;
        if (p[1].revents & (POLLIN | POLLHUP)) m |= ZOOM_SELECT_READ;
        if (p[1].revents & POLLOUT) m |= ZOOM_SELECT_WRITE;
        if (p[1].revents & (POLLERR | POLLNVAL)) m |= ZOOM_SELECT_EXCEPT;
        ZOOM_connection_fire_event_socket(conn, m);
      }
    }
  }
  // The connection's last error: its number and text (0 and "" for none).
  int error(QString &text) const {
    if (!conn) {
      text = u"未连接"_s;
      return -1;
    }
    const char *msg = nullptr, *add = nullptr;
    const int code = ZOOM_connection_error(conn, &msg, &add);
    if (code == 0) return 0;
    text = QString::fromUtf8(msg ? msg : "");
    if (add && *add) text += u": "_s + QString::fromUtf8(add);
    return code;
  }
};

ZoomZ39Client::ZoomZ39Client(QObject *parent) : Z39Client(parent), d(std::make_unique<Impl>()) {
  d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  d->worker = new QObject;
  d->worker->moveToThread(&d->thread);
  d->thread.setObjectName(u"z39client"_s);
  d->thread.start();
  d->timer.setSingleShot(true);
  connect(&d->timer, &QTimer::timeout, this, [this] { timedOut(); });
}

ZoomZ39Client::~ZoomZ39Client() {
  d->cancel(kCancelAll);
  Impl *impl = d.get();
  impl->post([impl] { impl->drop(); });
  d->thread.quit();
  d->thread.wait();
  delete d->worker;
  if (d->probe) d->probe->abort();
  if (d->wakeFd >= 0) ::close(d->wakeFd);
}

void ZoomZ39Client::begin(Phase phase, int seconds) {
  m_phase = phase;
  ++d->seq;
  d->timer.start(seconds * 1000);
}

void ZoomZ39Client::finish() {
  m_phase = Phase::None;
  d->timer.stop();
}

bool ZoomZ39Client::Connect() {
  // A close still under way gives way to the new connection: its answer is
  // not reported, so no late OnClose acts on the new one.
  if (m_phase == Phase::Close) Disconnect();
  if (m_phase != Phase::None) return false;
  bool ok = false;
  const QString host = ProxyEnabled ? ProxyServer : Host;
  const int port = ProxyEnabled ? ProxyServerPort : Port.toInt(&ok);
  if (ProxyEnabled) ok = port > 0;
  if (host.trimmed().isEmpty() || !ok || port <= 0 || port > 65535) {
    ErrorText = u"地址或端口无效：%1/%2"_s.arg(host, ProxyEnabled ? QString::number(port) : Port);
    return false;
  }
  static std::atomic<bool> warned{false};
  if (ProxyEnabled && !ProxyLogin.isEmpty() && !warned.exchange(true))
    QTimer::singleShot(0, this, [this] {
      emit OnWarning(u"W代理服务器不支持用户名和密码，已按无登录使用代理。"_s);
    });
  begin(Phase::Connect, m_timeoutSeconds);
  delete d->probe;
  d->probe = new QTcpSocket(this);
  const quint64 seq = d->seq;
  connect(d->probe, &QTcpSocket::connected, this, [this, seq] {
    if (seq != d->seq || m_phase != Phase::Connect) return;
    finish();
    d->probe->abort();
    emit OnConnect(0);
  });
  connect(d->probe, &QTcpSocket::errorOccurred, this, [this, seq](QAbstractSocket::SocketError e) {
    if (seq != d->seq || m_phase != Phase::Connect) return;
    finish();
    ErrorText = d->probe->errorString();
    emit OnConnect(short(int(e) + 1));
  });
  QPointer<QTcpSocket> probe = d->probe;
  QThreadPool::globalInstance()->start([probe, host, port] {
    const QString a = resolved(host);
    QMetaObject::invokeMethod(probe, [probe, a, port] { if (probe) probe->connectToHost(a, quint16(port)); }, Qt::QueuedConnection);
  });
  return true;
}

bool ZoomZ39Client::Init(const QString &user, const QString &password, const QString &charset,
                         int) {
  if (m_phase != Phase::None) return false;
  m_unicode = charset.compare(u"Unicode"_s, Qt::CaseInsensitive) == 0;
  m_briefCache.clear();
  begin(Phase::Init, m_timeoutSeconds);
  const quint64 seq = d->seq;
  const QString host = Host, port = Port;
  const QByteArray proxy = ProxyEnabled
                               ? (ProxyServer + u':' + QString::number(ProxyServerPort)).toUtf8()
                               : QByteArray();
  const QByteArray u = user.toUtf8(), p = password.toUtf8();
  Impl *impl = d.get();
  impl->post([this, impl, seq, host, port, proxy, u, p] {
    if (impl->cancelled(seq)) return;
    const QByteArray address = (resolved(host) + u':' + port).toUtf8();
    impl->drop();
    ZOOM_options o = ZOOM_options_create();
    ZOOM_options_set(o, "async", "1");
    ZOOM_options_set(o, "timeout", "86400");
    if (!u.isEmpty()) ZOOM_options_set(o, "user", u.constData());
    if (!p.isEmpty()) ZOOM_options_set(o, "password", p.constData());
    if (!proxy.isEmpty()) ZOOM_options_set(o, "proxy", proxy.constData());
    impl->conn = ZOOM_connection_create(o);
    ZOOM_options_destroy(o);
    ZOOM_connection_connect(impl->conn, address.constData(), 0);
    if (!impl->drive(seq)) {
      impl->drop();
      return;
    }
    QString text;
    const int code = impl->error(text);
    if (code != 0) impl->drop();
    QMetaObject::invokeMethod(
        this, [this, seq, code, text] { answered(seq, code, text, 0, {}); }, Qt::QueuedConnection);
  });
  return true;
}

bool ZoomZ39Client::Search(const QString &, const QString &, const QString &database,
                           const QString &query) {
  if (m_phase != Phase::None) return false;
  const PqfQuery q = pqfFromPostfix(query, m_unicode);
  if (!q.ok()) {
    ErrorText = q.error;
    return false;
  }
  m_briefCache.clear();
  begin(Phase::Search, m_timeoutSeconds);
  const quint64 seq = d->seq;
  const QByteArray db = database.toUtf8(), pqf = q.pqf;
  Impl *impl = d.get();
  impl->post([this, impl, seq, db, pqf] {
    if (impl->cancelled(seq)) return;
    QString text;
    int code = 0;
    qint64 hits = 0;
    if (!impl->conn) {
      code = impl->error(text);
    } else {
      if (impl->rs) ZOOM_resultset_destroy(impl->rs);
      impl->rs = nullptr;
      ZOOM_connection_option_set(impl->conn, "databaseName", db.constData());
      ZOOM_query zq = ZOOM_query_create();
      if (ZOOM_query_prefix(zq, pqf.constData()) != 0) {
        code = -1;
        text = u"检索式错误"_s;
      } else {
        impl->rs = ZOOM_connection_search(impl->conn, zq);
        if (!impl->drive(seq)) {
          ZOOM_query_destroy(zq);
          impl->drop();
          return;
        }
        code = impl->error(text);
        if (code == 0) hits = qint32(ZOOM_resultset_size(impl->rs));
      }
      ZOOM_query_destroy(zq);
    }
    QMetaObject::invokeMethod(
        this, [this, seq, code, text, hits] { answered(seq, code, text, hits, {}); },
        Qt::QueuedConnection);
  });
  return true;
}

bool ZoomZ39Client::Present(const QString &, const QString &, int start, int count,
                            const QString &) {
  return fetch(Phase::Present, start, count);
}

bool ZoomZ39Client::PresentFull(const QString &, const QString &, int position, int count) {
  return fetch(Phase::PresentFull, position, count);
}

bool ZoomZ39Client::fetch(Phase phase, int start, int count) {
  if (m_phase != Phase::None || start < 1 || count < 1) return false;
  // The full record is timed out by the window first (it says so and waits
  // on); the connection gives up only later, so a late answer is taken.
  begin(phase, phase == Phase::PresentFull ? 2 * m_timeoutSeconds : m_timeoutSeconds);
  const quint64 seq = d->seq;
  if (phase == Phase::Present && count == 1 && m_briefCache.contains(start)) {
    // Brought with an earlier record: answered on the next turn.
    const Z39RecordBytes r = m_briefCache.take(start);
    QMetaObject::invokeMethod(
        this, [this, seq, r] { answered(seq, 0, QString(), 0, {r}); }, Qt::QueuedConnection);
    return true;
  }
  Impl *impl = d.get();
  const bool unicode = m_unicode;
  const bool full = phase == Phase::PresentFull;
  impl->post([this, impl, seq, start, count, unicode, full] {
    if (impl->cancelled(seq)) return;
    QString text;
    int code = 0;
    QVector<Z39RecordBytes> out;
    QVector<QPair<int, Z39RecordBytes>> chunk;
    if (!impl->conn || !impl->rs) {
      code = impl->error(text);
      if (code == 0) {
        code = -1;
        text = u"没有检索结果"_s;
      }
    } else {
      for (int attempt = 0; attempt < 2; ++attempt) {
        out.clear();
        chunk.clear();
        ZOOM_resultset_option_set(impl->rs, "elementSetName", full ? "F" : "B");
        if (impl->askUsmarc) ZOOM_resultset_option_set(impl->rs, "preferredRecordSyntax", "usmarc");
        // Brief records are asked for one at a time: the others of an
        // aligned chunk come in the same present and go to the window's
        // side, which answers them without a round trip.
        size_t fetchFrom = size_t(start - 1), fetchCount = size_t(count);
        if (!full && count == 1) {
          const size_t total = ZOOM_resultset_size(impl->rs);
          if (total >= size_t(start)) {
            fetchFrom = fetchFrom / kBriefChunk * kBriefChunk;
            fetchCount = std::min<size_t>(kBriefChunk, total - fetchFrom);
          }
        }
        ZOOM_resultset_records(impl->rs, nullptr, fetchFrom, fetchCount);
        if (!impl->drive(seq)) {
          impl->drop();
          return;
        }
        code = impl->error(text);
        bool marc = true;
        for (size_t at = fetchFrom; code == 0 && at < fetchFrom + fetchCount; ++at) {
          const bool asked = at >= size_t(start - 1) && at < size_t(start - 1 + count);
          ZOOM_record rec = ZOOM_resultset_record_immediate(impl->rs, at);
          if (!rec) continue;
          const char *msg = nullptr, *add = nullptr;
          if (int e = ZOOM_record_error(rec, &msg, nullptr, &add)) {
            if (!asked) continue;
            code = e;
            text = QString::fromUtf8(msg ? msg : "") +
                   (add && *add ? u": "_s + QString::fromUtf8(add) : QString());
            break;
          }
          int len = 0;
          const char *raw = ZOOM_record_get(rec, "raw", &len);
          if (!raw || len <= 0) continue;
          Z39RecordBytes r;
          r.bytes = QByteArray(raw, len);
          int slen = 0;
          const char *syntax = ZOOM_record_get(rec, "syntax", &slen);
          r.syntaxOid = oidOfSyntaxName(syntax);
          r.level = levelOf(r.bytes, unicode);
          if (asked) {
            marc = marc && isMarcSyntax(r.syntaxOid);
            out << r;
          } else {
            chunk << qMakePair(int(at + 1), r);
          }
        }
        if (code != 0 || marc || impl->askUsmarc || out.isEmpty()) break;
        impl->askUsmarc = true;
      }
      if (code == 0 && out.isEmpty()) {
        code = -1;
        text = u"没有返回记录"_s;
      }
    }
    QMetaObject::invokeMethod(
        this,
        [this, seq, code, text, out, chunk] {
          if (seq == d->seq && code == 0)
            for (const auto &[position, record] : chunk) m_briefCache.insert(position, record);
          answered(seq, code, text, 0, out);
        },
        Qt::QueuedConnection);
  });
  return true;
}

bool ZoomZ39Client::Update(const QString &database, int, short kind, short serial,
                           const QString &level, short check) {
  if (m_phase != Phase::None) {
    ErrorText = u"上一个请求尚未完成"_s;
    return false;
  }
  if (m_outRecord.isEmpty()) {
    ErrorText = u"没有要上载的记录"_s;
    return false;
  }
  Z39UpdateRequest r;
  r.database = database.isEmpty() ? Database : database;
  r.syntaxOid = m_outSyntax;
  r.record = m_outRecord;
  r.kind = kind;
  r.serial = serial;
  r.level = level;
  r.check = check;
  r.libraryCode = LibraryCode;
  const QList<QPair<QByteArray, QByteArray>> options = z39UpdatePackageOptions(r);
  begin(Phase::Update, m_timeoutSeconds);
  const quint64 seq = d->seq;
  Impl *impl = d.get();
  impl->post([this, impl, seq, options] {
    if (impl->cancelled(seq)) return;
    Z39UpdateReply reply;
    if (!impl->conn) {
      reply = z39UpdateReply(-1, u"未连接"_s, {}, {}, {});
    } else {
      ZOOM_package p = ZOOM_connection_package(impl->conn, nullptr);
      for (const auto &[name, value] : options)
        ZOOM_package_option_setl(p, name.constData(), value.constData(), int(value.size()));
      ZOOM_package_send(p, "update");
      if (!impl->drive(seq)) {
        ZOOM_package_destroy(p);
        impl->drop();
        return;
      }
      const char *msg = nullptr, *add = nullptr;
      const int code = ZOOM_connection_error(impl->conn, &msg, &add);
      int len = 0;
      const char *doc = ZOOM_package_option_getl(p, "xmlUpdateDoc", &len);
      const char *op = ZOOM_package_option_get(p, "operationStatus");
      reply = z39UpdateReply(code, QString::fromUtf8(msg ? msg : ""), QByteArray(add ? add : ""),
                             QByteArray(op ? op : ""),
                             doc && len > 0 ? QByteArray(doc, len) : QByteArray());
      ZOOM_package_destroy(p);
      // A connection the exchange lost is not used again.
      if (code >= 10000) impl->drop();
    }
    QMetaObject::invokeMethod(
        this,
        [this, seq, reply] { updateAnswered(seq, reply.status, reply.message, reply.errorText); },
        Qt::QueuedConnection);
  });
  return true;
}

void ZoomZ39Client::updateAnswered(quint64 seq, short status, const QString &message,
                                   const QString &why) {
  if (seq != d->seq || m_phase != Phase::Update) return;
  finish();
  if (status == kUpdateNotSent) ErrorText = why;
  if (status == kUpdateRefused) ErrorText = message;
  emit OnUpdate({}, message, status, {}, {}, {});
}

bool ZoomZ39Client::Close(const QString &, int) {
  m_briefCache.clear();
  // A close is not kept waiting behind an answer that may never come.
  if (m_phase != Phase::None) {
    d->cancel(d->seq);
    finish();
    if (d->probe) d->probe->abort();
  }
  begin(Phase::Close, m_timeoutSeconds);
  const quint64 seq = d->seq;
  Impl *impl = d.get();
  impl->post([this, impl, seq] {
    if (impl->cancelled(seq)) return;
    impl->drop();
    QMetaObject::invokeMethod(
        this, [this, seq] { answered(seq, 0, QString(), 0, {}); }, Qt::QueuedConnection);
  });
  return true;
}

void ZoomZ39Client::Disconnect() {
  m_briefCache.clear();
  // What is under way is withdrawn and its answer, if any, not reported.
  d->cancel(d->seq);
  ++d->seq;
  finish();
  if (d->probe) d->probe->abort();
  Impl *impl = d.get();
  impl->post([impl] { impl->drop(); });
}

void ZoomZ39Client::timedOut() {
  const Phase phase = m_phase;
  if (phase == Phase::None) return;
  d->cancel(d->seq);
  ++d->seq;
  finish();
  const auto named = [](Phase p) {
    switch (p) {
      case Phase::Connect:
        return u"连接"_s;
      case Phase::Init:
        return u"初始化"_s;
      case Phase::Search:
        return u"查询"_s;
      case Phase::Present:
        return u"提取记录"_s;
      case Phase::PresentFull:
        return u"下载完整记录"_s;
      case Phase::Update:
        return u"上载"_s;
      case Phase::Close:
        return u"关闭连接"_s;
      case Phase::None:
        break;
    }
    return QString();
  };
  ErrorText = named(phase) + u"超时"_s;
  const QString text = ErrorText;
  switch (phase) {
    case Phase::Connect:
      if (d->probe) d->probe->abort();
      emit OnConnect(short(kTimeoutCode));
      break;
    case Phase::Init:
      emit OnInit({}, {}, {}, {}, {}, {}, false, kTimeoutCode, text);
      break;
    case Phase::Search:
      emit OnSearch({}, 0, {}, false, kTimeoutCode, text, {});
      break;
    case Phase::Present:
    case Phase::PresentFull:
      emit OnPresent({}, 0, {}, kTimeoutCode, text);
      break;
    case Phase::Update:
      emit OnUpdate({}, u"E"_s + text, kUpdateTimedOut, {}, {}, {});
      break;
    case Phase::Close:
      emit OnClose(short(kTimeoutCode), 0);
      break;
    case Phase::None:
      break;
  }
}

void ZoomZ39Client::answered(quint64 seq, int code, const QString &text, qint64 hits,
                             const QVector<Z39RecordBytes> &records) {
  if (seq != d->seq || m_phase == Phase::None) return;
  const Phase phase = m_phase;
  finish();
  if (code != 0) ErrorText = text;
  switch (phase) {
    case Phase::Init:
      emit OnInit({}, {}, {}, {}, {}, {}, code == 0, code, text);
      break;
    case Phase::Search:
      emit OnSearch({}, hits, {}, code == 0, code, text, {});
      break;
    case Phase::Present:
    case Phase::PresentFull:
      if (code == 0) setAnswerRecords(records);
      emit OnPresent({}, code == 0 ? qint32(records.size()) : 0, {}, code, text);
      break;
    case Phase::Close:
      emit OnClose(short(code), 0);
      break;
    case Phase::Connect:
    case Phase::Update:
    case Phase::None:
      break;
  }
}

}  // namespace orvelt::z39
