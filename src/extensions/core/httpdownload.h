#pragma once
// A queue of HTTP downloads fetched one after another, each into a file of
// its own, every step reported through StateChanged. The news centre keeps
// two: one for its channel checks, one for news pages. Each queue owns its
// request and its two timers, so two queues never see each other's replies.
//
// States: 0 queue starts, 1 entry starts, 2 first block (file opened),
// 3 block written, 4 entry complete, 5/6 time-out (length field 0 / not 0),
// 7 failure (transfer error, error status, a one-call body refused, a target
// that cannot be written, a body longer than maxBodyBytes: announced or
// arriving, it is stopped, its file removed and a line written to the daily
// log), 8 queue finished.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QFile;
class QTimer;

namespace orvelt {
class StreamingGet;
}

struct typDownloadItem {
  QString key;
  QString source;  // "\" turned into "/"
  QString target;  // "\" turned into "/"
  int port = 80;
  int timeout = 0;  // seconds; below 1 none
  int length = -1;  // -1 at start, 0 after a retry, else the announced length
  bool async = false;
};

class cHttpDownload : public QObject {
  Q_OBJECT
 public:
  explicit cHttpDownload(QObject *parent = nullptr);
  ~cHttpDownload() override;

  static constexpr int kErrDuplicateKey = 11000;
  static QString duplicateKeyText();  // "关键值重复"

  int CompletedCount() const { return m_completed; }
  int DownloadListCount() const { return int(m_items.size()); }
  bool StillExecuting() const { return m_running; }
  // The entry at a position counted from 1 (tests and owners).
  const typDownloadItem &item(int position) const { return m_items.at(position - 1); }

  // Removes every entry (the owner clears only a queue it refills at once
  // or one that has finished).
  void Clear();
  // Appends an entry; 0, or kErrDuplicateKey (nothing added) when the key
  // is already queued (exact comparison, "" included).
  int AddHttpDownload(const QString &key, const QString &srcUrl, const QString &desUrl, int port,
                      bool async, int timeoutSeconds);
  // Disables both timers, as binding the queue afresh did.
  void Init();
  // Running: stops without an event; the entries and CompletedCount stay.
  void StopDownload();
  // Nothing on an empty queue; else state 0 and entry 1 (again from entry 1
  // on a running queue).
  void StartDownload();
  // Fetches the entry at the position in one-call mode: the whole body at
  // once, kept only when it is not blank and holds "<items>", saved in GBK.
  void AsyncHttpDownload(int position);

  // One tick of the time-out timer and of the retry timer (1000 ms each).
  void m_TimeoutTimer_Timer();
  void m_RetryTimer_Timer();
  // The interval of both timers; tests make it long and tick by hand.
  static void setTickIntervalMs(int ms);
  // The longest body a block-mode entry writes: more than a news page can
  // hold. Tests lower it; 0 or less restores the default.
  static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;
  static qint64 maxBodyBytes();
  static void setMaxBodyBytes(qint64 bytes);

 signals:
  void StateChanged(const QString &key, int State, int FileLength, int DownloadLength);

 private:
  void subBeginDownload(int position);
  void moveOn();
  void sendRequest();
  void readBlocks(bool last);
  bool openTarget();
  void closeTarget();
  void failEntry();
  void refuseTooLarge();
  QString currentKey() const;

  QList<typDownloadItem> m_items;
  int m_completed = 0;
  bool m_running = false;
  bool m_receiving = false;
  bool m_between = false;  // waiting to start the next entry
  quint64 m_generation = 0;
  int m_timeoutTicks = 0;
  int m_retryTicks = 0;
  qint64 m_bodyLength = 0;  // announced length; 0 none
  bool m_lengthKnown = false;
  qint64 m_written = 0;
  std::unique_ptr<orvelt::StreamingGet> m_get;
  std::unique_ptr<QFile> m_file;
  QTimer *m_TimeoutTimer;
  QTimer *m_RetryTimer;
};
