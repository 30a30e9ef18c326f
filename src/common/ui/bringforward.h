#pragma once
// The one-at-a-time child windows: a second open brings the open one
// forward instead of making another.

class QWidget;

namespace orvelt::ui {

// Makes window's subwindow the active one of its area, or activates window
// when it stands alone, and raises it.
void subBringForward(QWidget *window);

}  // namespace orvelt::ui
