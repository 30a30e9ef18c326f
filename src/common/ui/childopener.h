#pragma once
// The windows the program opens one at a time, children of the main
// window's area: a second open brings the open one forward instead of
// making another.

#include <QPointer>

#include <type_traits>
#include <utility>

#include "common/ui/bringforward.h"

class QMdiSubWindow;
class QWidget;

namespace orvelt::ui {

// A child's frame without minimise and maximise boxes.
inline constexpr Qt::WindowFlags kFixedChildFrame = Qt::SubWindow | Qt::CustomizeWindowHint |
                                                    Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowCloseButtonHint;

// Adds window to the main window's area in its frame (the area's own when
// none is given), the subwindow deleted when it closes, not shown yet;
// nullptr when there is no area.
QMdiSubWindow *addChildWindow(QWidget *window, Qt::WindowFlags frame = {});

// Adds and shows window in the area, or on its own when there is none.
QMdiSubWindow *showChildWindow(QWidget *window, Qt::WindowFlags frame = {});

// The subwindow at its size hint, no larger than its area however small the
// screen, no smaller than its minimum.
void fitChildToArea(QMdiSubWindow *sub);

// Shows the subwindow and holds it at the size it shows with.
void showFixedChild(QMdiSubWindow *sub);

// subBringForward for a child the user may have minimised: restored first.
void subRestoreAndBringForward(QWidget *window);

// The one window of kind W kept in `open`. An open one is handed to again
// and back to the caller. Otherwise a new one, deleted when it closes, is
// kept and handed to place, which shows it; when place returns a window,
// that is handed back (nullptr for one that could not load).
template <class W, class Place, class Again>
W *openOneChild(QPointer<W> &open, Place &&place, Again &&again) {
  if (open) {
    again(open.data());
    return open;
  }
  auto *w = new W;
  w->setAttribute(Qt::WA_DeleteOnClose);
  open = w;
  if constexpr (std::is_void_v<std::invoke_result_t<Place &, W *>>) {
    place(w);
    return w;
  } else {
    return place(w);
  }
}

template <class W, class Place>
W *openOneChild(QPointer<W> &open, Place &&place) {
  return openOneChild(open, std::forward<Place>(place), [](W *w) { subBringForward(w); });
}

}  // namespace orvelt::ui
