#pragma once
// The font and colour dialogs of the windows, through one seam each, as
// the file dialogs (filedialog.h): a window asks in its own terms and gets
// the choice or nothing. Tests install runners with scripted answers.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvelt::ui {

struct FontDialogChoice {
  QString name;
  double size = 0;  // points; a decimal fraction is kept (10.5)
  bool bold = false;
};

// The font chosen, nothing when the dialog was cancelled or failed.
using FontDialogRunner = std::function<std::optional<FontDialogChoice>(
    QWidget *parent, const FontDialogChoice &initial)>;
std::optional<FontDialogChoice> runFontDialog(QWidget *parent, const FontDialogChoice &initial);
// An empty runner puts the real dialog back.
void setFontDialogRunner(FontDialogRunner runner);

// Colours as the settings keep them: red + 256 * green + 65536 * blue.
using ColorDialogRunner = std::function<std::optional<int>(QWidget *parent, int initial)>;
std::optional<int> runColorDialog(QWidget *parent, int initial);
void setColorDialogRunner(ColorDialogRunner runner);

}  // namespace orvelt::ui
