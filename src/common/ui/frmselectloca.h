#pragma once
// The chooser of one location (the copy dialog's 查询选择馆藏地): the tree of
// the locations the business allows on the tab "选择", the same locations
// as a list searched by name or pinyin initials on the tab "查询". The
// opener may set strLoca, whose node starts selected. OK with a location
// leaves its code in g_strSelLoca and its name in g_strSelLocaName,
// g_blnDlgOK true; Cancel, Esc and the close box empty both, g_blnDlgOK
// false.

#include <array>

#include "common/ui/locachooser.h"

class QLineEdit;
class QTabWidget;

namespace orvelt::ui {
class OGrid;
}

class frmSelectLoca : public orvelt::ui::LocaChooser {
 public:
  explicit frmSelectLoca(QWidget *parent = nullptr);
  ~frmSelectLoca() override;

  QString strLoca;      // the chosen code
  QString strLocaName;  // its name

  QTabWidget *sstMode;
  std::array<QRadioButton *, 2> optSearchMode{};
  QLineEdit *txtSearchCont;
  QPushButton *Command1;
  orvelt::ui::OGrid *spdLoca;

  // The list row OK takes on the tab "查询" (1-based; the first until a
  // row is clicked).
  int intActiveRow() const { return m_activeRow; }
  bool blnLocaPicked() const { return m_blnLocaPicked; }

  void optGroup_Click(int index) override;
  void trvLoca_NodeClick();
  void spdLoca_Click(int row, int col);
  void txtSearchCont_Change();
  void cmdOK_Click() override;

 protected:
  QString strInputList() const override { return strLoca; }
  void subLoadFace() override;
  void subSaveFace() override;
  void subWriteCancel() override;
  void subTreeFilled() override;

 private:
  bool m_blnLocaPicked = false;
  bool m_firstTree = true;
  int m_activeRow = 1;
};
