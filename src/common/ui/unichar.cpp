/*
 * Keeps the text and caret position shared with the special-character dialog, and passes a request
 * to show it to the installed function, if there is one.
 */
#include "common/ui/unichar.h"

QString g_strUniCharText;
int g_intUniCharSelStart = 0;

namespace {
std::function<void(QWidget *)> &dialog() {
  static std::function<void(QWidget *)> d;
  return d;
}
}  // namespace

namespace orvelt::ui {
void setUniCharDialog(std::function<void(QWidget *parent)> show) {
  dialog() = std::move(show);
}
}  // namespace orvelt::ui

void subShowUniChar(QWidget *parent) {
  if (dialog()) dialog()(parent);
}
