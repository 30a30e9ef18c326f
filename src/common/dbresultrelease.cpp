#include "common/dbresultrelease.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <deque>

namespace orvelt::common {
namespace {

constexpr size_t kMostWaiting = 4;

std::deque<std::shared_ptr<void>> &waiting() {
  static std::deque<std::shared_ptr<void>> w;
  return w;
}

QPointer<QAbstractEventDispatcher> g_watched;

void releaseAll() {
  g_watched.clear();
  // Moved out first: a destructor may give up another object.
  std::deque<std::shared_ptr<void>> gone;
  gone.swap(waiting());
}

}  // namespace

void releaseWhenIdle(std::shared_ptr<void> object) {
  if (!object) return;
  QCoreApplication *app = QCoreApplication::instance();
  QAbstractEventDispatcher *loop = app && app->thread() == QThread::currentThread()
                                       ? QAbstractEventDispatcher::instance()
                                       : nullptr;
  if (!loop) return;  // freed here, as object goes
  waiting().push_back(std::move(object));
  while (waiting().size() > kMostWaiting) {
    std::shared_ptr<void> oldest = std::move(waiting().front());
    waiting().pop_front();
  }
  if (g_watched == loop) return;
  g_watched = loop;
  // Not a posted event: a window being opened runs the posted ones while it
  // loads, and the freeing would land before its first row is shown.
  QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, &releaseAll,
                   Qt::SingleShotConnection);
}

int waitingReleases() {
  return int(waiting().size());
}

}  // namespace orvelt::common
