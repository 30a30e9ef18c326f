#pragma once
// The text-box rules as plain functions over a box's text, caret and
// selection and the typed key; common/ui/textinput.h applies them to
// QLineEdit. Key filters return the key code to keep, or 0 to swallow it.
// Key codes are character codes, with 8 for backspace and 13 for Enter.

#include <QString>

struct TextBoxState {
  QString text;
  int caret = 0;      // 0 .. text.size()
  int selLength = 0;  // characters selected from the caret on
};

// Backspace always passes; any other key is swallowed when the text holds
// exactly maxChars characters.
int intLimitTextKey(const QString &text, int key, int maxChars);

// The digit-mask filter. A mask without "-" is a number mask ("#####.##":
// five integer digits and two decimals; "" any number with one point);
// "####-##-##" is a date mask and "####-##" a year-month mask.
int intMaskKeyPress(const QString &text, int caret, int key, const QString &mask);
// The same over a box with a selection: the key replaces the selected
// characters, so the mask judges the text without them, the caret at their
// start (a box entered with Tab has all its text selected).
int intMaskKeyPress(const TextBoxState &box, int key, const QString &mask);

// Drops the selection (the caret stays), then subCutTextBytes.
void subLimitTextBytes(TextBoxState &box, int maxBytes);
// A text longer than maxBytes GBK bytes is cut to what fits (intTextFitBytes)
// with the caret at its end.
void subCutTextBytes(TextBoxState &box, int maxBytes);
