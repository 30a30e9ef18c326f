#pragma once
// The chooser of several locations: the worker's operation locations, each
// ticked or not. The caller sets strLocaList (the current choice, a comma
// list of quoted codes) and strOperType, then shows it modally. OK with a
// location ticked leaves the choice in g_strSelLoca (quoted codes) and
// g_strSelLocaName (names), g_blnDlgOK true; OK with none ticked says so and
// stays; Cancel leaves g_blnDlgOK false and g_strSelLoca as passed in.

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

class frmMultiSelectLoca : public QDialog {
 public:
  explicit frmMultiSelectLoca(QWidget *parent = nullptr);
  ~frmMultiSelectLoca() override;

  QString strLocaList;
  QString strOperType = QStringLiteral("1");

  QListWidget *lstLocation;
  QPushButton *cmdOK, *cmdCancel;

  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();
  // Esc and the close box cancel too.
  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  bool m_loaded = false;
};
