#pragma once
// The live windows of the program, for the window-count limit. Windows add
// themselves when they are created; a destroyed window drops out by itself,
// hidden ones count.

#include <QObject>

namespace orvelt {

class WindowRegistry {
 public:
  static void add(QObject *window);
  static void remove(QObject *window);
  static int count();
  static constexpr int kMaxWindows = 18;
};

}  // namespace orvelt

// True, after showing "E已经达到最大窗口数", when more than 18 windows are
// loaded; the caller then does not open its window.
bool blnMaxWindowsReached();
