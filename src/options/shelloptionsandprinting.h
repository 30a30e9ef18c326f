#pragma once
// The options and the printing windows as the main window and start-up
// reach them.

#include "common/ui/optionsandprinting.h"

namespace orvelt::options {

class ShellOptionsAndPrinting : public ui::OptionsAndPrinting {
 public:
  void showOptions(QWidget *parent) override;
  void openPressList() override;
  void openMarcFieldSet() override;
  void openSimpleBm() override;
  QString chooseTemplateFile(QWidget *parent) override;
  void showCardBaseParam(QWidget *parent) override;
  void showCardFieldParam(QWidget *parent) override;
  void showBookMarkDesign(QWidget *parent) override;
  void openPrintQueue() override;
  int loadComposeParam() override;
  // The linked-search conditions and the print arrays.
  void loadRunWindows() override;
};

}  // namespace orvelt::options
