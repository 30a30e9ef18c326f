/*
 * Downloads a list of files one after another on the event loop and reports progress through
 * StateChanged. StartDownload begins at entry 1, and moveOn takes the queue on after a success, a
 * failure or a timeout; m_completed is the 1-based position of the current entry. A plain entry
 * streams in blocks into its file, while an async one is fetched whole. m_generation rises with a
 * start, a stop and a step to another entry; code that emitted a signal or waited compares it,
 * because a receiver may have stopped or restarted the queue meanwhile.
 */
#include "extensions/core/httpdownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/pagefetch.h"
#include "platform/gbk.h"

namespace {

// This and the size limit are shared by all objects of the class. An entry's timeout is counted in
// ticks, so it means seconds only at 1000 ms.
int g_tickMs = 1000;
qint64 g_maxBodyBytes = cHttpDownload::kMaxBodyBytes;
constexpr qint64 kBlock = 1024;
constexpr int kBetweenEntriesMs = 100;

}  // namespace

cHttpDownload::cHttpDownload(QObject *parent)
    : QObject(parent),
      m_get(std::make_unique<orvelt::StreamingGet>()),
      m_TimeoutTimer(new QTimer(this)),
      m_RetryTimer(new QTimer(this)) {
  connect(m_TimeoutTimer, &QTimer::timeout, this, &cHttpDownload::m_TimeoutTimer_Timer);
  connect(m_RetryTimer, &QTimer::timeout, this, &cHttpDownload::m_RetryTimer_Timer);
  m_get->onHeaders = [this](qint64 length) {
    // Only the first headers of a request count; the flag is cleared for a new entry and for a
    // retry.
    if (m_lengthKnown) return;
    m_lengthKnown = true;
    if (length > g_maxBodyBytes) {
      refuseTooLarge();
      return;
    }
    if (length >= 0) {
      m_bodyLength = length;
      if (m_completed >= 1 && m_completed <= m_items.size())
        m_items[m_completed - 1].length = int(length);
    }
  };
  m_get->onBytes = [this] {
    if (m_get->bytesAvailable() >= kBlock) readBlocks(false);
  };
  m_get->onError = [this](const QString &) { failEntry(); };
  m_get->onFinished = [this] { readBlocks(true); };
}

cHttpDownload::~cHttpDownload() {
  StopDownload();
  m_items.clear();
}

QString cHttpDownload::duplicateKeyText() {
  return QString::fromUtf8("关键值重复");
}

void cHttpDownload::setTickIntervalMs(int ms) {
  g_tickMs = ms;
}

qint64 cHttpDownload::maxBodyBytes() {
  return g_maxBodyBytes;
}

void cHttpDownload::setMaxBodyBytes(qint64 bytes) {
  g_maxBodyBytes = bytes > 0 ? bytes : kMaxBodyBytes;
}

void cHttpDownload::refuseTooLarge() {
  const typDownloadItem &it = m_items.at(m_completed - 1);
  const DbSharedState saved = saveDbSharedState();
  LIB_WriteLogFile(QStringLiteral("cHttpDownload"),
                   QString::fromUtf8("下载的内容超过%1字节，已停止并删除：%2")
                       .arg(g_maxBodyBytes)
                       .arg(it.source));
  restoreDbSharedState(saved);
  const QString target = it.target;
  const bool opened = bool(m_file);
  m_get->cancel();
  closeTarget();
  // Only a file this entry began is removed, never one it did not reach.
  if (opened && !target.isEmpty()) QFile::remove(target);
  failEntry();
}

void cHttpDownload::Clear() {
  m_items.clear();
}

int cHttpDownload::AddHttpDownload(const QString &key, const QString &srcUrl,
                                   const QString &desUrl, int port, bool async,
                                   int timeoutSeconds) {
  for (const typDownloadItem &i : m_items)
    if (i.key == key) return kErrDuplicateKey;
  typDownloadItem i;
  i.key = key;
  i.source = QString(srcUrl).replace(u'\\', u'/');
  i.target = QString(desUrl).replace(u'\\', u'/');
  i.port = port;
  i.async = async;
  i.timeout = timeoutSeconds;
  m_items.append(i);
  return 0;
}

void cHttpDownload::Init() {
  m_TimeoutTimer->stop();
  m_RetryTimer->stop();
}

void cHttpDownload::StopDownload() {
  if (!m_running) return;
  m_running = false;
  m_between = false;
  // Makes pending single shots, and a method that is waiting for its signal to return, give up
  // without going on. No signal tells of the stop.
  ++m_generation;
  m_get->cancel();
  m_TimeoutTimer->stop();
  m_RetryTimer->stop();
  m_receiving = false;
  closeTarget();
}

void cHttpDownload::StartDownload() {
  if (m_items.isEmpty()) return;
  m_get->cancel();
  closeTarget();
  m_completed = 1;
  m_running = true;
  m_between = true;
  const quint64 gen = ++m_generation;
  emit StateChanged(QString(), 0, 0, 0);
  // Window events run once before the first entry starts.
  QTimer::singleShot(0, this, [this, gen] {
    if (gen != m_generation || !m_running) return;
    m_between = false;
    subBeginDownload(1);
  });
}

QString cHttpDownload::currentKey() const {
  return m_completed >= 1 && m_completed <= m_items.size() ? m_items.at(m_completed - 1).key
                                                            : QString();
}

void cHttpDownload::subBeginDownload(int position) {
  if (position < 1 || position > m_items.size()) return;
  m_get->cancel();
  closeTarget();
  m_receiving = false;
  m_bodyLength = 0;
  m_lengthKnown = false;
  m_written = 0;
  m_retryTicks = 0;
  typDownloadItem &it = m_items[position - 1];
  // -1 stands until headers name a length or a retry sets 0; the timeout handler picks its state
  // by this.
  it.length = -1;
  if (it.timeout < 1) {
    m_TimeoutTimer->stop();
  } else {
    m_timeoutTicks = 0;
    m_TimeoutTimer->start(g_tickMs);
  }
  m_RetryTimer->setInterval(g_tickMs);
  const quint64 gen = m_generation;
  emit StateChanged(it.key, 1, 0, 0);
  // A receiver may have stopped or restarted the queue; a request sent now would belong to the
  // wrong run.
  if (gen != m_generation || !m_running) return;
  if (it.async) {
    AsyncHttpDownload(position);
    return;
  }
  sendRequest();
  m_RetryTimer->start(g_tickMs);
}

void cHttpDownload::sendRequest() {
  const typDownloadItem &it = m_items.at(m_completed - 1);
  QUrl url(it.source);
  // The entry's port stands for the address's own when that names none.
  if (url.port() < 0 && it.port > 0 && it.port != 80) url.setPort(it.port);
  if (!m_get->start(url.toString(), it.timeout)) {
    // Not an address that can be fetched: a failure of the entry, reported
    // once control is back in the event loop.
    const quint64 gen = m_generation;
    QTimer::singleShot(0, this, [this, gen] {
      if (gen == m_generation && m_running) failEntry();
    });
  }
}

bool cHttpDownload::openTarget() {
  const QString target = m_items.at(m_completed - 1).target;
  auto f = std::make_unique<QFile>(target);
  if (target.isEmpty() || !f->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // m_file is set only after a successful open; refuseTooLarge relies on that when it decides
  // whether to remove the target.
  m_file = std::move(f);
  return true;
}

void cHttpDownload::closeTarget() {
  if (m_file) m_file->close();
  m_file.reset();
}

void cHttpDownload::failEntry() {
  const quint64 gen = m_generation;
  m_receiving = false;
  m_get->cancel();
  closeTarget();
  emit StateChanged(currentKey(), 7, 0, 0);
  if (gen != m_generation) return;
  if (m_running) moveOn();
}

void cHttpDownload::readBlocks(bool last) {
  if (!m_running) return;
  const quint64 gen = m_generation;
  const QString key = currentKey();
  const int fileLength = int(m_bodyLength);
  m_receiving = true;
  // Opens the file at the first block, so a request that fails earlier leaves an existing target
  // untouched. The timeout stops here: it bounds the wait for the first data, not the whole body.
  // False means either a failed open or a queue changed by a receiver, and the callers tell them
  // apart by gen.
  auto opened = [&]() -> bool {
    if (m_file) return true;
    if (!openTarget()) return false;
    emit StateChanged(key, 2, fileLength, 0);
    if (gen != m_generation) return false;
    m_TimeoutTimer->stop();
    return true;
  };
  // A body of 2500 bytes is read as 1024, 1024 and, in the last call, 452; state 3 reports 1024,
  // 2048 and 2500 written.
  while (m_get->bytesAvailable() >= kBlock || (last && m_get->bytesAvailable() > 0)) {
    const QByteArray block = m_get->read(kBlock);
    // Tested before writing, since a body without a stated length passes the header check.
    if (m_written + block.size() > g_maxBodyBytes) {
      refuseTooLarge();
      return;
    }
    if (!opened()) {
      if (gen == m_generation) failEntry();
      return;
    }
    if (m_file->write(block) != block.size()) {
      failEntry();
      return;
    }
    m_written += block.size();
    emit StateChanged(key, 3, fileLength, int(m_written));
    if (gen != m_generation) return;
  }
  if (!last) {
    m_receiving = false;
    return;
  }
  // The empty block that ends the body: an empty body still makes its file.
  if (!opened()) {
    if (gen == m_generation) failEntry();
    return;
  }
  emit StateChanged(key, 3, fileLength, int(m_written));
  if (gen != m_generation) return;
  m_receiving = false;
  // Buffered data can still fail to reach the file, so success is reported only after the flush.
  const bool flushed = m_file->flush();
  closeTarget();
  if (!flushed) {
    failEntry();
    return;
  }
  m_get->cancel();
  if (!m_running) return;
  emit StateChanged(key, 4, int(m_written), int(m_written));
  if (gen != m_generation) return;
  if (m_running) moveOn();
}

void cHttpDownload::AsyncHttpDownload(int position) {
  if (position < 1 || position > m_items.size()) return;
  // A copy, because the nested event loop may run code that changes m_items.
  const typDownloadItem it = m_items.at(position - 1);
  // The bounded fetch waits in an event loop of its own: no tick of this
  // queue may run inside it.
  m_TimeoutTimer->stop();
  m_RetryTimer->stop();
  const quint64 gen = m_generation;
  orvelt::FetchRequest request;
  request.address = it.source;
  if (it.timeout > 0) request.timeoutMs = it.timeout * 1000;
  const orvelt::FetchResult r = orvelt::fetch(request);
  if (gen != m_generation) return;
  bool kept = false;
  // Only text holding "<items>" is kept, written in GBK; an empty or other answer leaves the
  // target as it was and gives state 7.
  if (r.ok && !r.text.trimmed().isEmpty() && r.text.contains(QLatin1String("<items>"))) {
    QFile f(it.target);
    const QByteArray bytes = gbk::encode(r.text);
    kept = !it.target.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes) == bytes.size() && f.flush();
  }
  if (kept)
    emit StateChanged(it.key, 4, int(r.text.size()), int(r.text.size()));
  else
    emit StateChanged(it.key, 7, 0, 0);
  if (gen != m_generation) return;
  if (m_running) moveOn();
}

void cHttpDownload::moveOn() {
  if (m_completed < m_items.size()) {
    ++m_completed;
    m_between = true;
    // The new generation cuts off whatever still waits for the old entry; the pause carries this
    // value and begins the next entry only if it still holds.
    const quint64 gen = ++m_generation;
    m_get->cancel();
    QTimer::singleShot(kBetweenEntriesMs, this, [this, gen] {
      if (gen != m_generation || !m_running) return;
      m_between = false;
      subBeginDownload(m_completed);
    });
    return;
  }
  // The queue is fully stopped before state 8 goes out, so a receiver may call StartDownload from
  // it.
  m_running = false;
  ++m_generation;
  m_RetryTimer->stop();
  m_TimeoutTimer->stop();
  m_get->cancel();
  emit StateChanged(QString(), 8, 0, 0);
}

void cHttpDownload::m_TimeoutTimer_Timer() {
  if (!m_running || m_between || m_completed < 1 || m_completed > m_items.size()) return;
  const typDownloadItem &it = m_items.at(m_completed - 1);
  ++m_timeoutTicks;
  // With a timeout of 5, ticks 1 to 5 return here and the sixth ends the entry.
  if (m_timeoutTicks <= it.timeout) return;
  m_timeoutTicks = 0;
  m_TimeoutTimer->stop();
  // The request that got no answer goes now, so nothing of it arrives later.
  m_get->cancel();
  m_receiving = false;
  closeTarget();
  const quint64 gen = m_generation;
  // State 5 goes with a length of 0, set by a retry or given by the headers; -1 or a real length
  // gives 6.
  emit StateChanged(it.key, it.length != 0 ? 6 : 5, 0, 0);
  if (gen != m_generation) return;
  if (m_running) moveOn();
}

void cHttpDownload::m_RetryTimer_Timer() {
  // Goes on when no request is running and no block is being handled, yet the entry has not ended.
  if (!m_running || m_between || m_get->running() || m_receiving) return;
  if (m_completed < 1 || m_completed > m_items.size() || m_items.at(m_completed - 1).async) return;
  if (m_bodyLength > 0) {
    // After a stated length, ten ticks are let pass and the eleventh sends the request again;
    // without one the first idle tick does.
    if (++m_retryTicks <= 10) return;
    m_retryTicks = 0;
    m_bodyLength = 0;
  } else {
    m_retryTicks = 0;
  }
  m_get->cancel();
  m_items[m_completed - 1].length = 0;
  m_lengthKnown = false;
  m_written = 0;
  // The next openTarget truncates the file, so the body is written from its start and not appended
  // to the earlier part.
  closeTarget();
  sendRequest();
}
