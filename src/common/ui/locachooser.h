#pragma once
// What the two location choosers share (frmselectloca.h, the single one;
// frmmultiselectloca.h, the multiple one): the locations the business
// allows, read once when the window loads (common/locationlist.h), the tree
// trvLoca grouped by virtual group, campus or branch (optGroup 0 .. 2), and
// OK and Cancel. The opener sets strOperType (and blnWkrLoca) before
// showing the chooser modally, then reads g_blnDlgOK, g_strSelLoca and
// g_strSelLocaName.

#include <QDialog>
#include <QHash>
#include <QString>

#include <array>

#include "common/locationlist.h"

class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace orvelt::ui {

class LocaChooser : public QDialog {
 public:
  ~LocaChooser() override;

  // The business whose locations are offered, as text ("1" cataloguing).
  QString strOperType = QStringLiteral("1");
  // The worker's own location order, for businesses 0 and 1.
  bool blnWkrLoca = false;
  // What the opener passed in, taken when the window loads.
  QString strOriLocaList;

  QTreeWidget *trvLoca;
  std::array<QRadioButton *, 3> optGroup{};
  QPushButton *cmdOK, *cmdCancel;

  // The key data of a node ("R", "T" + code, "L" + code) and its picture
  // ("head", "virtual", "real").
  static QString strNodeKey(const QTreeWidgetItem *node);
  static QString strNodeImage(const QTreeWidgetItem *node);
  // The node of a key in the tree as it stands; null when it has none.
  QTreeWidgetItem *node(const QString &key) const;
  // The grouping column of the chosen option (kGroupByGroup ..).
  int intGroupCol() const;

  const LocaChooserData &data() const { return m_data; }

  void Form_Load();
  // Builds the tree for the chosen grouping.
  void Form_Activate();
  virtual void optGroup_Click(int index) = 0;
  virtual void cmdOK_Click() = 0;
  void cmdCancel_Click();
  // Esc and the close box cancel as Cancel does.
  void reject() override;
  // Every way out saves the remembered options.
  void done(int result) override;

 protected:
  LocaChooser(const QString &name, bool multiple, QWidget *parent);

  void showEvent(QShowEvent *event) override;

  // The tree and the grouping options, for the face to place.
  QWidget *selectPage() const { return m_selectPage; }
  void subFillLocaTree(int intGroupCol);
  // What the face adds to the load (its input, its own controls) and to
  // the unload; the Cancel results.
  virtual QString strInputList() const = 0;
  virtual void subLoadFace() {}
  virtual void subSaveFace() {}
  virtual void subWriteCancel() = 0;
  // The codes whose nodes start checked (the multiple chooser).
  virtual QSet<QString> setCheckedCodes() const { return {}; }
  // After each build of the tree.
  virtual void subTreeFilled() {}

  // The remembered option of a key: "True" or "False".
  void saveOption(const QString &key, bool on) const;
  bool restoredOption(const QString &key, bool defaultValue) const;

  LocaChooserData m_data;
  bool m_filling = false;
  bool m_loaded = false;

 private:
  bool m_multiple;
  bool m_built = false;
  QWidget *m_selectPage;
  QHash<QString, QTreeWidgetItem *> m_nodes;
};

}  // namespace orvelt::ui
