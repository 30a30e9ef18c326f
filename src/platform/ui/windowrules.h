#pragma once
// What every window gets when it is shown.
//
// It opens inside what is there to see: a window or dialog of its own
// inside its screen's available area, a child window of the main window
// inside the main window's work area. A window larger than that is made
// smaller (down to its minimum size), then moved until its frame lies
// inside, whatever size and position it was given or had saved; one that
// cannot shrink far enough keeps its top-left corner, and with it its
// title bar, in sight.
//
// A child window's own keys (its system menu's: Qt gives "close" Ctrl+W
// and Ctrl+F4) give way to the keys of the main window's menus, so that a
// menu key such as the save key Ctrl+W is never shared and dead.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace orvelt::ui {

// Where a frame goes so that it lies inside `area`: the frame made no
// larger than the area, but no smaller than `minimum` (the frame's least
// size), then moved as little as it takes. Pure arithmetic.
QRect rcFitFrame(const QRect &frame, const QRect &area, QSize minimum = QSize(0, 0));

// The area a window must lie in: the work area of the main window for a
// child window (in its viewport's coordinates), else the available area of
// the window's screen.
QRect rcWindowArea(const QWidget *window);

// Fits the window (a top-level window or a child window of the main
// window) inside its area now.
void fitWindowInside(QWidget *window);

// Takes from the child window's own actions every key an action of the
// main window around it has.
void subYieldChildWindowKeys(QWidget *childWindow);

// Fits every window when it is shown and once more when the event loop
// next runs (a child window is placed by its area after it is shown, a
// window's frame is known once the system shows it), and frees the menus'
// keys of every child window shown. Installed once, for the whole program.
void installWindowRules();

}  // namespace orvelt::ui
