#pragma once
// The chooser of several locations (the book search's and the accession
// report's 多选馆藏地): the tree of the locations in use that the business
// allows, each node with a check box; checking a node checks the two levels
// below it. The opener sets strLocaList (the last choice, a comma list of
// quoted codes) and strOperType, then shows it modally. OK with a location
// checked leaves the choice in g_strSelLoca (quoted codes, in name order)
// and g_strSelLocaName (names), g_blnDlgOK true; OK with none says so and
// stays; Cancel, Esc and the close box leave g_blnDlgOK false, g_strSelLoca
// as passed in and g_strSelLocaName untouched.

#include "common/ui/locachooser.h"

class frmMultiSelectLoca : public orvelt::ui::LocaChooser {
 public:
  explicit frmMultiSelectLoca(QWidget *parent = nullptr);
  ~frmMultiSelectLoca() override;

  QString strLocaList;      // in: the last choice; out: the new one
  QString strLocaListName;  // out: the names of the new one

  // Whether the tree has been built (the checks are collected only then).
  bool blnTreeReady() const { return m_blnTreeReady; }

  void optGroup_Click(int index) override;
  void trvLoca_NodeCheck(QTreeWidgetItem *node);
  // Takes the checked locations into strLocaList and strLocaListName.
  void subCollectCheckedLoca();
  void cmdOK_Click() override;

 protected:
  QString strInputList() const override { return strLocaList; }
  void subWriteCancel() override;
  QSet<QString> setCheckedCodes() const override;
  void subTreeFilled() override { m_blnTreeReady = true; }

 private:
  bool m_blnTreeReady = false;
  bool m_checking = false;
};
