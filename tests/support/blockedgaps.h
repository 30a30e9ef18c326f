#pragma once
// How long the thread that made it was held up by something other than a
// busy machine: a 10 ms timer ticks on the thread, and each gap between two
// ticks is taken less the time the thread ran and the time it waited for a
// processor, as the scheduler counts them (/proc/thread-self/schedstat).
// What is left is the time the thread slept: the event loop's own wait for
// the next tick, and any wait on a lock, a join or a blocking call. A loaded
// machine stretches the gaps, not this figure.

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace orvelt::test {

class BlockedGapMeter {
 public:
  BlockedGapMeter() {
    m_ok = sample(m_last);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start(10);
  }
  // False when the scheduler's figures cannot be read (the test says so).
  bool ok() const { return m_ok; }
  // The longest sleep between two ticks so far, in milliseconds.
  double longestMs() const { return double(m_longestNs) / 1e6; }
  int ticks() const { return m_ticks; }

 private:
  struct Sample {
    qint64 wallNs = 0, runNs = 0, waitNs = 0;
  };
  static bool sample(Sample &s) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    s.wallNs = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> v = f.readAll().simplified().split(' ');
    if (v.size() < 2) return false;
    s.runNs = v[0].toLongLong();
    s.waitNs = v[1].toLongLong();
    return true;
  }
  void tick() {
    Sample now;
    if (!sample(now)) {
      m_ok = false;
      return;
    }
    ++m_ticks;
    const qint64 slept =
        (now.wallNs - m_last.wallNs) - (now.runNs - m_last.runNs) - (now.waitNs - m_last.waitNs);
    m_longestNs = std::max(m_longestNs, slept);
    m_last = now;
  }

  QTimer m_timer;
  Sample m_last;
  qint64 m_longestNs = 0;
  int m_ticks = 0;
  bool m_ok = false;
};

}  // namespace orvelt::test
