/*
 * Keeps windows inside the space they have: the screen's available area, or the viewport of the
 * MDI area for child windows. An event filter on the application sees widgets being shown, first
 * makes MDI child windows give up shortcut keys the main window uses, then fits the window at once
 * and again from the event loop. fitWindowInside gathers frame, area and least size, and
 * rcFitFrame does the arithmetic on the outer frame. Windows that are maximized, minimized or full
 * screen are not fitted.
 */
#include "platform/ui/windowrules.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

namespace orvelt::ui {

namespace {

// The frame a window of its own gets from the window manager: its own once
// it is shown, before that the last one seen on another window.
QMargins frameMarginsOf(const QWidget *window) {
  static QMargins known;
  if (const QWindow *handle = window->windowHandle()) {
    const QMargins m = handle->frameMargins();
    if (!m.isNull()) {
      known = m;
      return m;
    }
  }
  if (known.isNull())
    for (const QWindow *other : QGuiApplication::topLevelWindows())
      if (other->isVisible() && !other->frameMargins().isNull()) {
        known = other->frameMargins();
        break;
      }
  return known;
}

// The least size the widget can be given.
QSize leastSize(const QWidget *w) {
  QSize least = w->minimumSize();
  const QSize hint = w->minimumSizeHint();
  if (hint.isValid() && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
    least.setWidth(std::max(least.width(), hint.width()));
  if (hint.isValid() && w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored)
    least.setHeight(std::max(least.height(), hint.height()));
  return least.boundedTo(w->maximumSize());
}

QMdiSubWindow *childFrameOf(QWidget *w) {
  if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) return sub;
  return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
}

bool fitted(const QWidget *w) {
  if (w->isMaximized() || w->isMinimized() || w->isFullScreen()) return false;
  if (qobject_cast<const QMdiSubWindow *>(w)) return true;
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
      return true;
    default:
      return false;  // menus, tooltips, the splash and the like place themselves
  }
}

class WindowRules : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto *w = static_cast<QWidget *>(watched);
      if (qobject_cast<QMdiSubWindow *>(w)) subYieldChildWindowKeys(w);
      if (fitted(w)) {
        fitWindowInside(w);
        // Frame and place may be settled just after the show, so the fit is repeated from the
        // event loop. The pointer turns null if the widget is deleted meanwhile.
        QPointer<QWidget> later(w);
        QTimer::singleShot(0, w, [later] {
          if (later && later->isVisible()) fitWindowInside(later);
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// A frame of 400 by 300 at (900, 700) in an area of 1024 by 768 from the origin moves to (624,
// 468) and keeps its size.
QRect rcFitFrame(const QRect &frame, const QRect &area, QSize minimum) {
  if (!area.isValid() || area.isEmpty()) return frame;
  QSize size = frame.size().boundedTo(area.size());
  // The minimum wins over the area but never makes the frame larger than it was. With width 1200,
  // area 1000 and minimum 1100, the result is 1100 wide.
  size = size.expandedTo(minimum.boundedTo(frame.size()));
  int x = frame.x(), y = frame.y();
  if (x + size.width() > area.x() + area.width()) x = area.x() + area.width() - size.width();
  if (y + size.height() > area.y() + area.height()) y = area.y() + area.height() - size.height();
  // Applied last, so a frame too large for the area runs over at the right and bottom while its
  // top-left corner stays in view.
  x = std::max(x, area.x());
  y = std::max(y, area.y());
  return {QPoint(x, y), size};
}

QRect rcWindowArea(const QWidget *window) {
  if (!window) return {};
  if (QMdiSubWindow *sub = childFrameOf(const_cast<QWidget *>(window)))
    if (QMdiArea *area = sub->mdiArea()) return area->viewport()->rect();
  const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void fitWindowInside(QWidget *window) {
  if (!window) return;
  if (QMdiSubWindow *sub = childFrameOf(window)) {
    if (!fitted(sub)) return;
    const QRect area = rcWindowArea(sub);
    const QRect now = sub->geometry();
    // A child window's geometry already includes its frame, so no margins are added here.
    const QRect to = rcFitFrame(now, area, leastSize(sub));
    if (to.size() != now.size()) sub->resize(to.size());
    if (to.topLeft() != now.topLeft()) sub->move(to.topLeft());
    return;
  }
  if (!fitted(window)) return;
  const QMargins m = frameMarginsOf(window);
  const QRect area = rcWindowArea(window);
  // pos() is the frame's corner but size() leaves the frame out, hence the margins added here and
  // taken off again before resize().
  const QRect frame(window->pos(), window->size().grownBy(m));
  const QRect to = rcFitFrame(frame, area, leastSize(window).grownBy(m));
  if (to.size() != frame.size()) window->resize(to.size().shrunkBy(m));
  if (to.topLeft() != frame.topLeft()) window->move(to.topLeft());
}

// When two active actions share a key, Qt treats it as ambiguous and triggers neither. The child
// frame's own actions therefore drop the keys that actions of the main window hold, and nothing
// here gives them back.
void subYieldChildWindowKeys(QWidget *childWindow) {
  auto *sub = childFrameOf(childWindow);
  if (!sub) return;
  const QList<QAction *> own = sub->actions();
  if (own.isEmpty()) return;
  QWidget *main = sub->mdiArea() ? sub->mdiArea()->window() : nullptr;
  if (!main) return;
  QSet<QKeySequence> taken;
  for (QAction *a : main->findChildren<QAction *>()) {
    if (own.contains(a)) continue;
    // Actions of the other child windows are no menu's.
    bool inChild = false;
    for (const QObject *o : a->associatedObjects())
      if (auto *w = qobject_cast<const QWidget *>(o))
        for (const QWidget *p = w; p && !inChild; p = p->parentWidget())
          inChild = qobject_cast<const QMdiSubWindow *>(p) != nullptr;
    if (inChild) continue;
    for (const QKeySequence &k : a->shortcuts()) taken.insert(k);
  }
  if (taken.isEmpty()) return;
  for (QAction *a : own) {
    QList<QKeySequence> keys = a->shortcuts();
    const qsizetype before = keys.size();
    keys.removeIf([&taken](const QKeySequence &k) { return taken.contains(k); });
    if (keys.size() != before) a->setShortcuts(keys);
  }
}

void installWindowRules() {
  static WindowRules *rules = nullptr;
  // Without an application there is nothing to filter yet, and a later call can still install the
  // rules; once installed, a further call does nothing.
  if (rules || !qApp) return;
  rules = new WindowRules(qApp);
  qApp->installEventFilter(rules);
}

}  // namespace orvelt::ui
