#pragma once
// Key events as the key handlers read them: a Windows virtual-key code and
// the shift state (1 Shift, 2 Ctrl, 4 Alt, added).

class QKeyEvent;

namespace orvelt::ui {

// The virtual-key code of the key: 48-57 the digits of the main keyboard
// (also when Shift turns them into punctuation), 65-90 letters, 112-123
// F1-F12, 13 Enter, 8 Backspace, 9 Tab, 27 Escape, 32 Space, 16-18 Shift,
// Ctrl and Alt, 33-40 the page, line-end and arrow keys, 45 Insert, 46
// Delete, 186-192 and 219-222 the punctuation keys; 0 for a key without one
// here.
int virtualKeyOf(const QKeyEvent *event);
int shiftStateOf(const QKeyEvent *event);

}  // namespace orvelt::ui
