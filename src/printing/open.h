#pragma once
// What main.cpp installs of the printing folder into the shell's neighbours:
// the card parameter dialogs and the loader of the default card and
// spine-label parameters that the post-login set-up calls.

class QWidget;

namespace orvelt::printing {

// The card base-parameter and field-parameter dialogs, shown modally.
void showCardBaseParam(QWidget *parent);
void showCardFieldParam(QWidget *parent);

// intLoadComposeParam: 0, or -1 when a default file failed to load.
int loadComposeParam();

// Card fonts of names the card font map does not know come from the window
// foundation's font chooser.
void installCardFontFallback();

}  // namespace orvelt::printing
