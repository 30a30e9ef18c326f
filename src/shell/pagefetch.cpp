/*
 * Fetches web pages synchronously, opens web addresses and checks news channels for changes.
 * fetchPage applies the proxy settings, waits in a local event loop and hands the body to
 * decodeBody, which turns it into text. runChannelCheck builds on it: the page text is compared
 * with a cache file, and openWebAddress shows the page when the user agrees. The time-out and the
 * browser replacement are kept in file-wide variables, so a setter affects the calls made after
 * it.
 */
#include "shell/pagefetch.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>

#include "common/environment.h"
#include "common/messages.h"
#include "platform/gbk.h"
#include "shell/settingsregistry.h"

namespace orvelt::shell {

namespace {

int g_fetchTimeoutMs = 30000;
std::function<bool(const QUrl &)> g_webOpener;

QString decodeBody(const QByteArray &body, const QByteArray &contentType) {
  const int at = contentType.toLower().indexOf("charset=");
  if (at >= 0) {
    // Eight is the length of "charset=". In text/html; charset="GB2312"; x the index is 11, the
    // text from 19 on is cut at the semicolon, and without its quotes it leaves GB2312, which goes
    // to the GBK decoder.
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
  // No usable charset was named. Stateless makes a sequence cut off at the end count as an error
  // now instead of being held for a next call, so such a body falls through to GBK.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(body);
  if (!utf8.hasError()) return text;
  return gbk::decode(body);
}

void applyProxy(QNetworkAccessManager &nam) {
  SettingValues &s = settings();
  if (!s.contains(QStringLiteral("UseProxy")) || s.integer(QStringLiteral("UseProxy")) == 0 ||
      s.text(QStringLiteral("ProxyAddress")).trimmed().isEmpty()) {
    // Set explicitly, because a manager without a proxy of its own would use the application's
    // default one.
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

// The lines of a GBK cache file joined without separators.
bool readCache(const QString &path, QString *joined) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QString out = gbk::decode(f.readAll());
  out.remove(QStringLiteral("\r\n"));
  *joined = out;
  return true;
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
  // A bare host name gets the http scheme here, while a local path becomes a file address and is
  // refused below.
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
  // With the default of 30000 ms the guard fires at 31000, after the transfer time-out has had its
  // chance. Its abort makes the reply emit finished, which ends the loop.
  guard.start(g_fetchTimeoutMs + 1000);
  // A reply that is already finished has sent its signal, and the loop would wait for one that
  // does not come again.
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

bool openWebAddress(const QString &address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return false;
  // The replacement sees only addresses that passed the checks above.
  if (g_webOpener) return g_webOpener(url);
  return QDesktopServices::openUrl(url);
}

void setWebOpener(std::function<bool(const QUrl &)> opener) {
  g_webOpener = std::move(opener);
}

QString safeChannelFileName(const QString &name) {
  QString out;
  for (const QChar c : name) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
      out += c;
    else
      out += QLatin1Char('_');
  }
  if (out.isEmpty()) out = QStringLiteral("_");
  return out;
}

int runChannelCheck(const QVector<typChannel> &channels, const QString &folder) {
  for (int i = 0; i + 1 < channels.size(); ++i) {
    const typChannel &ch = channels[i];
    if (ch.intFlag != 1) continue;
    const FetchResult page = fetchPage(ch.strUrl);
    // A failed fetch ends the whole run; channels handled before it already have their new cache.
    if (!page.ok) return -1;
    QString text = page.text;
    text.remove(QStringLiteral("\r\n"));
    // An empty page is not taken as news and leaves the old cache as it is.
    if (text.isEmpty()) continue;
    const QString cache =
        QDir(folder).filePath(safeChannelFileName(ch.strName) + QStringLiteral(".chl"));
    QString seen;
    if (!readCache(cache, &seen) || seen != text) {
      if (intShowMsg(QStringLiteral("Q「") + ch.strName +
                     QStringLiteral("」已经被更新，是否前往查看？")) == 1)
        openWebAddress(ch.strUrl);
    }
    QSaveFile out(cache);
    if (!out.open(QIODevice::WriteOnly)) return -1;
    out.write(gbk::encode(text));
    out.write("\r\n");
    if (!out.commit()) return -1;
  }
  return 0;
}

}  // namespace orvelt::shell
