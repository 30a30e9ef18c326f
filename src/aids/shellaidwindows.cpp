/*
 * Passes the AidWindows calls on to the free functions of the same names. The aids:: prefix is
 * needed: without it each method would call itself.
 */
#include "aids/shellaidwindows.h"

#include "aids/open.h"

namespace orvelt::aids {

void ShellAidWindows::showShortWord(QWidget *parent) {
  aids::showShortWord(parent);
}
QString ShellAidWindows::inputBox(QWidget *parent, const QString &caption, const QString &prompt,
                                  int maxLength) {
  return aids::inputBox(parent, caption, prompt, maxLength);
}
void ShellAidWindows::subShowFindText(QWidget *window) {
  aids::subShowFindText(window);
}

}  // namespace orvelt::aids
