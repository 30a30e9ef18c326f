#pragma once
// Page fetch over HTTP: the one way the program speaks HTTP. The main
// window's GetHtml and the news-channel check GET pages through fetchPage;
// the remote sources GET and POST through fetch. Every fetch is bounded in
// time and in the size of its reply. A reply cut short is a failed
// transfer for every caller, never a whole reply: a body shorter than its
// Content-Length (measured here, however the connection ended), or a close
// or reset that Qt reports before the body is whole. Qt 6.4 does not
// always report a chunked body that ends without its last chunk.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace orvelt {

// Why a fetch brought nothing usable back.
enum class FetchFailure {
  None,          // a whole reply with a 2xx status
  BadAddress,    // not an http or https address
  NoConnection,  // no connection, or it closed before a reply began (also a peer speaking no HTTP)
  TimedOut,      // the time-out passed before the reply was whole
  HttpError,     // a whole reply with an error status (4xx, 5xx); its body is kept
  Incomplete,    // the reply began but did not come whole (cut short, reset)
  TooLarge,      // the reply (announced or arriving) passed the size bound; aborted
  TooManyRedirects,  // the redirects went on past the bound (a loop)
  RedirectRefused,   // a redirect that is not followed: to another scheme, or from https to http
};

struct FetchResult {
  bool ok = false;  // a whole reply with a 2xx status
  FetchFailure failure = FetchFailure::None;
  int status = 0;    // the HTTP status, 0 when none came
  QByteArray bytes;  // the body as it came (also of an error status); "" on other failures
  QString text;      // the body, decoded by its charset, else UTF-8 when valid, else GBK
  QString error;     // why it failed, for logs; "" when ok
  QString location;  // RedirectRefused: where the redirect led
};

struct FetchRequest {
  QString address;
  bool post = false;  // POST with body as it stands, no headers of its own
  QByteArray body;
  int timeoutMs = -1;    // the whole exchange; below 0: fetchTimeoutMs()
  qint64 maxBytes = -1;  // the reply body; below 0: fetchMaxBytes()
};

// The defaults of every fetch: 30 seconds and 8 MB.
int fetchTimeoutMs();
void setFetchTimeoutMs(int ms);
qint64 fetchMaxBytes();
void setFetchMaxBytes(qint64 bytes);

// A short Chinese description of a failure for messages ("连接超时", ...),
// with the status for an HTTP error.
QString strFetchFailureText(const FetchResult &result);

// Sends the request synchronously: the event loop runs without user input
// until the reply is whole, the time-out passes or the reply outgrows the
// bound. Redirects are followed unless they lead from https to http. The
// proxy settings (UseProxy, ProxyAddress, ProxyPort, ProxyUserName,
// ProxyUserPwd) apply.
FetchResult fetch(const FetchRequest &request);

// GETs address with the defaults.
FetchResult fetchPage(const QString &address);

// A GET whose body is read as it arrives, on the event loop, for downloads
// that must not sit whole in memory. The handlers run from the event loop;
// none runs after cancel() or a new start(). Same proxy settings as fetch.
class StreamingGet {
 public:
  StreamingGet();
  ~StreamingGet();
  StreamingGet(const StreamingGet &) = delete;
  StreamingGet &operator=(const StreamingGet &) = delete;

  // The announced body length, -1 when the reply has no Content-Length.
  std::function<void(qint64 contentLength)> onHeaders;
  // More of the body can be read.
  std::function<void()> onBytes;
  // The request failed: no connection, time-out, an error status (its text
  // for logs). Ends the request.
  std::function<void(const QString &why)> onError;
  // The whole body has arrived; what is still unread can be read now.
  std::function<void()> onFinished;

  // Starts a GET, cancelling one in progress. timeoutSeconds below 1: no
  // time-out of its own. False (and no handler called) for an address that
  // is not http or https.
  bool start(const QString &address, int timeoutSeconds = 0);
  // Drops the request; no handler is called for it afterwards.
  void cancel();
  // True from start until the request has finished, failed or been cancelled.
  bool running() const;
  qint64 bytesAvailable() const;
  // At most maxBytes of the unread body.
  QByteArray read(qint64 maxBytes);
  // The HTTP status, 0 before one came.
  int status() const;

 private:
  struct State;
  std::unique_ptr<State> d;
};

}  // namespace orvelt
