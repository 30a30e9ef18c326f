/*
 * Keeps one static list of guarded pointers to window objects and refuses a further window, with a
 * message, once the count passes the limit.
 */
#include "common/windowregistry.h"

#include <QPointer>
#include <QVector>

#include "common/messages.h"

namespace orvelt {
namespace {
QVector<QPointer<QObject>> &windows() {
  static QVector<QPointer<QObject>> list;
  // A QPointer turns null when its object is destroyed, so pruning here on each access keeps
  // count() right without remove().
  list.removeIf([](const QPointer<QObject> &p) { return p.isNull(); });
  return list;
}
}  // namespace

void WindowRegistry::add(QObject *window) {
  if (window && !windows().contains(window)) windows().append(window);
}
void WindowRegistry::remove(QObject *window) {
  windows().removeAll(window);
}
int WindowRegistry::count() {
  return int(windows().size());
}

}  // namespace orvelt

bool blnMaxWindowsReached() {
  if (orvelt::WindowRegistry::count() <= orvelt::WindowRegistry::kMaxWindows) return false;
  intShowMsg(QString::fromUtf8("E已经达到最大窗口数"));
  return true;
}
