/*
 * Turns a catalogue's detail page into the address of its MARC page and judges which addresses may
 * be opened. Capture and paste both go through strBuildMarcPageUrl, and a non-empty address sets
 * the pending flag they share. The next completed document takes that flag, so one command leads
 * to at most one later hand-over.
 */
#include "remote/core/webpages.h"

#include <QRegularExpression>

namespace orvelt::remote {

namespace {

const QString kLayout1 = QStringLiteral("/dl/DetailView.php");
const QString kLayout2 = QStringLiteral("/search/web_search/search/detail_test.php");

// The id becomes UTF-8 bytes and then "%HH" escapes, so "&", "=" and blanks cannot break the
// query: "A&B" gives "A%26B". "~" is escaped too, which Qt would otherwise leave as it is.
QString encoded(const QString &id) {
  return QString::fromLatin1(id.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
}

}  // namespace

bool blnIsMarcDetailPage(const QString &address) {
  return address.contains(kLayout1) || address.contains(kLayout2);
}

QString strBuildMarcPageUrl(const WebPageState &page) {
  const QString &a = page.strAddress;
  qsizetype at = a.indexOf(kLayout1);
  if (at >= 0) {
    const qsizetype mono = page.strBodyText.indexOf(QLatin1String("MONO"));
    if (mono < 0) return QString();
    // mid() takes what is there when fewer than 14 characters follow, so a short text gives a
    // short id, not an error.
    return a.left(at) + QStringLiteral("/dl/MarcView.php?cn=") +
           encoded(page.strBodyText.mid(mono, 14)) + QStringLiteral("&dbList_selected=MONO");
  }
  at = a.indexOf(kLayout2);
  if (at < 0) return QString();
  QString id;
  const QString marker = QStringLiteral("JavaScript:OpenMarc(1,");
  const qsizetype m = page.strBodyHtml.indexOf(marker);
  if (m >= 0) {
    const qsizetype from = m + marker.size();
    const qsizetype close = page.strBodyHtml.indexOf(u')', from);
    id = (close < 0 ? page.strBodyHtml.mid(from) : page.strBodyHtml.mid(from, close - from))
             .trimmed();
  }
  return a.left(at) + QStringLiteral("/search/web_search/search/MarcViewTotal.php?rec_key=") +
         encoded(id) + QStringLiteral("&mat_class=1");
}

MarcCapture::Step MarcCapture::capture(const WebPageState &page) {
  m_pending = false;
  Step s;
  s.navigateTo = strBuildMarcPageUrl(page);
  m_pending = !s.navigateTo.isEmpty();
  return s;
}

MarcCapture::Step MarcCapture::paste(const WebPageState &page) {
  Step s;
  if (blnIsMarcDetailPage(page.strAddress)) {
    s.navigateTo = strBuildMarcPageUrl(page);
    if (!s.navigateTo.isEmpty()) {
      m_pending = true;
      return s;
    }
  }
  m_pending = false;
  s.handOver = true;
  return s;
}

// Clearing the flag here makes a second completion, such as a reload, return false.
bool MarcCapture::documentComplete() {
  if (!m_pending) return false;
  m_pending = false;
  return true;
}

QUrl urlWebAddress(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("about:blank")) return QUrl(QStringLiteral("about:blank"));
  // A scheme of its own ("file:", "javascript:") is kept and judged; a host
  // with a port ("localhost:8080") or a bare host is taken as http.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
  const QUrl url = scheme.match(t).hasMatch() ? QUrl(t) : QUrl::fromUserInput(t);
  return blnOpensAsWebPage(url) ? url : QUrl();
}

bool blnOpensAsWebPage(const QUrl &url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("about")) return url.path() == QLatin1String("blank");
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

IWebView::~IWebView() = default;

}  // namespace orvelt::remote
