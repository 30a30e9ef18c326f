/*
 * Sends font and colour requests to an installed runner, or to Qt's own dialog when the runner is
 * empty. The runners live in function-local statics that the setters and the run functions share.
 */
#include "common/ui/fontcolordialog.h"

#include <QColorDialog>
#include <QFontDialog>

#include "common/ui/formhelpers.h"

namespace orvelt::ui {

namespace {

FontDialogRunner &fontRunner() {
  static FontDialogRunner r;
  return r;
}
ColorDialogRunner &colorRunner() {
  static ColorDialogRunner r;
  return r;
}

std::optional<FontDialogChoice> realFontDialog(QWidget *parent, const FontDialogChoice &initial) {
  bool ok = false;
  const QFont start = fontForChoice(FontChoice{initial.name, initial.size, initial.bold});
  const QFont f = QFontDialog::getFont(&ok, start, parent);
  if (!ok) return std::nullopt;
  // pointSizeF is -1 for a font sized in pixels; the initial size is then kept.
  return FontDialogChoice{f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : initial.size, f.bold()};
}

std::optional<int> realColorDialog(QWidget *parent, int initial) {
  // Red sits in the lowest byte: 33023, which is 255 + 256 * 128, unpacks to red 255, green 128,
  // blue 0.
  const QColor start(initial & 0xff, (initial >> 8) & 0xff, (initial >> 16) & 0xff);
  const QColor c = QColorDialog::getColor(start, parent);
  if (!c.isValid()) return std::nullopt;
  return c.red() + 256 * c.green() + 65536 * c.blue();
}

}  // namespace

std::optional<FontDialogChoice> runFontDialog(QWidget *parent, const FontDialogChoice &initial) {
  return fontRunner() ? fontRunner()(parent, initial) : realFontDialog(parent, initial);
}

void setFontDialogRunner(FontDialogRunner runner) {
  fontRunner() = std::move(runner);
}

std::optional<int> runColorDialog(QWidget *parent, int initial) {
  return colorRunner() ? colorRunner()(parent, initial) : realColorDialog(parent, initial);
}

void setColorDialogRunner(ColorDialogRunner runner) {
  colorRunner() = std::move(runner);
}

}  // namespace orvelt::ui
