#pragma once
// Characters of the minority-script keyboard layouts (Mongolian, Tibetan,
// Arabic-script, Cyrillic Mongolian), by layout id, key code and shift.

#include <QString>

// True exactly when the last strMinorityKeyChar call returned a character;
// the key press that follows the key-down is then swallowed.
extern bool g_blnMinorityKeyHandled;

// One character, or "" when the layout has none for the key. keyCode is a
// Windows virtual-key code (48-57 digits, 65-90 letters, 186-192 and 219-222
// punctuation); shift 0 or 1.
QString strMinorityKeyChar(const QString &layoutId, int keyCode, int shift);

// The layout id the key-down handlers pass in. Linux has no Windows layout
// ids, so the user picks one of the nine in a per-user setting; "" is none.
QString strActiveKeyboardLayout();
void subSetActiveKeyboardLayout(const QString &layoutId);
