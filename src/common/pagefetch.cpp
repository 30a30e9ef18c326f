/*
 * Runs HTTP requests in two ways: fetch waits in a nested event loop and returns a whole
 * classified result, while StreamingGet hands the body over through callbacks as it arrives. Both
 * accept http and https only, take their proxy from the settings at each start and compare the
 * bytes received with the announced length. In fetch, local flags record why a request was
 * aborted, and they are judged before Qt's own error code. In StreamingGet, the current reply
 * pointer in State decides whether a signal still counts.
 */
#include "common/pagefetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include "common/settingsregistry.h"
#include "platform/gbk.h"

namespace orvelt {

namespace {

// Both defaults are read when a fetch begins, so a change affects later fetches and not one
// already waiting.
int g_fetchTimeoutMs = 30000;
qint64 g_fetchMaxBytes = 8 * 1024 * 1024;

// Tries the declared charset first, then strict UTF-8, then GBK. A charset name Qt does not know
// falls through to the same guessing as a missing one.
QString decodeBody(const QByteArray &body, const QByteArray &contentType) {
  const int at = contentType.toLower().indexOf("charset=");
  if (at >= 0) {
    // The offset was found in the lower-cased copy but is applied to the original, which has the
    // same length. The value 'text/html; Charset="GB2312"; a=b' is cut down to GB2312.
    QByteArray cs = contentType.mid(at + 8).trimmed();
    const int end = cs.indexOf(';');
    if (end >= 0) cs = cs.left(end);
    cs = cs.trimmed();
    if (cs.startsWith('"')) cs = cs.mid(1, cs.size() - 2);
    const QByteArray lower = cs.toLower();
    if (lower == "gbk" || lower == "gb2312" || lower == "gb18030" || lower == "cp936")
      return gbk::decode(body);
    QStringDecoder dec(cs.constData());
    if (dec.isValid()) return dec(body);
  }
  // Stateless makes a sequence cut off at the end count as an error, so such a body goes on to
  // GBK.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder works only when its result is converted to QString, so hasError means something
  // only after this line.
  QString text = utf8(body);
  if (!utf8.hasError()) return text;
  return gbk::decode(body);
}

void applyProxy(QNetworkAccessManager &nam) {
  SettingValues &s = settings();
  if (!s.contains(QStringLiteral("UseProxy")) || s.integer(QStringLiteral("UseProxy")) == 0 ||
      s.text(QStringLiteral("ProxyAddress")).trimmed().isEmpty()) {
    // Set explicitly, because a manager without a proxy of its own would follow the
    // application-wide one.
    nam.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  QNetworkProxy proxy(QNetworkProxy::HttpProxy, s.text(QStringLiteral("ProxyAddress")).trimmed(),
                      quint16(s.text(QStringLiteral("ProxyPort")).trimmed().toUInt()));
  // A password without a user name is not passed on.
  if (!s.text(QStringLiteral("ProxyUserName")).isEmpty()) {
    proxy.setUser(s.text(QStringLiteral("ProxyUserName")));
    proxy.setPassword(s.text(QStringLiteral("ProxyUserPwd")));
  }
  nam.setProxy(proxy);
}

// Fewer body bytes than the reply announced: the transfer was cut (a body
// Qt decompressed is not measured against the compressed length).
bool cutShort(QNetworkReply *reply, qint64 received) {
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (!length.isValid() || !reply->rawHeader("Content-Encoding").isEmpty()) return false;
  return received < length.toLongLong();
}

// Where a redirect led, as the server gave it.
QString redirectTarget(QNetworkReply *reply) {
  // Both sources are resolved against the reply's own URL, so a relative target such as "/x" gains
  // its scheme and host.
  const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  if (target.isValid() && !target.isEmpty()) return reply->url().resolved(target).toString();
  const QByteArray location = reply->rawHeader("Location");
  return location.isEmpty() ? QString()
                            : reply->url().resolved(QUrl::fromEncoded(location)).toString();
}

// The reply's errors that Qt raises for a status of 400 or more.
bool isStatusError(QNetworkReply::NetworkError e) {
  // Relies on the numeric order of Qt's enum: the protocol errors lie between these two ranges and
  // stay excluded.
  return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
         (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

}  // namespace

int fetchTimeoutMs() {
  return g_fetchTimeoutMs;
}
void setFetchTimeoutMs(int ms) {
  g_fetchTimeoutMs = ms;
}

qint64 fetchMaxBytes() {
  return g_fetchMaxBytes;
}
void setFetchMaxBytes(qint64 bytes) {
  g_fetchMaxBytes = bytes;
}

QString strFetchFailureText(const FetchResult &r) {
  switch (r.failure) {
    case FetchFailure::None:
      return QString();
    case FetchFailure::BadAddress:
      return QString::fromUtf8("地址不是http或https地址");
    case FetchFailure::NoConnection:
      return QString::fromUtf8("无法连接服务器");
    case FetchFailure::TimedOut:
      return QString::fromUtf8("连接超时");
    case FetchFailure::HttpError:
      return QString::fromUtf8("服务器返回错误 HTTP %1").arg(r.status);
    case FetchFailure::Incomplete:
      return QString::fromUtf8("返回数据不完整");
    case FetchFailure::TooLarge:
      return QString::fromUtf8("返回数据过大");
    case FetchFailure::TooManyRedirects:
      return QString::fromUtf8("重定向次数过多");
    case FetchFailure::RedirectRefused:
      return QString::fromUtf8("服务器重定向到不能访问的地址：") + r.location;
  }
  return QString();
}

FetchResult fetch(const FetchRequest &request) {
  FetchResult r;
  // fromUserInput adds http to a bare host name, so such an address passes the test below; a local
  // path becomes a file URL and is refused.
  const QUrl url = QUrl::fromUserInput(request.address.trimmed());
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    r.failure = FetchFailure::BadAddress;
    r.error = QStringLiteral("not an http or https address: ") + request.address;
    return r;
  }
  // Only a negative value selects the default. A zero is taken as given: a time-out of 0 expires
  // as soon as the loop runs, and a bound of 0 refuses any body byte.
  const int timeoutMs = request.timeoutMs >= 0 ? request.timeoutMs : g_fetchTimeoutMs;
  const qint64 maxBytes = request.maxBytes >= 0 ? request.maxBytes : g_fetchMaxBytes;

  QNetworkAccessManager nam;
  applyProxy(nam);
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
  // A custom verb: Qt's own POST adds a content type the caller did not ask for.
  QNetworkReply *reply =
      request.post ? nam.sendCustomRequest(req, "POST", request.body) : nam.get(req);
  QByteArray body;
  bool tooLarge = false;
  bool timedOut = false;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // An announced length above the bound ends the request before the body is read. The signal can
  // come more than once, hence the check of tooLarge.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes && !tooLarge) {
      // Set before abort(), which itself raises finished and so quits the loop; the flag must
      // already explain the end.
      tooLarge = true;
      reply->abort();
    }
  });
  // The body is taken as it comes, so a reply past the bound never sits whole in memory.
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    if (tooLarge) return;
    body += reply->readAll();
    // The bound is inclusive: with maxBytes 10, a body of 10 bytes passes and one of 11 is
    // dropped.
    if (body.size() > maxBytes) {
      tooLarge = true;
      body.clear();
      reply->abort();
    }
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    // Separates this abort from one made for size, since both leave the same kind of Qt error.
    timedOut = true;
    reply->abort();
  });
  deadline.start(timeoutMs);
  // A reply that has already finished will not emit finished again, so entering the loop then
  // would miss its quit. User input is held back so that nobody can start another action in the
  // middle of the caller's work.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  deadline.stop();
  // Collects what came after the last readyRead; an aborted reply is closed and has nothing to
  // read. The bound is then checked once more for these bytes.
  if (!tooLarge && reply->isOpen()) body += reply->readAll();
  if (!tooLarge && body.size() > maxBytes) tooLarge = true;

  const QNetworkReply::NetworkError e = reply->error();
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The order of the tests matters: the flags come first because abort() also sets an error, and
  // cutShort comes before the plain success case because a truncated body can end with NoError.
  if (tooLarge) {
    r.failure = FetchFailure::TooLarge;
    r.error = QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes);
  } else if (timedOut) {
    r.failure = FetchFailure::TimedOut;
    r.error = QStringLiteral("no whole reply within %1 ms").arg(timeoutMs);
  } else if (e == QNetworkReply::NoError && cutShort(reply, body.size())) {
    r.failure = FetchFailure::Incomplete;
    r.error = QStringLiteral("%1 of %2 bytes came")
                  .arg(body.size())
                  .arg(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
  } else if (e == QNetworkReply::NoError) {
    // A reply that ended without error and without a status counts as ok; a status such as 304
    // ends as HttpError.
    r.ok = r.status == 0 || (r.status >= 200 && r.status < 300);
    if (!r.ok) r.failure = FetchFailure::HttpError;
  } else if (e == QNetworkReply::TooManyRedirectsError) {
    r.failure = FetchFailure::TooManyRedirects;
  } else if ((e == QNetworkReply::InsecureRedirectError ||
              e == QNetworkReply::ProtocolUnknownError) &&
             r.status >= 300 && r.status < 400) {
    // The 3xx status shows that the error came from following a redirect and not from the address
    // first asked for.
    r.failure = FetchFailure::RedirectRefused;
    r.location = redirectTarget(reply);
  } else if (r.status >= 400 && isStatusError(e)) {
    r.failure = FetchFailure::HttpError;
  } else if (r.status > 0) {
    // A status came but the error is not one raised by a status, so the transfer broke after the
    // reply began.
    r.failure = FetchFailure::Incomplete;
  } else {
    r.failure = FetchFailure::NoConnection;
  }
  // Other failures leave bytes and text empty, so a partial body never reaches the caller.
  if (r.ok || r.failure == FetchFailure::HttpError) {
    r.bytes = body;
    r.text = decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
  }
  if (!r.ok && r.error.isEmpty())
    r.error = r.status > 0 ? QStringLiteral("HTTP %1: %2").arg(r.status).arg(reply->errorString())
                           : reply->errorString();
  delete reply;
  return r;
}

// State of the current request. reply stays set after the request has finished, so the rest of the
// body can still be read; only cancel, and through it start or the destructor, clears it.
struct StreamingGet::State {
  QNetworkAccessManager nam;
  QNetworkReply *reply = nullptr;
  // Bytes that have arrived, whether or not the caller has read them; cutShort needs this total
  // because the caller drains the reply meanwhile.
  qint64 received = 0;
  // Keeps onHeaders to one call per request.
  bool headersSeen = false;
  bool running = false;
  int status = 0;
};

StreamingGet::StreamingGet() : d(std::make_unique<State>()) {}

StreamingGet::~StreamingGet() {
  cancel();
}

bool StreamingGet::start(const QString &address, int timeoutSeconds) {
  // Comes before the address test, so a refused address also drops the request in progress.
  cancel();
  const QUrl url = QUrl::fromUserInput(address.trimmed());
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return false;
  applyProxy(d->nam);
  QNetworkRequest req(url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
  // Qt takes milliseconds, so 30 becomes 30000. It limits the time without any transfer, not the
  // length of the whole download.
  if (timeoutSeconds > 0) req.setTransferTimeout(timeoutSeconds * 1000);
  QNetworkReply *reply = d->nam.get(req);
  d->reply = reply;
  d->headersSeen = false;
  d->running = true;
  d->status = 0;
  d->received = 0;
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 n, qint64) {
    if (d->reply == reply) d->received = n;
  });
  // Each handler checks that its reply is still the current one: a handler
  // may start or cancel the next request from inside.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
    if (d->reply != reply || d->headersSeen) return;
    d->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (d->status >= 300 && d->status < 400) return;  // a redirect: wait for its target
    // Set before the status test, so an error reply does not get onHeaders later from the finished
    // handler either.
    d->headersSeen = true;
    if (d->status >= 400) return;  // reported when it ends
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (onHeaders) onHeaders(length.isValid() ? length.toLongLong() : -1);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
    if (d->reply != reply || d->status >= 400) return;
    if (onBytes) onBytes();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
    if (d->reply != reply) return;
    // Cleared before any callback, so a handler sees the request as ended and may start the next
    // one.
    d->running = false;
    d->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError e = reply->error();
    if (e != QNetworkReply::NoError || d->status >= 400) {
      const QString why = d->status > 0
                              ? QStringLiteral("HTTP %1: %2").arg(d->status).arg(reply->errorString())
                              : reply->errorString();
      if (onError) onError(why);
      return;
    }
    // Catches a connection that closed early without Qt reporting an error.
    if (cutShort(reply, d->received)) {
      if (onError)
        onError(QStringLiteral("HTTP %1: %2 of %3 bytes came")
                    .arg(d->status)
                    .arg(d->received)
                    .arg(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()));
      return;
    }
    // For a reply whose headers were not announced earlier, this keeps the order of onHeaders
    // before onFinished.
    if (!d->headersSeen && onHeaders) {
      d->headersSeen = true;
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      onHeaders(length.isValid() ? length.toLongLong() : -1);
      // onHeaders may have cancelled or restarted; onFinished would then speak for a dropped
      // request.
      if (d->reply != reply) return;
    }
    if (onFinished) onFinished();
  });
  return true;
}

void StreamingGet::cancel() {
  QNetworkReply *reply = d->reply;
  // The pointer is cleared and the signals are disconnected before abort(), which would otherwise
  // run the finished handler at once.
  d->reply = nullptr;
  d->running = false;
  if (!reply) return;
  reply->disconnect();
  reply->abort();
  // Deferred, because cancel may be called from inside a signal of this very reply.
  reply->deleteLater();
}

bool StreamingGet::running() const {
  return d->running;
}

qint64 StreamingGet::bytesAvailable() const {
  return d->reply ? d->reply->bytesAvailable() : 0;
}

QByteArray StreamingGet::read(qint64 maxBytes) {
  return d->reply ? d->reply->read(maxBytes) : QByteArray();
}

int StreamingGet::status() const {
  // cancel leaves the last status in place; a start with an accepted address resets it to 0.
  return d->status;
}

FetchResult fetchPage(const QString &address) {
  FetchRequest request;
  request.address = address;
  return fetch(request);
}

}  // namespace orvelt
