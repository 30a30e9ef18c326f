#pragma once
// The MARC type and default codes dialog of the acquisition-pool import:
// CN MARC or US MARC, and a document type, a language and a country from
// the code tables. One instance for the program's run, loaded on its first
// showing and afterwards only hidden, so a second import finds every
// choice as it was left; the format and the document type are remembered
// in the settings store on OK, on Cancel and when it is unloaded.
//
// A code table with fewer rows than a list's default index selects its
// first row; an empty table leaves its list empty and OK disabled, and a
// message names the table.

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class frmMarcTypeSel : public QDialog {
  Q_OBJECT
 public:
  // The run's instance, made (not loaded) on first use.
  static frmMarcTypeSel *instance();
  // Unloads the run's instance (remembering its choices), as the program
  // does at shutdown; the next instance() loads afresh.
  static void unloadInstance();

  explicit frmMarcTypeSel(QWidget *parent = nullptr);
  ~frmMarcTypeSel() override;

  QGroupBox *fraMarcType;
  QRadioButton *optMarcType[2];
  QLabel *lblTitle[3];
  QComboBox *cboDocType;
  QComboBox *cboLang;
  QComboBox *cboCountry;
  QPushButton *cmdOK;
  QPushButton *cmdCancel;

  // Shows the dialog modally (loading it the first time); g_blnDlgOK tells
  // how it was left.
  bool showModal(QWidget *over);

  // The choices: "C" or "U", and the codes of the chosen table rows ("" for
  // a list left empty).
  QString marcType() const;
  QString docTypeCode() const;
  QString langCode() const;
  QString countryCode() const;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();
  void Form_Unload();
  bool loaded() const { return m_loaded; }

 protected:
  void reject() override;

 private:
  void subSetCaptions();
  void remember();
  bool m_loaded = false;
};
