#pragma once
// The special-character dialog frmUniChar, as its callers reach it: the text
// goes in g_strUniCharText and the caret position in g_intUniCharSelStart,
// then the dialog is shown modally; OK leaves the edited text in
// g_strUniCharText, Cancel leaves it as it was. Until the cataloguing aids
// install the dialog, showing it leaves the text unchanged.

#include <QString>

#include <functional>

class QWidget;

extern QString g_strUniCharText;
// The dialog's iSelStart: kept from one use to the next.
extern int g_intUniCharSelStart;

namespace orvelt::ui {
// Installs the dialog's modal showing; null puts the stand-in back.
void setUniCharDialog(std::function<void(QWidget *parent)> show);
}  // namespace orvelt::ui

// Shows frmUniChar modally over the parent.
void subShowUniChar(QWidget *parent);
