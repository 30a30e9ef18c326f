#pragma once
// The simple-cataloguing list editor: the four prompt lists of
// BM_SimpleMarc.ini (CN and US books and serials), one grid each. Saving
// first takes every record window out of simple cataloguing, then rewrites
// the file and reloads the shared lists.

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include <array>

#include "marc/cataparam.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"

class frmSimpleBm : public QWidget {
  Q_OBJECT
 public:
  explicit frmSimpleBm(QWidget *parent = nullptr);

  QLabel *lblType;
  QComboBox *cmbType;
  QStackedWidget *stkLists;
  std::array<orvelt::ui::OGrid *, 4> spdSimpleBm{};
  orvelt::ui::KeyedToolBar *tbSimpleBm;
  orvelt::ui::ImageList imlIcons;

  enum Col { ColNo = 0, ColPrompt = 1, ColSpec = 2 };

  // False, after saying which file and entry, when the file is damaged; the
  // opener then closes the window.
  bool Form_Load();
  // 0, or -1 (after its message) with the lists as they were.
  int subLoadSimpleMarc();
  void subFillSimpleGrids();
  int intCheckSimpleList(int list);
  // 0 when saved; -1 when a check or the write refused (the window keeps
  // its lists and Save stays enabled).
  int subSaveSimpleMarc();
  void tbSimpleBm_ButtonClick(const QString &key);
  void spdSimpleBm_HeaderClick(int list, int col);

  // The grid in front.
  orvelt::ui::OGrid *currentGrid() const;
  // The lists as the grids hold them.
  SimpleMarcLists gridLists() const;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void subSetChanged(bool on);
  bool changed() const;
  void subRenumber(orvelt::ui::OGrid *grid);
  void subCommitEdit(orvelt::ui::OGrid *grid);
  void subShowCell(int list, int row, int col);
  void subExchangeRows(orvelt::ui::OGrid *grid, int a, int b);
  bool m_filling = false;
};
