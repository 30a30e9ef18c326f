#pragma once
// What the main window and start-up ask of the options and the printing
// windows: the options dialog and its lists, the template chooser, the card
// and spine-label parameters, the print queue. The options folder provides
// it.

#include <QString>

#include <memory>

class QWidget;

namespace orvelt::ui {

class OptionsAndPrinting {
 public:
  virtual ~OptionsAndPrinting() = default;
  // The options dialog (frmOption), modal, on the tab it showed last.
  virtual void showOptions(QWidget *parent) = 0;
  // Opens the publisher list (or brings the open one forward).
  virtual void openPressList() = 0;
  // Opens the field-rule editor and the simple-cataloguing list editor (or
  // brings the open one forward).
  virtual void openMarcFieldSet() = 0;
  virtual void openSimpleBm() = 0;
  // The template chooser (frmTemplateSel): the full name of the chosen
  // template or parameter file, "" when cancelled.
  virtual QString chooseTemplateFile(QWidget *parent) = 0;
  // The card base-parameter and field-parameter dialogs, modal.
  virtual void showCardBaseParam(QWidget *parent) = 0;
  virtual void showCardFieldParam(QWidget *parent) = 0;
  // The spine-label designer, modal, on the file of g_strMarcFileName.
  virtual void showBookMarkDesign(QWidget *parent) = 0;
  // Opens the print-queue window (or brings the open one forward).
  virtual void openPrintQueue() = 0;
  // The card and spine-label parameters, loaded at the first login; 0 or -1.
  virtual int loadComposeParam() = 0;
  // The two hidden whole-run windows, once the main window has opened.
  virtual void loadRunWindows() = 0;
};

// No options windows: nothing is shown, nothing chosen, nothing to load.
class NoOptionsAndPrinting : public OptionsAndPrinting {
 public:
  void showOptions(QWidget *) override {}
  void openPressList() override {}
  void openMarcFieldSet() override {}
  void openSimpleBm() override {}
  QString chooseTemplateFile(QWidget *) override { return {}; }
  void showCardBaseParam(QWidget *) override {}
  void showCardFieldParam(QWidget *) override {}
  void showBookMarkDesign(QWidget *) override {}
  void openPrintQueue() override {}
  int loadComposeParam() override { return 0; }
  void loadRunWindows() override {}
};

OptionsAndPrinting &optionsAndPrinting();
void setOptionsAndPrinting(std::unique_ptr<OptionsAndPrinting> provider);

}  // namespace orvelt::ui
