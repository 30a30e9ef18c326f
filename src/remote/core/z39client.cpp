#include "remote/core/z39client.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <yaz/oid_db.h>
#include <yaz/oid_util.h>
#include <yaz/proto.h>
#include <yaz/zoom.h>

#include "marc/marcrecord.h"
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
constexpr int kConnectCode = 10000;  // ZOOM's number for a connect that failed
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

// Why the window could not take a MARC record of these bytes, "" when it
// can: longer than an ISO 2709 record, or not as long as its leader says.
// The UTF-16 form counts its bytes after the two-byte mark, as its leader
// does.
QString refusalOf(const char *raw, qsizetype size, bool unicode) {
  const qsizetype skip = unicode && size >= 2 && uchar(raw[0]) == 0xFE && uchar(raw[1]) == 0xFF
                             ? 2
                             : 0;
  const qsizetype length = size - skip;
  if (length > MarcRecordMaxUnits)
    return u"记录长度%1字节，超过%2字节的上限"_s.arg(length).arg(MarcRecordMaxUnits);
  const int width = skip ? 2 : 1;
  qint64 said = 0;
  for (int k = 0; k < 5; ++k) {
    const qsizetype at = skip + qsizetype(k) * width;
    if (at + width > size) return u"记录头标的长度不是数字"_s;
    const char c = raw[at + width - 1];
    if ((width == 2 && raw[at] != 0) || c < '0' || c > '9') return u"记录头标的长度不是数字"_s;
    said = said * 10 + (c - '0');
  }
  if (said != length)
    return u"记录长度%1字节，与头标所记的%2字节不符"_s.arg(length).arg(said);
  return QString();
}

// The record syntax each target ("host:port/database") answered in, by
// name, so the first request of every later connection to it asks for it.
std::mutex g_syntaxMutex;
std::unordered_map<std::string, std::string> g_syntaxOf;

std::string rememberedSyntax(const std::string &target) {
  std::lock_guard lock(g_syntaxMutex);
  const auto it = g_syntaxOf.find(target);
  return it == g_syntaxOf.end() ? std::string() : it->second;
}

void rememberSyntax(const std::string &target, const std::string &syntax) {
  std::lock_guard lock(g_syntaxMutex);
  if (syntax.empty())
    g_syntaxOf.erase(target);
  else
    g_syntaxOf[target] = syntax;
}

std::mutex g_lookupMutex;
ZoomZ39Client::HostLookup g_lookup;

QList<QHostAddress> systemLookup(const QString &host) {
  QHostAddress literal;
  if (literal.setAddress(host)) return {literal};
  return QHostInfo::fromName(host).addresses();
}

ZoomZ39Client::HostLookup currentLookup() {
  std::lock_guard lock(g_lookupMutex);
  return g_lookup ? g_lookup : ZoomZ39Client::HostLookup(systemLookup);
}

// The address to connect to: IPv4 first, as the targets are reached.
QHostAddress chosen(const QList<QHostAddress> &addresses) {
  for (const QHostAddress &a : addresses)
    if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
  return addresses.isEmpty() ? QHostAddress() : addresses.first();
}

QString addressText(const QHostAddress &a) {
  return a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']' : a.toString();
}

}  // namespace

void ZoomZ39Client::setHostLookup(HostLookup lookup) {
  std::lock_guard lock(g_lookupMutex);
  g_lookup = std::move(lookup);
}

// What the protocol thread holds: its task queue, the connection and its
// result set. The client and its thread each own it; the client never
// waits for the thread, which frees what it holds when it ends.
struct ZoomZ39Client::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  bool quitting = false;
  std::atomic<bool> busy{false};
  // The client answers go to; cleared when it goes.
  std::mutex ownerMutex;
  ZoomZ39Client *owner = nullptr;
  int wakeFd = -1;
  std::atomic<quint64> cancelUpTo{0};
  // Protocol thread only.
  ZOOM_connection conn = nullptr;
  ZOOM_resultset rs = nullptr;
  std::string address;  // "host:port" as the target was named
  std::string target;   // address "/" database of the result set

  ~Shared() {
    drop();
    if (wakeFd >= 0) ::close(wakeFd);
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    wake.notify_one();
  }
  void quit() {
    {
      std::lock_guard lock(ownerMutex);
      owner = nullptr;
    }
    cancel(kCancelAll);
    {
      std::lock_guard lock(mutex);
      quitting = true;
    }
    wake.notify_one();
  }
  // Hands f to the client on its own thread, unless it has gone.
  void reply(std::function<void(ZoomZ39Client *)> f) {
    std::lock_guard lock(ownerMutex);
    if (!owner) return;
    ZoomZ39Client *o = owner;
    QMetaObject::invokeMethod(o, [o, f = std::move(f)] { f(o); }, Qt::QueuedConnection);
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
  }
  static void run(std::shared_ptr<Shared> s) {
    pthread_setname_np(pthread_self(), "z39client");
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(s->mutex);
        s->wake.wait(lock, [&] { return s->quitting || !s->tasks.empty(); });
        if (s->tasks.empty()) break;
        task = std::move(s->tasks.front());
        s->tasks.pop_front();
      }
      s->busy = true;
      task();
      task = nullptr;
      s->busy = false;
    }
    s->drop();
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
  // Asks for records [from, from + count) in syntax ("" the target's
  // choice); false when the request was withdrawn.
  bool present(quint64 seq, bool full, const std::string &syntax, size_t from, size_t count) {
    ZOOM_resultset_option_set(rs, "elementSetName", full ? "F" : "B");
    ZOOM_resultset_option_set(rs, "preferredRecordSyntax", syntax.c_str());
    ZOOM_resultset_records(rs, nullptr, from, count);
    return drive(seq);
  }
};

ZoomZ39Client::ZoomZ39Client(QObject *parent) : Z39Client(parent), m_timer(new QTimer(this)) {
  m_timer->setSingleShot(true);
  connect(m_timer, &QTimer::timeout, this, [this] { timedOut(); });
  renew();
}

ZoomZ39Client::~ZoomZ39Client() {
  d->quit();
  if (m_probe) m_probe->abort();
}

// A protocol thread of its own; the one before, if any, is left to end by
// itself, answering no more.
void ZoomZ39Client::renew() {
  if (d) d->quit();
  d = std::make_shared<Shared>();
  d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  d->owner = this;
  std::thread(&Shared::run, d).detach();
}

void ZoomZ39Client::begin(Phase phase, int seconds) {
  m_phase = phase;
  ++m_seq;
  m_timer->start(seconds * 1000);
}

void ZoomZ39Client::finish() {
  m_phase = Phase::None;
  m_timer->stop();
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
  if (ProxyEnabled && !ProxyLogin.isEmpty() && !m_warnedProxyLogin) {
    m_warnedProxyLogin = true;
    QTimer::singleShot(0, this, [this] {
      emit OnWarning(u"W代理服务器不支持用户名和密码，已按无登录使用代理。"_s);
    });
  }
  // A thread still held by an earlier lookup or exchange is not queued
  // behind: the new connection gets a thread of its own.
  if (d->busy) renew();
  begin(Phase::Connect, m_timeoutSeconds);
  m_resolved.clear();
  m_resolvedFor.clear();
  if (m_probe) {
    m_probe->abort();
    m_probe->deleteLater();
    m_probe = nullptr;
  }
  const quint64 seq = m_seq;
  const HostLookup lookup = currentLookup();
  Shared *s = d.get();
  s->post([s, seq, host, port, lookup] {
    if (s->cancelled(seq)) return;
    const QList<QHostAddress> found = lookup(host);
    s->reply([seq, host, found, port](ZoomZ39Client *c) { c->looked(seq, host, found, port); });
  });
  return true;
}

void ZoomZ39Client::looked(quint64 seq, const QString &host, const QList<QHostAddress> &addresses,
                           int port) {
  if (seq != m_seq || m_phase != Phase::Connect) return;
  const QHostAddress a = chosen(addresses);
  if (a.isNull()) {
    finish();
    ErrorText = u"无法解析主机名：%1"_s.arg(host);
    emit OnConnect(short(int(QAbstractSocket::HostNotFoundError) + 1));
    return;
  }
  m_resolved = addressText(a);
  m_resolvedFor = host + u':' + QString::number(port);
  m_probe = new QTcpSocket(this);
  QTcpSocket *probe = m_probe;
  connect(probe, &QTcpSocket::connected, this, [this, seq, probe] {
    if (seq != m_seq || m_phase != Phase::Connect) return;
    finish();
    probe->abort();
    emit OnConnect(0);
  });
  connect(probe, &QTcpSocket::errorOccurred, this,
          [this, seq, probe](QAbstractSocket::SocketError e) {
            if (seq != m_seq || m_phase != Phase::Connect) return;
            finish();
            ErrorText = probe->errorString();
            emit OnConnect(short(int(e) + 1));
          });
  probe->connectToHost(a, quint16(port));
}

bool ZoomZ39Client::Init(const QString &user, const QString &password, const QString &charset,
                         int) {
  if (m_phase != Phase::None) return false;
  m_unicode = charset.compare(u"Unicode"_s, Qt::CaseInsensitive) == 0;
  m_briefCache.clear();
  if (d->busy) renew();
  begin(Phase::Init, m_timeoutSeconds);
  const quint64 seq = m_seq;
  // The host the connect looked up is given to ZOOM as its address, so
  // the init looks up nothing again; without a connect before, the lookup
  // runs here, within the init's time.
  struct Named {
    QString host, port, resolved;
  };
  const auto named = [this](const QString &host, const QString &port) {
    return Named{host, port, m_resolvedFor == host + u':' + port ? m_resolved : QString()};
  };
  const Named target = named(Host, Port);
  const Named proxy = ProxyEnabled ? named(ProxyServer, QString::number(ProxyServerPort)) : Named{};
  const QByteArray u = user.toUtf8(), p = password.toUtf8();
  const HostLookup lookup = currentLookup();
  Shared *s = d.get();
  s->post([s, seq, target, proxy, u, p, lookup] {
    if (s->cancelled(seq)) return;
    s->drop();
    s->address = (target.host + u':' + target.port).toStdString();
    // Through a proxy the target's name goes to the proxy unresolved.
    const auto reach = [&](const Named &n, QString &why) {
      if (!n.resolved.isEmpty()) return n.resolved + u':' + n.port;
      const QHostAddress a = chosen(lookup(n.host));
      if (a.isNull()) {
        why = u"无法解析主机名：%1"_s.arg(n.host);
        return QString();
      }
      return addressText(a) + u':' + n.port;
    };
    QString why;
    const QString proxyAddress = proxy.host.isEmpty() ? QString() : reach(proxy, why);
    const QString address =
        !proxy.host.isEmpty() ? target.host + u':' + target.port : reach(target, why);
    if (s->cancelled(seq)) return;
    if (!why.isEmpty()) {
      s->reply([seq, why](ZoomZ39Client *c) { c->answered(seq, kConnectCode, why, 0, {}); });
      return;
    }
    ZOOM_options o = ZOOM_options_create();
    ZOOM_options_set(o, "async", "1");
    ZOOM_options_set(o, "timeout", "86400");
    if (!u.isEmpty()) ZOOM_options_set(o, "user", u.constData());
    if (!p.isEmpty()) ZOOM_options_set(o, "password", p.constData());
    if (!proxyAddress.isEmpty()) ZOOM_options_set(o, "proxy", proxyAddress.toUtf8().constData());
    s->conn = ZOOM_connection_create(o);
    ZOOM_options_destroy(o);
    ZOOM_connection_connect(s->conn, address.toUtf8().constData(), 0);
    if (!s->drive(seq)) {
      s->drop();
      return;
    }
    QString text;
    const int code = s->error(text);
    if (code != 0) s->drop();
    s->reply([seq, code, text](ZoomZ39Client *c) { c->answered(seq, code, text, 0, {}); });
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
  const quint64 seq = m_seq;
  const QByteArray db = database.toUtf8(), pqf = q.pqf;
  Shared *s = d.get();
  s->post([s, seq, db, pqf] {
    if (s->cancelled(seq)) return;
    QString text;
    int code = 0;
    qint64 hits = 0;
    if (!s->conn) {
      code = s->error(text);
    } else {
      if (s->rs) ZOOM_resultset_destroy(s->rs);
      s->rs = nullptr;
      s->target = s->address + '/' + db.toStdString();
      ZOOM_connection_option_set(s->conn, "databaseName", db.constData());
      ZOOM_query zq = ZOOM_query_create();
      if (ZOOM_query_prefix(zq, pqf.constData()) != 0) {
        code = -1;
        text = u"检索式错误"_s;
      } else {
        s->rs = ZOOM_connection_search(s->conn, zq);
        if (!s->drive(seq)) {
          ZOOM_query_destroy(zq);
          s->drop();
          return;
        }
        code = s->error(text);
        if (code == 0)
          hits = qint64(std::min<size_t>(ZOOM_resultset_size(s->rs),
                                         size_t(std::numeric_limits<qint64>::max())));
      }
      ZOOM_query_destroy(zq);
    }
    s->reply([seq, code, text, hits](ZoomZ39Client *c) { c->answered(seq, code, text, hits, {}); });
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

bool ZoomZ39Client::PresentCached(int start) {
  if (m_phase != Phase::None) return false;
  const auto it = m_briefCache.find(start);
  if (it == m_briefCache.end()) return false;
  setAnswerRecords({it.value()});
  m_briefCache.erase(it);
  return true;
}

bool ZoomZ39Client::fetch(Phase phase, int start, int count) {
  if (m_phase != Phase::None || start < 1 || count < 1) return false;
  // The full record is timed out by the window first (it says so and waits
  // on); the connection gives up only later, so a late answer is taken.
  begin(phase, phase == Phase::PresentFull ? 2 * m_timeoutSeconds : m_timeoutSeconds);
  const quint64 seq = m_seq;
  if (phase == Phase::Present && count == 1 && m_briefCache.contains(start)) {
    // Brought with an earlier record: answered on the next turn.
    const Z39RecordBytes r = m_briefCache.take(start);
    QMetaObject::invokeMethod(
        this, [this, seq, r] { answered(seq, 0, QString(), 0, {r}); }, Qt::QueuedConnection);
    return true;
  }
  Shared *s = d.get();
  const bool unicode = m_unicode;
  const bool full = phase == Phase::PresentFull;
  s->post([s, seq, start, count, unicode, full] {
    if (s->cancelled(seq)) return;
    QString text;
    int code = 0;
    QVector<Z39RecordBytes> out;
    QVector<QPair<int, Z39RecordBytes>> chunk;
    if (!s->conn || !s->rs) {
      code = s->error(text);
      if (code == 0) {
        code = -1;
        text = u"没有检索结果"_s;
      }
    } else {
      // Brief records are asked for one at a time: the others of an
      // aligned chunk come in the same present and go to the window's
      // side, which answers them without a round trip.
      size_t fetchFrom = size_t(start - 1), fetchCount = size_t(count);
      if (!full && count == 1) {
        const size_t total = ZOOM_resultset_size(s->rs);
        if (total >= size_t(start)) {
          fetchFrom = fetchFrom / kBriefChunk * kBriefChunk;
          fetchCount = std::min<size_t>(kBriefChunk, total - fetchFrom);
        }
      }
      // The syntax the target answered in before is asked for at once. A
      // target not heard yet is asked for one record first, so a target
      // that answers in no MARC syntax (Zebra answers SUTRS) sends the rest
      // once, in USMARC.
      std::string syntax = rememberedSyntax(s->target);
      bool learned = !syntax.empty();
      const auto marcName = [](ZOOM_record rec) {
        int len = 0;
        const char *name = rec ? ZOOM_record_get(rec, "syntax", &len) : nullptr;
        return std::string(name && isMarcSyntax(oidOfSyntaxName(name)) ? name : "");
      };
      if (!learned && fetchCount > 1) {
        if (!s->present(seq, full, syntax, fetchFrom, 1)) {
          s->drop();
          return;
        }
        ZOOM_record rec = s->error(text) == 0 ? ZOOM_resultset_record_immediate(s->rs, fetchFrom)
                                              : nullptr;
        if (rec && ZOOM_record_error(rec, nullptr, nullptr, nullptr) == 0) {
          syntax = marcName(rec);
          if (syntax.empty()) syntax = "usmarc";
          rememberSyntax(s->target, syntax);
        }
        text.clear();
      }
      for (int attempt = 0; attempt < 3; ++attempt) {
        out.clear();
        chunk.clear();
        if (!s->present(seq, full, syntax, fetchFrom, fetchCount)) {
          s->drop();
          return;
        }
        code = s->error(text);
        bool marc = true, recordRefused = false;
        for (size_t at = fetchFrom; code == 0 && at < fetchFrom + fetchCount; ++at) {
          const bool asked = at >= size_t(start - 1) && at < size_t(start - 1 + count);
          ZOOM_record rec = ZOOM_resultset_record_immediate(s->rs, at);
          if (!rec) continue;
          const char *msg = nullptr, *add = nullptr;
          if (int e = ZOOM_record_error(rec, &msg, nullptr, &add)) {
            if (!asked) continue;
            code = e;
            recordRefused = true;
            text = QString::fromUtf8(msg ? msg : "") +
                   (add && *add ? u": "_s + QString::fromUtf8(add) : QString());
            break;
          }
          // The octets as they came: the "raw" form of a MARC record is
          // rebuilt by the decoder, so a record longer than its leader says
          // would arrive as the few bytes the decoder made of it.
          int len = 0;
          const char *raw = nullptr;
          const auto *ext =
              reinterpret_cast<const Z_External *>(ZOOM_record_get(rec, "ext", &len));
          if (ext && ext->which == Z_External_octet && ext->u.octet_aligned) {
            raw = ext->u.octet_aligned->buf;
            len = ext->u.octet_aligned->len;
          } else {
            raw = ZOOM_record_get(rec, "raw", &len);
          }
          if (!raw || len <= 0) continue;
          Z39RecordBytes r;
          int slen = 0;
          r.syntaxOid = oidOfSyntaxName(ZOOM_record_get(rec, "syntax", &slen));
          if (isMarcSyntax(r.syntaxOid)) r.refusal = refusalOf(raw, len, unicode);
          if (r.refusal.isEmpty()) {
            r.bytes = QByteArray(raw, len);
            r.level = levelOf(r.bytes, unicode);
          }
          if (asked) {
            marc = marc && isMarcSyntax(r.syntaxOid);
            out << r;
          } else {
            chunk << qMakePair(int(at + 1), r);
          }
        }
        // A syntax heard before that the target now refuses is forgotten
        // and its own choice asked for.
        if (learned && (recordRefused || (code > 0 && code < 10000))) {
          learned = false;
          syntax.clear();
          rememberSyntax(s->target, syntax);
          continue;
        }
        if (code != 0 || out.isEmpty()) break;
        if (!marc && syntax.empty()) {
          syntax = "usmarc";
          rememberSyntax(s->target, syntax);
          continue;
        }
        if (syntax.empty()) {
          for (const Z39RecordBytes &r : std::as_const(out))
            if (isMarcSyntax(r.syntaxOid)) {
              syntax = marcName(ZOOM_resultset_record_immediate(s->rs, size_t(start - 1)));
              rememberSyntax(s->target, syntax);
              break;
            }
        }
        break;
      }
      if (code == 0 && out.isEmpty()) {
        code = -1;
        text = u"没有返回记录"_s;
      }
    }
    s->reply([seq, code, text, out, chunk](ZoomZ39Client *c) {
      if (seq == c->m_seq && code == 0)
        for (const auto &[position, record] : chunk) c->m_briefCache.insert(position, record);
      c->answered(seq, code, text, 0, out);
    });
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
  const quint64 seq = m_seq;
  Shared *s = d.get();
  s->post([s, seq, options] {
    if (s->cancelled(seq)) return;
    Z39UpdateReply reply;
    if (!s->conn) {
      reply = z39UpdateReply(-1, u"未连接"_s, {}, {}, {});
    } else {
      ZOOM_package p = ZOOM_connection_package(s->conn, nullptr);
      for (const auto &[name, value] : options)
        ZOOM_package_option_setl(p, name.constData(), value.constData(), int(value.size()));
      ZOOM_package_send(p, "update");
      if (!s->drive(seq)) {
        ZOOM_package_destroy(p);
        s->drop();
        return;
      }
      const char *msg = nullptr, *add = nullptr;
      const int code = ZOOM_connection_error(s->conn, &msg, &add);
      int len = 0;
      const char *doc = ZOOM_package_option_getl(p, "xmlUpdateDoc", &len);
      const char *op = ZOOM_package_option_get(p, "operationStatus");
      reply = z39UpdateReply(code, QString::fromUtf8(msg ? msg : ""), QByteArray(add ? add : ""),
                             QByteArray(op ? op : ""),
                             doc && len > 0 ? QByteArray(doc, len) : QByteArray());
      ZOOM_package_destroy(p);
      // A connection the exchange lost is not used again.
      if (code >= 10000) s->drop();
    }
    s->reply([seq, reply](ZoomZ39Client *c) {
      c->updateAnswered(seq, reply.status, reply.message, reply.errorText);
    });
  });
  return true;
}

void ZoomZ39Client::updateAnswered(quint64 seq, short status, const QString &message,
                                   const QString &why) {
  if (seq != m_seq || m_phase != Phase::Update) return;
  finish();
  if (status == kUpdateNotSent) ErrorText = why;
  if (status == kUpdateRefused) ErrorText = message;
  emit OnUpdate({}, message, status, {}, {}, {});
}

bool ZoomZ39Client::Close(const QString &, int) {
  m_briefCache.clear();
  // A close is not kept waiting behind an answer that may never come.
  if (m_phase != Phase::None) {
    d->cancel(m_seq);
    finish();
    if (m_probe) m_probe->abort();
  }
  // A thread held by a name lookup that hangs drops its connection when
  // the lookup ends; the close is answered from a thread of its own.
  if (d->busy) renew();
  begin(Phase::Close, m_timeoutSeconds);
  const quint64 seq = m_seq;
  Shared *s = d.get();
  s->post([s, seq] {
    if (s->cancelled(seq)) return;
    s->drop();
    s->reply([seq](ZoomZ39Client *c) { c->answered(seq, 0, QString(), 0, {}); });
  });
  return true;
}

void ZoomZ39Client::Disconnect() {
  m_briefCache.clear();
  // What is under way is withdrawn and its answer, if any, not reported.
  d->cancel(m_seq);
  ++m_seq;
  finish();
  if (m_probe) m_probe->abort();
  Shared *s = d.get();
  s->post([s] { s->drop(); });
}

void ZoomZ39Client::timedOut() {
  const Phase phase = m_phase;
  if (phase == Phase::None) return;
  d->cancel(m_seq);
  ++m_seq;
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
      if (m_probe) m_probe->abort();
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
  if (seq != m_seq || m_phase == Phase::None) return;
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
