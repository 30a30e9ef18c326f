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

int g_fetchTimeoutMs = 30000;

QString decodeBody(const QByteArray &body, const QByteArray &contentType) {
  const int at = contentType.toLower().indexOf("charset=");
  if (at >= 0) {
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
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(body);
  if (!utf8.hasError()) return text;
  return gbk::decode(body);
}

void applyProxy(QNetworkAccessManager &nam) {
  SettingValues &s = settings();
  if (!s.contains(QStringLiteral("UseProxy")) || s.integer(QStringLiteral("UseProxy")) == 0 ||
      s.text(QStringLiteral("ProxyAddress")).trimmed().isEmpty()) {
    nam.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return;
  }
  QNetworkProxy proxy(QNetworkProxy::HttpProxy, s.text(QStringLiteral("ProxyAddress")).trimmed(),
                      quint16(s.text(QStringLiteral("ProxyPort")).trimmed().toUInt()));
  if (!s.text(QStringLiteral("ProxyUserName")).isEmpty()) {
    proxy.setUser(s.text(QStringLiteral("ProxyUserName")));
    proxy.setPassword(s.text(QStringLiteral("ProxyUserPwd")));
  }
  nam.setProxy(proxy);
}

}  // namespace

int fetchTimeoutMs() {
  return g_fetchTimeoutMs;
}
void setFetchTimeoutMs(int ms) {
  g_fetchTimeoutMs = ms;
}

FetchResult fetchPage(const QString &address) {
  FetchResult r;
  const QUrl url = QUrl::fromUserInput(address.trimmed());
  if (!url.isValid() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    r.error = QStringLiteral("not an http or https address: ") + address;
    return r;
  }
  QNetworkAccessManager nam;
  applyProxy(nam);
  QNetworkRequest req(url);
  req.setTransferTimeout(g_fetchTimeoutMs);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply *reply = nam.get(req);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A second guard in case the transfer time-out does not fire (a stalled connect).
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
  guard.start(g_fetchTimeoutMs + 1000);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() == QNetworkReply::NoError || (status >= 200 && status < 300)) {
    r.ok = true;
    r.text = decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
  } else {
    r.error = reply->errorString();
  }
  delete reply;
  return r;
}

}  // namespace orvelt
