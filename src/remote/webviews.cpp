/*
 * Shows web pages through one of two IWebView kinds: the web engine, or a text view that fetches a
 * page itself and renders its HTML. createWebView picks the engine unless strWebEngineRefusal
 * gives a reason against it. Both kinds announce a load in the same order, loadStarted,
 * downloadComplete, documentComplete, and the page's text, HTML and character set belong together
 * only at the last of these.
 */
#include "remote/webviews.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include "common/pagefetch.h"
#include "remote/core/webpages.h"

namespace orvelt::remote {

namespace {

// Schemes a page may lead to besides the web's own: the blank page and
// what pages build for themselves.
bool pageMayOpen(const QUrl &url) {
  const QString s = url.scheme().toLower();
  return s == QLatin1String("http") || s == QLatin1String("https") ||
         s == QLatin1String("about") || s == QLatin1String("data") || s == QLatin1String("blob");
}

// ---------------------------------------------------------------------------
// The engine

// A page that shows no dialog boxes of its own and follows no address
// outside the web; a link meant for a new window opens in this one.
class SilentPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptAlert(const QUrl &, const QString &) override {}
  bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
  bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override {
    return false;
  }
  bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override {
    return pageMayOpen(url);
  }
  QWebEnginePage *createWindow(WebWindowType) override { return this; }
};

class EngineView final : public IWebView {
 public:
  explicit EngineView(QWidget *parent) : IWebView(parent), m_view(new QWebEngineView(parent)) {
    m_view->setObjectName(QStringLiteral("brwWebBrowser"));
    // The page has to be set before the connections below, because one of them is made to
    // m_view->page(). As a child of the view it is deleted with it.
    m_view->setPage(new SilentPage(m_view));
    QObject::connect(m_view, &QWebEngineView::loadStarted, this, [this] {
      m_busy = true;
      // A new load makes the replies still due for the previous page out of date.
      ++m_generation;
      emit loadStarted();
    });
    QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) { finished(); });
    // A render process that dies ends the load as well; otherwise busy() could stay true.
    QObject::connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
                     [this](QWebEnginePage::RenderProcessTerminationStatus, int) { finished(); });
  }
  ~EngineView() override = default;

  QWidget *widget() override { return m_view; }
  QString kind() const override { return QStringLiteral("engine"); }
  void navigate(const QUrl &url) override { m_view->load(url); }
  void back() override { m_view->back(); }
  void forward() override { m_view->forward(); }
  void reload() override { m_view->reload(); }
  void stop() override { m_view->stop(); }
  bool busy() const override { return m_busy; }
  QString locationName() const override {
    const QString t = m_view->title();
    return t.isEmpty() ? locationUrl() : t;
  }
  QString locationUrl() const override {
    return m_view->url().isEmpty() ? QString() : m_view->url().toString();
  }
  QString bodyText() const override { return m_text; }
  QString bodyHtml() const override { return m_html; }
  QString characterSet() const override { return m_charset; }
  void setDefaultTextEncoding(const QString &encoding) override {
    m_view->page()->settings()->setDefaultTextEncoding(encoding);
  }
  QString defaultTextEncoding() const override {
    return m_view->page()->settings()->defaultTextEncoding();
  }

 private:
  // The page's text, HTML and character set come back one by one; the
  // document is complete when all three of this load are there.
  void finished() {
    m_busy = false;
    // The three texts are requested only after this signal, so a listener that reads them now
    // still gets those of an earlier page.
    emit downloadComplete();
    // Each reply carries this number and is dropped when it no longer matches. If a load finishes
    // as 2 and the next one starts as 3, late replies marked 2 store nothing and documentComplete
    // is not sent for them.
    const int gen = ++m_generation;
    // The copies of done share this counter, so the replies may arrive in whatever order and the
    // last one sends the signal. The QPointer covers a view deleted while replies are due.
    auto pending = std::make_shared<int>(3);
    QPointer<EngineView> self(this);
    auto done = [self, gen, pending] {
      if (--*pending == 0 && self && self->m_generation == gen) emit self->documentComplete();
    };
    QWebEnginePage *page = m_view->page();
    page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                        [self, gen, done](const QVariant &v) {
                          if (self && self->m_generation == gen) self->m_text = v.toString();
                          done();
                        });
    page->runJavaScript(QStringLiteral("document.characterSet || ''"),
                        [self, gen, done](const QVariant &v) {
                          if (self && self->m_generation == gen) self->m_charset = v.toString();
                          done();
                        });
    page->toHtml([self, gen, done](const QString &html) {
      if (self && self->m_generation == gen) self->m_html = html;
      done();
    });
  }

  QWebEngineView *m_view;
  bool m_busy = false;
  int m_generation = 0;
  QString m_text, m_html, m_charset;
};

// ---------------------------------------------------------------------------
// The text view: pages fetched through the page fetch and shown as the
// rich-text browser reads their HTML.

class TextView final : public IWebView {
 public:
  explicit TextView(QWidget *parent) : IWebView(parent), m_view(new QTextBrowser(parent)) {
    m_view->setObjectName(QStringLiteral("brwWebBrowser"));
    // Links are not followed by the browser widget itself but go through navigate, which keeps the
    // history right. A relative link is resolved against the current page: b.html on /a/c.html
    // leads to /a/b.html.
    m_view->setOpenLinks(false);
    QObject::connect(m_view, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
      const QUrl url = m_url.resolved(link);
      if (blnOpensAsWebPage(url)) navigate(url);
    });
  }

  QWidget *widget() override { return m_view; }
  QString kind() const override { return QStringLiteral("text"); }
  void navigate(const QUrl &url) override {
    // Going somewhere new drops the entries ahead. With A, B, C and the position back on B (1),
    // navigating to D cuts the list to two and leaves A, B, D with the position at 2. At the start
    // the position is -1, so the list is cut to nothing first.
    m_history.resize(m_at + 1);
    m_history.append(url);
    m_at = int(m_history.size()) - 1;
    later(url);
  }
  void back() override {
    // Back and forward move the position but leave the list alone, so the way in the other
    // direction stays open.
    if (m_at > 0) later(m_history[--m_at]);
  }
  void forward() override {
    if (m_at + 1 < m_history.size()) later(m_history[++m_at]);
  }
  void reload() override {
    if (m_at >= 0) later(m_history[m_at]);
  }
  void stop() override {}
  bool busy() const override { return m_busy; }
  QString locationName() const override { return m_title.isEmpty() ? locationUrl() : m_title; }
  QString locationUrl() const override { return m_url.isEmpty() ? QString() : m_url.toString(); }
  QString bodyText() const override { return m_view->toPlainText(); }
  QString bodyHtml() const override { return m_html; }
  QString characterSet() const override { return m_charset; }
  // Only remembered here: it takes effect at the next load, and only for a page that declares no
  // character set.
  void setDefaultTextEncoding(const QString &encoding) override { m_encoding = encoding; }
  QString defaultTextEncoding() const override { return m_encoding; }

 private:
  // A load starts from the event loop, as the engine's do.
  void later(const QUrl &url) {
    // Set before the load is queued, so a caller sees busy() true as soon as navigate returns.
    m_busy = true;
    QPointer<TextView> self(this);
    QTimer::singleShot(0, this, [self, url] {
      if (self) self->load(url);
    });
  }

  void load(const QUrl &url) {
    emit loadStarted();
    m_url = url;
    m_title.clear();
    m_html.clear();
    m_charset.clear();
    // An "about" address is not fetched; the cleared HTML is shown as a blank page.
    if (url.scheme() != QLatin1String("about")) {
      QPointer<TextView> self(this);
      const FetchResult r = fetchPage(url.toString());
      // The view can be deleted while the page is fetched, so no member may be touched before this
      // test.
      if (!self) return;
      // An HTTP error still shows the page the server sent with it. Other failures have no page
      // and get a small one with the reason.
      if (r.ok || r.failure == FetchFailure::HttpError) {
        m_html = r.text;
        m_charset = QStringLiteral("UTF-8");
        static const QRegularExpression declared(
            QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
            QRegularExpression::CaseInsensitiveOption);
        // Only the first 4096 characters are searched, so a later declaration goes unseen.
        // charset="gb2312" gives gb2312. The name found is only reported; the text is not decoded
        // again for it.
        const QRegularExpressionMatch m = declared.match(QStringView(r.text).left(4096));
        if (m.hasMatch()) {
          m_charset = m.captured(1);
        } else if (!m_encoding.isEmpty()) {
          // A page that declares no character set is read in the one chosen.
          QStringDecoder decode(m_encoding.toLatin1().constData());
          // An encoding name the decoder does not know leaves the fetched text and "UTF-8" in
          // place.
          if (decode.isValid()) {
            m_html = decode(r.bytes);
            m_charset = m_encoding;
          }
        }
      } else {
        m_html = QStringLiteral("<html><body><p>%1</p></body></html>")
                     .arg(strFetchFailureText(r).toHtmlEscaped());
      }
    }
    m_view->setHtml(m_html);
    // The title is known only after setHtml has parsed the page; when it has none, locationName
    // falls back to the address.
    m_title = m_view->documentTitle();
    // Cleared before the signals, so their listeners find the view idle and its contents complete.
    m_busy = false;
    emit downloadComplete();
    emit documentComplete();
  }

  QTextBrowser *m_view;
  QVector<QUrl> m_history;
  int m_at = -1;
  QUrl m_url;
  QString m_title, m_html, m_charset, m_encoding;
  bool m_busy = false;
};

bool engineProgramInstalled() {
  // A path in this variable replaces the one from the Qt installation, and it too must name an
  // executable file.
  const QString own = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
  const QString path = own.isEmpty() ? QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                                           QStringLiteral("/QtWebEngineProcess")
                                     : own;
  return QFileInfo(path).isExecutable();
}

}  // namespace

QString strWebEngineRefusal() {
  // An empty result means the engine may be used. The missing program is tested first, so even an
  // explicit choice of "engine" cannot get past it.
  if (!engineProgramInstalled()) return QStringLiteral("QtWebEngineProcess is not installed");
#if defined(__SANITIZE_ADDRESS__)
  // In such a build the rest is not compiled, so the variable read below has no say.
  return QStringLiteral("a build with the address sanitizer");
#else
  // An explicit choice comes before the platform test: "engine" is accepted even on the offscreen
  // platform, while without a choice that platform gives "no window system (offscreen)".
  const QString chosen = qEnvironmentVariable("ORVELT_WEB_VIEW");
  if (chosen == QLatin1String("text")) return QStringLiteral("ORVELT_WEB_VIEW=text");
  if (chosen == QLatin1String("engine")) return QString();
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return QStringLiteral("no window system (") + platform + u')';
  return QString();
#endif
}

QString strWebViewKind() {
  return strWebEngineRefusal().isEmpty() ? QStringLiteral("engine") : QStringLiteral("text");
}

IWebView *createWebView(QWidget *parent) {
  if (!strWebEngineRefusal().isEmpty()) return createTextWebView(parent);
  // As root the engine's sandbox refuses to start and takes the program
  // with it.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  return new EngineView(parent);
}

IWebView *createTextWebView(QWidget *parent) {
  return new TextView(parent);
}

}  // namespace orvelt::remote
