#pragma once
// The built-in browser without its widgets: the MARC page of a catalogue's
// detail page (two page layouts), the capture-pending rules of the window's
// capture and paste commands, the addresses it opens, and IWebView, the
// little the window uses of a browser engine.

#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

namespace orvelt::remote {

// What the window knows of the page it shows.
struct WebPageState {
  QString strAddress;   // the location address
  QString strBodyText;  // the body's inner text
  QString strBodyHtml;  // the document's HTML
};

// The page is a detail page of one of the two layouts.
bool blnIsMarcDetailPage(const QString &address);

// The MARC display page of a detail page, or "" for any other page (and
// for a page of layout 1 whose text holds no "MONO"). Layout 1 (the address
// holds "/dl/DetailView.php"): base + "/dl/MarcView.php?cn=" + the 14
// characters of the body text from its first "MONO" +
// "&dbList_selected=MONO". Layout 2 ("/search/web_search/search/
// detail_test.php"): base + "/search/web_search/search/MarcViewTotal.php
// ?rec_key=" + the text of the HTML after "JavaScript:OpenMarc(1," up to
// the next ")", trimmed (empty without the marker) + "&mat_class=1". The
// identifier is percent-encoded, so nothing of the page adds a parameter.
QString strBuildMarcPageUrl(const WebPageState &page);

// The capture-pending flag and what the two commands and the page's
// completion do with it.
class MarcCapture {
 public:
  struct Step {
    QString navigateTo;   // a MARC page to visit ("" none)
    bool handOver = false;  // hand the page's body text over now
  };
  // "MarcPage": the flag cleared, then the MARC page built from the page;
  // with one, the flag set and the page visited.
  Step capture(const WebPageState &page);
  // "PasteHtmlMarc": on a detail page the MARC page as capture() builds it
  // (the flag not cleared first); on any other page, and on a layout-1 page
  // without its identifier, the flag cleared and the page handed over now.
  Step paste(const WebPageState &page);
  // A document completed: true (the flag cleared) when it is to be handed
  // over, whatever page it is.
  bool documentComplete();
  bool pending() const { return m_pending; }

 private:
  bool m_pending = false;
};

// The address the window may open: an http or https address (one typed
// without a scheme is taken as http), or the blank page for an empty text;
// an invalid QUrl for anything else ("file:", "javascript:", ...).
QUrl urlWebAddress(const QString &text);
bool blnOpensAsWebPage(const QUrl &url);

// What the window uses of a browser. A view loads one page at a time;
// documentComplete comes once a page (or the blank page) has loaded and
// its text, HTML and character set are known, so that the readers below
// answer at once.
class IWebView : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~IWebView() override;

  virtual QWidget *widget() = 0;
  // A name for the logs and tests: "engine" or "text".
  virtual QString kind() const = 0;

  virtual void navigate(const QUrl &url) = 0;
  virtual void back() = 0;
  virtual void forward() = 0;
  virtual void reload() = 0;
  virtual void stop() = 0;
  virtual bool busy() const = 0;

  virtual QString locationName() const = 0;  // the page's title, else its address
  virtual QString locationUrl() const = 0;   // "" before the first page
  virtual QString bodyText() const = 0;
  virtual QString bodyHtml() const = 0;
  // The character set the page was read in, "" with no page.
  virtual QString characterSet() const = 0;
  // The encoding pages that declare none are read in ("" the engine's own);
  // it applies from the next load on.
  virtual void setDefaultTextEncoding(const QString &encoding) = 0;
  virtual QString defaultTextEncoding() const = 0;

 signals:
  void loadStarted();
  // A download ended (well or not); the window's caption follows it.
  void downloadComplete();
  void documentComplete();
};

}  // namespace orvelt::remote
