/*
 * Hands each call made through the ui::OptionsAndPrinting interface to a free function in the
 * options, printing or remote namespace, keeping no state of its own.
 */
#include "options/shelloptionsandprinting.h"

#include "options/open.h"
#include "printing/open.h"
#include "remote/open.h"

namespace orvelt::options {

void ShellOptionsAndPrinting::showOptions(QWidget *parent) {
  openOptions(parent);
}
// The options:: qualifier is needed here and wherever a method shares its name with the free
// function: inside the class the bare name finds the method first, which would call itself without
// end.
void ShellOptionsAndPrinting::openPressList() {
  options::openPressList();
}
void ShellOptionsAndPrinting::openMarcFieldSet() {
  options::openMarcFieldSet();
}
void ShellOptionsAndPrinting::openSimpleBm() {
  options::openSimpleBm();
}
QString ShellOptionsAndPrinting::chooseTemplateFile(QWidget *parent) {
  return options::chooseTemplateFile(parent);
}
void ShellOptionsAndPrinting::showCardBaseParam(QWidget *parent) {
  printing::showCardBaseParam(parent);
}
void ShellOptionsAndPrinting::showCardFieldParam(QWidget *parent) {
  printing::showCardFieldParam(parent);
}
void ShellOptionsAndPrinting::showBookMarkDesign(QWidget *parent) {
  printing::showBookMarkDesign(parent);
}
void ShellOptionsAndPrinting::openPrintQueue() {
  printing::showPrintQueue();
}
int ShellOptionsAndPrinting::loadComposeParam() {
  return printing::loadComposeParam();
}
void ShellOptionsAndPrinting::loadRunWindows() {
  remote::loadZ39AutoCond();
  printing::loadCommonArray();
}

}  // namespace orvelt::options
